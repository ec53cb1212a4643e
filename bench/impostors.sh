#!/bin/sh
# bench/impostors.sh [TYPE FILE]: frame times of orvalis (impostors and display lists, through
# its ORVALIS_BENCH_FRAMES probe), of PyMOL (bench/peers/pymol_frames.py) and of Jmol
# (bench/peers/jmol_frames.sh) for one structure, alternated in one run under Xvfb, all pinned to
# the same cores, llvmpipe with 2 threads, 736 x 736, FRAMES frames turning 2 degrees about y
# each. TYPE is orvalis's option (-pdb, -cif); MODELS picks the models (wire sticks ball
# spacefill); MEMORY=1 runs each program once more under /usr/bin/time -v in the first model and
# prints its peak resident memory. The peers come from Debian: apt-get install pymol jmol.
set -e
type=${1:--pdb}
file=${2:-/usr/share/pymol/data/demo/1tii.pdb}
bin=${ORVALIS_BIN:-build/orvalis}
frames=${FRAMES:-10}
cores=${CORES:-2,3}
models=${MODELS:-wire sticks ball spacefill}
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
pymol_model() { case $1 in wire) echo lines ;; spacefill) echo spheres ;; *) echo "$1" ;; esac; }
for m in $models; do
    p=$(pymol_model "$m")
    for imp in 1 0; do
        printf 'orvalis %s impostors=%s ' "$m" "$imp"
        orvalis "$m" "$imp" | grep '^frames' || echo failed
    done
    run pymol -q "$file" "$peers/pymol_frames.py" -- "$p" "$frames" | grep '^pymol' || echo "pymol $p failed"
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
run $timed pymol -q "$file" "$peers/pymol_frames.py" -- "$(pymol_model "$first")" "$frames" >/dev/null
peak "pymol $first"
run $timed "$peers/jmol_frames.sh" "$file" "$first" "$frames" >/dev/null
peak "jmol $first"
rm -f "$log"
