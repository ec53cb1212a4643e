// bench/tridot.C: the dot triangulation (`tridot`) of sphere-like clouds of 10,000 to 100,000
// points spread as a surface program spreads them, about 10 per square Angstrom (a Fibonacci
// lattice on a sphere whose radius swells by up to 5 %, each point moved by up to 0.01 A), with
// and without normals. Each run replaces the triangles of the one before. The run's lines on
// the standard output are sent to /dev/null while it is timed.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include "core/alloc.h"
#include "core/orvalis.h"
#include "surface/cubes.h"
#include "surface/dots.h"
#include "surface/surflist.h"
#include "surface/tridot.h"

namespace
{

const double AREA_PER_POINT = 0.1; // Angstrom^2

// The cloud of n points as the dot readers leave it: the surface, dotstate and the settings.
Surface *sphere_like_cloud(int n, bool normals)
{
    add_mol("bench.ms");
    Surfdot *dot = (Surfdot *)mem_alloc((size_t)n * sizeof(Surfdot));
    const double radius = std::sqrt(n * AREA_PER_POINT / (4.0 * M_PI));
    const double golden = M_PI * (3.0 - std::sqrt(5.0));
    std::mt19937 gen(4711);
    std::uniform_real_distribution<float> shake(-0.01f, 0.01f);
    float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
    for (int i = 0; i < n; i++) {
        const double z = 1.0 - (2.0 * i + 1.0) / n, rho = std::sqrt(1.0 - z * z);
        const double phi = golden * i;
        const double u[3] = {rho * std::cos(phi), rho * std::sin(phi), z};
        const double r = radius * (1.0 + 0.05 * u[0] * u[0] * u[1]);
        for (int k = 0; k < 3; k++) {
            dot[i].v[k] = (float)(r * u[k]) + shake(gen);
            dot[i].n[k] = normals ? (float)u[k] : 0.0f;
            lo[k] = std::fmin(lo[k], dot[i].v[k]);
            hi[k] = std::fmax(hi[k], dot[i].v[k]);
        }
    }
    reset_dot_state();
    dotstate.dot = dot;
    dotstate.npts = n;
    dotstate.dot_mem = n;
    dotstate.xmin = lo[0];
    dotstate.xmax = hi[0];
    dotstate.ymin = lo[1];
    dotstate.ymax = hi[1];
    dotstate.zmin = lo[2];
    dotstate.zmax = hi[2];
    dotstate.area = (float)AREA_PER_POINT;
    dotstate.nonormals = normals ? 0 : 1;
    dotcubesize = std::sqrt(dotstate.area) * 0.8f;
    set_dot_surface(add_surface(SURFACE_DOTS, dot, nullptr, 0.0f, nullptr, n, 0, 0, "bench.ms"));
    got_dots = 1;
    return dotstate.surfptr;
}

void BM_tridot(benchmark::State &state)
{
    const int n = (int)state.range(0);
    const bool normals = state.range(1) != 0;
    Surface *sp = sphere_like_cloud(n, normals);
    fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    for (auto _ : state)
        tridot();
    fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    close(null);
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    state.counters["triangles"] = (double)sp->ntri;
    state.counters["unpaired_edges"] = (double)surface_unpaired_edges(sp);
    state.counters["points_per_s"] =
        benchmark::Counter((double)n, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["peak_rss_MB"] = (double)usage.ru_maxrss / 1024.0;
    free_mol(actualmol);
    reset_dot_state();
}

} // namespace

BENCHMARK(BM_tridot)
    ->ArgsProduct({{10000, 30000, 100000}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
