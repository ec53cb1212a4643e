// tools/render/windowing_offscreen.C: what the drawing asks of the window system, in the
// off-screen renderer: a clock of its own, nothing to swap, one GL context, and no bitmap or
// stroke fonts (GLUT's fonts need a display): its texts are the TrueType ones of render/text.C.
#include "render/windowing.h"

#include <ctime>

#include <GL/osmesa.h>

int window_elapsed_ms(void)
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (int)(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

void window_swap_buffers(void) {}

int window_context(void) { return 1; }

const void *window_gl_context(void) { return (const void *)OSMesaGetCurrentContext(); }

void window_bitmap_text(int, const char *) {}

void window_stroke_text(const char *) {}
