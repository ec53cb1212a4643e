#!/usr/bin/python3
"""Cross-checks `orvalis-cli info -gau FILE` against cclib on the real Gaussian outputs, and
`orvalis-cli info -gam FILE` on the real GAMESS (US) and Firefly outputs, and
`orvalis-cli info -adf FILE` on the real ADF outputs.

Usage: compare.py ORVALIS_CLI DATA_DIR [gaussian|gamess|adf]. Exits 77 (skipped) when cclib is missing
and 1 when the data are.
Where the two readers differ by a rule of our reader, the file and the reason are named in
EXPECTED_DIFFERENCES and the quantity is not compared.
"""
import glob
import json
import os
import subprocess
import sys

try:
    import cclib
    from cclib.parser.utils import convertor
except ImportError:
    print("cclib is not installed: skipped")
    sys.exit(77)

COORD_TOL = 1e-4  # Angstrom
ENERGY_TOL = 1e-5  # hartree
FREQ_TOL = 0.01  # cm-1
CHARGE_TOL = 1e-5  # e

NO_BASIS = "the route has no GFPRINT or GFINPUT, so the file prints no basis; orbitals and " \
           "electron counts are read only with a basis"
EXPECTED_DIFFERENCES = {
    ("g98_test_Cu2.log", "basis"): NO_BASIS,
    ("g98_water_zmatrix_nosym.log", "basis"): NO_BASIS,
    ("g98_NIST_CCCBDB_1himidaz_m21b0.out", "basis"): NO_BASIS,
    ("g03_water_mp2.log", "basis"): NO_BASIS,
    ("g03_dvb_un_sp.out", "basis"): NO_BASIS,
    ("g03_chn1.log", "basis"): NO_BASIS,
    ("g09_dvb_mk.out", "basis"): NO_BASIS,
    ("g03_dvb_sp_basis_b.log", "orbitals"):
        "GFPRINT without POP prints no orbital coefficients; orbitals are read from coefficient "
        "blocks only",
    ("g16_C_bigbasis_augccpvqz.out", "basis"):
        "the basis holds g shells, which the program cannot represent: the basis is refused",
    ("g98_NIST_CCCBDB_1himidaz_m21b0.out", "geometry"):
        "a compound job: the molecule shows the last orientation table of the file (that of the "
        "last job step), cclib's last geometry is that of the MP2 optimisation in step 3",
    ("adf2004_dvb_un_sp.adfout", "charges"):
        "an unrestricted run prints a second row per atom (the \"B:\" populations); cclib "
        "1.6 takes those rows for atoms, the charges we read are those of the file's rows",
}


# What each program's files are read with, where they lie, and how its modes are compared.
PROGRAMS = {
    "gaussian": ("-gau", [("gaussian", "*"), ("gaussian-pairs", "*.log")]),
    "gamess": ("-gam", [("gamess", "*"), ("gamess-pairs", "*.out")]),
    "adf": ("-adf", [("adf", "*.adfout")]),
}


def expected(name, what):
    return EXPECTED_DIFFERENCES.get((name, what))


