// bench/grid.C: grid evaluation alone, the planes going to a sink that only keeps a checksum (no
// file is written), on a 100 x 100 x 100 lattice of the fitted box walked z fastest as for a
// cube file: benzene/6-31G(d) (molecule 0) and n-hexadecane/6-31G(d) (molecule 1) from
// bench/data, the highest occupied orbital, the total density and the point-charge potential,
// with the fast path on 1 and 2 threads and, once each, the point evaluators (fast:0).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "core/box.h"
#include "core/element.h"
#include "core/orvalis.h"
#include "io/molden.h"
#include "qc/calc.h"
#include "qc/evaluate.h"

namespace
{

const char *const MOLECULES[2] = {ORVALIS_SOURCE_DIR "/bench/data/benzene_631gd.molden",
                                  ORVALIS_SOURCE_DIR "/bench/data/hexadecane_631gd.molden"};
const int NODES = 100;

int checksum_plane(void *user, int, const float *values)
{
    *(double *)user += values[0];
    return 1;
}

void BM_grid(benchmark::State &state)
{
    const int key = (int)state.range(0), molecule = (int)state.range(1);
    const int fast = (int)state.range(2), threads = (int)state.range(3);
    read_molden(MOLECULES[molecule]);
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
    int counts[3] = {NODES, NODES, NODES};
    grid_fast = fast;
    grid_threads = threads;
    double sum = 0;
    GridSink sink = {nullptr, checksum_plane, &sum};
    // The progress dots go to /dev/null while the grids run.
    fflush(stdout);
    int console = dup(1), null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    for (auto _ : state)
        evaluate_grid(extent, counts, key, GRID_Z_FASTEST, &sink);
    fflush(stdout);
    dup2(console, 1);
    close(console);
    close(null);
    benchmark::DoNotOptimize(sum);
    state.counters["ns_per_node"] = benchmark::Counter(
        1.0 * NODES * NODES * NODES,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    reset_model_globals();
}

} // namespace

BENCHMARK(BM_grid)
    ->ArgsProduct({{CALC_ORBITAL, CALC_DENSITY, CALC_MEP}, {0, 1}, {1}, {1, 2}})
    ->ArgNames({"key", "molecule", "fast", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_grid)
    ->ArgsProduct({{CALC_ORBITAL, CALC_DENSITY}, {0}, {0}, {1}})
    ->ArgNames({"key", "molecule", "fast", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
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
