// bench/cubes.C: marching cubes (`cubes`) on analytic grids of up to 512^3 nodes, on one or more
// threads: the wavy field, a gyroid whose surface crosses every part of the grid, and the smooth
// one, a sphere, whose surface is a small part of it. The extraction includes the vertex normals
// and the volume logs. bench/vtk_cubes.py times VTK's vtkMarchingCubes and vtkFlyingEdges3D on the
// same grids; bench/cubes_vs_vtk.py runs both side by side.
// peak_rss_MB is the process's peak resident size, grid_MB the grid's share of it: run one
// configuration per process (--benchmark_filter) to read what the extraction adds.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include <sys/resource.h>

#include "core/alloc.h"
#include "core/orvalis.h"
#include "surface/cubes.h"
#include "surface/grid.h"

namespace
{

// The grid of field `kind` (0 gyroid on [0, 4 pi]^3, 1 distance from the centre of [-1, 1]^3)
// as the current molecule's.
Mol *analytic_grid(int n, int kind)
{
    Mol *mol = add_mol("bench");
    float ***v = (float ***)alloc_3D(n, n, n, sizeof(float));
    const float lo = kind == 0 ? 0.0f : -1.0f, hi = kind == 0 ? 4.0f * (float)M_PI : 1.0f;
    const float step = (hi - lo) / (float)(n - 1);
    float vmin = 1e30f, vmax = -1e30f;
    for (int k = 0; k < n; k++)
        for (int j = 0; j < n; j++)
            for (int i = 0; i < n; i++) {
                float x = lo + i * step, y = lo + j * step, z = lo + k * step;
                float f = kind == 0 ? std::sin(x) * std::cos(y) + std::sin(y) * std::cos(z) +
                                          std::sin(z) * std::cos(x)
                                    : std::sqrt(x * x + y * y + z * z);
                v[k][j][i] = f;
                vmin = std::fmin(vmin, f);
                vmax = std::fmax(vmax, f);
            }
    mol->cube_value = v;
    mol->box.x1 = mol->box.y1 = mol->box.z1 = lo;
    mol->box.x2 = mol->box.y2 = mol->box.z2 = hi;
    mol->box.nx = mol->box.ny = mol->box.nz = (short)n;
    mol->got_macufile = 1;
    cubemin = mol->cubemin = vmin;
    cubemax = mol->cubemax = vmax;
    return mol;
}

// Arguments: nodes per side, field (0 wavy, 1 smooth), threads.
void BM_cubes(benchmark::State &state)
{
    const int n = (int)state.range(0), kind = (int)state.range(1);
    Mol *mol = analytic_grid(n, kind);
    bit.addsurf = 0; // each extraction replaces the last
    bit.both_signs = 0;
    cubes_threads = (int)state.range(2);
    long triangles = 0;
    for (auto _ : state) {
        cutoff = kind == 0 ? 0.0f : 0.8f;
        cubes();
        triangles = actualsurf->ntri;
    }
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_MB"] = (double)usage.ru_maxrss / 1024.0;
    state.counters["grid_MB"] = (double)n * n * n * sizeof(float) / (1024.0 * 1024.0);
    state.counters["triangles"] = (double)triangles;
    state.counters["triangles_per_s"] =
        benchmark::Counter((double)triangles, benchmark::Counter::kIsIterationInvariantRate);
    free_mol(mol);
}

double fastest(const std::vector<double> &v) { return *std::min_element(v.begin(), v.end()); }

} // namespace

BENCHMARK(BM_cubes)
    ->ArgsProduct({{64, 128, 256, 512}, {0, 1}, {1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", fastest);

BENCHMARK_MAIN();