def compare_adf(name, ours, theirs):
    """ADF output holds no basis or coefficients: atoms, the last geometry, Mulliken charges,
    modes, the dipole and the orbital energies (in eV, as printed) are compared."""
    problems = []
    if ours["natoms"] != theirs.natom:
        return ["natoms %d, cclib %d" % (ours["natoms"], theirs.natom)]
    last = theirs.atomcoords[-1]
    for i, atom in enumerate(ours["atoms"]):
        if atom["ord"] != int(theirs.atomnos[i]):
            problems.append("atom %d element %d, cclib %d" % (i + 1, atom["ord"],
                                                             theirs.atomnos[i]))
        for k, axis in enumerate("xyz"):
            if abs(atom[axis] - last[i][k]) > COORD_TOL:
                problems.append("atom %d %s %.6f, cclib %.6f" % (i + 1, axis, atom[axis],
                                                                last[i][k]))
    mulliken = getattr(theirs, "atomcharges", {}).get("mulliken")
    if mulliken is not None and not expected(name, "charges"):
        for i, atom in enumerate(ours["atoms"]):
            if abs(atom["charge"] - mulliken[i]) > CHARGE_TOL:
                problems.append("atom %d charge %.6f, cclib %.6f" % (i + 1, atom["charge"],
                                                                    mulliken[i]))
    theirs_freqs = list(getattr(theirs, "vibfreqs", []))
    ours_freqs = [f["frequency"] for f in ours["frequencies"]]
    if len(ours_freqs) != len(theirs_freqs):
        problems.append("%d frequencies, cclib %d" % (len(ours_freqs), len(theirs_freqs)))
    else:
        for i, (a, b) in enumerate(zip(ours_freqs, theirs_freqs)):
            if abs(a - b) > FREQ_TOL:
                problems.append("frequency %d %.4f, cclib %.4f" % (i + 1, a, b))
    moments = getattr(theirs, "moments", None)
    if moments is not None and len(moments) > 1 and "dipole" in ours:
        size = sum(v * v for v in moments[1]) ** 0.5
        if abs(ours["dipole"]["absolute"] - size) > 1e-4:
            problems.append("dipole %.6f, cclib %.6f" % (ours["dipole"]["absolute"], size))
    energies = getattr(theirs, "moenergies", [])
    if len(energies) and ours["nMolecularOrbitals"] == 0:
        problems.append("no orbitals read")
    spins = [("alpha", 0)] + ([("beta", 1)] if ours["alphaBeta"] else [])
    for key, spin in spins if len(energies) else []:
        # Every level we read is one of cclib's; the table prints the energy to 1e-3 eV.
        theirs_ev = energies[min(spin, len(energies) - 1)]
        for orbital in ours["orbitals"][key]:
            if orbital["number"] == 0:
                continue  # an entry beyond the shorter spin's levels
            if not any(abs(orbital["eigenvalue"] - e) <= 2e-3 for e in theirs_ev):
                problems.append("%s orbital %s %d energy %.4f eV not in cclib's" % (
                    key, orbital["type"], orbital["number"], orbital["eigenvalue"]))
    return problems


