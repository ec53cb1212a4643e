#!/usr/bin/env bash
# Times the readers as whole processes, pinned to one core, the peers in the same run and the
# runs alternating (orvalis-cli, peer, orvalis-cli, peer, ...), medians of RUNS:
#   `orvalis-cli info -pdb` on a 108,060-atom PDB (bench/make_big_pdb.py; bonds perceived and
#     the whole JSON document written) against gemmi reading it (python3-gemmi,
#     gemmi.read_structure, interpreter start included: python3 alone is timed too);
#   `orvalis-cli info -mxyz` on 1,000 frames of 3,000 atoms (bench/make_xyz_trajectory.py)
#     against Open Babel converting it to nothing (obabel -ixyz FILE -onul), if installed;
#   `orvalis-cli info -mld` on n-hexadecane 6-31G(d) (bench/data) against `orvalis-cli grid`
#     of its highest occupied orbital on 95 x 79 x 97 nodes written as a cube file.
# BEFORE=PATH-TO-an-older-orvalis-cli adds its runs beside (the same documents are compared);
# several builds go as LABEL=PATH words separated by blanks ("main=build-main/orvalis-cli
# old=build-old/orvalis-cli"), a bare PATH is labelled "before".
#   bench/readers.sh [PATH-TO-orvalis-cli]
# Environment: CORE (default 3), RUNS (default 5), BEFORE.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cli=${1:-$root/build/orvalis-cli}
core=${CORE:-3}
runs=${RUNS:-5}
befores=()
for b in ${BEFORE:-}; do
    case $b in *=*) befores+=("$b") ;; *) befores+=("before=$b") ;; esac
done
[ -x "$cli" ] || { echo "no orvalis-cli at $cli" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/orvalis-bench-readers-XXXXXX")
trap 'rm -rf "$work"' EXIT

python3 "$root/bench/make_big_pdb.py" "$work/big.pdb"
python3 "$root/bench/make_xyz_trajectory.py" "$work/traj.xyz" 1000 3000
molden=$root/bench/data/hexadecane_631gd.molden

# wall seconds and peak KB of one pinned run of "$@", stdout discarded
one_run() {
    local start=$EPOCHREALTIME
    /usr/bin/time -f "%M" -o "$work/t" taskset -c "$core" "$@" >/dev/null 2>"$work/err" ||
        { cat "$work/err" >&2; exit 1; }
    local end=$EPOCHREALTIME
    echo "$(awk -v a="$start" -v b="$end" 'BEGIN {printf "%.4f", b - a}') $(cat "$work/t")"
}
median() { sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }

# case NAME, then commands separated by "--" (label first); runs alternate between them
run_case() {
    local name=$1; shift
    local labels=() cmds=() cur=()
    for arg in "$@"; do
        if [ "$arg" = "--" ]; then cmds+=("${cur[*]@Q}"); cur=(); else cur+=("$arg"); fi
    done
    cmds+=("${cur[*]@Q}")
    local n=${#cmds[@]}
    for ((i = 0; i < n; i++)); do : >"$work/w$i"; : >"$work/m$i"; done
    for ((r = 0; r < runs; r++)); do
        for ((i = 0; i < n; i++)); do
            eval "set -- ${cmds[$i]}"
            shift # the label
            read -r wall peak < <(one_run "$@")
            echo "$wall" >>"$work/w$i"; echo "$peak" >>"$work/m$i"
        done
    done
    echo "== $name (core $core, $runs runs, median wall s / peak KB)"
    for ((i = 0; i < n; i++)); do
        eval "set -- ${cmds[$i]}"
        printf '  %-34s %6s s  %8s KB   runs: %s\n' "$1" "$(median <"$work/w$i")" \
            "$(sort -n "$work/m$i" | tail -1)" "$(paste -sd' ' "$work/w$i")"
    done
}

pdb_cmds=(orvalis-cli "$cli" info -pdb "$work/big.pdb")
if /usr/bin/python3 -c "import gemmi" 2>/dev/null; then
    pdb_cmds+=(-- gemmi /usr/bin/python3 -c "import gemmi, sys; gemmi.read_structure(sys.argv[1])" "$work/big.pdb")
    pdb_cmds+=(-- python3-alone /usr/bin/python3 -c "import sys")
fi
for b in "${befores[@]}"; do pdb_cmds+=(-- "${b%%=*}" "${b#*=}" info -pdb "$work/big.pdb"); done
run_case "info -pdb, 108,060 atoms" "${pdb_cmds[@]}"

xyz_cmds=(orvalis-cli "$cli" info -mxyz "$work/traj.xyz")
command -v obabel >/dev/null && xyz_cmds+=(-- obabel obabel -ixyz "$work/traj.xyz" -onul)
for b in "${befores[@]}"; do xyz_cmds+=(-- "${b%%=*}" "${b#*=}" info -mxyz "$work/traj.xyz"); done
run_case "info -mxyz, 1,000 frames x 3,000 atoms" "${xyz_cmds[@]}"

grid_args=(grid -mld "$molden" --what orbital 65 --points 95 79 97 --threads 1 --out "$work/o.cube")
mld_cmds=(read "$cli" info -mld "$molden" -- grid "$cli" "${grid_args[@]}")
f=$(ls "$root"/tests/data/real/xyz/* | head -1)
mld_cmds+=(-- empty-process "$cli" info -xyz "$f")
for b in "${befores[@]}"; do
    mld_cmds+=(-- "${b%%=*}-read" "${b#*=}" info -mld "$molden" -- "${b%%=*}-grid" "${b#*=}" "${grid_args[@]}")
done
run_case "Molden read vs orbital grid, hexadecane 6-31G(d)" "${mld_cmds[@]}"

for b in "${befores[@]}"; do
    for c in "-pdb $work/big.pdb" "-mxyz $work/traj.xyz" "-mld $molden"; do
        # shellcheck disable=SC2086
        cmp -s <("$cli" info $c) <("${b#*=}" info $c) && echo "same document as ${b%%=*}: info $c" ||
            echo "DIFFERENT document from ${b%%=*}: info $c"
    done
done
