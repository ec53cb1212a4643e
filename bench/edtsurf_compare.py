#!/usr/bin/python3
# bench/edtsurf_compare.py: the molecular-surface area and volume of the surface program (tools/ms)
# against EDTSurf's (-s 3, its molecular surface on a grid) for a protein, with the same spheres.
# EDTSurf takes its radii from the residue and atom names; each one it uses is measured here as
# the radius of the van der Waals surface (-s 1) it builds around that atom alone, on grids of
# 0.1 and 0.05 A extrapolated to zero spacing (r = 2 r(0.05) - r(0.1), from the volume). The
# program then gets a parameter file with one type per (residue, atom name). EDTSurf's own grid
# error is shown by its results at several scale factors (voxels per A), and by the volume of the
# same spheres' molecular surface from its definition by Monte Carlo (bench/ses_reference.C, which
# shares no code with the program), and the solvent-accessible area by FreeSASA (Lee-Richards).
#   bench/edtsurf_compare.py [PDB] [BUILD-DIR]   (default: ../shared/data/real/pdb/1bcu.pdb)
import math
import os
import subprocess
import sys
import tempfile

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
pdb = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "..", "shared", "data", "real",
                                                          "pdb", "1bcu.pdb")
build = sys.argv[2] if len(sys.argv) > 2 else os.path.join(root, "build")
ms = os.path.join(build, "libexec", "orvalis", "ms")


def edtsurf(work, text, args):
    path = os.path.join(work, "in.pdb")
    with open(path, "w") as f:
        f.write(text)
    out = subprocess.run(["EDTSurf", "-i", path, "-o", os.path.join(work, "out")] + args,
                         capture_output=True, text=True, cwd=work).stdout
    result = {}
    for line in out.splitlines():
        f = line.split()
        if line.startswith("Total area"):
            result["area"], result["volume"] = float(f[2]), float(f[5])
        elif line.startswith("Cavity area"):
            result["cavity_area"], result["cavity_volume"] = float(f[2]), float(f[5])
        elif "scale factor" in line:
            result["scale"] = float(line.split("scale factor")[1].split()[0])
    return result


def main():
    atoms = [l for l in open(pdb) if l.startswith("ATOM")]  # EDTSurf reads ATOM records only
    with tempfile.TemporaryDirectory() as work:
        kinds = sorted({(l[17:20], l[12:16]) for l in atoms})
        radius = {}
        for res, name in kinds:
            line = "ATOM      1 %s %s A   1       0.000   0.000   0.000  1.00  0.00\nEND\n" % (
                name, res)
            r = []
            for scale in ("10", "20"):
                v = edtsurf(work, line, ["-s", "1", "-f", scale])["volume"]
                r.append((3 * v / (4 * math.pi)) ** (1 / 3))
            radius[(res, name)] = 2 * r[1] - r[0]
        types = {k: i + 1 for i, k in enumerate(kinds)}
        with open(os.path.join(work, "fort.1"), "w") as f:
            f.write("%10.5f%10.5f%5d%5d%5d\n" % (10.0, 1.4, 0, 2, len(kinds)))
            for k in kinds:
                f.write("%5d%10.5f\n" % (types[k], radius[k]))
            for l in atoms:
                f.write("%10.5f%10.5f%10.5f%5d%5d%5d\n" % (float(l[30:38]), float(l[38:46]),
                                                         float(l[46:54]),
                                                         types[(l[17:20], l[12:16])], 2, 1))
        subprocess.run([ms], cwd=work, check=True)
        dots = []
        for line in open(os.path.join(work, "SURFACE")):
            f = line.split()
            dots.append([float(x) for x in f[4:11]])
        area = sum(d[3] for d in dots)
        o = [sum(d[k] for d in dots) / len(dots) for k in range(3)]
        volume = sum(d[3] * sum((d[k] - o[k]) * d[4 + k] for k in range(3)) for d in dots) / 3
        print("%s: %d atoms, %d radii (%.3f-%.3f A), probe 1.4 A" % (
            os.path.basename(pdb), len(atoms), len(kinds), min(radius.values()),
            max(radius.values())))
        print("ms (density 10): area %.1f A^2, volume %.1f A^3 (divergence theorem over %d dots)"
              % (area, volume, len(dots)))
        xyzr = os.path.join(work, "spheres.xyzr")
        with open(xyzr, "w") as f:
            for l in atoms:
                f.write("%s %s %s %.4f\n" % (l[30:38], l[38:46], l[46:54],
                                             radius[(l[17:20], l[12:16])]))
        reference = os.path.join(work, "ses_reference")
        subprocess.run(["g++", "-O2", "-o", reference,
                        os.path.join(root, "bench", "ses_reference.C")], check=True)
        with open(xyzr) as f:
            mc = subprocess.run([reference, "1.4", "400000"], stdin=f, capture_output=True,
                                text=True, check=True).stdout.split()
        exact, sigma = float(mc[2]), float(mc[4])
        print("Monte Carlo from the definition: volume %.1f +- %.1f A^3; ms %+.2f %%" % (
            exact, sigma, 100 * (volume / exact - 1)))
        with open(os.path.join(work, "occ.pdb"), "w") as f:
            for l in atoms:
                f.write(l[:54] + "%6.2f" % radius[(l[17:20], l[12:16])] + l[60:])
        fs = subprocess.run(["freesasa", "--lee-richards", "--resolution=200",
                             "--probe-radius=1.4", "--radius-from-occupancy",
                             os.path.join(work, "occ.pdb")], capture_output=True,
                            text=True).stdout
        sas = [float(l.split()[-1]) for l in fs.splitlines() if l.startswith("Total")]
        text = "".join(atoms) + "END\n"
        e = edtsurf(work, text, ["-s", "2", "-p", "1.4", "-f", "4"])
        if sas:
            print("solvent-accessible area: FreeSASA %.1f A^2, EDTSurf -s 2 -f 4 %.1f A^2 "
                  "(%+.1f %%)" % (sas[0], e["area"], 100 * (e["area"] / sas[0] - 1)))
        for scale in ("1", "2", "3", "4"):
            e = edtsurf(work, text, ["-s", "3", "-p", "1.4", "-f", scale])
            print("EDTSurf -s 3 -f %s (scale %.2f/A): area %.1f, volume %.1f, cavities %.1f A^2 "
                  "%.1f A^3; ms - EDTSurf: area %+.1f %%, volume %+.1f %%, volume + cavities "
                  "%+.1f %%; EDTSurf volume vs Monte Carlo %+.1f %%" % (
                      scale, e["scale"], e["area"], e["volume"], e.get("cavity_area", 0),
                      e.get("cavity_volume", 0), 100 * (area / e["area"] - 1),
                      100 * (volume / e["volume"] - 1),
                      100 * (volume / (e["volume"] + e.get("cavity_volume", 0)) - 1),
                      100 * (e["volume"] / exact - 1)))


if __name__ == "__main__":
    main()
