// render/windowing.h: the little the drawing asks of the window system: the clock of a frame,
// the buffer swap and the two text fonts. The program's windows get them from GLUT
// (render/windowing_glut.C); the off-screen renderer, which has no display and never starts
// GLUT, brings its own (tools/render/windowing_offscreen.C).
#pragma once

int window_elapsed_ms(void);    // milliseconds since the start, for the frame time
void window_swap_buffers(void); // shows the frame drawn into the back buffer
// A number naming the current GL context (textures of one are not seen in another).
int window_context(void);
// The characters of `text` at the current raster position in bitmap font `size` (0 "S" .. 3
// "XL"), advancing it.
void window_bitmap_text(int size, const char *text);
// The characters of `text` as lines of the stroke font, 100 units high, from the origin.
void window_stroke_text(const char *text);
// The GL context current now, as a key: what is made in one context is unknown in another.
const void *window_gl_context(void);
