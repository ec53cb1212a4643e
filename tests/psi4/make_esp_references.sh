#!/usr/bin/env bash
# Makes the reference files of the exact electrostatic potential with psi4 1.3.2 (Debian
# package psi4): for each wave function a Molden file and psi4's own exact potential
# (oeprop GRID_ESP) at a list of points, written into tests/data/esp/. The outputs are
# committed, so the test suite does not need psi4. Usage:
#   tests/psi4/make_esp_references.sh        (installs psi4 with apt-get when it is missing)
#
# Geometry and points are given in Angstrom as multiples of 2^-12 (exact in single precision,
# as the program holds coordinates), turned into bohr with the program's factor 1.88972599 and
# handed to psi4 in bohr, so both programs see the same nuclei and points to double precision.
# psi4 writes its Molden atoms in bohr with 12 decimals; the script writes them back in
# Angstrom with the exact values. psi4 1.3.2 writes Cartesian d and f coefficients as if every
# component were normalised like x^l: the script scales them to individually normalised
# components (xy-type d by 1/sqrt 3, x2y-type f by 1/sqrt 5, xyz by 1/sqrt 15). Restricted
# files keep their occupied orbitals only.
# Points: random directions at 0.1 to 8 bohr from each nucleus (none closer than 0.1 bohr to
# any nucleus), some at 15 to 40 bohr from the molecule, and each nucleus itself.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
out=$root/tests/data/esp
mkdir -p "$out"
command -v psi4 >/dev/null || apt-get -y install psi4
work=$(mktemp -d "${TMPDIR:-/tmp}/orvalis-esp-XXXXXX")
trap 'rm -rf "$work"' EXIT

