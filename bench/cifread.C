// bench/cifread.C: the time of read_cif on one file, each run from a fresh start, printed one
// figure per run so bench/cif.sh can alternate it with gemmi reading the same file.
//   bench_cifread FILE [RUNS]   ->  "read_cif S" per run, seconds of wall time
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "core/element.h"
#include "core/orvalis.h"
#include "io/cif.h"
#include "io/trajectory.h"

int main(int argc, char **argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: bench_cifread FILE [RUNS]\n");
        return 2;
    }
    char tried[4096];
    if (!load_element_table(tried, sizeof tried)) {
        fprintf(stderr, "no element table (%s)\n", tried);
        return 1;
    }
    int runs = argc > 2 ? atoi(argv[2]) : 1;
    for (int r = 0; r < runs; r++) {
        auto start = std::chrono::steady_clock::now();
        read_cif(argv[1]);
        double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!actualmol)
            return 1;
        printf("read_cif %.4f atoms %d bonds %d\n", seconds, actualmol->natoms, actualmol->nbonds);
        while (firstmol)
            free_mol(firstmol);
        actualmol = nullptr;
        begin_trajectory();
    }
    return 0;
}
