#!/usr/bin/env bash
# Times `orvalis-cli grid` on benzene/6-31G(d) (bench/data/benzene_631gd.molden): one orbital
# (the highest occupied, 21) and the total density on a lattice of about 100 x 100 x 100 nodes,
# written as a cube file, with 1 and 2 threads, with the peak resident size from
# /usr/bin/time -v. When psi4 is installed (or with --install-psi4, which runs apt-get), psi4's
# cubeprop computes the same two grids, timed inside the psi4 input around the cubeprop call,
# and orvalis-cli then evaluates psi4's own lattice, so both do the same nodes.
#   bench/grid.sh [--install-psi4] [PATH-TO-orvalis-cli]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
install=0
if [ "${1:-}" = "--install-psi4" ]; then
    install=1
    shift
fi
cli=${1:-$root/build/orvalis-cli}
molden=$root/bench/data/benzene_631gd.molden
[ -x "$cli" ] || { echo "no orvalis-cli at $cli (build it, or give its path)" >&2; exit 1; }
if ! command -v psi4 >/dev/null && [ $install = 1 ]; then
    apt-get -y install psi4
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/orvalis-bench-grid-XXXXXX")
trap 'rm -rf "$work"' EXIT

echo "machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'), $(nproc) CPUs"

# Default lattice: the box the program fits (1.5 A around the atoms), 100 nodes per axis.
lattice="--points 100 100 100"
if command -v psi4 >/dev/null; then
    cat >"$work/input.in" <<'INPUT'
memory 2000 mb
molecule m {
0 1
C  1.396792  0.000000  0.000000
C  0.698396  1.209655  0.000000
C -0.698396  1.209655  0.000000
C -1.396792  0.000000  0.000000
C -0.698396 -1.209655  0.000000
C  0.698396 -1.209655  0.000000
H  2.484212  0.000000  0.000000
H  1.242106  2.151390  0.000000
H -1.242106  2.151390  0.000000
H -2.484212  0.000000  0.000000
H -1.242106 -2.151390  0.000000
H  1.242106 -2.151390  0.000000
symmetry c1
no_com
no_reorient
}
set basis 6-31G*
set puream false
set scf_type pk
# 2.835 bohr (1.5 A) of margin as the program's box; spacing for about 100 nodes per axis
set cubic_grid_overage [2.835, 2.835, 2.835]
set cubic_grid_spacing [0.1495, 0.1390, 0.0573]
e, wfn = energy('scf', return_wfn=True)
import time
set cubeprop_tasks ['orbitals']
set cubeprop_orbitals [21]
t = time.perf_counter()
cubeprop(wfn)
print_out("\nBENCH cubeprop orbital %.3f s\n" % (time.perf_counter() - t))
set cubeprop_tasks ['density']
t = time.perf_counter()
cubeprop(wfn)
print_out("\nBENCH cubeprop density %.3f s\n" % (time.perf_counter() - t))
INPUT
    for threads in 1 2; do
        mkdir -p "$work/psi4-$threads"
        cp "$work/input.in" "$work/psi4-$threads/"
        (cd "$work/psi4-$threads" && psi4 -n $threads input.in -o output.txt >/dev/null 2>&1)
        grep "^ *BENCH cubeprop" "$work/psi4-$threads/output.txt" | sed "s/^/psi4 $threads thread(s): /"
    done
    cube=$(ls "$work"/psi4-1/Dt.cube)
    lattice=$(python3 - "$cube" <<'PY'
import sys
bohr = 0.529177249
lines = open(sys.argv[1]).read().split("\n")
origin = [float(v) for v in lines[2].split()[1:4]]
n = [int(lines[3 + a].split()[0]) for a in range(3)]
step = [float(lines[3 + a].split()[1 + a]) for a in range(3)]
box = []
for a in range(3):
    box += [origin[a] * bohr, (origin[a] + (n[a] - 1) * step[a]) * bohr]
print("--box " + " ".join("%.9g" % b for b in box) + " --points %d %d %d" % tuple(n))
PY
)
    echo "psi4 lattice: $lattice"
fi

for what in "orbital 21" density; do
    for threads in 1 2; do
        /usr/bin/time -v "$cli" grid -mld "$molden" --what $what $lattice --threads $threads \
            --out "$work/orvalis.cube" >/dev/null 2>"$work/time.txt"
        wall=$(grep 'Elapsed (wall clock)' "$work/time.txt" | awk '{print $NF}')
        peak=$(grep 'Maximum resident' "$work/time.txt" | awk '{print $NF}')
        echo "orvalis-cli grid $what, $threads thread(s): $wall wall, peak $peak KB"
    done
done
