#!/usr/bin/python3
# The Open Babel reader against Open Babel's own reading (python3-openbabel) of the files in
# tests/data/obabel, each plain and gzip-compressed: molecules (or frames as trajectory steps),
# atom counts, elements, coordinates, the file's bonds with their orders, and the charges (partial
# where the file gives them, else formal). Open Babel reads with bond perception off, as Orvalis
# does; a file without bonds is only checked for atoms (Orvalis perceives its bonds itself).
#   compare.py ORVALIS-CLI TESTS-DATA-DIR   exit 0 when all agree, 77 without Open Babel
import gzip
import json
import os
import shutil
import subprocess
import sys
import tempfile

try:
    from openbabel import openbabel as ob
except ImportError:
    print("Open Babel's Python module (python3-openbabel) is not installed")
    sys.exit(77)

TOLERANCE = 1e-3
ORDERS = {1: "single", 2: "double", 3: "triple"}


def babel_records(path):
    conv = ob.OBConversion()
    conv.SetInFormat(os.path.splitext(path)[1][1:])
    conv.AddOption("b", ob.OBConversion.INOPTIONS)
    records = []
    mol = ob.OBMol()
    more = conv.ReadFile(mol, path)
    while more:
        if mol.NumAtoms() > 0:
            partial = mol.HasPartialChargesPerceived()
            atoms = [(a.GetAtomicNum(), a.GetX(), a.GetY(), a.GetZ(),
                      a.GetPartialCharge() if partial else a.GetFormalCharge())
                     for a in ob.OBMolAtomIter(mol)]
            bonds = sorted((min(b.GetBeginAtomIdx(), b.GetEndAtomIdx()),
                            max(b.GetBeginAtomIdx(), b.GetEndAtomIdx()),
                            ORDERS.get(b.GetBondOrder(), "single"))
                           for b in ob.OBMolBondIter(mol))
            records.append((atoms, bonds))
        mol = ob.OBMol()
        more = conv.Read(mol)
    return records


def compare(cli, path, shown):
    records = babel_records(path)
    out = subprocess.run([cli, "info", "-obabel", shown], capture_output=True, text=True)
    if out.returncode != 0:
        return ["orvalis-cli failed: %s" % out.stderr.strip()]
    doc = json.loads(out.stdout)
    mols = doc["molecules"]
    faults = []
    frames = len(records) > 1 and all(not b for a, b in records) and \
        all([x[0] for x in a] == [x[0] for x in records[0][0]] for a, b in records)
    if frames:
        if len(mols) != 1 or doc["trajectory"]["ntotalsteps"] != len(records):
            faults.append("frames: babel %d, orvalis %d molecules and %d steps" %
                          (len(records), len(mols), doc["trajectory"]["ntotalsteps"]))
        records = records[-1:]
    elif len(mols) != len(records):
        faults.append("molecules: babel %d, orvalis %d" % (len(records), len(mols)))
    for k, ((atoms, bonds), mol) in enumerate(zip(records, mols)):
        if len(atoms) != mol["natoms"]:
            faults.append("molecule %d: babel %d atoms, orvalis %d" % (k + 1, len(atoms),
                                                                        mol["natoms"]))
        for (z, x, y, zc, q), b in zip(atoms, mol["atoms"]):
            if z != b["ord"]:
                faults.append("molecule %d atom %d: element %d, orvalis %d" % (k + 1, b["name"],
                                                                               z, b["ord"]))
            d = max(abs(x - b["x"]), abs(y - b["y"]), abs(zc - b["z"]))
            if d > TOLERANCE:
                faults.append("molecule %d atom %d: position off by %g" % (k + 1, b["name"], d))
            if abs(q - b["charge"]) > 1e-4:
                faults.append("molecule %d atom %d: charge %g, orvalis %g" % (k + 1, b["name"],
                                                                              q, b["charge"]))
        if bonds:
            ours = sorted((min(b["a"], b["b"]), max(b["a"], b["b"]), b["type"])
                          for b in mol["bonds"] if b["type"] != "hydrogen")
            if ours != bonds:
                faults.append("molecule %d: bonds differ (babel %d, orvalis %d)" %
                              (k + 1, len(bonds), len(ours)))
    orders = sum(1 for a, b in records for x in b if x[2] != "single")
    print("%s: %d records, %d multiple bonds: %s" % (os.path.basename(shown), len(records),
          orders, "agree" if not faults else "%d faults" % len(faults)))
    return faults


def main():
    cli, data = sys.argv[1], os.path.join(sys.argv[2], "obabel")
    work = tempfile.mkdtemp()
    try:
        faults = 0
        for f in sorted(os.listdir(data)):
            path = os.path.join(data, f)
            if f.endswith(".md"):
                continue
            packed = os.path.join(work, f + ".gz")
            with open(path, "rb") as src, gzip.open(packed, "wb") as dst:
                shutil.copyfileobj(src, dst)
            for shown in (path, packed):
                for fault in compare(cli, path, shown)[:10]:
                    print("  " + fault)
                    faults += 1
        return 1 if faults else 0
    finally:
        shutil.rmtree(work)


sys.exit(main())
