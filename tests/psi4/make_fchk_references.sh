#!/usr/bin/env bash
# Makes the formatted checkpoint files of the fchk reader tests with psi4 (Debian package psi4):
# the same SCF runs as make_references.sh (same molecules, bases and settings), written with
# psi4's fchk writer into tests/data/fchk/, so their densities and non-degenerate orbitals pair
# with the cubes in tests/data/psi4/. Degenerate orbitals may come out rotated in another run, so
# hf_cart, whose tested f orbitals are degenerate pairs, also writes its orbital cubes here
# (NAME.alphaN.cube) from the run of its fchk file.
# Then h2o_sp.fchk: h2o_pure.fchk with each S and P shell pair of one exponent set merged into
# one SP shell (type -1 with P(S=P) coefficients), as Gaussian writes Pople bases.
# The outputs are committed, so the test suite does not need psi4. Usage:
#   tests/psi4/make_fchk_references.sh       (installs psi4 with apt-get when it is missing)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
out=$root/tests/data/fchk
mkdir -p "$out"

if ! command -v psi4 >/dev/null; then
    apt-get -y install psi4
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/orvalis-psi4-XXXXXX")
trap 'rm -rf "$work"' EXIT

water='
O  0.000000  0.000000  0.117300
H  0.000000  0.757200 -0.469200
H  0.000000 -0.757200 -0.469200'

# run NAME GEOMETRY CHARGE MULT REFERENCE BASIS PUREAM [ORBITALS]
run() {
    local name=$1
    local dir=$work/$name
    mkdir -p "$dir"
    cat >"$dir/input.in" <<INPUT
memory 1000 mb
molecule m {
$3 $4
$2
symmetry c1
no_com
no_reorient
}
set basis $6
set puream $7
set reference $5
set scf_type pk
set e_convergence 1e-10
set d_convergence 1e-8
set cubeprop_tasks ['orbitals']
set cubeprop_orbitals [${8:-}]
set cubic_grid_spacing [0.6, 0.6, 0.6]
set cubic_grid_overage [2.0, 2.0, 2.0]
e, wfn = energy('scf', return_wfn=True)
fchk(wfn, '$name.fchk')
if len([${8:-}]) > 0:
    cubeprop(wfn)
INPUT
    (cd "$dir" && psi4 -n 2 input.in -o output.txt)
    cp "$dir/$name.fchk" "$out/"
    for cube in "$dir"/Psi_a_*.cube; do
        [ -e "$cube" ] || continue
        cp "$cube" "$out/$name.alpha$(basename "$cube" .cube | cut -d_ -f3).cube"
    done
}

run h2o_cart "$water" 0 1 rhf '6-31G*' false
run h2o_pure "$water" 0 1 rhf '6-31G*' true
run ch2_uhf '
C  0.000000  0.000000  0.000000
H  0.000000  0.990000  0.600000
H  0.000000 -0.990000  0.600000' 0 3 uhf '6-31G*' true
hf='
F  0.000000  0.000000  0.000000
H  0.000000  0.000000  0.917000'
run hf_pure "$hf" 0 1 rhf cc-pVTZ true
run hf_cart "$hf" 0 1 rhf cc-pVTZ false '34, 36, 37, 38'

/usr/bin/python3 - "$out/h2o_pure.fchk" "$out/h2o_sp.fchk" <<'PY'
import sys

def records(lines):
    """(header line, data lines) in file order; the two title lines come first as data."""
    out, i = [(None, lines[:2])], 2
    while i < len(lines):
        head, i = lines[i], i + 1
        data = []
        while i < len(lines) and lines[i].startswith(" "):
            data.append(lines[i])
            i += 1
        out.append((head, data))
    return out

def values(data, kind):
    return [(int if kind == "I" else float)(w) for line in data for w in line.split()]

def block(name, kind, vals):
    head = "%-40s   %s   N=%12d\n" % (name, kind, len(vals))
    per, fmt = (6, "%12d") if kind == "I" else (5, "%16.8E")
    rows = [vals[k:k + per] for k in range(0, len(vals), per)]
    return head, ["".join(fmt % v for v in row) + "\n" for row in rows]

lines = open(sys.argv[1]).readlines()
recs = records(lines)
get = {h[:40].strip(): values(d, h[43]) for h, d in recs if h and "N=" in h}
types, prims, atoms = get["Shell types"], get["Number of primitives per shell"], get["Shell to atom map"]
exps, coefs = get["Primitive exponents"], get["Contraction coefficients"]
xyz = get["Coordinates of each shell"]
nt, npr, nat, nexp, nc, nsp, nxyz = [], [], [], [], [], [], []
i = p = 0
while i < len(types):
    n = prims[i]
    e, c = exps[p:p + n], coefs[p:p + n]
    if (types[i] == 0 and i + 1 < len(types) and types[i + 1] == 1 and prims[i + 1] == n
            and atoms[i + 1] == atoms[i] and exps[p + n:p + 2 * n] == e):
        nt.append(-1); npr.append(n); nat.append(atoms[i])
        nexp += e; nc += c; nsp += coefs[p + n:p + 2 * n]; nxyz += xyz[3 * i:3 * i + 3]
        i, p = i + 2, p + 2 * n
    else:
        nt.append(types[i]); npr.append(n); nat.append(atoms[i])
        nexp += e; nc += c; nsp += [0.0] * n; nxyz += xyz[3 * i:3 * i + 3]
        i, p = i + 1, p + n
new = {"Shell types": ("I", nt), "Number of primitives per shell": ("I", npr),
       "Shell to atom map": ("I", nat), "Primitive exponents": ("R", nexp),
       "Contraction coefficients": ("R", nc), "Coordinates of each shell": ("R", nxyz)}
scalars = {"Number of contracted shells": len(nt), "Number of primitive shells": len(nexp)}
text = []
for head, data in recs:
    if head is None:
        text += data
        continue
    name = head[:40].strip()
    if name in new:
        h, d = block(name, *new[name])
        text += [h] + d
        if name == "Contraction coefficients":
            h, d = block("P(S=P) Contraction coefficients", "R", nsp)
            text += [h] + d
    elif name in scalars:
        text.append("%-40s   I     %12d\n" % (name, scalars[name]))
    else:
        text += [head] + data
open(sys.argv[2], "w").write("".join(text))
PY
ls -l "$out"
