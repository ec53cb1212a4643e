// bench/esp.C: the exact electrostatic potential (qc/esp.C) of benzene/6-31G(d)
// (bench/data/benzene_631gd.molden) on the vertices of a density isosurface, as "map to
// surface" does: the tables built and every vertex evaluated (esp_values), on 1 and 2 threads.
// The surface: the total density at 0.002 on a lattice of the fitted box whose node count is
// chosen for about 50,000 vertices. The grid benchmark of the potential (100^3 nodes, cube
// written, against psi4's cubeprop) is bench/grid.sh.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

#include "core/alloc.h"
#include "core/box.h"
#include "core/orvalis.h"
#include "io/molden.h"
#include "qc/calc.h"
#include "qc/esp.h"
#include "qc/evaluate.h"
#include "surface/cubes.h"

namespace
{

const char *const BENZENE = ORVALIS_SOURCE_DIR "/bench/data/benzene_631gd.molden";
const int NODES = 144; // about 50,000 vertices at 0.002

struct Keep {
    float ***v;
    int nx, ny;
};

int keep_plane(void *user, int k, const float *values)
{
    Keep *keep = (Keep *)user;
    for (int j = 0; j < keep->ny; j++)
        for (int i = 0; i < keep->nx; i++)
            keep->v[k][j][i] = values[(size_t)j * keep->nx + i];
    return 1;
}

// The density isosurface of the current molecule as its last surface; its vertex count.
int density_surface(void)
{
    Mol *mol = actualmol;
    float extent[6] = {box.x1, box.x2, box.y1, box.y2, box.z1, box.z2};
    int counts[3] = {NODES, NODES, NODES};
    float ***v = (float ***)alloc_3D(NODES, NODES, NODES, sizeof(float));
    Keep keep = {v, NODES, NODES};
    GridSink sink = {nullptr, keep_plane, &keep};
    fflush(stdout);
    int console = dup(1), null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    evaluate_grid(extent, counts, CALC_DENSITY, GRID_X_FASTEST, &sink);
    float vmin = 1e30f, vmax = -1e30f;
    for (int k = 0; k < NODES; k++)
        for (int j = 0; j < NODES; j++)
            for (int i = 0; i < NODES; i++) {
                vmin = std::min(vmin, v[k][j][i]);
                vmax = std::max(vmax, v[k][j][i]);
            }
    mol->cube_value = v;
    mol->box.x1 = extent[0];
    mol->box.x2 = extent[1];
    mol->box.y1 = extent[2];
    mol->box.y2 = extent[3];
    mol->box.z1 = extent[4];
    mol->box.z2 = extent[5];
    mol->box.nx = mol->box.ny = mol->box.nz = (short)NODES;
    mol->got_macufile = 1;
    cubemin = mol->cubemin = vmin;
    cubemax = mol->cubemax = vmax;
    bit.addsurf = 0;
    bit.both_signs = 0;
    cutoff = 0.002f;
    cubes();
    fflush(stdout);
    dup2(console, 1);
    close(console);
    close(null);
    return actualsurf ? actualsurf->npts : 0;
}

void BM_esp_surface(benchmark::State &state)
{
    const int threads = (int)state.range(0);
    read_molden(BENZENE);
    if (!actualmol || density_surface() <= 0) {
        state.SkipWithError("no surface");
        return;
    }
    const Surface *surf = actualsurf;
    std::vector<float> points(3 * (size_t)surf->npts);
    for (int i = 0; i < surf->npts; i++)
        for (int x = 0; x < 3; x++)
            points[3 * (size_t)i + x] = surf->dot[i].v[x];
    std::vector<double> values(surf->npts);
    datasource = DS_COEFFICIENTS;
    for (auto _ : state) {
        prepare_esp(nullptr);
        esp_values(points.data(), surf->npts, values.data(), threads, nullptr);
        free_esp();
    }
    benchmark::DoNotOptimize(values.data());
    state.counters["vertices"] = surf->npts;
    state.counters["vertices_per_s"] =
        benchmark::Counter(surf->npts, benchmark::Counter::kIsIterationInvariantRate);
    reset_model_globals();
}

} // namespace

BENCHMARK(BM_esp_surface)
    ->ArgsProduct({{1, 2}})
    ->ArgNames({"threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
