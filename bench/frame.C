// bench/frame.C: time of one frame of the main window (what drawingtime measures) for a
// 10,125-atom box of water molecules in each model and quality. Needs a display: run it under
// xvfb-run, with LP_NUM_THREADS=2 for the 2-core figures of RESULTS.md.
#include <cstdio>

#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include "bench/gl_bench.h"
#include "core/bonds.h"
#include "core/orvalis.h"
#include "interact/view_math.h"
#include "render/scene.h"

int xsize = 736, ysize = 736, xorig = 0, yorig = 0, mainwin = 0;
float fogstart = -0.5f, fogend = 1.51f;
unsigned int output_width = 0, output_height = 0;

namespace
{

const int WATERS_PER_SIDE = 15; // 15^3 waters, 10,125 atoms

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
    // The whole box fills the window.
    sfac = 1.6f / (WATERS_PER_SIDE * spacing);
    const float q[4] = {0.2f, 0.3f, 0.0f, 0.93273791f};
    apply_rotation(q);
    reshape(xsize, ysize);
}

void frame(benchmark::State &state)
{
    choose_model((int)state.range(0));
    quality = (int)state.range(1);
    draw_frame();
    glFinish();
    for (auto _ : state) {
        draw_frame();
        glFinish();
    }
    state.counters["atoms"] = (double)actualmol->natoms;
    state.counters["bonds"] = (double)actualmol->nbonds;
}

} // namespace

// Arguments: model (0 wire, 1 sticks, 2 ball and stick, 3 space filling), quality (0 high,
// 1 medium, 2 low).
BENCHMARK(frame)
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1, 2}})
    ->ArgNames({"model", "quality"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0);

int main(int argc, char **argv)
{
    return run_frame_benchmarks(argc, argv, "bench_frame", water_box);
}
