#!/usr/bin/python3
"""Reads a Gaussian log, computes the highest occupied orbital on a lattice, extracts both of
its lobes (the isosurfaces at +cutoff and -cutoff) and saves the grid as a cube file.

    PYTHONPATH=build/python examples/homo_lobes.py [FILE.log] [OUT.cube] [CUTOFF]
"""
import os
import sys

import orvalis

here = os.path.dirname(os.path.abspath(__file__))
path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
    here, "..", "tests", "data", "real", "gaussian", "g09_qp2_h2o_ccpvdz_gfprint.log")
out = sys.argv[2] if len(sys.argv) > 2 else "homo.cube"
cutoff = float(sys.argv[3]) if len(sys.argv) > 3 else 0.05

molecule = orvalis.read(path, type="gau")[-1]
alpha = molecule.orbitals[0]
occupied = [n for n, occ in zip(alpha.numbers, alpha.occupations) if occ > 0]
homo = max(occupied, key=lambda n: alpha.energies[list(alpha.numbers).index(n)])
print("%s: %d atoms, HOMO is orbital %d (%.4f hartree)" % (
    os.path.basename(path), len(molecule.symbols), homo,
    alpha.energies[list(alpha.numbers).index(homo)]))

grid = molecule.grid(what="orbital", index=int(homo), spacing=0.1)
print("grid %d x %d x %d from %s, spacing %s A" % (grid.values.shape + (grid.origin,
                                                                      grid.spacing)))
for lobe in grid.isosurface(cutoff, both_signs=True):
    vertices, normals, triangles = lobe
    print("lobe at %+.3f: %d vertices, %d triangles, volume %.3f A^3" % (
        lobe.cutoff, len(vertices), len(triangles), abs(lobe.volume)))
grid.write_cube(out)
print("saved", out)
