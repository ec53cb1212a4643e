#!/usr/bin/python3
"""Rewrites a psi4 fchk file whose Cartesian g shells list their functions in the Molden order
(xxxx yyyy zzzz xxxy xxxz yyyx yyyz zzzx zzzy xxyy xxzz yyzz xxyz yyxz zzxy, as psi4 1.3.2
writes them) in Gaussian's order (zzzz yzzz yyzz yyyz yyyy xzzz xyzz xyyz xyyy xxzz xxyz xxyy
xxxz xxxy xxxx): the same wave function as formchk would write it.
Usage: fchk_gaussian_g_order.py IN.fchk OUT.fchk"""
import sys

MOLDEN = "xxxx yyyy zzzz xxxy xxxz yyyx yyyz zzzx zzzy xxyy xxzz yyzz xxyz yyxz zzxy".split()
GAUSSIAN = "zzzz yzzz yyzz yyyz yyyy xzzz xyzz xyyz xyyy xxzz xxyz xxyy xxxz xxxy xxxx".split()
COUNT = {0: 1, 1: 3, -1: 4, 2: 6, -2: 5, 3: 10, -3: 7, 4: 15, -4: 9, 5: 21, -5: 11}


def powers(name):
    return tuple(name.count(c) for c in "xyz")


lines = open(sys.argv[1]).readlines()
records, i = [(None, lines[:2])], 2
while i < len(lines):
    head, i, data = lines[i], i + 1, []
    while i < len(lines) and lines[i].startswith(" "):
        data.append(lines[i])
        i += 1
    records.append((head, data))
values = {h[:40].strip(): " ".join(d).split() for h, d in records if h}
types = [int(t) for t in values["Shell types"]]
nbasis = sum(COUNT[t] for t in types)
g_at, at = [], 0
for t in types:
    if t == 4:
        g_at.append(at)
    at += COUNT[t]
# Gaussian's function k of a g shell is the Molden file's function source[k].
source = [[powers(m) for m in MOLDEN].index(powers(g)) for g in GAUSSIAN]
out = []
for head, data in records:
    name = head[:40].strip() if head else None
    if name in ("Alpha MO coefficients", "Beta MO coefficients"):
        c = values[name]
        for k in range(len(c) // nbasis):
            for g in g_at:
                block = c[k * nbasis + g:k * nbasis + g + 15]
                c[k * nbasis + g:k * nbasis + g + 15] = [block[j] for j in source]
        out.append(head)
        for k in range(0, len(c), 5):
            out.append("".join("%16.8e" % float(v) for v in c[k:k + 5]) + "\n")
    elif name == "Total SCF Density" and g_at:
        raise SystemExit("density matrices are not rewritten")
    else:
        out += ([head] if head else []) + data
open(sys.argv[2], "w").writelines(out)
