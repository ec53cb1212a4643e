// bench/bonds.C: bond perception on boxes of water at liquid density, 10^3 to 10^6 atoms.
// The cell grid should keep the time per atom flat; peak_rss_MB is the process's peak
// resident size after the run (it only grows, so the sizes run smallest first). The second
// argument is the order of the molecules in the atom list: 0 row by row along x, 1 shuffled,
// as in a box written after a simulation, where list neighbours are rarely space neighbours.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <sys/resource.h>
#include <utility>
#include <vector>

#include "core/bonds.h"
#include "core/element.h"
#include "core/orvalis.h"

namespace
{

// Waters on a cubic lattice of 3.1 A (about 1 g/cm^3), each turned at random.
Mol *water_box(long natoms, bool shuffled)
{
    Mol *mol = add_mol("water-box");
    long nwater = natoms / 3;
    int side = (int)ceil(cbrt((double)nwater));
    std::vector<long> place((size_t)nwater);
    for (long m = 0; m < nwater; m++)
        place[(size_t)m] = m;
    unsigned shuffle_seed = 7;
    if (shuffled)
        for (long m = nwater - 1; m > 0; m--) {
            shuffle_seed = shuffle_seed * 1664525u + 1013904223u;
            std::swap(place[(size_t)m], place[(size_t)(shuffle_seed % (unsigned)(m + 1))]);
        }
    const float spacing = 3.1f, oh = 0.9572f, half = 104.52f / 2 * (float)M_PI / 180;
    unsigned seed = 2024;
    auto uniform = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) / 16777216.0f;
    };
    for (long m = 0; m < nwater; m++) {
        long p = place[(size_t)m];
        float o[3] = {(float)(p % side) * spacing, (float)(p / side % side) * spacing,
                      (float)(p / side / side) * spacing};
        // A random bisector u and a random in-plane direction w perpendicular to it.
        float t = 2 * (float)M_PI * uniform(), z = 2 * uniform() - 1, r = sqrtf(1 - z * z);
        float u[3] = {r * cosf(t), r * sinf(t), z};
        float a[3] = {fabsf(u[0]) < 0.9f ? 1.0f : 0.0f, fabsf(u[0]) < 0.9f ? 0.0f : 1.0f, 0.0f};
        float w[3] = {u[1] * a[2] - u[2] * a[1], u[2] * a[0] - u[0] * a[2],
                      u[0] * a[1] - u[1] * a[0]};
        float lw = sqrtf(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
        add_atom(8, o[0], o[1], o[2]);
        for (int s = -1; s <= 1; s += 2) {
            float h[3];
            for (int c = 0; c < 3; c++)
                h[c] = o[c] + oh * (cosf(half) * u[c] + s * sinf(half) * w[c] / lw);
            add_atom(1, h[0], h[1], h[2]);
        }
    }
    return mol;
}

double peak_rss_mb(void)
{
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0; // kilobytes on Linux
}

void BM_create_bonds(benchmark::State &state)
{
    long natoms = state.range(0);
    bool shuffled = state.range(1) != 0;
    long bonds = 0, h_bonds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Mol *mol = water_box(natoms, shuffled);
        state.ResumeTiming();
        create_bonds();
        state.PauseTiming();
        bonds = mol->nbonds - mol->n_h_bonds;
        h_bonds = mol->n_h_bonds;
        free_mol(mol);
        state.ResumeTiming();
    }
    long made = natoms / 3 * 3;
    state.counters["atoms"] = (double)made;
    state.counters["bonds"] = (double)bonds;
    state.counters["h_bonds"] = (double)h_bonds;
    state.counters["ns_per_atom"] =
        benchmark::Counter((double)made * 1e-9, benchmark::Counter::kIsIterationInvariantRate |
                                                    benchmark::Counter::kInvert);
    state.counters["peak_rss_MB"] = peak_rss_mb();
}

} // namespace

BENCHMARK(BM_create_bonds)
    ->ArgsProduct({{1000, 10000, 100000, 1000000}, {0, 1}})
    ->ArgNames({"atoms", "shuffled"})
    ->Unit(benchmark::kMillisecond);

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
