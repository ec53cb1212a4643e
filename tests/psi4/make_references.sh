#!/usr/bin/env bash
# Makes the reference files of the wave-function tests with psi4 (Debian package psi4): Molden
# files and coarse cube files of orbitals, densities and spin densities, written into
# tests/data/psi4/, and the Molden files of the evaluation benchmarks, written into bench/data/.
# The outputs are committed, so the test suite does not need psi4. Usage:
#   tests/psi4/make_references.sh            (installs psi4 with apt-get when it is missing)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
out=$root/tests/data/psi4
bench=$root/bench/data
mkdir -p "$out" "$bench"

if ! command -v psi4 >/dev/null; then
    apt-get -y install psi4
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/orvalis-psi4-XXXXXX")
trap 'rm -rf "$work"' EXIT

water='
O  0.000000  0.000000  0.117300
H  0.000000  0.757200 -0.469200
H  0.000000 -0.757200 -0.469200'

# run NAME GEOMETRY CHARGE MULT REFERENCE BASIS PUREAM ORBITALS TASKS [EXTRA]
# ORBITALS: psi4 orbital numbers (negative: beta); TASKS: cubeprop tasks.
run() {
    local name=$1 geometry=$2 charge=$3 mult=$4 reference=$5 basis=$6 puream=$7 orbitals=$8
    local tasks=$9 extra=${10:-}
    local dir=$work/$name
    mkdir -p "$dir"
    cat >"$dir/input.in" <<INPUT
memory 1000 mb
molecule m {
$charge $mult
$geometry
symmetry c1
no_com
no_reorient
}
set basis $basis
set puream $puream
set reference $reference
set scf_type pk
set e_convergence 1e-10
set d_convergence 1e-8
set cubeprop_tasks [$tasks]
set cubeprop_orbitals [$orbitals]
set cubic_grid_spacing [0.6, 0.6, 0.6]
set cubic_grid_overage [2.0, 2.0, 2.0]
$extra
e, wfn = energy('scf', return_wfn=True)
molden(wfn, '$name.molden')
if len([$tasks]) > 0:
    cubeprop(wfn)
INPUT
    (cd "$dir" && psi4 -n 2 input.in -o output.txt)
    if [ -n "$tasks" ]; then
        cp "$dir/$name.molden" "$out/"
        for cube in "$dir"/*.cube; do
            local base
            base=$(basename "$cube" .cube)
            case $base in
                Psi_a_*) cp "$cube" "$out/$name.alpha$(echo "$base" | cut -d_ -f3).cube" ;;
                Psi_b_*) cp "$cube" "$out/$name.beta$(echo "$base" | cut -d_ -f3).cube" ;;
                Dt) cp "$cube" "$out/$name.density.cube" ;;
                Ds) [ "$reference" = uhf ] && cp "$cube" "$out/$name.spin.cube" ;;
            esac
        done
    else
        cp "$dir/$name.molden" "$3"
    fi
}

# Closed-shell water with Cartesian and with spherical d shells.
run h2o_cart "$water" 0 1 rhf '6-31G*' false '5, 8' "'orbitals', 'density'"
run h2o_pure "$water" 0 1 rhf '6-31G*' true '5, 8' "'orbitals', 'density'"
# Triplet methylene, unrestricted: alpha SOMO, a beta orbital, density and spin density.
run ch2_uhf '
C  0.000000  0.000000  0.000000
H  0.000000  0.990000  0.600000
H  0.000000 -0.990000  0.600000' 0 3 uhf '6-31G*' true '5, -4' "'orbitals', 'density'"
# Hydrogen fluoride with f functions (cc-pVTZ), spherical and Cartesian; high virtual orbitals
# carry the f functions: f(0), f(+-1), f(+-2), f(+-3) in the spherical set; xxy against xyy,
# xxz against yyz, xyz and yzz in the Cartesian one.
hf='
F  0.000000  0.000000  0.000000
H  0.000000  0.000000  0.917000'
run hf_pure "$hf" 0 1 rhf cc-pVTZ true '32, 34, 36, 38' "'orbitals', 'density'"
run hf_cart "$hf" 0 1 rhf cc-pVTZ false '34, 36, 37, 38' "'orbitals', 'density'"

# Molden files only: H2 for the integration of the density (no tight exponents), and the
# molecules of the benchmarks.
h2='
H  0.000000  0.000000  0.000000
H  0.000000  0.000000  0.740000'
run_file() { # NAME GEOMETRY BASIS PUREAM DESTINATION [EXTRA]
    local name=$1
    local dir=$work/$name
    mkdir -p "$dir"
    cat >"$dir/input.in" <<INPUT
memory 1000 mb
molecule m {
0 1
$2
symmetry c1
no_com
no_reorient
}
set basis $3
set puream $4
set scf_type pk
${6:-}
e, wfn = energy('scf', return_wfn=True)
molden(wfn, '$name.molden')
INPUT
    (cd "$dir" && psi4 -n 2 input.in -o output.txt)
    if [ "$5" = "$bench" ]; then
        # The benchmarks need the occupied orbitals only: the virtual ones are left out.
        python3 - "$dir/$name.molden" "$5/$name.molden" <<'PY'
import re, sys
text = open(sys.argv[1]).read()
head, mo = text.split("[MO]\n", 1)
orbitals = re.split(r"(?m)^(?= Sym=)", mo)
kept = [o for o in orbitals if o.strip() and float(re.search(r"Occup=\s*(\S+)", o).group(1)) > 0]
open(sys.argv[2], "w").write(head + "[MO]\n" + "".join(kept))
PY
    else
        cp "$dir/$name.molden" "$5/"
    fi
}
run_file h2_tz_cart "$h2" cc-pVTZ false "$out"
benzene='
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
H  1.242106 -2.151390  0.000000'
run_file benzene_631gd "$benzene" '6-31G*' false "$bench"
# n-Decane, 32 atoms, in an all-trans chain; a few SCF iterations are enough for timing.
decane=$(python3 - <<'PY'
import math
lines = []
dx, dy = 1.26, 0.87
for i in range(10):
    x, y = i * dx, (i % 2) * dy
    lines.append("C %10.6f %10.6f %10.6f" % (x, y, 0.0))
    side = -1 if i % 2 == 0 else 1
    for z in (0.89, -0.89):
        lines.append("H %10.6f %10.6f %10.6f" % (x, y + side * 0.63, z))
    if i in (0, 9):
        lines.append("H %10.6f %10.6f %10.6f" % (x + (-1.03 if i == 0 else 1.03), y + side * 0.36, 0.0))
print("\n".join(lines))
PY
)
run_file decane_631gd "$decane" '6-31G*' false "$bench" 'set maxiter 4
set fail_on_maxiter false'
ls -l "$out" "$bench"
