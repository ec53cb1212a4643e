// render/text.h: anti-aliased TrueType text. The glyphs of DejaVu Sans are rasterised by
// FreeType into one alpha texture per GL context and pixel size, and drawn as textured quads at
// the current raster position, where the bitmap fonts would have been drawn. Without FreeType
// or the font the callers keep the bitmap fonts.
#pragma once

// The pixel height of the label font "S" (label size 0), the option dialog's "text size".
extern int text_size;
const int TEXT_SIZE_MIN = 6, TEXT_SIZE_MAX = 72;

// The high-DPI factor every text is multiplied by: ORVALIS_SCALE (0.5 .. 4), 1 without it.
float text_scale(void);
// Rereads ORVALIS_SCALE (tests change it while running).
void reset_text_scale(void);
// The pixel size of label size `size` (0 "S" .. 3 "XL"): text_size grown like the bitmap fonts
// (12, 15, 18 and 24 points), times text_scale().
int text_pixels(int size);
// Whether TrueType text can be drawn; the first call that finds no font logs why.
bool text_available(void);
// Width in pixels of `text` at `pixels`, 0 without TrueType text.
int text_width(int pixels, const char *text);
// Height from the baseline to the top of the capitals at `pixels`, 0 without TrueType text.
int text_cap_height(int pixels);
// Draws `text` with its baseline starting at the current raster position moved by (dx, dy)
// pixels, in the raster colour; `outline` draws it over a black copy shifted by one pixel in
// every direction. The raster position advances by the text's width, like a bitmap's. Returns
// false (drawing nothing) without TrueType text or when the raster position is invalid.
bool text_draw(int pixels, const char *text, bool outline = false, float dx = 0.0f,
               float dy = 0.0f);