# run NAME CHARGE MULT REFERENCE BASIS PUREAM "SYMBOL X Y Z (Angstrom)" ...
run() {
    local name=$1 charge=$2 mult=$3 reference=$4 basis=$5 puream=$6
    shift 6
    local dir=$work/$name
    mkdir -p "$dir"
    /usr/bin/python3 - "$dir" "$@" <<'PY'
import math, random, sys
B = 1.88972599
q = 4096.0
d = sys.argv[1]
atoms = []
for line in "\n".join(sys.argv[2:]).split("\n"):
    if not line.strip():
        continue
    s, x, y, z = line.split()
    atoms.append((s, [round(float(v) * q) / q for v in (x, y, z)]))
random.seed(len(atoms) * 7919 + sum(ord(c) for a in atoms for c in a[0]))
points = []
def ok(p):
    return all(math.dist([v * B for v in p], [v * B for v in a[1]]) > 0.1 for a in atoms)
for s, c in atoms:
    n = 0
    while n < 40:
        v = [random.gauss(0, 1) for _ in range(3)]
        r = 0.1 + 7.9 * random.random() ** 2  # bohr, denser near the nucleus
        norm = math.sqrt(sum(t * t for t in v))
        p = [round((c[i] + v[i] / norm * r / B) * q) / q for i in range(3)]
        if ok(p):
            points.append(p)
            n += 1
for _ in range(20):
    v = [random.gauss(0, 1) for _ in range(3)]
    r = 15 + 25 * random.random()
    norm = math.sqrt(sum(t * t for t in v))
    points.append([round(v[i] / norm * r / B * q) / q for i in range(3)])
for s, c in atoms:
    points.append(list(c))
with open(d + "/atoms.txt", "w") as f:
    for s, c in atoms:
        f.write("%s %.17g %.17g %.17g\n" % (s, c[0] * B, c[1] * B, c[2] * B))
with open(d + "/atoms_angstrom.txt", "w") as f:
    for s, c in atoms:
        f.write("%.12f %.12f %.12f\n" % tuple(c))
with open(d + "/grid.dat", "w") as f:
    for p in points:
        f.write("%.17g %.17g %.17g\n" % tuple(v * B for v in p))
with open(d + "/points.txt", "w") as f:
    for p in points:
        f.write("%r %r %r\n" % tuple(p))
PY
    cat >"$dir/input.in" <<INPUT
memory 1000 mb
molecule m {
units bohr
$charge $mult
$(cat "$dir/atoms.txt")
symmetry c1
no_com
no_reorient
}
set basis $basis
set puream $puream
set reference $reference
set scf_type pk
set e_convergence 1e-11
set d_convergence 1e-9
e, wfn = energy('scf', return_wfn=True)
molden(wfn, '$name.psi4.molden')
oeprop(wfn, 'GRID_ESP', 'DIPOLE')
with open('dipole.txt', 'w') as f:
    f.write(' '.join('%.10f' % (variable('SCF DIPOLE ' + c) / psi_dipmom_au2debye) for c in 'XYZ'))
INPUT
    (cd "$dir" && psi4 -n 2 input.in -o output.txt)
    /usr/bin/python3 - "$dir" "$name" "$out" <<'PY'
import math, re, sys
d, name, out = sys.argv[1:4]
text = open(d + "/" + name + ".psi4.molden").read()
ang = open(d + "/atoms_angstrom.txt").read().split("\n")
# [Atoms] back in Angstrom, with the exact coordinates.
head, rest = text.split("[Atoms]", 1)
atoms_block, tail = rest.split("[GTO]", 1)
lines = atoms_block.split("\n")[1:]
new = ["[Atoms] Angs"]
k = 0
for l in lines:
    f = l.split()
    if len(f) >= 6:
        new.append("%-4s %4s %4s %s" % (f[0], f[1], f[2], ang[k]))
        k += 1
text = head + "\n".join(new) + "\n[GTO]" + tail
# Cartesian d and f: the functions' kinds in file order.
pure_d = "[5D" in text
pure_f = "[5D]" in text or "7F]" in text
gto = text.split("[GTO]", 1)[1].split("[", 1)[0]
kinds = []
for l in gto.split("\n"):
    f = l.split()
    if len(f) >= 2 and f[0].lower() in ("s", "p", "sp", "d", "f", "g", "h") and re.match(r"^\d+$", f[1]):
        kinds.append(f[0].lower())
scale = []
for s in kinds:
    if s == "g" and pure_f: scale += [1.0] * 9; continue
    if s == "h" and pure_f: scale += [1.0] * 11; continue
    if s == "s": scale += [1.0]
    elif s == "p": scale += [1.0] * 3
    elif s == "sp": scale += [1.0] * 4
    elif s == "d": scale += [1.0] * 5 if pure_d else [1, 1, 1] + [1 / math.sqrt(3)] * 3
    elif s == "f": scale += [1.0] * 7 if pure_f else [1, 1, 1] + [1 / math.sqrt(5)] * 6 + [1 / math.sqrt(15)]
    else: raise SystemExit("shell %s not handled" % s)
if not (pure_d and pure_f):
    head, mo = text.split("[MO]", 1)
    def fix(m):
        i = int(m.group(1))
        return "%5d %20.12e" % (i, float(m.group(2)) * scale[i - 1])
    mo = re.sub(r"(?m)^\s*(\d+)\s+(\S+)\s*$", fix, mo)
    text = head + "[MO]" + mo
# The potential needs the occupied orbitals only: a restricted file keeps those.
if "Beta" not in text:
    head, mo = text.split("[MO]\n", 1)
    orbitals = re.split(r"(?m)^(?=\s*Sym=)", mo)
    kept = [o for o in orbitals if o.strip() and float(re.search(r"Occup=\s*(\S+)", o).group(1)) > 0]
    text = head + "[MO]\n" + "".join(kept)
open(out + "/" + name + ".molden", "w").write(text)
pts = open(d + "/points.txt").read().split("\n")
esp = open(d + "/grid_esp.dat").read().split()
with open(out + "/" + name + ".esp", "w") as f:
    f.write("# x y z (Angstrom) and psi4's exact potential (hartree/e), %s\n" % name)
    f.write("# dipole (e bohr) %s\n" % open(d + "/dipole.txt").read().strip())
    for p, v in zip(pts, esp):
        f.write("%s %.12e\n" % (p, float(v)))
PY
}

water='O 0.0 0.0 0.1173
H 0.0 0.7572 -0.4692
H 0.0 -0.7572 -0.4692'
formaldehyde='C 0.0 0.0 -0.5297
O 0.0 0.0 0.6745
H 0.0 0.9347 -1.1185
H 0.0 -0.9347 -1.1185'
# shellcheck disable=SC2086
IFS=$'\n'
run h2o_631gs 0 1 rhf '6-31G*' false $water
run h2co_dz_cart 0 1 rhf cc-pVDZ false $formaldehyde
run h2co_dz_pure 0 1 rhf cc-pVDZ true $formaldehyde
# Triplet methylene, unrestricted, spherical cc-pVDZ.
run ch2_uhf_dz 0 3 uhf cc-pVDZ true 'C 0.0 0.0 0.0
H 0.0 0.99 0.6
H 0.0 -0.99 0.6'
# Water with f functions.
run h2o_tz 0 1 rhf cc-pVTZ true $water
# Water with g functions (cc-pVQZ, spherical).
run h2o_qz 0 1 rhf cc-pVQZ true $water
# Hydrogen with h functions (cc-pV6Z, spherical).
run h2_6z 0 1 rhf cc-pV6Z true 'H 0.0 0.0 0.0
H 0.0 0.0 0.74'
# A cation: hydronium.
run h3o_631gs 1 1 rhf '6-31G*' false 'O 0.0 0.0 0.1
H 0.0 0.9377 -0.2700
H 0.8121 -0.4689 -0.2700
H -0.8121 -0.4689 -0.2700'
ls -l "$out"
