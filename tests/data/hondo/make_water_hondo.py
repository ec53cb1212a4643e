#!/usr/bin/env python3
# Writes water_c1.out, water_c2v.out and water.pun from ../molden/molden5.7_water_mp2.molden in
# the HONDO output and punch layouts: coordinates in bohr with x negated, the basis listing with
# the primitive-normalised coefficient in parentheses, eigenvalues and vectors in the punch file.
# water_c2v.out lists the basis of the symmetry-unique atoms only (O and one H).
import math
import os

here = os.path.dirname(os.path.abspath(__file__))
src = os.path.join(here, "..", "molden", "molden5.7_water_mp2.molden")
lines = open(src).read().splitlines()
BOHR = 0.529177249

atoms, shells, mos = [], [], []
section = None
i = 0
while i < len(lines):
    words = lines[i].split()
    if lines[i].startswith("["):
        section = lines[i].split("]")[0] + "]"
    elif section == "[Atoms]" and len(words) == 6:
        atoms.append((words[0], int(words[2]), [float(w) for w in words[3:6]]))
    elif section == "[GTO]" and words:
        if len(words) == 2 and words[1] == "0":
            shells.append([])
        elif words[0] in ("s", "p"):
            prims = [[float(x) for x in lines[i + k + 1].split()] for k in range(int(words[1]))]
            shells[-1].append((words[0].upper(), prims))
            i += len(prims)
    elif section == "[MO]" and words:
        if words[0] == "Sym=":
            mos.append({"coef": []})
        elif words[0] == "Ene=":
            mos[-1]["ene"] = float(words[1])
        elif words[0] not in ("Spin=", "Occup="):
            mos[-1]["coef"].append(float(words[1]))
    i += 1


def norm(letter, a):
    if letter == "S":
        return (2 * a / math.pi) ** 0.75
    return (128 * a ** 5 / math.pi ** 3) ** 0.25


def output(group, unique):
    out = ["          ******************************",
           "          *  HONDO  (test fixture)     *",
           "          ******************************", "",
           " THE POINT GROUP OF THE MOLECULE IS".ljust(40) + group, "",
           " COORDINATES (BOHR)",
           " ATOM     ZNUC       X             Y             Z",
           " " + "-" * 60, ""]
    for n, (label, z, xyz) in enumerate(atoms):
        out.append("%5d %-4s %8.1f %14.8f %14.8f %14.8f" % (
            n + 1, label, z, -xyz[0] / BOHR, xyz[1] / BOHR, xyz[2] / BOHR))
    out += ["", " MOLECULAR BASIS SET", " CONTRACTED PRIMITIVE FUNCTIONS",
            " ATOM  I SHELL TYPE  PRIMITIVE    EXPONENT    CONTRACTION COEFFICIENTS",
            " " + "-" * 60, ""]
    shell_no = prim_no = 0
    for n in unique:
        out += [" " + atoms[n][0], ""]
        for letter, prims in shells[n]:
            shell_no += 1
            for a, c in prims:
                prim_no += 1
                out.append("%6d %3s %4d %16.7f %14.9f ( %12.8f )" % (
                    shell_no, letter, prim_no, a, c, c * norm(letter, a)))
            out.append("")
    nbf = len(mos[0]["coef"])
    out += [" TOTAL NUMBER OF BASIS FUNCTIONS".ljust(39) + "%5d" % nbf, "",
            " MULLIKEN CHARGE: TOTAL AND SHELL POPULATIONS"]
    pops = {"O": (1.99, 1.85, 4.49, 8.33), "H": (0.835, 0.0, 0.0, 0.835)}
    for n, (label, z, xyz) in enumerate(atoms):
        p = pops[label]
        out.append("%5d %-4s %9.4f %9.4f %9.4f %9.4f" % (n + 1, label, p[0], p[1], p[2], p[3]))
    out += ["", " ... END OF HONDO RUN", ""]
    return "\n".join(out)


def punch():
    out = [" $DATA (test fixture)", " $END", " $EIG"]
    # open-shell, closed-shell and virtual orbital counts
    out.append("%5d%5d%5d" % (0, 5, len(mos) - 5))
    for b in range(0, len(mos), 4):
        out.append("".join("%5d%15.8f" % (k + 1, mos[k]["ene"]) for k in range(b, min(b + 4, len(mos)))))
    out += [" $END", " $VEC"]
    for k, m in enumerate(mos):
        for j in range(0, len(m["coef"]), 5):
            out.append("%2d%3d" % ((k + 1) % 100, j // 5 + 1) +
                       "".join("%15.8E" % c for c in m["coef"][j:j + 5]))
    out += [" $END", ""]
    return "\n".join(out)


open(os.path.join(here, "water_c1.out"), "w").write(output("C1", [0, 1, 2]))
open(os.path.join(here, "water_c2v.out"), "w").write(output("C2V", [0, 1]))
open(os.path.join(here, "water.pun"), "w").write(punch())
