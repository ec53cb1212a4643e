#!/usr/bin/env python3
"""Writes an XYZ trajectory for the reading benchmarks: `frames` frames of `natoms` atoms
(C, H, N, O in turn on a jittered 3.0 A lattice, "%-2s %14.8f %14.8f %14.8f" as trajectory
writers print them).  Usage: make_xyz_trajectory.py OUT [frames] [natoms]  (default 1000 3000)."""
import random
import sys

out = sys.argv[1]
frames = int(sys.argv[2]) if len(sys.argv) > 2 else 1000
natoms = int(sys.argv[3]) if len(sys.argv) > 3 else 3000
rng = random.Random(19)
side = int(round(natoms ** (1.0 / 3.0))) + 1
base = [((i % side) * 3.0, (i // side % side) * 3.0, (i // (side * side)) * 3.0)
        for i in range(natoms)]
symbols = ["C", "H", "N", "O"]
with open(out, "w") as f:
    for k in range(frames):
        f.write("%d\nframe %d\n" % (natoms, k + 1))
        f.write("".join("%-2s %14.8f %14.8f %14.8f\n" % (symbols[i % 4], x + rng.uniform(-0.2, 0.2),
                                                          y + rng.uniform(-0.2, 0.2),
                                                          z + rng.uniform(-0.2, 0.2))
                        for i, (x, y, z) in enumerate(base)))
