// bench/grid.C: grid evaluation of benzene/6-31G(d) (bench/data/benzene_631gd.molden) on a
// 60 x 60 x 60 lattice of the fitted box: the point evaluators node by node against the fast
// path with 1 and 2 threads, for the highest occupied orbital, the density and the potential.
// The planes go to a sink that only keeps a checksum, so no file writing is timed.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "core/element.h"
#include "core/orvalis.h"
#include "io/molden.h"
#include "qc/box.h"
#include "qc/calc.h"
#include "qc/evaluate.h"

namespace
{

int checksum_plane(void *user, int, const float *values)
{
    *(double *)user += values[0];
    return 1;
}

void BM_grid(benchmark::State &state)
{
    const int key = (int)state.range(0), fast = (int)state.range(1), threads = (int)state.range(2);
    read_molden(ORVALIS_SOURCE_DIR "/bench/data/benzene_631gd.molden");
    Mol *mol = actualmol;
    if (!mol) {
        state.SkipWithError("no molecule");
        return;
    }
    if (key == CALC_MEP)
        for (AtoM *a = mol->firstatom; a; a = a->next) // charges of a C-H dipole
            a->charge = a->ord == 6 ? -0.13f : 0.13f;
    mol->charges = 1;
    molOrb = &mol->alphaOrbital[mol->nAlpha - mol->firstOrbital];
    float extent[6] = {box.x1, box.x2, box.y1, box.y2, box.z1, box.z2};
    int counts[3] = {60, 60, 60};
    grid_fast = fast;
    grid_threads = threads;
    double sum = 0;
    GridSink sink = {nullptr, checksum_plane, &sum};
    // The progress dots go to /dev/null while the grids run.
    fflush(stdout);
    int console = dup(1), null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    for (auto _ : state)
        evaluate_grid(extent, counts, key, GRID_X_FASTEST, &sink);
    fflush(stdout);
    dup2(console, 1);
    close(console);
    close(null);
    benchmark::DoNotOptimize(sum);
    state.counters["nodes_per_s"] =
        benchmark::Counter(60.0 * 60 * 60, benchmark::Counter::kIsIterationInvariantRate);
    reset_model_globals();
}

} // namespace

BENCHMARK(BM_grid)
    ->ArgsProduct({{CALC_ORBITAL, CALC_DENSITY, CALC_MEP}, {0}, {1}})
    ->ArgsProduct({{CALC_ORBITAL, CALC_DENSITY, CALC_MEP}, {1}, {1, 2}})
    ->ArgNames({"key", "fast", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

int main(int argc, char **argv)
{
    if (!read_table_file(ORVALIS_SOURCE_DIR "/data/atoms.data")) {
        fprintf(stderr, "cannot read %s\n", ORVALIS_SOURCE_DIR "/data/atoms.data");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
