#!/usr/bin/python3
# The mmCIF reader against gemmi on the same files: atom count, elements and coordinates of the
# model the molecule shows (the last), the number of models (trajectory steps), and every
# covalent link (covale, disulf) within the cell as a bond of the molecule. The files are those
# of tests/data/cif, mmCIF files gemmi writes at run time from tests/data/pdb, and each of them
# gzip-compressed.
#   compare.py ORVALIS-CLI TESTS-DATA-DIR [MORE-PDB-DIR...]   0 when all agree, 77 without gemmi
import gzip
import json
import os
import shutil
import subprocess
import sys
import tempfile

try:
    import gemmi
except ImportError:
    print("gemmi (python3-gemmi) is not installed")
    sys.exit(77)

TOLERANCE = 1e-3  # Angstrom


def atoms_of(model):
    return [(ch, r, a) for ch in model for r in ch for a in r]


def compare(cli, path):
    st = gemmi.read_structure(path)
    out = subprocess.run([cli, "info", "-cif", path], capture_output=True, text=True)
    if out.returncode != 0:
        return ["orvalis-cli failed: %s" % out.stderr.strip()]
    doc = json.loads(out.stdout)
    faults = []
    mol = doc["molecules"][0]
    last = st[len(st) - 1]
    atoms = atoms_of(last)
    if len(atoms) != mol["natoms"]:
        faults.append("atoms: gemmi %d, orvalis %d" % (len(atoms), mol["natoms"]))
    steps = doc["trajectory"]["ntotalsteps"]
    if (len(st) > 1 and steps != len(st)) or (len(st) == 1 and steps != 0):
        faults.append("models: gemmi %d, orvalis steps %d" % (len(st), steps))
    for (ch, r, a), b in zip(atoms, mol["atoms"]):
        element = a.element.name.upper()
        if element == "D":
            element = "H"
        if element != b["symbol"].upper():
            faults.append("atom %d: element %s, orvalis %s" % (b["name"], element, b["symbol"]))
        d = max(abs(a.pos.x - b["x"]), abs(a.pos.y - b["y"]), abs(a.pos.z - b["z"]))
        if d > TOLERANCE:
            faults.append("atom %d: position off by %g" % (b["name"], d))
    index = {}
    for i, (ch, r, a) in enumerate(atoms):
        index[(ch.name, str(r.seqid), r.name, a.name, a.altloc)] = i + 1
    bonds = {(min(b["a"], b["b"]), max(b["a"], b["b"])) for b in mol["bonds"]
             if b["type"] != "hydrogen"}
    links = 0
    for c in st.connections:
        if c.type not in (gemmi.ConnectionType.Covale, gemmi.ConnectionType.Disulf):
            continue
        if c.asu != gemmi.Asu.Same:
            continue
        ends = []
        for p in (c.partner1, c.partner2):
            cra = last.find_cra(p)
            if cra.atom:
                ends.append(index[(cra.chain.name, str(cra.residue.seqid), cra.residue.name,
                                   cra.atom.name, cra.atom.altloc)])
        if len(ends) != 2:
            continue
        links += 1
        if (min(ends), max(ends)) not in bonds:
            faults.append("link %s: no bond %d-%d" % (c.name, ends[0], ends[1]))
    print("%s: %d models, %d atoms, %d links: %s" % (os.path.basename(path), len(st),
          len(atoms), links, "agree" if not faults else "%d faults" % len(faults)))
    return faults


def main():
    cli, data = sys.argv[1], sys.argv[2]
    work = tempfile.mkdtemp()
    try:
        files = sorted(os.path.join(data, "cif", f) for f in os.listdir(os.path.join(data, "cif"))
                       if f.endswith(".cif"))
        pdbs = [os.path.join(data, "pdb", f) for f in sorted(os.listdir(os.path.join(data, "pdb")))]
        for more in sys.argv[3:]:
            if os.path.isdir(more):
                pdbs += [os.path.join(more, f) for f in sorted(os.listdir(more))]
        for n, pdb in enumerate(pdbs):
            f = os.path.basename(pdb)
            if f.endswith(".pdb"):
                st = gemmi.read_structure(pdb)
                st.setup_entities()
                out = os.path.join(work, "%02d_%s.cif" % (n, f[:-4]))
                st.make_mmcif_document().write_file(out)
                files.append(out)
        for f in list(files):
            packed = os.path.join(work, os.path.basename(f) + ".gz")
            with open(f, "rb") as src, gzip.open(packed, "wb") as dst:
                shutil.copyfileobj(src, dst)
            files.append(packed)
        faults = 0
        for f in files:
            for fault in compare(cli, f)[:10]:
                print("  " + fault)
                faults += 1
        return 1 if faults else 0
    finally:
        shutil.rmtree(work)


sys.exit(main())
