#!/bin/sh
# bench/impostors.sh [TYPE FILE]: frame times of orvalis (impostors and display lists, through
# its ORVALIS_BENCH_FRAMES probe) and of PyMOL (bench/peers/pymol_frames.py) for one structure,
# alternated in one run under Xvfb, all pinned to the same cores, llvmpipe with 2 threads,
# 736 x 736, FRAMES frames turning 2 degrees about y each. TYPE is orvalis's option (-pdb,
# -cif); MODELS picks the models (wire sticks ball spacefill), PATHS="1" skips the display lists.
# PyMOL's camera is moved back by DISTANCE (default 1.6) after its orient, so that the molecule
# covers about as many pixels as in orvalis's window (PYMOL_FRAMES_CHECK=1 prints PyMOL's lit
# pixels, bench/swapshim.c orvalis's).
set -e
type=${1:--pdb}
file=${2:-/usr/share/pymol/data/demo/1tii.pdb}
bin=${ORVALIS_BIN:-build/orvalis}
frames=${FRAMES:-10}
cores=${CORES:-2,3}
models=${MODELS:-wire sticks ball spacefill}
distance=${DISTANCE:-1.6}
export LP_NUM_THREADS=2
# PyMOL needs Debian's interpreter, not another python3 first on PATH.
export PATH=/usr/bin:$PATH
run() { taskset -c "$cores" timeout 900 xvfb-run -a -s '-screen 0 1280x1024x24' "$@" 2>/dev/null; }
for m in $models; do
    case $m in wire) p=lines ;; spacefill) p=spheres ;; *) p=$m ;; esac
    for imp in ${PATHS:-1 0}; do
        printf 'orvalis %s impostors=%s ' "$m" "$imp"
        ORVALIS_IMPOSTORS=$imp ORVALIS_BENCH_FRAMES=$frames ORVALIS_BENCH_MODEL=$m \
            ORVALIS_BENCH_QUALITY=${QUALITY:-high} run "$bin" "$type" "$file" | grep '^frames' || echo failed
    done
    run pymol -q -i -x -W 736 -H 718 "$file" "$(dirname "$0")/peers/pymol_frames.py" -- $p $frames "$distance" |
        grep '^pymol' || echo "pymol $p failed"
done
