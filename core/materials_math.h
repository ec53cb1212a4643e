// core/materials_math.h: the arithmetic of the colour editor, free of GL: a diffuse colour as
// a packed colour word, a surface's alpha byte from a material's alpha, colour copies.
#pragma once

// Packed colour word (red in the lowest byte, then green, blue, alpha 255) of an RGB colour
// in 0..1: each byte is (int)(255 * component); components outside 0..1 are clamped.
unsigned long pack_diffuse_color(const float *rgb);
// A surface's alpha byte for a material alpha: 0 (opaque) from 0.999 on, else 1..254.
unsigned char surface_alpha_byte(float alpha);
// Red, green and blue of `rgb` into `color`; its alpha stays.
void copy_rgb(float *color, const float *rgb);
