#!/usr/bin/env python3
# Writes h2.prddo: H2 at 1.4 bohr with one 1s Slater function (zeta 1.2) per atom in the PRDDO
# output layout; the orbitals are the normalised sigma_g and sigma_u combinations, whose
# coefficients follow from the analytic overlap S = exp(-p)(1 + p + p^2/3), p = zeta R.
import math
import os

zeta, R = 1.2, 1.4
p = zeta * R
S = math.exp(-p) * (1 + p + p * p / 3)
cg, cu = 1 / math.sqrt(2 * (1 + S)), 1 / math.sqrt(2 * (1 - S))


def row(number, ord_, xyz, entry):
    line = ("%5d H%-2d" % (number, ord_)).ljust(14) + "%-4d" % ord_
    line += "".join("%10.5f" % c for c in xyz)
    line = line.ljust(49) + entry[0]
    line = line.ljust(56) + "%6.3f%6.3f" % entry[1:]
    return line


out = ["     <<<<<< P R D D O / M >>>>>>     (test fixture)", "",
       " ATOM  NAME/CHG       X         Y         Z", "",
       row(1, 1, (0.0, 0.0, -0.7), ("1S", zeta, 1.0)),
       row(2, 1, (0.0, 0.0, 0.7), ("1S", zeta, 1.0)), "",
       "           2 BASIS FUNCTIONS",
       " COORDINATES ABOVE ARE IN ATOMIC UNITS", "",
       " ATOMIC COORDINATES FOR THIS CALCULATION",
       "   ATOM   CHARGE     X         Y         Z",
       "    1   1.0   0.00000   0.00000  -0.70000",
       "    2   1.0   0.00000   0.00000   0.70000", "",
       " ORBITAL EIGENVALUES (AU)......  AND OCCUPATIONS", "",
       "   E( 1)= -0.57800,2.0   E( 2)=  0.67000,0.0", "",
       " CANONICAL MOS (BY COLUMNS, OVER SLATER AOS)", "",
       "                 1          2",
       "              -0.578      0.670",
       "    1  %10.6f %10.6f" % (cg, cu),
       "    2  %10.6f %10.6f" % (cg, -cu), "",
       " ATOMIC CHARGES", " ------",
       "   H1 =  0.0000   H2 =  0.0000", ""]
here = os.path.dirname(os.path.abspath(__file__))
open(os.path.join(here, "h2.prddo"), "w").write("\n".join(out) + "\n")
