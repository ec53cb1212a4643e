// ui/frame_probe.C: the frame-time probe. Each frame is timed as a user sees it: the scene
// drawn, glFinish, the buffers swapped.
#include "ui/frame_probe.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <GL/freeglut.h>
#include <GL/gl.h>

#include "core/orvalis.h"
#include "interact/view_math.h"
#include "render/scene.h"
#include "render/window.h"

static int word_index(const char *value, const char *const *words, int n)
{
    for (int i = 0; i < n; i++)
        if (strcmp(value, words[i]) == 0)
            return i;
    return -1;
}

// Ends the program at once with `status`: exit() would run GLUT's clean-up, which closes the
// main window, whose close callback exits again with status 0.
[[noreturn]] static void end_probe(int status)
{
    fflush(stdout);
    fflush(stderr);
    _Exit(status);
}

static void probe_fails(const char *what, const char *value)
{
    printf("orvalis: %s: invalid value \"%s\"\n", what, value);
    end_probe(1);
}

void run_frame_probe_if_asked(void)
{
    const char *frames_text = getenv("ORVALIS_BENCH_FRAMES");
    if (!frames_text || !*frames_text)
        return;
    char *end = nullptr;
    long frames = strtol(frames_text, &end, 10);
    if (*end || frames <= 0 || frames > 1000000)
        probe_fails("ORVALIS_BENCH_FRAMES", frames_text);

    const char *model_text = getenv("ORVALIS_BENCH_MODEL");
    if (model_text && *model_text) {
        static const char *const models[] = {"wire", "sticks", "ball", "spacefill"};
        int model = word_index(model_text, models, 4);
        if (model < 0)
            probe_fails("ORVALIS_BENCH_MODEL", model_text);
        choose_model(model);
    }
    const char *quality_text = getenv("ORVALIS_BENCH_QUALITY");
    if (quality_text && *quality_text) {
        static const char *const qualities[] = {"high", "medium", "low"};
        int q = word_index(quality_text, qualities, 3);
        if (q < 0)
            probe_fails("ORVALIS_BENCH_QUALITY", quality_text);
        quality = q;
    }

    glutSetWindow(mainwin);
    // The window is mapped and sized before the first timed frame.
    for (int i = 0; i < 10; i++)
        glutMainLoopEvent();
    glutSetWindow(mainwin);
    reshape(glutGet(GLUT_WINDOW_WIDTH), glutGet(GLUT_WINDOW_HEIGHT));
    // One untimed frame: what the user sees first, and the buffers built.
    draw_frame();
    glFinish();
    glutSwapBuffers();

    const float half = 0.5f * 2.0f * 3.14159265f / 180.0f;
    const float turn[4] = {0.0f, std::sin(half), 0.0f, std::cos(half)};
    std::vector<double> ms((size_t)frames);
    for (long f = 0; f < frames; f++) {
        auto t0 = std::chrono::steady_clock::now();
        apply_rotation(turn);
        draw_frame();
        glFinish();
        glutSwapBuffers();
        auto t1 = std::chrono::steady_clock::now();
        ms[(size_t)f] = std::chrono::duration<double, std::milli>(t1 - t0).count();
    }
    std::vector<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    const size_t n = sorted.size();
    const double median = n % 2 ? sorted[n / 2] : 0.5 * (sorted[n / 2 - 1] + sorted[n / 2]);
    printf("frames %ld median_ms %.2f min_ms %.2f max_ms %.2f\n", frames, median, sorted[0],
           sorted[n - 1]);
    end_probe(0);
}
