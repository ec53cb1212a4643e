// surface/texmath.h: the arithmetic of the texture list, free of GL: the four contour images
// (bands of one colour divided by single black texels, red at s = 0, blue at s = 1), stepping
// through the list, and the visible range written into the alpha bytes of a texture's pixels.
// A texel is 4 bytes (RGBA) when `idepth` is 4 and 2 bytes (luminance, alpha) otherwise.
#pragma once

#include "core/orvalis.h"

#define CONTOUR_WIDTH    512 // texels of a contour image (one row, RGBA)
#define CONTOUR_TEXTURES 4

// Pixels of the contour images, made on demand and kept for the run; null until made.
extern unsigned char *contour_image1, *contour_image2, *contour_image3, *contour_image4;

// Fills CONTOUR_WIDTH RGBA texels of contour image `which` (1 to 4): 0 for another number.
int fill_contour_image(int which, unsigned char *image);
// Makes contour_image1 once; on failure "Can't allocate default texture\n" on the error stream.
void makeContourImage1(void);
// Makes contour_image2 to 4 once, in that order; the first failure stops the rest.
void makeContourImages(void);
// The contour image `which` (1 to 4), null when it is not made.
unsigned char *contour_image(int which);

// Bytes per texel of `t` as it is uploaded: 4 for idepth 4, else 2.
int texel_bytes(const Texture *t);
// A pixel array of its own for a copy of `t` (mem_alloc); null when `t` has none or memory
// runs out. A copy that shared the original's pixels changed with it.
unsigned char *copy_texture_image(const Texture *t);
// Appends `t` (its `next` cleared) at the end of the list at *first.
void append_texture(Texture **first, Texture *t);
// What becomes current after "up" (the predecessor; `current` itself at the head or when it
// is not in the list) and after "down" (the successor; `current` at the tail).
Texture *texture_above(Texture *first, Texture *current);
Texture *texture_below(Texture *current);
// Columns a = width * start and b = width * end, truncated; a > b wraps round the texture.
void texture_range_columns(int width, float start, float end, int *a, int *b);
int texture_column_visible(int j, int a, int b);
// Alpha 255 in the visible columns of every row of `t`, 0 elsewhere; null pixels do nothing.
void write_texture_range(Texture *t, float start, float end);
// Frees the contour images (tests only: the program keeps them for the run).
void reset_texture_images(void);
