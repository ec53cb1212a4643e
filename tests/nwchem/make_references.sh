#!/usr/bin/env bash
# Makes the NWChem reference files of the normalisation tests (Debian package nwchem): SCF wave
# functions of HF (RHF) and OH (UHF) in cc-pVQZ, spherical and Cartesian, written by NWChem's
# Molden writer with molden_norm none, nwchem and janpa, trimmed to their occupied orbitals and
# orbitals 70 and 82 (trim_molden.py), into tests/data/nwchem/ beside the inputs. NWChem's
# Molden writer stops at g functions, so there is no h file. Usage:
#   tests/nwchem/make_references.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
out=$root/tests/data/nwchem
mkdir -p "$out"
work=$(mktemp -d "${TMPDIR:-/tmp}/orvalis-nwchem-XXXXXX")
trap 'rm -rf "$work"' EXIT

# run NAME BASIS-KIND GEOMETRY SCF-LINES NORM
run() {
    local name=$1 dir=$work/$1
    mkdir -p "$dir"
    cat >"$dir/$name.nw" <<IN
start $name
permanent_dir .
scratch_dir .
geometry units angstrom nocenter noautoz noautosym
$3
end
basis $2
 * library cc-pvqz
end
scf
$4
 thresh 1e-8
end
property
 moldenfile
 molden_norm $5
end
task scf energy
task scf property
IN
    (cd "$dir" && mpirun --allow-run-as-root -np 1 nwchem "$name.nw" >"$name.out" 2>&1)
    cp "$dir/$name.nw" "$out/"
    python3 "$root/tests/nwchem/trim_molden.py" "$dir/$name.molden" "$out/$name.molden" 70,82
}

hf=' F 0 0 0
 H 0 0 0.917'
oh=' O 0 0 0
 H 0 0 0.970'
for norm in none nwchem janpa; do
    run hf_qz_pure_$norm spherical "$hf" ' rhf; singlet' $norm
done
for norm in none nwchem; do
    run hf_qz_cart_$norm cartesian "$hf" ' rhf; singlet' $norm
    run oh_qz_uhf_$norm spherical "$oh" ' uhf; doublet' $norm
done
