#!/usr/bin/env bash
# Makes the reference files of the g and h shell tests with psi4 (Debian package psi4):
# SCF wave functions with cc-pVQZ (g shells) and cc-pV6Z on H2 (h shells), Cartesian and
# spherical, closed and open shell, written by psi4's Molden and fchk writers, and psi4
# cubeprop cube files of orbitals, densities and spin densities on coarse lattices, into
# tests/data/psi4/. The outputs are committed, so the test suite does not need psi4. Usage:
#   tests/psi4/make_gh_references.sh            (installs psi4 with apt-get when it is missing)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
out=$root/tests/data/psi4
mkdir -p "$out"

if ! command -v psi4 >/dev/null; then
    apt-get -y install psi4
fi

work=${KEEP_WORK:-$(mktemp -d "${TMPDIR:-/tmp}/orvalis-psi4-XXXXXX")}
mkdir -p "$work"

# run NAME GEOMETRY CHARGE MULT REFERENCE BASIS PUREAM ORBITALS
# ORBITALS: psi4 orbital numbers (negative: beta) of the cube files; none: no cube files
# (psi4 1.3.2's cubeprop crashes on Cartesian h shells). The fchk files stay in
# the work directory (KEEP_WORK=DIR keeps it).
run() {
    local name=$1 geometry=$2 charge=$3 mult=$4 reference=$5 basis=$6 puream=$7 orbitals=$8
    local dir=$work/$name
    mkdir -p "$dir"
    cat >"$dir/input.in" <<INPUT
memory 2000 mb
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
set cubeprop_tasks ['orbitals', 'density']
set cubeprop_orbitals [${orbitals/none/}]
set cubic_grid_spacing [0.6, 0.6, 0.6]
set cubic_grid_overage [2.0, 2.0, 2.0]
e, wfn = energy('scf', return_wfn=True)
molden(wfn, '$name.molden')
# psi4 1.3.2 writes no fchk file of Cartesian h shells
try:
    fchk(wfn, '$name.fchk')
except RuntimeError:
    pass
if '$orbitals' != 'none':
    cubeprop(wfn)
INPUT
    cp "$dir/input.in" "$out/$name.in"
    (cd "$dir" && psi4 -n 2 input.in -o output.txt)
    # The occupied orbitals and those of the cube files are kept, in their order (the tests
    # number the orbitals of the kept list).
    python3 - "$dir/$name.molden" "$out/$name.molden" "$orbitals" <<'PY'
import sys
source, target, wanted = sys.argv[1], sys.argv[2], sys.argv[3]
keep = {'Alpha': set(), 'Beta': set()}
for w in wanted.replace('none', '').split(','):
    if w.strip():
        n = int(w)
        keep['Beta' if n < 0 else 'Alpha'].add(abs(n))
text = open(source).read()
head, mo = text.split('[MO]\n', 1)
blocks, current = [], []
for line in mo.splitlines(keepends=True):
    if line.lstrip().startswith('Sym=') and current:
        blocks.append(current)
        current = []
    current.append(line)
blocks.append(current)
out, counts = [], {'Alpha': 0, 'Beta': 0}
for b in blocks:
    spin = 'Beta' if any('Beta' in l for l in b if 'Spin=' in l) else 'Alpha'
    occ = float([l for l in b if 'Occup=' in l][0].split('=')[1])
    counts[spin] += 1
    if occ > 0 or counts[spin] in keep[spin]:
        out.extend(b)
open(target, 'w').write(head + '[MO]\n' + ''.join(out))
PY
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
}

hf='
F  0.000000  0.000000  0.000000
H  0.000000  0.000000  0.917000'
oh='
O  0.000000  0.000000  0.000000
H  0.000000  0.000000  0.970000'
h2='
H  0.000000  0.000000  0.000000
H  0.000000  0.000000  0.740000'

# g shells: hydrogen fluoride RHF/cc-pVQZ (85 spherical, 105 Cartesian functions), the
# hydroxyl radical UHF/cc-pVQZ; high virtual orbitals carry the g functions.
run hf_qz_pure "$hf" 0 1 rhf cc-pVQZ true '5, 70, 78, 82, 84, 85'
run hf_qz_cart "$hf" 0 1 rhf cc-pVQZ false '5, 90, 98, 102, 104, 105'
run oh_qz_uhf "$oh" 0 2 uhf cc-pVQZ true '5, -4, 82, -84'
# h shells: H2 RHF/cc-pV6Z (182 spherical, 252 Cartesian functions), H2+ UHF.
run h2_6z_pure "$h2" 0 1 rhf cc-pV6Z true '1, 160, 172, 178, 181, 182'
run h2_6z_cart "$h2" 0 1 rhf cc-pV6Z false none
run h2p_6z_uhf "$h2" 1 2 uhf cc-pV6Z true '1, 2, 181'
