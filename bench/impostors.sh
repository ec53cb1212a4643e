#!/bin/sh
# bench/impostors.sh [PDB-FILE]: frame times of orvalis (impostors and display lists) and PyMOL
# for one structure in one run under Xvfb, both pinned to the same core pair, 2 llvmpipe threads.
set -e
pdb=${1:-/usr/share/pymol/data/demo/1tii.pdb}
bin=${ORVALIS_BIN:-build/orvalis}
frames=${FRAMES:-10}
cores=${CORES:-2,3}
export LP_NUM_THREADS=2
# PyMOL needs Debian's interpreter, not another python3 first on PATH.
export PATH=/usr/bin:$PATH
run() { taskset -c "$cores" timeout 600 xvfb-run -a -s '-screen 0 1280x1024x24' "$@" 2>/dev/null; }
for m in wire sticks ball spacefill; do
    case $m in wire) p=lines;; spacefill) p=spheres;; *) p=$m;; esac
    for imp in 1 0; do
        printf 'orvalis %s impostors=%s ' "$m" "$imp"
        ORVALIS_IMPOSTORS=$imp ORVALIS_BENCH_FRAMES=$frames ORVALIS_BENCH_MODEL=$m \
            ORVALIS_BENCH_QUALITY=high run "$bin" -pdb "$pdb" | grep '^frames'
    done
    run pymol -q "$pdb" "$(dirname "$0")/peers/pymol_frames.py" -- $p $frames | grep '^pymol' || true
done
