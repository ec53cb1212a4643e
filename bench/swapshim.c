// bench/swapshim.c: an LD_PRELOAD shim that logs every glXSwapBuffers of a program (its time, and
// with SWAPSHIM_HASH=1 the viewport, a hash and the lit pixels of the back buffer just before the
// swap), to see that each timed frame is a new picture and how many pixels it covers.
//   gcc -O2 -shared -fPIC bench/swapshim.c -o swapshim.so -ldl -lGL
//   SWAPSHIM_HASH=1 LD_PRELOAD=./swapshim.so ORVALIS_BENCH_FRAMES=5 xvfb-run -a build/orvalis ...
#define _GNU_SOURCE
#include <GL/gl.h>
#include <GL/glx.h>
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
static double t0;
static double now(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}
static int n;
void glXSwapBuffers(Display *d, GLXDrawable w)
{
    static void (*real)(Display *, GLXDrawable);
    if (!real)
        real = (void (*)(Display *, GLXDrawable))dlsym(RTLD_NEXT, "glXSwapBuffers");
    double t = now();
    if (!t0)
        t0 = t;
    char extra[128] = "";
    if (getenv("SWAPSHIM_HASH")) {
        GLint vp[4];
        glGetIntegerv(GL_VIEWPORT, vp);
        size_t sz = (size_t)vp[2] * vp[3] * 4;
        unsigned char *p = malloc(sz);
        glReadBuffer(GL_BACK);
        glReadPixels(vp[0], vp[1], vp[2], vp[3], GL_RGBA, GL_UNSIGNED_BYTE, p);
        uint64_t h = 1469598103934665603ull;
        long lit = 0;
        for (size_t i = 0; i < sz; i += 4) {
            h = (h ^ (p[i] | p[i + 1] << 8 | p[i + 2] << 16)) * 1099511628211ull;
            lit += (p[i] | p[i + 1] | p[i + 2]) != 0;
        }
        snprintf(extra, sizeof extra, " vp %dx%d hash %016llx lit %ld", vp[2], vp[3],
                 (unsigned long long)h, lit);
        free(p);
    }
    real(d, w);
    fprintf(stderr, "swapshim %d t %.2f%s\n", n++, t - t0, extra);
}
