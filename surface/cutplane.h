// surface/cutplane.h: the cut plane of a molecule's grid and the one projection of a grid.
// The cut plane is a square net of points on a freely turned plane; the points inside the
// grid's box carry the interpolated grid value and are triangulated row pair by row pair. The
// projection sums the grid along one axis; it belongs to `project_mol` until it is deleted.
#pragma once

#include "core/orvalis.h"

#define CUTPLANE_POINT_FLOATS 7    // u, w, x, y, z, value, inside flag
#define CUTPLANE_MAX_NET      4096 // points per side of the net at most

// Indices into one net point.
enum { PLANE_U = 0, PLANE_W = 1, PLANE_X = 2, PLANE_VALUE = 5, PLANE_INSIDE = 6 };

extern _2D_grid projection; // the projection; `value` null when there is none
extern Mol *project_mol;    // the molecule it was made from; null when there is none

// Makes the cut plane of the grid just read (the old one is released first): centred in the
// box, not turned. Without memory, or for a net larger than CUTPLANE_MAX_NET a side, the
// molecule has no cut plane.
void init_cutplane(Mol *mp);
// Places the net by the plane's angles and centre, interpolates the values, rebuilds the
// triangles. Does nothing without a cut plane or grid.
void set_cutplane(Mol *mp);
// Trilinear value of the grid of `mp` at position p (x, y, z); outside the box the nearest
// cell's polynomial is extended.
float interpolate_cutplane_value(Mol *mp, float *p);
// Triangles between the inside points of every pair of adjacent rows, into the plane's list.
void tri_cutplane(Mol *mp);
// Appends one triangle, three (row, column) pairs; 0 after the message when out of memory.
int add_cutplane_tri(Mol *mp, unsigned int tri[3][2]);

// The projection of the current molecule's grid along axis 0 (x), 1 (y) or 2 (z).
void project_macu(int axis);
// Releases the projection; nothing without one.
void free_projection(void);
// Releases the projection and forgets its molecule (start-up and tests).
void reset_cutplane_state(void);
// Position of node (row i, column j) of the projection: p1 + j (p2 - p1)/(d1 - 1) +
// i (p3 - p1)/(d2 - 1).
void projection_point(const _2D_grid *g, int i, int j, float p[3]);
