#!/usr/bin/python3
"""Marching cubes side by side: bench_cubes (Orvalis' `cubes`) and vtkFlyingEdges3D, both with
normals, on the same cores, one configuration per process, alternating, for some rounds.

usage: /usr/bin/python3 bench/cubes_vs_vtk.py BUILD_DIR [--rounds R] [--cores1 C] [--cores2 C,D]
                                              [--sizes 256 512] [--whole N]
Each process reports its best of several extractions; the table gives the median over the rounds
of those bests and the peak resident size (MB) of the process, grid included.
With --whole N (e.g. 512): instead, the wavy N^3 grid is written once as a .macu file and each
round times two whole processes per thread count, pinned alike: `orvalis-cli iso FILE --cutoff 0
--threads T` (read, extract with normals, volumes, edge checks, JSON) and `vtk_cubes.py --read
FILE --threads T` (python and VTK start, read, vtkFlyingEdges3D with normals).
"""
import argparse
import json
import math
import os
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import time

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


def write_wavy_macu(path, n):
    """The wavy field of vtk_cubes.py (a gyroid on [0, 4 pi]^3, float32) as a .macu file."""
    import numpy
    lo, hi = 0.0, 4 * math.pi
    a = numpy.linspace(lo, hi, n, dtype=numpy.float32)
    y, x = a[:, None], a[None, :]
    mark = struct.pack("<i", 4 * n * n)
    with open(path, "wb") as f:
        f.write(struct.pack("<i6f4i", 36, lo, hi, lo, hi, lo, hi, n, n, n, 4 * n * n))
        for k in range(n):
            z = a[k]
            plane = numpy.sin(x) * numpy.cos(y) + numpy.sin(y) * numpy.cos(z) + numpy.sin(z) * numpy.cos(x)
            f.write(mark + plane.astype("<f4").tobytes() + mark)


def whole_process(command):
    """Wall seconds and peak resident MB of one process."""
    start = time.perf_counter()
    child = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    out = child.stdout.read()
    _, status, usage = os.wait4(child.pid, 0)
    seconds = time.perf_counter() - start
    if status != 0:
        sys.exit(f"{command[2]} failed ({status})")
    return seconds, usage.ru_maxrss / 1024, out.decode()


def whole(args):
    work = tempfile.mkdtemp(prefix="orvalis-whole-")
    try:
        grid = os.path.join(work, f"wavy{args.whole}.macu")
        write_wavy_macu(grid, args.whole)
        cli = os.path.join(args.build, "orvalis-cli")
        rows = {}
        for r in range(args.rounds):
            for threads, cores in ((1, args.cores1), (2, args.cores2)):
                o = whole_process(["taskset", "-c", cores, cli, "iso", grid, "--cutoff", "0",
                                   "--threads", str(threads)])
                v = whole_process(["taskset", "-c", cores, "/usr/bin/python3",
                                   os.path.join(HERE, "vtk_cubes.py"), "--read", grid, "--threads",
                                   str(threads)])
                triangles = json.loads(o[2])["surfaces"][0]["triangles"]
                rows.setdefault(threads, []).append((o, v, triangles, v[2].split()[-1]))
                print(f"round {r + 1} {threads} thread(s): orvalis {o[0]:.2f} s, vtk {v[0]:.2f} s",
                      file=sys.stderr, flush=True)
        print("| wavy grid, whole process | threads | orvalis-cli iso s | triangles | peak RSS MB |"
              " VTK script s | triangles | peak RSS MB | VTK / Orvalis |")
        print("|---|---:|---:|---:|---:|---:|---:|---:|---:|")
        for threads, runs in rows.items():
            o = statistics.median(run[0][0] for run in runs)
            v = statistics.median(run[1][0] for run in runs)
            print(f"| {args.whole}^3 | {threads} | {o:.2f} | {runs[0][2]:,} |"
                  f" {max(run[0][1] for run in runs):.0f} | {v:.2f} | {int(runs[0][3]):,} |"
                  f" {max(run[1][1] for run in runs):.0f} | {v / o:.2f} |")
    finally:
        shutil.rmtree(work)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--cores1", default="10")
    parser.add_argument("--cores2", default="10,11")
    parser.add_argument("--sizes", type=int, nargs="+", default=[256, 512])
    parser.add_argument("--whole", type=int)
    args = parser.parse_args()
    if args.whole:
        whole(args)
        return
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
