#!/usr/bin/env bash
# Times the molecular surface of a 10,000-atom protein: the surface program behind
# Compute > Connolly (build/libexec/orvalis/ms on the parameter file the driver writes) and
# `orvalis-cli surface` (the same surface plus the solvent-accessible area), side by side with
# EDTSurf's molecular surface (-s 3, its grid and triangulation) on the same atoms, all pinned to
# one core and alternated, RUNS runs each (medians). The structure is haemoglobin (4HHB, 4,779
# atoms with waters and haems, ../shared/data/more/pdb/chemfiles_4hhb.pdb) twice, the copy moved
# 80 A along x, and the chain L plus H excerpt of thrombin (tests/data/molsurf): 10,150 atoms.
#   bench/molsurf.sh [BUILD-DIR]      Environment: CORE (default 2), RUNS (default 5), DENSITY (6)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
core=${CORE:-2}
runs=${RUNS:-5}
density=${DENSITY:-6}
hb=$root/../shared/data/more/pdb/chemfiles_4hhb.pdb
[ -r "$hb" ] || { echo "missing $hb"; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/orvalis-bench-ms-XXXXXX")
trap 'rm -rf "$work"' EXIT

# The structure as a PDB (ATOM records, so EDTSurf reads every atom) and as the driver's fort.1
# with the element table's radii.
awk -v shift=80 '
    /^ATOM|^HETATM/ { line = substr($0, 7); atoms[++n] = line }
    END {
        for (copy = 0; copy < 2; copy++)
            for (i = 1; i <= n; i++) {
                l = atoms[i]; x = substr(l, 25, 8) + copy * shift
                printf "ATOM  %s%8.3f%s\n", substr(l, 1, 24), x, substr(l, 33)
            }
    }' "$hb" > "$work/big.pdb"
awk '/^ATOM|^HETATM/ { print "ATOM  " substr($0, 7) }' "$root/tests/data/molsurf/1bcu_excerpt.pdb" \
    >> "$work/big.pdb"
echo END >> "$work/big.pdb"
natoms=$(grep -c '^ATOM' "$work/big.pdb")
env -u ORVALIS_ECHO_LOG "$build/orvalis-cli" info -pdb "$work/big.pdb" |
    /usr/bin/python3 -c '
import json, sys
radius = {}
for line in open(sys.argv[1]):
    f = line.split()
    if len(f) >= 4 and f[0].isdigit():
        radius[f[1]] = float(f[3])
atoms = json.load(sys.stdin)["molecules"][0]["atoms"]
types = sorted({a["ord"] for a in atoms})
with open(sys.argv[2], "w") as out:
    out.write("%10.5f%10.5f%5d%5d%5d\n" % (float(sys.argv[3]), 1.4, 0, 2, len(types)))
    symbol = {a["ord"]: a["symbol"] for a in atoms}
    for t in types:
        out.write("%5d%10.5f\n" % (t, radius[symbol[t]]))
    for a in atoms:
        out.write("%10.5f%10.5f%10.5f%5d%5d%5d\n" % (a["x"], a["y"], a["z"], a["ord"], 2, 1))
' "$root/data/atoms.data" "$work/fort.1" "$density"

median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
seconds() { /usr/bin/time -f '%e %M' "$@" 2> "$work/time" > "$work/out" || { cat "$work/time"; exit 1; }; tail -n 1 "$work/time"; }
: > "$work/ms" ; : > "$work/cli" ; : > "$work/edt"
for ((r = 0; r < runs; r++)); do
    (cd "$work" && seconds taskset -c "$core" "$build/libexec/orvalis/ms") >> "$work/ms"
    seconds taskset -c "$core" env -u ORVALIS_ECHO_LOG "$build/orvalis-cli" surface -pdb \
        "$work/big.pdb" --probe 1.4 --density "$density" >> "$work/cli"
    cp "$work/out" "$work/cli.json"
    if command -v EDTSurf > /dev/null; then
        (cd "$work" && seconds taskset -c "$core" EDTSurf -i big.pdb -s 3 -p 1.4 -o edt) >> "$work/edt"
        cp "$work/out" "$work/edt.log"
    fi
done
dots=$(wc -l < "$work/SURFACE")
echo "atoms: $natoms, dot density $density per A^2, probe 1.4 A, core $core, $runs runs (median)"
printf 'ms (Compute > Connolly)   %6.2f s  %6d MB peak  %d dots\n' \
    "$(cut -d' ' -f1 "$work/ms" | median)" "$(( $(cut -d' ' -f2 "$work/ms" | median) / 1024 ))" "$dots"
printf 'orvalis-cli surface       %6.2f s  %6d MB peak  (with the accessible area)\n' \
    "$(cut -d' ' -f1 "$work/cli" | median)" "$(( $(cut -d' ' -f2 "$work/cli" | median) / 1024 ))"
if [ -s "$work/edt" ]; then
    printf 'EDTSurf -s 3              %6.2f s  %6d MB peak\n' \
        "$(cut -d' ' -f1 "$work/edt" | median)" "$(( $(cut -d' ' -f2 "$work/edt" | median) / 1024 ))"
    grep -E 'boxlength|Total area|Cavity area' "$work/edt.log" | sed 's/^/    EDTSurf: /'
fi
/usr/bin/python3 -c 'import json, sys; d = json.load(open(sys.argv[1])); print("    orvalis-cli: area %.1f A^2, volume %.1f A^3, SAS %.1f A^2" % (d["area"], d["volume"], d["sas_area"]))' "$work/cli.json"
