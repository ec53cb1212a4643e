# Writes an mmCIF file of at least N atoms (default 100,000) with gemmi: copies of a real protein
# entry (1BCU, thrombin with ligands and disulfide links) side by side, each copy with chains of
# its own, so the file has the shape of a large archive entry.
#   /usr/bin/python3 bench/make_big_cif.py PDB-FILE OUT.cif [N]
import sys

import gemmi

source, out = sys.argv[1], sys.argv[2]
target = int(sys.argv[3]) if len(sys.argv) > 3 else 100000
st = gemmi.read_structure(source)
st.setup_entities()
model = st[0]
chains = [ch.clone() for ch in model]
per_copy = sum(len(r) for ch in chains for r in ch)
copies = (target + per_copy - 1) // per_copy
letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"
for c in range(1, copies):
    shift = gemmi.Position(60.0 * (c % 6), 60.0 * ((c // 6) % 6), 60.0 * (c // 36))
    for ch in chains:
        copy = ch.clone()
        copy.name = ch.name + letters[c % len(letters)] + letters[c // len(letters)]
        for r in copy:
            for a in r:
                a.pos = a.pos + shift
        model.add_chain(copy)
st.setup_entities()
st.assign_label_seq_id()
doc = st.make_mmcif_document()
doc.write_file(out)
print(out, sum(1 for ch in model for r in ch for a in r), "atoms")
