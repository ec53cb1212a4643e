// bench/normcheck.C: the cost of the normalisation check against that of reading the file: a
// whole read of the biggest real wave-function file (ORCA's H2CO in aug-cc-pVQZ with g shells,
// 1.9 MB; the check adopts ORCA's convention in its second pass), the dense overlap matrix and
// the orthonormality test against it (what the tests use), and the check of the corrected
// molecule (one pass over the screened integrals, which passes). The file is the shared real
// one (ORVALIS_NORMCHECK_FILE overrides it).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "core/alloc.h"
#include "core/element.h"
#include "core/orvalis.h"
#include "io/molden.h"
#include "qc/overlap.h"

namespace
{

std::string file_path()
{
    const char *env = getenv("ORVALIS_NORMCHECK_FILE");
    if (env)
        return env;
    return std::string(ORVALIS_SOURCE_DIR) +
           "/../shared/data/real/molden-pairs/rgmol_orca_H2CO_augccpvqz.molden.input";
}

void clear(void)
{
    while (firstmol)
        free_mol(firstmol);
}

bool read_once(void)
{
    static bool table = false;
    if (!table) {
        char tried[4096];
        table = load_element_table(tried, sizeof tried);
    }
    clear();
    read_molden(file_path().c_str());
    return actualmol && actualmol->alphaOrbital;
}

void BM_read_with_check(benchmark::State &state)
{
    for (auto _ : state)
        if (!read_once()) {
            state.SkipWithError("file not read");
            return;
        }
    state.counters["functions"] = actualmol->nBasisFunctions;
    state.counters["orbitals"] = actualmol->nMolecularOrbitals;
}
BENCHMARK(BM_read_with_check)->Unit(benchmark::kMillisecond);

void BM_overlap_matrix(benchmark::State &state)
{
    if (!read_once()) {
        state.SkipWithError("file not read");
        return;
    }
    for (auto _ : state) {
        double *s = overlap_matrix(actualmol);
        benchmark::DoNotOptimize(s);
        mem_free(s);
    }
}
BENCHMARK(BM_overlap_matrix)->Unit(benchmark::kMillisecond);

void BM_orthonormality(benchmark::State &state)
{
    if (!read_once()) {
        state.SkipWithError("file not read");
        return;
    }
    double *s = overlap_matrix(actualmol);
    for (auto _ : state)
        benchmark::DoNotOptimize(orthonormality(actualmol, s).max_deviation);
    mem_free(s);
}
BENCHMARK(BM_orthonormality)->Unit(benchmark::kMillisecond);

// The whole check of the molecule as corrected by the first: one pass that passes.
void BM_check_that_passes(benchmark::State &state)
{
    if (!read_once()) {
        state.SkipWithError("file not read");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(check_normalisation(actualmol, "bench", "Molden file"));
}
BENCHMARK(BM_check_that_passes)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
