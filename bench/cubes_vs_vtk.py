#!/usr/bin/python3
"""Marching cubes side by side: bench_cubes (Orvalis' `cubes`) and vtkFlyingEdges3D, both with
normals, on the same cores, one configuration per process, alternating, for some rounds.

usage: /usr/bin/python3 bench/cubes_vs_vtk.py BUILD_DIR [--rounds R] [--cores1 C] [--cores2 C,D]
                                              [--sizes 256 512]
Each process reports its best of several extractions; the table gives the median over the rounds
of those bests and the peak resident size (MB) of the process, grid included.
"""
import argparse
import json
import os
import statistics
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
FIELDS = (("wavy", 0), ("smooth", 1))


def orvalis(build, cores, n, kind, threads, repeats):
    out = subprocess.run(
        ["taskset", "-c", cores, os.path.join(build, "bench", "bench_cubes"),
         f"--benchmark_filter=BM_cubes/{n}/{kind}/{threads}/", f"--benchmark_repetitions={repeats}",
         "--benchmark_min_time=0", "--benchmark_format=json"],
        check=True, capture_output=True, text=True).stdout
    runs = [b for b in json.loads(out)["benchmarks"] if b.get("run_type") == "iteration"]
    best = min(b["real_time"] for b in runs)
    return best, runs[0]["triangles"], runs[0]["peak_rss_MB"]


def vtk(cores, n, field, threads, repeats):
    out = subprocess.run(
        ["taskset", "-c", cores, "/usr/bin/python3", os.path.join(HERE, "vtk_cubes.py"),
         "--threads", str(threads), "--repeats", str(repeats), "--field", field, "--filter",
         "flying", "--normals", "1", str(n)],
        check=True, capture_output=True, text=True).stdout
    cells = [c.strip() for c in out.strip().splitlines()[-1].split(",")]
    return float(cells[4]), int(cells[6]), float(cells[8])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--cores1", default="10")
    parser.add_argument("--cores2", default="10,11")
    parser.add_argument("--sizes", type=int, nargs="+", default=[256, 512])
    args = parser.parse_args()
    rows = {}
    for r in range(args.rounds):
        for n in args.sizes:
            repeats = 5 if n <= 256 else 3
            for field, kind in FIELDS:
                for threads, cores in ((1, args.cores1), (2, args.cores2)):
                    key = (n, field, threads)
                    o = orvalis(args.build, cores, n, kind, threads, repeats)
                    v = vtk(cores, n, field, threads, repeats)
                    rows.setdefault(key, []).append((o, v))
                    print(f"round {r + 1} {n}^3 {field} {threads} thread(s): orvalis {o[0]:.1f} ms, "
                          f"vtk {v[0]:.1f} ms", file=sys.stderr, flush=True)
    print("| grid, field | threads | Orvalis ms | triangles | peak RSS MB | VTK FlyingEdges3D ms |"
          " triangles | peak RSS MB | VTK / Orvalis |")
    print("|---|---:|---:|---:|---:|---:|---:|---:|---:|")
    for (n, field, threads), runs in rows.items():
        o = statistics.median(run[0][0] for run in runs)
        v = statistics.median(run[1][0] for run in runs)
        print(f"| {n}^3 {field} | {threads} | {o:.1f} | {runs[0][0][1]:,.0f} | {runs[0][0][2]:.0f} |"
              f" {v:.1f} | {runs[0][1][1]:,} | {runs[0][1][2]:.0f} | {v / o:.2f} |")


main()
