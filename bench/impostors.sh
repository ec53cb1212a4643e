#!/bin/sh
# bench/impostors.sh [TYPE FILE]: frame times of orvalis (impostors and display lists, through
# its ORVALIS_BENCH_FRAMES probe), of PyMOL (bench/peers/pymol_frames.py) and of Jmol
# (bench/peers/jmol_frames.sh) for one structure, alternated in one run under Xvfb, all pinned to
# the same cores, llvmpipe with 2 threads, 736 x 736, FRAMES frames turning 2 degrees about y
# each. TYPE is orvalis's option (-pdb, -cif); MODELS picks the models (wire sticks ball
# spacefill), PATHS="1" skips the display lists; MEMORY=1 runs each program once more under
# /usr/bin/time -v in the first model and prints its peak resident memory. The peers come from
# Debian: apt-get install pymol jmol.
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
peers=$(dirname "$0")/peers
run() { taskset -c "$cores" timeout 900 xvfb-run -a -s '-screen 0 1280x1024x24' "$@" 2>/dev/null; }
# orvalis MODEL IMPOSTORS [WRAPPER...]
orvalis() {
    m=$1 imp=$2
    shift 2
    ORVALIS_IMPOSTORS=$imp ORVALIS_BENCH_FRAMES=$frames ORVALIS_BENCH_MODEL=$m \
        ORVALIS_BENCH_QUALITY=${QUALITY:-high} run "$@" "$bin" "$type" "$file"
}
# pymol MODEL [WRAPPER...]
pymol_run() {
    case $1 in wire) p=lines ;; spacefill) p=spheres ;; *) p=$1 ;; esac
    shift
    run "$@" pymol -q -i -x -W 736 -H 718 "$file" "$peers/pymol_frames.py" -- $p $frames "$distance"
}
for m in $models; do
    for imp in ${PATHS:-1 0}; do
        printf 'orvalis %s impostors=%s ' "$m" "$imp"
        orvalis "$m" "$imp" | grep '^frames' || echo failed
    done
    pymol_run "$m" | grep '^pymol' || echo "pymol $m failed"
    run "$peers/jmol_frames.sh" "$file" "$m" "$frames" | grep '^jmol' || echo "jmol $m failed"
done
[ "${MEMORY:-0}" = 1 ] || exit 0
# Peak resident memory of the whole program (Jmol: the Java process) in the first model.
first=${models%% *}
log=$(mktemp)
timed="/usr/bin/time -v -o $log"
peak() { awk -v who="$1" '/Maximum resident/ { print who, "peak_rss_mb", int($NF / 1024) }' "$log"; }
orvalis "$first" 1 $timed >/dev/null
peak "orvalis $first impostors=1"
pymol_run "$first" $timed >/dev/null
peak "pymol $first"
run $timed "$peers/jmol_frames.sh" "$file" "$first" "$frames" >/dev/null
peak "jmol $first"
rm -f "$log"
