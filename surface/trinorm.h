// surface/trinorm.h: one normal per triangle of a surface, for flat shading. The normals are
// made on first use and kept in the surface, which frees them with itself.
#pragma once

#include "core/orvalis.h"

// Unit normal of the triangle a, b, c ((b - a) x (c - a)) into d; a degenerate triangle gets
// (0, 0, 0). Returns d.
Vector *get_norm(const float *a, const float *b, const float *c, Vector *d);
// Fills sp->trinorm with the normal of every triangle; 0 (and an information box) when the
// memory runs out, 0 without triangles.
int make_trinorm(Surface *sp);
