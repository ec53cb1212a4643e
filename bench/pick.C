// bench/pick.C: the time of one click's pick (the ray cast of interact/pick_math.C over every
// atom and bond) on a structure file, in each model, for a grid of cursor positions over a
// 736 x 736 view that fits the structure, as the program shows it after loading.
//   bench_pick FILE [GRID]   ->  per model "pick MODEL atoms N bonds M clicks C hits H
//                                median_ms X max_ms Y", atom and bond picks counted apart
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/element.h"
#include "core/orvalis.h"
#include "core/transform.h"
#include "interact/pick_math.h"
#include "interact/view_math.h"
#include "io/cif.h"
#include "io/pdb.h"

int main(int argc, char **argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: bench_pick FILE [GRID]\n");
        return 2;
    }
    char tried[4096];
    if (!load_element_table(tried, sizeof tried)) {
        fprintf(stderr, "no element table (%s)\n", tried);
        return 1;
    }
    const char *path = argv[1];
    const size_t n = strlen(path);
    if (n > 4 && strcmp(path + n - 4, ".cif") == 0)
        read_cif(path);
    else
        read_pdb(path);
    if (!actualmol)
        return 1;
    const int grid = argc > 2 ? atoi(argv[2]) : 10, size = 736;
    fit_view();
    Matrix projection, base;
    projection_matrix(bit.persp, size, size, projection);
    view_base_matrix(base);
    static const char *names[4] = {"wire", "sticks", "ball", "spacefill"};
    for (int model = 0; model < 4; model++) {
        choose_model(model);
        for (int key : {PICK_KIND_ATOM, PICK_KIND_BOND}) {
            if (model == 3 && key == PICK_KIND_BOND)
                continue; // space filling draws no bonds
            std::vector<double> ms;
            int hits = 0;
            for (int i = 0; i < grid; i++)
                for (int j = 0; j < grid; j++) {
                    // The middle half of the view, where the structure is.
                    const long ix = size / 4 + (long)(i * (size / 2) / grid);
                    const long iy = size / 4 + (long)(j * (size / 2) / grid);
                    PickHit hit;
                    const auto start = std::chrono::steady_clock::now();
                    pick_nearest(key, ix, iy, size, size, projection, base, &hit);
                    ms.push_back(std::chrono::duration<double, std::milli>(
                                     std::chrono::steady_clock::now() - start)
                                     .count());
                    hits += hit.object != nullptr;
                }
            std::sort(ms.begin(), ms.end());
            printf("pick %s %s atoms %d bonds %d clicks %zu hits %d median_ms %.2f max_ms %.2f\n",
                   names[model], key == PICK_KIND_ATOM ? "atom" : "bond", actualmol->natoms,
                   actualmol->nbonds, ms.size(), hits, ms[ms.size() / 2], ms.back());
        }
    }
    return 0;
}
