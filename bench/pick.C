// bench/pick.C: the time of one click's pick (the ray cast of interact/pick_math.C over every
// atom and bond) on a structure file, in each model, for a grid of cursor positions over a
// 736 x 736 view that fits the structure, as the program shows it after loading; or over a
// surface of 1,000,000 triangles (a sphere of 1000 x 500 quadrilaterals).
//   bench_pick FILE [GRID]   ->  per model "pick MODEL atoms N bonds M clicks C hits H
//                                median_ms X max_ms Y", atom and bond picks counted apart
//   bench_pick -sphere [GRID] -> "pick surface triangles T clicks C hits H median_ms X ..."
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/alloc.h"
#include "core/element.h"
#include "core/orvalis.h"
#include "core/transform.h"
#include "interact/pick_math.h"
#include "interact/view_math.h"
#include "io/cif.h"
#include "io/pdb.h"
#include "surface/surflist.h"

// A sphere of radius 8 A from pole to pole, each row of vertices closed on itself.
static void sphere_surface(void)
{
    const int lon = 1000, lat = 500, npts = (lat + 1) * lon, ntri = 2 * lat * lon;
    Surfdot *dot = (Surfdot *)mem_alloc((size_t)npts * sizeof(Surfdot));
    Triangle *tri = (Triangle *)mem_alloc((size_t)ntri * sizeof(Triangle));
    if (!dot || !tri) {
        fprintf(stderr, "no memory for the sphere\n");
        exit(1);
    }
    for (int i = 0; i <= lat; i++)
        for (int j = 0; j < lon; j++) {
            const double theta = M_PI * i / lat, phi = 2.0 * M_PI * j / lon;
            Surfdot &d = dot[i * lon + j];
            const double n[3] = {sin(theta) * cos(phi), sin(theta) * sin(phi), cos(theta)};
            for (int k = 0; k < 3; k++) {
                d.n[k] = (float)n[k];
                d.v[k] = (float)(8.0 * n[k]);
            }
        }
    int t = 0;
    for (int i = 0; i < lat; i++)
        for (int j = 0; j < lon; j++) {
            const unsigned a = (unsigned)(i * lon + j), b = (unsigned)(i * lon + (j + 1) % lon);
            tri[t++] = {a, a + lon, b};
            tri[t++] = {b, a + lon, b + lon};
        }
    add_mol("sphere");
    add_surface(SURFACE_ISO, dot, tri, 0.0f, nullptr, npts, ntri, 0, "sphere");
}

// Times the pick of kind `key` at a grid x grid clicks across the middle half of the view.
static void time_picks(const char *what, int key, int grid)
{
    const int size = 736;
    Matrix projection, base;
    projection_matrix(bit.persp, size, size, projection);
    view_base_matrix(base);
    std::vector<double> ms;
    int hits = 0;
    for (int i = 0; i < grid; i++)
        for (int j = 0; j < grid; j++) {
            const long ix = size / 4 + (long)(i * (size / 2) / grid);
            const long iy = size / 4 + (long)(j * (size / 2) / grid);
            PickHit hit;
            const auto start = std::chrono::steady_clock::now();
            pick_nearest(key, ix, iy, size, size, projection, base, &hit);
            ms.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count());
            hits += hit.object != nullptr;
        }
    std::sort(ms.begin(), ms.end());
    printf("pick %s clicks %zu hits %d median_ms %.2f max_ms %.2f\n", what, ms.size(), hits,
           ms[ms.size() / 2], ms.back());
}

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
    if (strcmp(path, "-sphere") == 0) {
        sphere_surface();
        fit_view();
        time_picks("surface triangles 1000000", PICK_SURFACE, argc > 2 ? atoi(argv[2]) : 10);
        return 0;
    }
    const size_t n = strlen(path);
    if (n > 4 && strcmp(path + n - 4, ".cif") == 0)
        read_cif(path);
    else
        read_pdb(path);
    if (!actualmol)
        return 1;
    fit_view();
    const int grid = argc > 2 ? atoi(argv[2]) : 10;
    static const char *names[4] = {"wire", "sticks", "ball", "spacefill"};
    for (int model = 0; model < 4; model++) {
        choose_model(model);
        for (int key : {PICK_KIND_ATOM, PICK_KIND_BOND}) {
            if (model == 3 && key == PICK_KIND_BOND)
                continue; // space filling draws no bonds
            char what[128];
            snprintf(what, sizeof what, "%s %s atoms %d bonds %d", names[model],
                     key == PICK_KIND_ATOM ? "atom" : "bond", actualmol->natoms, actualmol->nbonds);
            time_picks(what, key, grid);
        }
    }
    return 0;
}
