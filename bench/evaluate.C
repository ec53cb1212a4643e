// bench/evaluate.C: the inner loop of every grid: basis-function values at a point (calc_chi),
// an orbital value (calc_chi + calc_point) and the density from the density matrix
// (calculate_density), per point, for benzene and n-decane in 6-31G* (Molden files written by
// psi4, bench/data/).
#include <benchmark/benchmark.h>

#include <string>

#include "core/element.h"
#include "core/orvalis.h"
#include "io/molden.h"
#include "qc/evaluate.h"

namespace
{

// Loads the molecule once per run; points sweep a 0.2 Angstrom lattice through its box.
bool load(const char *name)
{
    static std::string loaded;
    if (loaded == name && actualmol)
        return true;
    static bool table = false;
    if (!table) {
        char tried[4096];
        table = load_element_table(tried, sizeof tried);
    }
    while (firstmol)
        free_mol(firstmol);
    std::string path = std::string(ORVALIS_SOURCE_DIR) + "/bench/data/" + name;
    read_molden(path.c_str());
    if (!actualmol || !actualmol->alphaOrbital)
        return false;
    loaded = name;
    return true;
}

struct Sweep {
    float lo[3], hi[3], p[3];
    void start(const Mol *mol)
    {
        for (int c = 0; c < 3; c++) {
            lo[c] = 1e30f;
            hi[c] = -1e30f;
        }
        for (const AtoM *a = mol->firstatom; a; a = a->next)
            for (int c = 0; c < 3; c++) {
                lo[c] = std::min(lo[c], a->coord[c] - 3.0f);
                hi[c] = std::max(hi[c], a->coord[c] + 3.0f);
            }
        for (int c = 0; c < 3; c++)
            p[c] = lo[c];
    }
    void next()
    {
        for (int c = 2; c >= 0; c--) {
            p[c] += 0.2f;
            if (p[c] <= hi[c])
                return;
            p[c] = lo[c];
        }
    }
};

const char *const FILES[] = {"benzene_631gd.molden", "decane_631gd.molden"};

void BM_calc_chi(benchmark::State &state)
{
    if (!load(FILES[state.range(0)])) {
        state.SkipWithError("cannot read the Molden file");
        return;
    }
    alloc_chi();
    Sweep s;
    s.start(actualmol);
    for (auto _ : state) {
        calc_chi(s.p[0], s.p[1], s.p[2]);
        benchmark::DoNotOptimize(chi[0]);
        s.next();
    }
    free_chi();
    state.SetLabel(std::to_string(actualmol->natoms) + " atoms, " +
                   std::to_string(actualmol->nBasisFunctions) + " functions");
}

void BM_orbital(benchmark::State &state)
{
    if (!load(FILES[state.range(0)])) {
        state.SkipWithError("cannot read the Molden file");
        return;
    }
    alloc_chi();
    molOrb = &actualmol->alphaOrbital[actualmol->nAlpha - 1];
    Sweep s;
    s.start(actualmol);
    for (auto _ : state) {
        benchmark::DoNotOptimize(calc_point(s.p[0], s.p[1], s.p[2]));
        s.next();
    }
    free_chi();
    molOrb = nullptr;
}

void BM_density(benchmark::State &state)
{
    if (!load(FILES[state.range(0)])) {
        state.SkipWithError("cannot read the Molden file");
        return;
    }
    datasource = DS_COEFFICIENTS;
    PointEvaluator density_at = prepare_evaluator(CALC_DENSITY, nullptr);
    if (!density_at) {
        state.SkipWithError("no density matrix");
        return;
    }
    Sweep s;
    s.start(actualmol);
    for (auto _ : state) {
        benchmark::DoNotOptimize(density_at(s.p[0], s.p[1], s.p[2]));
        s.next();
    }
    free_chi();
    free_density();
}

} // namespace

BENCHMARK(BM_calc_chi)->Arg(0)->Arg(1);
BENCHMARK(BM_orbital)->Arg(0)->Arg(1);
BENCHMARK(BM_density)->Arg(0)->Arg(1);
BENCHMARK_MAIN();
