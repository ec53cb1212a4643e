// render/textures.h: the program's texture list and the GL side of texturing: texture objects
// made from pixel arrays, texturing switched on and off around one object, and coordinates
// derived from normals. Texture objects belong to the context that was current when they were
// made: the callers make the main window current first.
#pragma once

#include "core/orvalis.h"

#include <GL/gl.h>

extern Texture *firsttexture;    // head of the list; null until the first texture is made
extern Texture *actual_texture;  // the current texture (texture editor)
extern unsigned int texprop1[4]; // wrap s, wrap t, mag and min filter of images read from files
extern unsigned int texprop2[4]; // the same for the contour textures
extern Texture *bond_texture, *back_texture; // all bonds, the background; null for none
extern int bond_textype, back_textype;
extern GLenum bond_texenv, back_texenv;
extern float start_texture, end_texture; // visible range along s (fractions of the width)
extern int assign_no_tex;                // 1: assigning removes the target's texture
extern Matrix pmat;                      // the model-view captured by get_pmat
// Called when the list or its current entry changes (the editor's redraw); null for none.
extern void (*texture_list_changed)(void);

// A texture object from `image` (kept, not copied), appended to the list. Null, after the
// information box, when the record can't be allocated, and null for missing pixels.
Texture *add_texture(unsigned char *image, int depth, int width, int height,
                     const unsigned int *texprop);
// The default contour texture, made current, when the list is empty.
void init_texture(void);
// The three other contour textures, appended once; the first texture becomes current.
void add_contour_textures(void);
// Uploads the current texture again and gives it the properties `props`.
void mod_texture(const int *props);
void enable_texture(Texture *t, GLenum texenv, int type);
void disable_texture(void);
void texture_up(void);
void texture_down(void);
// An SGI image as a new current texture; 0 when it can't be read or stored.
int read_img(const char *path);
// The range start_texture .. end_texture into the current texture's alpha bytes.
void set_texture_range(void);
void get_pmat(void);
void myt3f(float *normal);
