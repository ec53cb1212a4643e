// render/surfaces.h: the surfaces of a molecule in their four styles (dots, wire, smooth and
// flat shaded), the grid plane, the highlight of a picked surface, the colour legend, and the
// clip plane that cuts one surface. Called from the frame inside the molecule's transformation.
#pragma once

#include "core/orvalis.h"

extern double clipping_plane[4]; // plane equation in the clip plane's own frame (0, 0, -1, 0)

void draw_surfaces(Mol *mp); // every surface of mp in list order, each in its own style
void draw_dots(Surface *sp);
void draw_chickenwire(Surface *sp);
void draw_solid_surface(Surface *sp);
void draw_flatshaded_surface(Surface *sp);
void draw_cubeplanes(Mol *mp);         // the grid plane chosen by cubeplane_axis
void draw_highlight_surf(Surface *sp); // vertices as points just in front of the surface
void draw_mapscale(Mol *mp);           // the legend maplegend asks for, if it can be drawn
void clipplane_on(Surface *sp);
void clipplane_off(void);
// Applies a world-space rotation increment r and translation increment t to the clip plane of
// sp, which is kept relative to molecule mp.
void set_clipplane_matrix(Surface *sp, Mol *mp, float *r, float *t);

// ---- style switches for keys, menus and panels (act on sp, or do nothing for null) ----
void set_surface_style(Surface *sp, int dots, int wire, int flat); // 0/1 each; solid: all 0
void toggle_surface_transparency(Surface *sp);
void toggle_surface_clip(Surface *sp);
void toggle_surface_wire(Surface *sp);
void toggle_surface_dots(Surface *sp);
void toggle_surface_flatshade(Surface *sp);
