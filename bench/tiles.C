// bench/tiles.C: a 4000 x 4000 rendering of a box of 1,000 water molecules in ball and stick,
// drawn as 64 tiles of 500 x 500 (border 16): into the whole-image buffer and written as TIFF,
// or streamed by bands into a PPM file. Needs a display: run it under xvfb-run. The peak RSS
// counter is the process's, so run one benchmark per process for the memory figures.
#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include "bench/gl_bench.h"
#include "core/bonds.h"
#include "core/codes.h"
#include "core/orvalis.h"
#include "interact/view_math.h"
#include "io/images.h"
#include "render/image.h"
#include "render/scene.h"

int xsize = 736, ysize = 736, xorig = 0, yorig = 0, mainwin = 0;
float fogstart = -0.5f, fogend = 1.51f;
unsigned int output_width = 0, output_height = 0;

namespace
{

const int WATERS_PER_SIDE = 10;
const unsigned int SIDE = 4000;

void water_box(void)
{
    add_mol("water box");
    const float spacing = 3.1f;
    for (int i = 0; i < WATERS_PER_SIDE; i++)
        for (int j = 0; j < WATERS_PER_SIDE; j++)
            for (int k = 0; k < WATERS_PER_SIDE; k++) {
                const float x = i * spacing, y = j * spacing, z = k * spacing;
                add_atom(8, x, y + 0.1173f, z);
                add_atom(1, x + 0.7572f, y - 0.4692f, z);
                add_atom(1, x - 0.7572f, y - 0.4692f, z);
            }
    create_bonds();
    reset();
    sfac = 1.6f / (WATERS_PER_SIDE * spacing);
    choose_model(2);
    reshape(xsize, ysize);
}

double peak_rss_mb(void)
{
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return (double)usage.ru_maxrss / 1024.0;
}

void tiled(benchmark::State &state)
{
    const int compression = (int)state.range(0);
    snprintf(filename, sizeof filename, "/tmp/orvalis-bench-tiles-%d.%s", (int)getpid(),
             compression == PPM_FORMAT ? "ppm" : "tif");
    for (auto _ : state) {
        output_width = output_height = SIDE;
        render(compression);
    }
    remove(filename);
    state.counters["peak_rss_MB"] = peak_rss_mb();
    state.counters["atoms"] = (double)actualmol->natoms;
}

} // namespace

// Argument: the format (1 TIFF without compression, 1213 PPM).
BENCHMARK(tiled)
    ->Arg(IMAGE_FORMAT_TIFF)
    ->Arg(PPM_FORMAT)
    ->ArgNames({"format"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

int main(int argc, char **argv)
{
    return run_frame_benchmarks(argc, argv, "bench_tiles", water_box);
}
