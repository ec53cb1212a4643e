#!/bin/sh
# bench/surfdraw.sh: frame times of a 1,000,000-triangle surface in each style: orvalis from
# vertex buffers and the old way (bench_surfdraw with ORVALIS_SURFACE_VBO=1 and 0) and PyMOL
# drawing the same sphere as a compiled graphics object (bench/peers/pymol_surface.py),
# alternated REPS times in one run under Xvfb, all pinned to the same cores, llvmpipe with 2
# threads, 736 x 736. Prints one line per run; RESULTS.md takes the medians.
set -e
bin=${ORVALIS_BENCH_BIN:-build/bench/bench_surfdraw}
reps=${REPS:-3}
cores=${CORES:-2,3}
styles=${STYLES:-dots mesh solid flat}
export LP_NUM_THREADS=2
export PATH=/usr/bin:$PATH # PyMOL needs Debian's interpreter
run() { taskset -c "$cores" timeout 900 xvfb-run -a -s '-screen 0 1280x1024x24' "$@" 2>/dev/null; }
for r in $(seq "$reps"); do
    for s in $styles; do
        case $s in dots) n=0 ;; mesh) n=1 ;; solid) n=2 ;; flat) n=3 ;; esac
        for vbo in 1 0; do
            for mapped in 0 1; do
                ms=$(ORVALIS_SURFACE_VBO=$vbo run "$bin" --benchmark_filter="style:$n/mapped:$mapped/" |
                    awk '/^surface_frame/ { print $2 }')
                echo "run $r orvalis $s mapped=$mapped vbo=$vbo ${ms:-failed} ms"
            done
        done
        run pymol -q "$(dirname "$0")/peers/pymol_surface.py" -- "$s" 10 | grep '^pymol' |
            sed "s/^/run $r /" || echo "run $r pymol $s failed"
    done
done
