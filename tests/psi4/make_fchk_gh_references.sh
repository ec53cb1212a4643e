#!/usr/bin/env bash
# Makes the g- and h-shell checkpoints of the fchk reader tests with psi4 (Debian package psi4):
# HF in cc-pVQZ (g on F), spherical and Cartesian, and H2 in cc-pV6Z (g and h), spherical,
# written by psi4's fchk writer with cubes, from the same run, of the density and of the three
# orbitals with the largest weight on the g (HF) or h (H2) functions. To keep the files small, the written
# checkpoints hold only the occupied orbitals and those three, in that order (the cubes are named
# by their number there), and no density matrix.
# Output: tests/data/fchk/NAME.fchk, NAME.alphaN.cube, NAME.density.cube. Usage:
#   tests/psi4/make_fchk_gh_references.sh    (installs psi4 with apt-get when it is missing)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
out=$root/tests/data/fchk
mkdir -p "$out"

if ! command -v psi4 >/dev/null; then
    apt-get -y install psi4
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/orvalis-psi4-XXXXXX")
trap 'rm -rf "$work"' EXIT

# run NAME GEOMETRY BASIS PUREAM DEGREE
run() {
    local name=$1 dir=$work/$1
    mkdir -p "$dir"
    cat >"$dir/input.in" <<INPUT
memory 2000 mb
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
set e_convergence 1e-10
set d_convergence 1e-8
set cubic_grid_spacing [0.6, 0.6, 0.6]
set cubic_grid_overage [2.0, 2.0, 2.0]
e, wfn = energy('scf', return_wfn=True)
fchk(wfn, '$name.fchk')
bs = wfn.basisset()
C = wfn.Ca().to_array()
weight = [0.0] * C.shape[1]
for s in range(bs.nshell()):
    shell = bs.shell(s)
    if shell.am >= $5:
        for f in range(shell.function_index, shell.function_index + shell.nfunction):
            for k in range(C.shape[1]):
                weight[k] += C[f, k] ** 2
nocc = wfn.nalpha()
picked = sorted(sorted(range(nocc, C.shape[1]), key=lambda k: -weight[k])[:3])
open('picked.txt', 'w').write(' '.join(str(k + 1) for k in picked) + '\n')
set cubeprop_tasks ['orbitals', 'density']
psi4.core.set_global_option('CUBEPROP_ORBITALS', [k + 1 for k in picked])
cubeprop(wfn)
INPUT
    (cd "$dir" && psi4 -n 2 input.in -o output.txt)
    /usr/bin/python3 - "$dir" "$name" "$out" <<'PY'
import sys, shutil
d, name, out = sys.argv[1:]
picked = [int(w) for w in open(d + "/picked.txt").read().split()]
lines = open("%s/%s.fchk" % (d, name)).readlines()

def scalar(key):
    return int(next(l for l in lines if l.startswith(key)).split()[-1])

nbasis, nocc = scalar("Number of basis functions"), scalar("Number of alpha electrons")
keep = list(range(1, nocc + 1)) + picked  # psi4's orbital numbers, in the new order
out_lines, i = [], 0
while i < len(lines):
    head = lines[i]
    i += 1
    data = []
    while i < len(lines) and lines[i].startswith(" "):
        data.append(lines[i])
        i += 1
    name40 = head[:40].strip()
    if name40 == "Total SCF Density":
        continue
    if name40 in ("Alpha Orbital Energies", "Alpha MO coefficients"):
        vals = " ".join(data).split()
        per = 1 if name40.startswith("Alpha Orbital") else nbasis
        vals = [v for k in keep for v in vals[(k - 1) * per:k * per]]
        out_lines.append("%-40s   R   N=%12d\n" % (name40, len(vals)))
        for k in range(0, len(vals), 5):
            out_lines.append("".join("%16.8e" % float(v) for v in vals[k:k + 5]) + "\n")
        continue
    out_lines.append(head)
    out_lines += data
open("%s/%s.fchk" % (out, name), "w").writelines(out_lines)
for new, k in enumerate(keep, 1):
    if k in picked:
        shutil.copy("%s/Psi_a_%d_%d-A.cube" % (d, k, k), "%s/%s.alpha%d.cube" % (out, name, new))
shutil.copy(d + "/Dt.cube", "%s/%s.density.cube" % (out, name))
print(name, "orbitals", picked, "->", [keep.index(k) + 1 for k in picked])
PY
}

hf='
F  0.000000  0.000000  0.000000
H  0.000000  0.000000  0.917000'
h2='
H  0.000000  0.000000  0.000000
H  0.000000  0.000000  0.740000'
run hf_qz_pure "$hf" cc-pVQZ true 4
run hf_qz_cart "$hf" cc-pVQZ false 4
run h2_6z_pure "$h2" cc-pV6Z true 5
# psi4 1.3.2's fchk writer stops at Cartesian g ("only supports up to G shell (l=4) cartesian
# functions"): there is no Cartesian H2 cc-pV6Z file.
# It writes Cartesian g functions in the Molden order; the same wave function in Gaussian's:
/usr/bin/python3 "$root/tests/psi4/fchk_gaussian_g_order.py" "$out/hf_qz_cart.fchk" \
    "$out/hf_qz_cart_gaussian_order.fchk"
ls -l "$out"
