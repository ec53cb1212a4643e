#!/usr/bin/env bash
# Times reading a large formatted checkpoint file: `orvalis-cli info -fchk` against Open Babel's
# fchk reader (`obabel -ifchk FILE -oxyz`, Debian package openbabel), pinned to one core and
# alternated, RUNS runs each; prints the median wall time and the peak resident size of each.
# The file is made here: 1000 hydrogen atoms on a lattice, one s function each, so the MO
# coefficient array holds 1,000,000 values and the SCF density 500,500 (24 MB), the arrays that
# dominate a real checkpoint of a thousand basis functions. orvalis reads and checks every
# array.
#   bench/fchk.sh [PATH-TO-orvalis-cli]
# Environment: CORE (default 3), RUNS (default 5).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cli=${1:-$root/build/orvalis-cli}
core=${CORE:-3}
runs=${RUNS:-5}
work=$(mktemp -d "${TMPDIR:-/tmp}/orvalis-fchk-XXXXXX")
trap 'rm -rf "$work"' EXIT

/usr/bin/python3 - "$work/big.fchk" <<'PY'
import random, sys
n = 1000
def block(name, kind, vals):
    s = "%-40s   %s   N=%12d\n" % (name, kind, len(vals))
    per, fmt = (6, "%12d") if kind == "I" else (5, "%16.8E")
    return s + "".join("".join(fmt % v for v in vals[k:k + per]) + "\n"
                       for k in range(0, len(vals), per))
def scalar(name, v):
    return "%-40s   I     %12d\n" % (name, v)
random.seed(1)
xyz = [c for i in range(n) for c in ((i % 10) * 2.0, (i // 10 % 10) * 2.0, (i // 100) * 2.0)]
text = ("lattice\nSP        RHF                                                         STO-3G\n" +
        scalar("Number of atoms", n) + scalar("Number of alpha electrons", n // 2) +
        scalar("Number of beta electrons", n // 2) + scalar("Number of basis functions", n) +
        block("Atomic numbers", "I", [1] * n) + block("Current cartesian coordinates", "R", xyz) +
        block("Shell types", "I", [0] * n) + block("Number of primitives per shell", "I", [1] * n) +
        block("Shell to atom map", "I", list(range(1, n + 1))) +
        block("Primitive exponents", "R", [1.0] * n) +
        block("Contraction coefficients", "R", [1.0] * n) +
        block("Alpha Orbital Energies", "R", [0.01 * i for i in range(n)]) +
        block("Alpha MO coefficients", "R", [random.uniform(-1, 1) for _ in range(n * n)]) +
        block("Total SCF Density", "R",
              [random.uniform(-1, 1) for _ in range(n * (n + 1) // 2)]))
open(sys.argv[1], "w").write(text)
PY
ls -l "$work/big.fchk"

# time_one NAME COMMAND...: wall seconds and peak KB of one run, appended to $work/NAME.
time_one() {
    local name=$1
    shift
    /usr/bin/time -f "%e %M" -o "$work/t" taskset -c "$core" "$@" > /dev/null 2>&1
    cat "$work/t" >> "$work/$name"
}
for ((i = 0; i < runs; i++)); do
    time_one orvalis "$cli" info -fchk "$work/big.fchk"
    command -v obabel > /dev/null && time_one obabel obabel -ifchk "$work/big.fchk" -oxyz
done
for name in orvalis obabel; do
    [ -f "$work/$name" ] || continue
    sort -n "$work/$name" | awk -v n="$name" '{t[NR] = $1; if ($2 > m) m = $2}
        END {printf "%-8s median %.3f s, peak %d KB (%d runs)\n", n, t[int((NR + 1) / 2)], m, NR}'
done
