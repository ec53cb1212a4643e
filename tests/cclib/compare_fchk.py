#!/usr/bin/python3
"""Cross-checks `orvalis-cli info -fchk FILE` on formatted checkpoint files.

1. Against cclib: Debian's cclib (1.6) does not read fchk files, so each real checkpoint is
   compared with cclib's reading of the Gaussian log of the same run (TEST_DATA/real/
   gaussian-pairs, or the shared data): elements, geometry, Mulliken charges, basis-function
   count, orbital energies and the dipole.
2. Against physics: the density of every fchk file, from the orbitals and from the file's
   density matrix, integrates to the electron count (Becke's fuzzy-cell quadrature, points
   evaluated by `orvalis-cli values`).
The files are those of TEST_DATA/fchk, and the real checkpoints of SHARED_DATA/gaussian-pairs
when that folder is there.

Usage: compare_fchk.py ORVALIS_CLI TEST_DATA [SHARED_DATA]. Exits 77 (skipped) when cclib or
numpy is missing.
"""
import glob
import json
import os
import subprocess
import sys

try:
    import numpy as np
    import cclib
    from cclib.parser.utils import convertor
except ImportError:
    print("cclib or numpy is not installed: skipped")
    sys.exit(77)

BOHR = 0.529177249  # Angstrom
COORD_TOL = 2e-6  # Angstrom: the log prints six decimals
CHARGE_TOL = 1e-6  # e: six decimals
ENERGY_TOL = 1e-5  # hartree: the log prints five decimals
DIPOLE_TOL = 1e-4  # Debye: four decimals
ELECTRON_TOL = 2e-4  # electrons, for the integral of the density


def info(cli, path):
    out = subprocess.run([cli, "info", "-fchk", path], capture_output=True, text=True)
    if out.returncode != 0:
        raise RuntimeError("%s: orvalis-cli info failed: %s" % (path, out.stderr.strip()))
    doc = json.loads(out.stdout)
    mol = doc["molecules"][0]
    mol["refused"] = doc["info"]
    return mol


def compare_with_log(path, ours, log):
    problems = []
    try:
        theirs = cclib.io.ccread(log)
    except Exception as e:  # cclib 1.6 stumbles on some logs (orbital rows of 147 functions)
        return None, "cclib cannot read the log (%s)" % type(e).__name__
    if ours["natoms"] != theirs.natom:
        return ["natoms %d, cclib %d" % (ours["natoms"], theirs.natom)], ""
    last = theirs.atomcoords[-1]
    for i, atom in enumerate(ours["atoms"]):
        if atom["ord"] != int(theirs.atomnos[i]):
            problems.append("atom %d element %d, cclib %d" % (i + 1, atom["ord"],
                                                             theirs.atomnos[i]))
        for k, axis in enumerate("xyz"):
            if abs(atom[axis] - last[i][k]) > COORD_TOL:
                problems.append("atom %d %s %.7f, cclib %.7f" % (i + 1, axis, atom[axis],
                                                                last[i][k]))
    mulliken = getattr(theirs, "atomcharges", {}).get("mulliken")
    if mulliken is not None:
        for i, atom in enumerate(ours["atoms"]):
            if abs(atom["charge"] - mulliken[i]) > CHARGE_TOL:
                problems.append("atom %d charge %.6f, cclib %.6f" % (i + 1, atom["charge"],
                                                                     mulliken[i]))
    if ours["nBasisFunctions"] != theirs.nbasis:
        problems.append("nBasisFunctions %d, cclib %d" % (ours["nBasisFunctions"],
                                                           theirs.nbasis))
    for spin, key in enumerate(("alpha", "beta")):
        if spin >= len(theirs.moenergies):
            if ours["orbitals"][key] and key == "beta" and ours["alphaBeta"] == 0:
                problems.append("beta orbitals that the log does not print")
            continue
        energies = [convertor(e, "eV", "hartree") for e in theirs.moenergies[spin]]
        held = ours["orbitals"][key]
        # A log may print fewer orbitals than the checkpoint holds (IOp(6/7)).
        if len(held) < len(energies):
            problems.append("%d %s orbitals, the log prints %d" % (len(held), key,
                                                                   len(energies)))
            continue
        worst = max(abs(held[i]["eigenvalue"] - e) for i, e in enumerate(energies))
        if worst > ENERGY_TOL:
            problems.append("%s orbital energies off by %.2e hartree" % (key, worst))
        if theirs.homos[min(spin, len(theirs.homos) - 1)] + 1 != sum(
                1 for o in held if o["occ"] > 0):
            problems.append("%s occupied orbitals differ from cclib's HOMO" % key)
    moments = getattr(theirs, "moments", None)
    # Not every checkpoint keeps the dipole the log prints.
    if "Dipole Moment" in open(path).read() and moments is not None and len(moments) > 1:
        if ours["dipole"] is None:
            problems.append("no dipole, cclib has one")
        else:
            d = [e - s for s, e in zip(ours["dipole"]["start"], ours["dipole"]["end"])]
            worst = max(abs(a - b) for a, b in zip(d, moments[1]))
            if worst > DIPOLE_TOL:
                problems.append("dipole %s, cclib %s" % (d, list(moments[1])))
    return problems, ""


