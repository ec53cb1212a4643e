// bench/surfdraw.C: time of one frame of the main window holding a surface of 1,000,000
// triangles (a sphere of 1000 x 500 quadrilaterals) in each drawing style, with and without
// mapped values. Needs a display: run it under xvfb-run, with LP_NUM_THREADS=2 for the 2-core
// figures of RESULTS.md.
#include <cmath>
#include <cstdio>

#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include "bench/gl_bench.h"
#include "core/alloc.h"
#include "core/orvalis.h"
#include "interact/manipulate.h"
#include "interact/view_math.h"
#include "render/materials.h"
#include "render/scene.h"
#include "surface/surflist.h"

int xsize = 736, ysize = 736, xorig = 0, yorig = 0, mainwin = 0;
float fogstart = -0.5f, fogend = 1.51f;
unsigned int output_width = 0, output_height = 0;

namespace
{

const int LONGITUDES = 1000, LATITUDES = 500; // 2 x 1000 x 500 triangles
const float SPHERE_RADIUS = 8.0f;             // Angstrom

Surface *sphere = nullptr;
float *sphere_values = nullptr;

// Rows of vertices from pole to pole, each row closed on itself.
void make_sphere(void)
{
    surface_view_hooks.surface_mat_base = surface_mat_base; // the program's surface materials
    add_mol("sphere");
    const int npts = (LATITUDES + 1) * LONGITUDES, ntri = 2 * LATITUDES * LONGITUDES;
    Surfdot *dot = (Surfdot *)mem_alloc((size_t)npts * sizeof(Surfdot));
    Triangle *tri = (Triangle *)mem_alloc((size_t)ntri * sizeof(Triangle));
    sphere_values = (float *)mem_alloc((size_t)npts * sizeof(float));
    if (!dot || !tri || !sphere_values) {
        fprintf(stderr, "no memory for the sphere\n");
        exit(1);
    }
    for (int i = 0; i <= LATITUDES; i++) {
        const double theta = M_PI * i / LATITUDES;
        for (int j = 0; j < LONGITUDES; j++) {
            const double phi = 2.0 * M_PI * j / LONGITUDES;
            Surfdot &d = dot[i * LONGITUDES + j];
            d.n[0] = (float)(std::sin(theta) * std::cos(phi));
            d.n[1] = (float)(std::sin(theta) * std::sin(phi));
            d.n[2] = (float)std::cos(theta);
            for (int k = 0; k < 3; k++)
                d.v[k] = SPHERE_RADIUS * d.n[k];
            sphere_values[i * LONGITUDES + j] = d.v[0] * d.v[2];
        }
    }
    int t = 0;
    for (int i = 0; i < LATITUDES; i++)
        for (int j = 0; j < LONGITUDES; j++) {
            const unsigned int a = (unsigned)(i * LONGITUDES + j),
                               b = (unsigned)(i * LONGITUDES + (j + 1) % LONGITUDES),
                               c = a + LONGITUDES, d = b + LONGITUDES;
            tri[t++] = {a, c, b};
            tri[t++] = {b, c, d};
        }
    sphere = add_surface(SURFACE_ISO, dot, tri, 0.0f, nullptr, npts, ntri, 0, "sphere");
    reset();
    sfac = 0.09f; // the sphere fills about 80 % of the window height
    reshape(xsize, ysize);
}

enum Style { DOTS, MESH, SOLID, FLAT, TRANSPARENT, BLENDED, N_STYLES };
const char *STYLE_NAMES[N_STYLES] = {"dots", "mesh", "solid", "flat", "transparent", "blended"};

void surface_frame(benchmark::State &state)
{
    const int style = (int)state.range(0), mapped = (int)state.range(1);
    sphere->dot_surf = style == DOTS;
    sphere->chickenwire = style == MESH;
    sphere->flatshade = style == FLAT;
    sphere->surf_transp = style == TRANSPARENT;
    alphablending = style == BLENDED;
    sphere->alpha = style == BLENDED ? 128 : 0;
    sphere->val = mapped ? sphere_values : nullptr;
    if (mapped)
        getPropertyExtrema(sphere);
    draw_frame();
    glFinish();
    for (auto _ : state) {
        draw_frame();
        glFinish();
    }
    state.SetLabel(STYLE_NAMES[style]);
    state.counters["triangles"] = (double)sphere->ntri;
    sphere->val = nullptr; // the values stay the benchmark's own
}

} // namespace

// Arguments: style (0 dots, 1 mesh, 2 solid, 3 flat, 4 stippled, 5 alpha blended), values
// mapped (0 material colour, 1 colour scale).
BENCHMARK(surface_frame)
    ->ArgsProduct({{DOTS, MESH, SOLID, FLAT, TRANSPARENT, BLENDED}, {0, 1}})
    ->ArgNames({"style", "mapped"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0);

int main(int argc, char **argv)
{
    return run_frame_benchmarks(argc, argv, "bench_surfdraw", make_sphere);
}
