// interact/pick_math.h: the arithmetic of picking: the ray through a window pixel, carried into
// each molecule's own coordinates, and its nearest hit on atom spheres, bond cylinders and
// surface triangles. Ray parameters run from 0 on the near plane to 1 on the far plane in every
// molecule, so hits of different molecules compare directly. No GL: the matrices are given.
#pragma once

#include "core/orvalis.h"

// Stick and ball sizes of the models the hit shapes follow; the view copies its own values
// (render/models.h) in before a pick. Start values 0.15 and 0.2.
extern float pick_bond_factor;
extern float pick_vdw_factor;
void reset_pick_state(void); // start values of the two factors (start-up and tests)

// The ray through the centre of pixel (ix, iy) (origin bottom left) of a w x h window with the
// given projection: rayStart on the near plane, rayEnd on the far plane, in eye coordinates.
void getWorldSpaceRay(long ix, long iy, Matrix projection, int w, int h, float *rayStart,
                      float *rayEnd);
// Both points of an eye-space ray in the object coordinates of the model-view `modelview`.
void getObjectSpaceRay(Matrix modelview, float *wsStart, float *wsEnd, float *osStart,
                       float *osEnd);

// Radius of an atom's hit sphere in its molecule's model; -1 without a model.
float getRadius(Mol *mp, AtoM *ap);
// Whether an atom or a bond is drawn, and so can be hit (hidden hydrogens, backbone only).
int atom_pickable(const Mol *mp, const AtoM *ap);
int bond_pickable(const Mol *mp, const Bond *bp);
// The matrix that carries a bond's frame (atom a at the origin, the bond along +z, atom b at
// z = 1, x and y in Angstrom) into molecule coordinates; the one the models draw bonds with.
void bond_frame_matrix(const Bond *bond, Matrix matrix);

// Nearest hit of one kind in one molecule along start..end (object coordinates), or null. On a
// hit `ratio` gets the ray parameter; it is left alone otherwise.
AtoM *pickAtom(Mol *mp, float *start, float *end, float *ratio);
Bond *pickBond(Mol *mp, float *start, float *end, float *ratio);
// Where the ray start..end (object coordinates) enters the cylinders of one bond, in `u_hit`
// (0 < u < 1, within the bond's length); 0 when it misses. pickBond tests only the bonds near
// the ray this way and keeps the nearest.
int bond_hit(const Mol *mp, const Bond *bp, const float *start, const float *end, float *u_hit);
// Also gives the triangle hit and, in `value`, the surface value there (interpolated from the
// vertices; the isovalue for a surface without values). `key` is the kind of the pick.
Surface *pickSurface(Mol *mp, float *p, float *end, float *ratio, int key, Triangle **tri,
                     float *value);
// The plane that clips sp, in molecule coordinates: the drawn side has eq . (x, 1) >= 0.
void getClipplaneEquation(float *eq, Surface *sp);

// What the ray through a pixel hit nearest over every molecule.
struct PickHit {
    void *object;  // AtoM*, Bond*, Surface* or Mol* by the kind, null for no hit
    Mol *mol;      // the molecule of the hit
    Triangle *tri; // the triangle of a surface hit
    float ratio;   // ray parameter of the hit
    float value;   // surface value at a surface hit
};
// Casts the ray through pixel (ix, iy) (origin bottom left) of a w x h window for the object
// kind `key` (PICK_KIND_ATOM, PICK_KIND_BOND, PICK_SURFACE or PICK_MOL). `base` is the
// model-view every frame starts from; each molecule adds the global and its own transform.
// Returns hit->object.
void *pick_nearest(int key, long ix, long iy, int w, int h, Matrix projection, Matrix base,
                   PickHit *hit);
