#!/usr/bin/env bash
# Times Molecule.evaluate of the Python module on the 10^6 nodes of a 100^3 lattice against
# `orvalis-cli grid` on the same lattice, side by side in one run, both pinned to one core with
# taskset and one thread: the evaluate call alone (time.perf_counter around it) and the whole
# Python process (start, import, read, points, evaluate) against the whole CLI process (start,
# read, evaluate, the .macu file). Also times `orvalis-cli grid` of a second build (OTHER_CLI,
# e.g. one without position-independent code) beside this one's.
#   bench/python_evaluate.sh [BUILD-DIR]     environment: CORE (default 12), RUNS (default 7),
#                                            OTHER_CLI (optional)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
core=${CORE:-12}
runs=${RUNS:-7}
cli=$build/orvalis-cli
work=$(mktemp -d "${TMPDIR:-/tmp}/orvalis-bench-python-XXXXXX")
trap 'rm -rf "$work"' EXIT
echo "machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'), $(nproc) CPUs," \
    "load average $(cut -d' ' -f1-3 /proc/loadavg); core $core, $runs runs"

median() { sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }
wall() { # COMMAND...: wall seconds
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s%N)
    awk -v d=$((end - start)) 'BEGIN {printf "%.4f\n", d / 1e9}'
}

cat >"$work/evaluate.py" <<'PY'
import sys, time
import numpy as np
import orvalis
path, what, index = sys.argv[1], sys.argv[2], int(sys.argv[3])
m = orvalis.read(path, type="mld")[0]
g = m.grid(what=what, index=index if index else None, points=(2, 2, 2))  # the fitted box
x1, x2, y1, y2, z1, z2 = g.extent
axes = []
for a, b in ((x1, x2), (y1, y2), (z1, z2)):  # the nodes the lattice of the CLI has
    step = np.float32((np.float32(b) - np.float32(a)) / np.float32(99))
    v, out = np.float32(a), []
    for _ in range(100):
        out.append(v)
        v = np.float32(v + step)
    axes.append(np.array(out, dtype=np.float64))
X, Y, Z = np.meshgrid(*axes, indexing="ij")
points = np.stack([X.ravel(), Y.ravel(), Z.ravel()], axis=1)
times = []
for _ in range(int(sys.argv[4]) if len(sys.argv) > 4 else 1):
    t = time.perf_counter()
    m.evaluate(points, what=what, index=index if index else None, threads=1)
    times.append(time.perf_counter() - t)
print("%.4f" % sorted(times)[(len(times) - 1) // 2])
PY

for case in "benzene_631gd orbital 21" "benzene_631gd density 0" "hexadecane_631gd orbital 65" \
    "hexadecane_631gd density 0"; do
    set -- $case
    molden=$root/bench/data/$1.molden what=$2 index=$3
    whatargs=(--what "$what")
    [ "$what" = orbital ] && whatargs+=("$index")
    : >"$work/cli" ; : >"$work/py" ; : >"$work/pyall" ; : >"$work/other"
    for _ in $(seq "$runs"); do
        wall taskset -c "$core" "$cli" grid -mld "$molden" "${whatargs[@]}" --points 100 100 100 \
            --threads 1 --out "$work/g.macu" >>"$work/cli"
        start=$(date +%s%N)
        PYTHONPATH=$build/python taskset -c "$core" /usr/bin/python3 "$work/evaluate.py" \
            "$molden" "$what" "$index" >>"$work/py"
        end=$(date +%s%N)
        awk -v d=$((end - start)) 'BEGIN {printf "%.4f\n", d / 1e9}' >>"$work/pyall"
        if [ -n "${OTHER_CLI:-}" ]; then
            wall taskset -c "$core" "$OTHER_CLI" grid -mld "$molden" "${whatargs[@]}" \
                --points 100 100 100 --threads 1 --out "$work/g.macu" >>"$work/other"
        fi
    done
    line="$1 $what${index/#0/}: orvalis-cli grid $(median <"$work/cli") s, python process $(median <"$work/pyall") s, evaluate call $(median <"$work/py") s"
    [ -n "${OTHER_CLI:-}" ] && line="$line, other orvalis-cli $(median <"$work/other") s"
    echo "$line"
done

bench=$build/bench/bench_grid
if [ -x "$bench" ]; then
    for case in "benzene_631gd orbital 21 1048/molecule:0" "benzene_631gd density 0 1049/molecule:0" \
        "hexadecane_631gd orbital 65 1048/molecule:1" "hexadecane_631gd density 0 1049/molecule:1"; do
        set -- $case
        for round in 1 2; do
            c=$(taskset -c "$core" "$bench" --benchmark_filter="key:$4/fast:1/threads:1/" \
                --benchmark_repetitions="$runs" --benchmark_report_aggregates_only=true 2>/dev/null |
                awk '/_median/ {print $2 " " $3}')
            p=$(PYTHONPATH=$build/python taskset -c "$core" /usr/bin/python3 "$work/evaluate.py" \
                "$root/bench/data/$1.molden" "$2" "$3" "$runs")
            echo "$1 $2 round $round: bench_grid median $c, evaluate call median $p s"
        done
    done
fi
