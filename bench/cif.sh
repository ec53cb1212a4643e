#!/usr/bin/env bash
# read_cif against gemmi reading the same 100,000-atom mmCIF file (plain and gzip-compressed),
# both pinned to one core and alternated in one run; in-process times of the read alone
# (gemmi.read_structure; read_cif with bond perception, links and the log).
#   bench/cif.sh BUILD-DIR [CORE] [ROUNDS]     (BUILD-DIR configured with -DORVALIS_BUILD_BENCH=ON)
set -euo pipefail
build=${1:?build directory}
core=${2:-3}
rounds=${3:-7}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
pdb=${ORVALIS_BENCH_PDB:-$here/../tests/data/real/pdb/1bcu.pdb}
/usr/bin/python3 "$here/make_big_cif.py" "$pdb" "$work/big.cif" 100000 >&2
gzip -k -6 "$work/big.cif"
cd "$here/.."  # the element table is found from the source tree
for file in big.cif big.cif.gz; do
    ours=() peer=()
    for r in $(seq "$rounds"); do
        peer+=("$(taskset -c "$core" /usr/bin/python3 -c "
import time, gemmi
t = time.perf_counter(); st = gemmi.read_structure('$work/$file'); t = time.perf_counter() - t
print('%.4f' % t)")")
        ours+=("$(taskset -c "$core" "$build/bench/bench_cifread" "$work/$file" 1 | awk '{print $2}')")
    done
    median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
    mp=$(median "${peer[@]}") mo=$(median "${ours[@]}")
    printf '%-12s gemmi %s s  read_cif %s s  ratio gemmi/ours %.2f   (gemmi: %s; ours: %s)\n' \
        "$file" "$mp" "$mo" "$(echo "$mp / $mo" | bc -l)" "${peer[*]}" "${ours[*]}"
done
