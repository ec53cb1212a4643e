#!/usr/bin/python3
"""Volumes of orvalis-cli iso against VTK's marching cubes on the same grids.

usage: vtk_compare.py ORVALIS_CLI WORKDIR
Exit 0 when every volume agrees within 0.5 %, 1 when one does not, 77 when VTK is missing.
"""
import json
import math
import os
import struct
import subprocess
import sys

try:
    from vtkmodules.util.numpy_support import numpy_to_vtk
    from vtkmodules.vtkCommonDataModel import vtkImageData
    from vtkmodules.vtkFiltersCore import vtkMassProperties, vtkFlyingEdges3D
    import numpy
except ImportError:
    print("vtk is not installed: skipped")
    sys.exit(77)


def grid(lo, hi, n, f):
    axes = [numpy.linspace(lo[a], hi[a], n[a], dtype=numpy.float32) for a in range(3)]
    z, y, x = numpy.meshgrid(axes[2], axes[1], axes[0], indexing="ij")
    return f(x, y, z).astype(numpy.float32)  # [k][j][i], x fastest


def write_macu(path, lo, hi, n, values):
    with open(path, "wb") as out:
        out.write(struct.pack("<i6f3ii", 36, lo[0], hi[0], lo[1], hi[1], lo[2], hi[2],
                              n[0], n[1], n[2], 36))
        plane = 4 * n[0] * n[1]
        for k in range(n[2]):
            out.write(struct.pack("<i", plane))
            out.write(values[k].astype("<f4").tobytes())
            out.write(struct.pack("<i", plane))


def vtk_volume(lo, hi, n, values, level):
    image = vtkImageData()
    image.SetDimensions(*n)
    image.SetOrigin(*lo)
    image.SetSpacing(*[(hi[a] - lo[a]) / (n[a] - 1) for a in range(3)])
    image.GetPointData().SetScalars(numpy_to_vtk(values.ravel(), deep=True))
    mc = vtkFlyingEdges3D()
    mc.SetInputData(image)
    mc.SetValue(0, level)
    mass = vtkMassProperties()
    mass.SetInputConnection(mc.GetOutputPort())
    mass.Update()
    return mass.GetVolume()


def main():
    cli, work = sys.argv[1], sys.argv[2]
    os.makedirs(work, exist_ok=True)
    cases = [
        ("sphere", (-1.3, -1.25, -1.35), (1.3, 1.35, 1.25), (53, 53, 53),
         lambda x, y, z: numpy.sqrt(x * x + y * y + z * z), 1.0),
        ("ellipsoid", (-2.0, -2.0, -2.0), (2.0, 2.0, 2.0), (61, 45, 53),
         lambda x, y, z: numpy.exp(-(x * x + 2 * y * y + 3 * z * z)), 0.2),
        ("p lobe", (-4.0, -4.0, -4.0), (4.0, 4.0, 4.0), (81, 81, 81),
         lambda x, y, z: x * numpy.exp(-(x * x + y * y + z * z)), 0.1),
    ]
    failed = 0
    for name, lo, hi, n, f, level in cases:
        values = grid(lo, hi, n, f)
        path = os.path.join(work, name.replace(" ", "_") + ".macu")
        write_macu(path, lo, hi, n, values)
        out = subprocess.run([cli, "iso", path, "--cutoff", str(level)], check=True,
                             capture_output=True, text=True).stdout
        ours = abs(json.loads(out)["surfaces"][0]["volume"])
        # VTK's volume is that of the closed surface, whatever its side.
        theirs = vtk_volume(lo, hi, n, values, level)
        deviation = abs(ours - theirs) / theirs
        print(f"{name}: orvalis {ours:.6f}, vtk {theirs:.6f}, {100 * deviation:.3f} %")
        if deviation > 0.005:
            failed = 1
        os.remove(path)
    sys.exit(failed)


main()
