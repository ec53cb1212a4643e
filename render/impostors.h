#pragma once

#include "core/orvalis.h"

// Solid models drawn as ray-cast impostors: one screen-aligned quadrilateral per sphere and one
// per half bond, whose fragment program finds the exact surface point, lights it like the
// fixed-function lights, fogs it and writes its true depth, so spheres and sticks intersect as
// the tessellated ones do. The quadrilaterals live in vertex buffers rebuilt only when what they
// show changes (coordinates, model, radii, colours, shown atoms).
//
// ORVALIS_IMPOSTORS=0 in the environment, or a GL without GLSL, keeps the display-list path.
extern int impostors_wanted; // 1 unless switched off (tests flip it to compare the two paths)

// 1 when the molecule's solid model was drawn here; 0 leaves it to the display-list path
// (impostors unavailable or off, picking pass, textures on atoms or bonds).
int draw_impostor_model(Mol *mol);
int impostors_available(void); // GLSL programs compiled and linked in the current context

// Spheres that nearer opaque spheres hide at every pixel are left out of each frame of space
// filling (not with clip planes, blending or a screen door). impostor_culling = 0 draws them all;
// the number left out of the last frame is in impostor_spheres_culled.
extern int impostor_culling;
extern int impostor_spheres_culled;
// Bands of rows the culling is split into, each on its own thread (0: two for big sets, else one);
// the spheres left out do not depend on it.
extern int impostor_cull_bands;
