#!/usr/bin/python3
"""Times VTK's vtkMarchingCubes and vtkFlyingEdges3D, on one thread, on the grids of
bench/cubes.C (a gyroid on [0, 4 pi]^3 at 0, the distance from the centre of [-1, 1]^3 at 0.8).

usage: /usr/bin/python3 bench/vtk_cubes.py [N ...]     (default 64 128 256; needs python3-vtk9)
"""
import math
import sys
import time

import numpy
from vtkmodules.util.numpy_support import numpy_to_vtk
from vtkmodules.vtkCommonCore import vtkSMPTools
from vtkmodules.vtkCommonDataModel import vtkImageData
from vtkmodules.vtkFiltersCore import vtkFlyingEdges3D, vtkMarchingCubes


def image(n, kind):
    lo, hi = (0.0, 4 * math.pi) if kind == 0 else (-1.0, 1.0)
    a = numpy.linspace(lo, hi, n, dtype=numpy.float32)
    z, y, x = numpy.meshgrid(a, a, a, indexing="ij")
    if kind == 0:
        f = numpy.sin(x) * numpy.cos(y) + numpy.sin(y) * numpy.cos(z) + numpy.sin(z) * numpy.cos(x)
    else:
        f = numpy.sqrt(x * x + y * y + z * z)
    data = vtkImageData()
    data.SetDimensions(n, n, n)
    data.SetOrigin(lo, lo, lo)
    step = (hi - lo) / (n - 1)
    data.SetSpacing(step, step, step)
    data.GetPointData().SetScalars(numpy_to_vtk(f.astype(numpy.float32).ravel(), deep=True))
    return data


def best_of(filter_class, data, level, normals, repeats=3):
    best, triangles = 1e30, 0
    for _ in range(repeats):
        mc = filter_class()
        mc.SetInputData(data)
        mc.SetValue(0, level)
        mc.SetComputeNormals(normals)
        start = time.perf_counter()
        mc.Update()
        best = min(best, time.perf_counter() - start)
        triangles = mc.GetOutput().GetNumberOfPolys()
    return best, triangles


def main():
    vtkSMPTools.Initialize(1)
    sizes = [int(a) for a in sys.argv[1:]] or [64, 128, 256]
    print(f"VTK SMP backend {vtkSMPTools.GetBackend()}, threads {vtkSMPTools.GetEstimatedNumberOfThreads()}")
    print("filter, grid, field, normals, ms, triangles, triangles/s")
    for n in sizes:
        for kind, level in ((0, 0.0), (1, 0.8)):
            data = image(n, kind)
            for cls in (vtkMarchingCubes, vtkFlyingEdges3D):
                for normals in (1, 0):
                    t, tri = best_of(cls, data, level, normals)
                    print(f"{cls.__name__}, {n}^3, {'gyroid' if kind == 0 else 'sphere'}, "
                          f"{normals}, {1000 * t:.1f}, {tri}, {tri / t:.3g}")


main()