def compare(cli, path, option="-gau"):
    name = os.path.basename(path)
    problems = []
    out = subprocess.run([cli, "info", option, path], capture_output=True, text=True, check=False)
    if out.returncode != 0:
        return ["orvalis-cli failed: " + out.stderr.strip()]
    ours = json.loads(out.stdout)["molecules"][-1]
    try:
        theirs = cclib.io.ccread(path)
    except Exception as error:  # cclib's own parser fails on some layouts
        print("not compared: %s: cclib %s cannot parse it (%s)" % (name, cclib.__version__,
                                                                  error))
        return []
    if theirs is None:
        return ["cclib cannot read it"]
    if option == "-adf":
        return compare_adf(name, ours, theirs)

    # Atoms and the last geometry.
    if ours["natoms"] != theirs.natom:
        problems.append("natoms %d, cclib %d" % (ours["natoms"], theirs.natom))
    elif not expected(name, "geometry"):
        last = theirs.atomcoords[-1]
        for i, atom in enumerate(ours["atoms"]):
            if atom["ord"] != int(theirs.atomnos[i]):
                problems.append("atom %d element %d, cclib %d" % (i + 1, atom["ord"],
                                                                 theirs.atomnos[i]))
            for k, axis in enumerate("xyz"):
                if abs(atom[axis] - last[i][k]) > COORD_TOL:
                    problems.append("atom %d %s %.6f, cclib %.6f" % (i + 1, axis, atom[axis],
                                                                    last[i][k]))

    if abs(ours["charge"] - theirs.charge) > 1e-6 or ours["multiplicity"] != theirs.mult:
        problems.append("charge/multiplicity %g/%d, cclib %g/%d" % (
            ours["charge"], ours["multiplicity"], theirs.charge, theirs.mult))

    if not expected(name, "basis"):
        if ours["nBasisFunctions"] != theirs.nbasis:
            problems.append("basis functions %d, cclib %d" % (ours["nBasisFunctions"],
                                                             theirs.nbasis))
        homos = list(theirs.homos)
        nalpha = homos[0] + 1
        nbeta = homos[-1] + 1
        if (ours["nAlpha"], ours["nBeta"]) != (nalpha, nbeta):
            problems.append("electrons %d/%d, cclib %d/%d" % (ours["nAlpha"], ours["nBeta"],
                                                             nalpha, nbeta))
        if not expected(name, "orbitals"):
            spins = [("alpha", 0)] + ([("beta", 1)] if ours["alphaBeta"] else [])
            if ours["nMolecularOrbitals"] == 0:
                problems.append("no orbitals read")
            for key, spin in spins:
                energies = theirs.moenergies[min(spin, len(theirs.moenergies) - 1)]
                for orbital in ours["orbitals"][key]:
                    ev = energies[orbital["number"] - 1]
                    hartree = convertor(ev, "eV", "hartree")
                    if abs(orbital["eigenvalue"] - hartree) > ENERGY_TOL:
                        problems.append("%s orbital %d energy %.6f, cclib %.6f" % (
                            key, orbital["number"], orbital["eigenvalue"], hartree))

    if option == "-gam" and "mulliken" in getattr(theirs, "atomcharges", {}):
        # The last Mulliken table of the file, as cclib reads it.
        mulliken = theirs.atomcharges["mulliken"]
        for i, atom in enumerate(ours["atoms"][:len(mulliken)]):
            if abs(atom["charge"] - mulliken[i]) > CHARGE_TOL:
                problems.append("atom %d charge %.6f, cclib %.6f" % (i + 1, atom["charge"],
                                                                    mulliken[i]))

    if not expected(name, "frequencies"):
        theirs_freqs = list(getattr(theirs, "vibfreqs", []))
        ours_freqs = [f["frequency"] for f in ours["frequencies"]]
        if option == "-gam":
            # GAMESS prints the translations and rotations among its modes, and imaginary
            # frequencies with an "I": every mode is kept, imaginary ones as their magnitude,
            # while cclib keeps the vibrations only, imaginary ones negative. Each of cclib's
            # frequencies must be among ours.
            for b in theirs_freqs:
                if not any(abs(a - abs(b)) <= FREQ_TOL for a in ours_freqs):
                    problems.append("frequency %.4f of cclib not read" % b)
        elif len(ours_freqs) != len(theirs_freqs):
            problems.append("%d frequencies, cclib %d" % (len(ours_freqs), len(theirs_freqs)))
        else:
            for i, (a, b) in enumerate(zip(ours_freqs, theirs_freqs)):
                if abs(a - b) > FREQ_TOL:
                    problems.append("frequency %d %.4f, cclib %.4f" % (i + 1, a, b))
    return problems


def main():
    if len(sys.argv) not in (3, 4) or (len(sys.argv) == 4 and sys.argv[3] not in PROGRAMS):
        print(__doc__)
        return 2
    cli, data = sys.argv[1], sys.argv[2]
    program = sys.argv[3] if len(sys.argv) == 4 else "gaussian"
    option, folders = PROGRAMS[program]
    files = []
    for folder, pattern in folders:
        files += sorted(glob.glob(os.path.join(data, folder, pattern)))
    if not files:
        print("no real %s files in %s: the fixtures are missing" % (program, data))
        return 1
    failed = 0
    names = set(os.path.basename(path) for path in files)
    for (name, what), reason in sorted(EXPECTED_DIFFERENCES.items()):
        if name in names:
            print("not compared: %s %s: %s" % (name, what, reason))
    for path in files:
        problems = compare(cli, path, option)
        status = "ok" if not problems else "DIFFERS"
        print("%-45s %s" % (os.path.basename(path), status))
        for p in problems[:20]:
            print("    " + p)
        failed += bool(problems)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
