// render/windowing_glut.C: what the drawing asks of the window system, from GLUT.
#include "render/windowing.h"

#include <GL/glut.h>
#include <GL/glx.h>

int window_elapsed_ms(void) { return glutGet(GLUT_ELAPSED_TIME); }

void window_swap_buffers(void) { glutSwapBuffers(); }

// Every GLUT window has a context of its own.
int window_context(void) { return glutGetWindow(); }

const void *window_gl_context(void) { return (const void *)glXGetCurrentContext(); }

static void *bitmap_font(int size)
{
    switch (size) {
        case 1:
            return GLUT_BITMAP_9_BY_15;
        case 2:
            return GLUT_BITMAP_HELVETICA_18;
        case 3:
            return GLUT_BITMAP_TIMES_ROMAN_24;
        default:
            return GLUT_BITMAP_HELVETICA_12;
    }
}

void window_bitmap_text(int size, const char *text)
{
    void *font = bitmap_font(size);
    for (const char *c = text; *c; c++)
        glutBitmapCharacter(font, (unsigned char)*c);
}

void window_stroke_text(const char *text)
{
    for (const char *c = text; *c; c++)
        glutStrokeCharacter(GLUT_STROKE_ROMAN, (unsigned char)*c);
}
