// render/image.h: the window read back into snapshot images, high-resolution renderings drawn
// tile by tile (render/tiles.h) and numbered image series; the writers are io/images.h.
#pragma once

#include "render/tiles.h"

extern int frame_nbr;      // number of the first image of a series (1)
extern int save_w, save_h; // window size kept during a rendering

// The rectangle of the main window, drawn afresh into the back buffer, into `pixels`.
void getpixels(int xx, int yy, int width, int height);
// The start values of the globals above and of the last tiled rendering (start-up, tests).
void reset_image_state(void);
// The whole main window into `pixels` (the snapshot menu, before the browser opens).
void snapshot(void);

// The scene at output_width x output_height into `filename`: compression 0 SGI RGB, 1, 5 or
// 32773 TIFF, PPM_FORMAT streamed PPM, PNG_FORMAT PNG, anything else JPEG of that quality.
void render(int compression);
void tile_render(int compression);
void tile_persp(TRcontext *ctx);
void DrawScene(TRcontext *ctx);
// `filename` with ".%03d" inserted before its extension: 0 without an extension or with one of
// 7 or more characters (the dot counted).
int gen_img_filename(int nbr);
// One image per trajectory step from dynamics.start to dynamics.end.
void generate_struct_imgs(int compression);
// 21 images over one period of the selected vibration; the geometry is restored afterwards.
void generate_freq_imgs(int compression);

// File operations (io/dispatch.h handlers): a snapshot code writes the captured image of
// imgx x imgy; a render code draws the image or the series in its format.
void write_snapshot(int code, const char *path);
void render_operation(int code, const char *path);
