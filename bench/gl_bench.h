// bench/gl_bench.h: what the frame timings share: the one main window they draw into, and their
// main (the element table, the timing's scene, then Google Benchmark). Header only, since every
// bench/*.C is an executable of its own; each timing still defines the main window's globals.
#pragma once

#include "core/element.h"
#include "core/orvalis.h"
#include "render/scene.h"
#include "ui/mainwin.h"

#include <cstdio>

#include <GL/freeglut.h>
#include <GL/gl.h>
#include <benchmark/benchmark.h>

inline void bench_no_display(void) {}

// The main window at xsize x ysize, GL set up and the viewport made; `name` is given to GLUT.
inline void open_bench_window(const char *name)
{
    int argc = 1;
    char program[64];
    snprintf(program, sizeof program, "%s", name);
    char *argv[] = {program, nullptr};
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowSize(xsize, ysize);
    mainwin = glutCreateWindow("orvalis main window");
    glutDisplayFunc(bench_no_display);
    for (int i = 0; i < 5; i++)
        glutMainLoopEvent();
    init_GL();
    reshape(xsize, ysize);
}

// Loads the element table, opens the window, lets `make_scene` build what is drawn and runs the
// benchmarks; 1 when the element table does not load.
inline int run_frame_benchmarks(int argc, char **argv, const char *name, void (*make_scene)(void))
{
    if (!read_table_file(ORVALIS_SOURCE_DIR "/data/atoms.data")) {
        fprintf(stderr, "cannot read the element table\n");
        return 1;
    }
    open_bench_window(name);
    make_scene();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
