// tools/render/windowing_offscreen.C: what the drawing asks of the window system, in the
// off-screen renderer: a clock of its own, nothing to swap, and no fonts (GLUT's fonts need a
// display), so texts are left out of its pictures.
#include "render/windowing.h"

#include <ctime>

int window_elapsed_ms(void)
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (int)(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

void window_swap_buffers(void) {}

void window_bitmap_text(int, const char *) {}

void window_stroke_text(const char *) {}
