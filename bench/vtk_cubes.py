#!/usr/bin/python3
"""Times VTK's vtkMarchingCubes and vtkFlyingEdges3D on the grids of bench/cubes.C: the wavy
field (a gyroid on [0, 4 pi]^3 at 0) and the smooth one (the distance from the centre of
[-1, 1]^3 at 0.8, a sphere).

usage: /usr/bin/python3 bench/vtk_cubes.py [--threads T] [--repeats R] [--field wavy|smooth]
                                           [--filter flying|marching] [--normals 0|1] [N ...]
       /usr/bin/python3 bench/vtk_cubes.py --read GRID.macu --level L [--threads T]
Defaults: 1 thread, 3 repeats, both fields, both filters, normals on and off, 64 128 256.
One line per configuration: filter, grid, field, normals, best ms, median ms, triangles,
triangles/s, peak RSS of the process so far (MB). Needs python3-vtk9.
With --read: reads the grid from a .macu file (the little-endian records orvalis-cli reads),
runs vtkFlyingEdges3D with normals once and prints the points and triangles: the whole
process is what bench/cubes_vs_vtk.py --whole times against `orvalis-cli iso`.
"""
import argparse
import math
import resource
import statistics
import time

import numpy
from vtkmodules.util.numpy_support import numpy_to_vtk
from vtkmodules.vtkCommonCore import vtkSMPTools
from vtkmodules.vtkCommonDataModel import vtkImageData
from vtkmodules.vtkFiltersCore import vtkFlyingEdges3D, vtkMarchingCubes

FIELDS = {"wavy": (0, 0.0), "smooth": (1, 0.8)}


def image(n, kind):
    lo, hi = (0.0, 4 * math.pi) if kind == 0 else (-1.0, 1.0)
    a = numpy.linspace(lo, hi, n, dtype=numpy.float32)
    f = numpy.empty((n, n, n), dtype=numpy.float32)
    y, x = a[:, None], a[None, :]
    for k in range(n):  # plane by plane: a 512^3 grid in float32 only
        z = a[k]
        if kind == 0:
            f[k] = numpy.sin(x) * numpy.cos(y) + numpy.sin(y) * numpy.cos(z) + numpy.sin(z) * numpy.cos(x)
        else:
            f[k] = numpy.sqrt(x * x + y * y + z * z)
    data = vtkImageData()
    data.SetDimensions(n, n, n)
    data.SetOrigin(lo, lo, lo)
    step = (hi - lo) / (n - 1)
    data.SetSpacing(step, step, step)
    data.GetPointData().SetScalars(numpy_to_vtk(f.ravel(), deep=True))
    return data


def read_macu(path):
    """The grid of a .macu file: a 44-byte header (36, the extent as six floats, the counts,
    the plane record length), then each plane of nx * ny floats between two record words.
    Each plane is read straight into the array that VTK then uses without a copy."""
    with open(path, "rb") as f:
        head = numpy.frombuffer(f.read(44), dtype="<i4")
        extent = head[1:7].view("<f4")
        nx, ny, nz = (int(c) for c in head[7:10])
        plane = nx * ny
        values = numpy.empty(plane * nz, dtype="<f4")
        for k in range(nz):
            f.seek(4, 1)
            f.readinto(memoryview(values[k * plane:(k + 1) * plane]).cast("B"))
            f.seek(4, 1)
    data = vtkImageData()
    data.SetDimensions(nx, ny, nz)
    data.SetOrigin(float(extent[0]), float(extent[2]), float(extent[4]))
    data.SetSpacing(*(float(extent[2 * a + 1] - extent[2 * a]) / (n - 1)
                      for a, n in enumerate((nx, ny, nz))))
    data.GetPointData().SetScalars(numpy_to_vtk(values, deep=False))
    return data, values


def whole(path, level):
    data, values = read_macu(path)  # the array stays alive while VTK uses it
    fe = vtkFlyingEdges3D()
    fe.SetInputData(data)
    fe.SetValue(0, level)
    fe.SetComputeNormals(1)
    fe.Update()
    out = fe.GetOutput()
    print(f"points {out.GetNumberOfPoints()}, triangles {out.GetNumberOfPolys()}")


def timed(filter_class, data, level, normals, repeats):
    times, triangles = [], 0
    for _ in range(repeats):
        mc = filter_class()
        mc.SetInputData(data)
        mc.SetValue(0, level)
        mc.SetComputeNormals(normals)
        start = time.perf_counter()
        mc.Update()
        times.append(time.perf_counter() - start)
        triangles = mc.GetOutput().GetNumberOfPolys()
        del mc
    return min(times), statistics.median(times), triangles


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--threads", type=int, default=1)
    parser.add_argument("--repeats", type=int, default=3)
    parser.add_argument("--field", choices=sorted(FIELDS))
    parser.add_argument("--filter", choices=("flying", "marching"))
    parser.add_argument("--normals", type=int, choices=(0, 1))
    parser.add_argument("--read")
    parser.add_argument("--level", type=float, default=0.0)
    parser.add_argument("sizes", type=int, nargs="*", default=[64, 128, 256])
    args = parser.parse_args()
    vtkSMPTools.Initialize(args.threads)
    if args.read:
        whole(args.read, args.level)
        return
    print(f"VTK SMP backend {vtkSMPTools.GetBackend()}, threads {vtkSMPTools.GetEstimatedNumberOfThreads()}")
    print("filter, grid, field, normals, best ms, median ms, triangles, triangles/s, peak RSS MB")
    fields = [args.field] if args.field else ["wavy", "smooth"]
    classes = {"flying": [vtkFlyingEdges3D], "marching": [vtkMarchingCubes]}.get(
        args.filter, [vtkMarchingCubes, vtkFlyingEdges3D])
    normals_list = [args.normals] if args.normals is not None else [1, 0]
    for n in args.sizes:
        for name in fields:
            kind, level = FIELDS[name]
            data = image(n, kind)
            for cls in classes:
                for normals in normals_list:
                    best, median, tri = timed(cls, data, level, normals, args.repeats)
                    rss = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024
                    print(f"{cls.__name__}, {n}^3, {name}, {normals}, {1000 * best:.1f}, "
                          f"{1000 * median:.1f}, {tri}, {tri / best:.3g}, {rss:.0f}", flush=True)
            del data


main()
