#!/usr/bin/env python3
# Writes water_sto3g.ovl from ../molden/molden5.7_water_mp2.molden: the same geometry, basis
# and orbitals in the ovl layout (orbitals in blocks of five, "$$" between atoms).
import os
import sys

here = os.path.dirname(os.path.abspath(__file__))
src = os.path.join(here, "..", "molden", "molden5.7_water_mp2.molden")
lines = open(src).read().splitlines()

atoms, shells, mos = [], [], []
section = None
i = 0
while i < len(lines):
    line = lines[i]
    if line.startswith("["):
        section = line.split("]")[0] + "]"
        i += 1
        continue
    words = line.split()
    if section == "[Atoms]" and len(words) == 6:
        atoms.append((int(words[2]), words[3], words[4], words[5]))
    elif section == "[GTO]" and words:
        if len(words) == 2 and words[1] == "0":
            shells.append([])
        elif words[0] in ("s", "p", "d", "sp"):
            prims = [lines[i + k + 1].split() for k in range(int(words[1]))]
            shells[-1].append((words[0], words[2], prims))
            i += len(prims)
    elif section == "[MO]" and words:
        if words[0] == "Sym=":
            mos.append({"sym": words[1], "coef": []})
        elif words[0] == "Ene=":
            mos[-1]["ene"] = words[1]
        elif words[0] == "Occup=":
            mos[-1]["occ"] = float(words[1])
        elif words[0] != "Spin=":
            mos[-1]["coef"].append(words[1])
    i += 1

count = {"s": 1, "p": 3, "sp": 4, "d": 6}
out = ["water, STO-3G: geometry, basis and orbitals of molden5.7_water_mp2.molden", "$COORD"]
out += ["%d %s %s %s" % a for a in atoms]
out += ["$END", "$CHARGES", "-0.36", "0.18", "0.18", "$CHAR_MULT", "0.0 1", "$BASIS"]
for n, atom in enumerate(shells):
    for letter, scale, prims in atom:
        out.append("%d %s %s" % (count[letter], letter.upper(), scale))
        out += ["  %s %s" % tuple(p) for p in prims]
    out.append("$$" if n + 1 < len(shells) else "$END")
out.append("$COEFF_ALPHA")
nbf = len(mos[0]["coef"])
for b in range(0, len(mos), 5):
    block = mos[b:b + 5]
    out.append("  ".join(m["sym"] for m in block))
    out.append("  ".join(m["ene"] for m in block))
    for f in range(nbf):
        out.append("  ".join(m["coef"][f] for m in block))
out.append("$END")
out.append("$OCC_ALPHA")
occ = [m["occ"] for m in mos]
for b in range(0, len(occ), 5):
    out.append(" ".join("%.1f" % o for o in occ[b:b + 5]))
out.append("$END")
out += ["$DIPOLE", "0.0 0.0 0.0"]
sys.stdout.write("\n".join(out) + "\n")
