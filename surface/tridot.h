// surface/tridot.h: the triangulation of the dot surface last read (surface/dots.h) by an
// advancing front. The triangles replace those the surface had; the settings are dotcubesize
// (surface/cubes.h), angle_degrees and dihedral_degrees (surface/dots.h).
#pragma once

#include "core/orvalis.h"

// What the triangulation shows while it runs; the view side fills it. Null members do nothing.
struct TridotViewHooks {
    void (*begin)(Mol *mol);                      // front buffer, the molecule's transformation
    void (*seed)(const float *q, const float *r); // the seed edge
    // One new triangle; pass 1 or 2.
    void (*triangle)(const float *a, const float *b, const float *c, int pass);
    void (*end)(void); // back buffer again, transformations restored
};
extern TridotViewHooks tridot_view_hooks;

// Triangulates the current dot surface and logs the counts, the Euler characteristic and, for
// a closed result, the enclosed volume. Without a dot surface, or when the memory runs out, the
// surface stays as it was.
void tridot(void);
// Start values of this unit's globals (tests).
void reset_tridot_globals(void);