# ---- the integral of the density ----

def lebedev_like(n_theta, n_phi):
    """A product rule on the sphere: Gauss-Legendre in cos(theta), uniform in phi."""
    x, w = np.polynomial.legendre.leggauss(n_theta)
    phi = 2 * np.pi * np.arange(n_phi) / n_phi
    ct, ph = np.meshgrid(x, phi, indexing="ij")
    st = np.sqrt(1 - ct ** 2)
    dirs = np.stack([st * np.cos(ph), st * np.sin(ph), ct], axis=-1).reshape(-1, 3)
    weights = (np.repeat(w, n_phi) * 2 * np.pi / n_phi)
    return dirs, weights


def becke_grid(centres, n_radial=120, n_theta=26, n_phi=52, scale=0.5):
    """Points (bohr) and weights of Becke's partition of space into fuzzy atomic cells."""
    dirs, ang_w = lebedev_like(n_theta, n_phi)
    i = np.arange(1, n_radial + 1)
    x = np.cos(i * np.pi / (n_radial + 1))
    wx = np.pi / (n_radial + 1) * np.sin(i * np.pi / (n_radial + 1))  # for int dx over (-1,1)
    r = scale * (1 + x) / (1 - x)
    wr = wx * 2 * scale / (1 - x) ** 2 * r ** 2
    points, weights = [], []
    n = len(centres)
    for a, c in enumerate(centres):
        p = c + (r[:, None, None] * dirs[None, :, :]).reshape(-1, 3)
        w = (wr[:, None] * ang_w[None, :]).reshape(-1)
        if n > 1:
            dist = np.linalg.norm(p[:, None, :] - centres[None, :, :], axis=2)
            cell = np.ones((len(p), n))
            for i1 in range(n):
                for j1 in range(n):
                    if i1 == j1:
                        continue
                    rij = np.linalg.norm(centres[i1] - centres[j1])
                    mu = (dist[:, i1] - dist[:, j1]) / rij
                    for _ in range(3):
                        mu = 1.5 * mu - 0.5 * mu ** 3
                    cell[:, i1] *= 0.5 * (1 - mu)
            w = w * cell[:, a] / cell.sum(axis=1)
        points.append(p)
        weights.append(w)
    return np.concatenate(points), np.concatenate(weights)


def integral(cli, path, mol, source):
    centres = np.array([[a["x"], a["y"], a["z"]] for a in mol["atoms"]]) / BOHR
    points, weights = becke_grid(centres)
    text = "\n".join("%.9f %.9f %.9f" % tuple(p * BOHR) for p in points) + "\n"
    out = subprocess.run([cli, "values", "-fchk", path, "--what", "density", "--datasource",
                          source], input=text, capture_output=True, text=True)
    if out.returncode != 0:
        raise RuntimeError("%s: orvalis-cli values failed: %s" % (path, out.stderr.strip()))
    values = np.array([float(v) for v in out.stdout.split()])
    return float(np.dot(values, weights))


def main():
    if len(sys.argv) not in (3, 4):
        print(__doc__)
        return 2
    cli, test_data = sys.argv[1:3]
    folders = [os.path.join(test_data, "real", "gaussian-pairs")]
    if len(sys.argv) == 4 and os.path.isdir(os.path.join(sys.argv[3], "gaussian-pairs")):
        folders.append(os.path.join(sys.argv[3], "gaussian-pairs"))
    files = {}
    for path in sorted(glob.glob(os.path.join(test_data, "fchk", "*.fchk"))) + sorted(
            p for f in folders[1:] for p in glob.glob(os.path.join(f, "*.fchk"))):
        files.setdefault(os.path.basename(path), path)
    failed = 0
    for name, path in sorted(files.items()):
        base = name[:-len(".fchk")]
        logs = [os.path.join(f, base + ending) for f in folders for ending in (".inp.log", ".log")]
        logs = [p for p in logs if os.path.exists(p)]
        if not logs:
            continue
        problems, note = compare_with_log(path, info(cli, path), logs[0])
        if problems is None:
            print("%-36s cclib(log): not compared: %s" % (name, note))
            continue
        print("%-36s cclib(log): %s" % (name, "; ".join(problems) if problems else "agrees"))
        failed += bool(problems)
    for name, path in sorted(files.items()):
        mol = info(cli, path)
        if mol["nBasisFunctions"] == 0:
            # Only shells the program has no kind for may keep a file's basis out.
            reason = " ".join(mol["refused"]).split("\n")[0]
            bad = "unsupported" not in reason
            print("%-36s not integrated: %s%s" % (name, reason, "  <- WRONG" if bad else ""))
            failed += bad
            continue
        # Some files of tests/data/fchk keep no density matrix (to stay small).
        sources = ("coefficients", "matrix") if "Total SCF Density" in open(path).read() \
            else ("coefficients",)
        for source in sources:
            n = integral(cli, path, mol, source)
            bad = abs(n - mol["nElectrons"]) > ELECTRON_TOL
            print("%-36s density (%s) integrates to %.6f of %d electrons%s" % (
                name, source, n, mol["nElectrons"], "  <- WRONG" if bad else ""))
            failed += bad
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
