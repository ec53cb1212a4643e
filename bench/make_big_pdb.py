#!/usr/bin/env python3
"""Writes a large PDB file for the reading benchmarks: the ATOM records of
tests/data/real/pdb/1bcu.pdb repeated until `natoms` atoms, the copies on a 4 x 4 x n lattice 60 A
apart (so no bond joins two copies) and the serial numbers renumbered (modulo 100000, the width
of the field).  Usage: make_big_pdb.py OUT [natoms]  (default 108060)."""
import os
import sys

here = os.path.dirname(os.path.abspath(__file__))
src = os.path.join(here, "..", "tests", "data", "real", "pdb", "1bcu.pdb")
SPACING = 60.0  # A between copies: 1bcu spans 45 x 46 x 56 A, so 4 to 15 A of gap, about
# the solvent share of a protein crystal
out = sys.argv[1]
natoms = int(sys.argv[2]) if len(sys.argv) > 2 else 108060
atoms = [l.rstrip("\n") for l in open(src) if l.startswith("ATOM")]
lines = []
serial = 0
copy = 0
while serial < natoms:
    for l in atoms:
        if serial == natoms:
            break
        serial += 1
        shift = (copy % 4, copy // 4 % 4, copy // 16)
        xyz = [float(l[30 + 8 * k:38 + 8 * k]) + SPACING * shift[k] for k in range(3)]
        lines.append("%s%5d%s%8.3f%8.3f%8.3f%s" % (l[:6], serial % 100000, l[11:30], *xyz, l[54:]))
    copy += 1
lines.append("END")
with open(out, "w") as f:
    f.write("\n".join(lines) + "\n")
