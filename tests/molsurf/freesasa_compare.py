#!/usr/bin/python3
# tests/molsurf/freesasa_compare.py: the solvent-accessible area of `orvalis-cli surface` against
# FreeSASA's Lee-Richards integration with the same atoms, radii and probe. The atoms are the ones
# orvalis-cli reads from the file; FreeSASA gets them as a PDB file whose occupancy column holds
# each atom's radius (--radius-from-occupancy), so both programs see the same spheres.
# usage: freesasa_compare.py ORVALIS-CLI DATADIR   (exit 77 when freesasa is not installed)
import json
import os
import shutil
import subprocess
import sys
import tempfile

# Bondi radii, as data/atoms.data gives them; written to a radii file handed to orvalis-cli too.
RADII = {"H": 1.20, "C": 1.70, "N": 1.55, "O": 1.52, "S": 1.80, "P": 1.80}
CASES = [  # option, file, probe, density
    ("-pdb", "1bcu_excerpt.pdb", 1.4, 10.0),
    ("-xyz", "uracil.xyz", 1.4, 20.0),
    ("-xyz", "uracil.xyz", 3.0, 20.0),
]
TOLERANCE = 0.01


def freesasa_area(atoms, probe, work):
    pdb = os.path.join(work, "spheres.pdb")
    with open(pdb, "w") as f:
        for n, a in enumerate(atoms, 1):
            f.write("ATOM  %5d  %-3s UNK A   1    %8.3f%8.3f%8.3f%6.2f%6.2f          %2s\n"
                    % (n % 100000, a["symbol"][:3], a["x"], a["y"], a["z"],
                       RADII[a["symbol"]], 0.0, a["symbol"]))
        f.write("END\n")
    command = ["freesasa", "--lee-richards", "--resolution=200", "--probe-radius=%g" % probe,
               "--radius-from-occupancy", "--hetatm", "--hydrogen", "--format=json", pdb]
    out = subprocess.run(command, capture_output=True, text=True, check=True).stdout
    return json.loads(out)["results"][0]["structure"][0]["area"]["total"], " ".join(command)


def main():
    if len(sys.argv) != 3:
        print("usage: freesasa_compare.py ORVALIS-CLI DATADIR")
        return 2
    cli, data = sys.argv[1], sys.argv[2]
    if not shutil.which("freesasa"):
        print("SKIP: freesasa is not installed")
        return 77
    failures = 0
    with tempfile.TemporaryDirectory() as work:
        radii = os.path.join(work, "radii")
        with open(radii, "w") as f:
            for symbol, r in RADII.items():
                f.write("%s %g\n" % (symbol, r))
        for option, name, probe, density in CASES:
            path = os.path.join(data, name)
            info = json.loads(subprocess.run([cli, "info", option, path], capture_output=True,
                                             text=True, check=True).stdout)
            atoms = info["molecules"][0]["atoms"]
            ours = json.loads(subprocess.run(
                [cli, "surface", option, path, "--probe", str(probe), "--density", str(density),
                 "--radii", radii], capture_output=True, text=True, check=True).stdout)
            theirs, command = freesasa_area(atoms, probe, work)
            error = abs(ours["sas_area"] - theirs) / theirs
            ok = error <= TOLERANCE and ours["atoms"] == len(atoms)
            print("%s %s probe %g: orvalis %.2f, freesasa %.2f A^2 (%.3f %%) %s"
                  % ("ok" if ok else "FAIL", name, probe, ours["sas_area"], theirs, 100 * error,
                     command))
            failures += not ok
    print("%d passed, %d failed" % (len(CASES) - failures, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
