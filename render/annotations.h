// render/annotations.h: what annotates a molecule in the scene: monitored distances, angles
// and dihedrals with their values, intermolecular distances, vibration and dipole arrows, atom
// labels, the axes glyph, and the text routine every label and the colour legend use.
// The points come from interact/annotate_math.h.
#pragma once

#include "core/orvalis.h"

// The font of every text, chosen in the label dialog: 0 "S" .. 3 "XL" bitmap fonts, 4 the
// scalable stroke font drawn as 3-D text.
#define LABEL_SIZE_SCALABLE 4

// The properties of mp (measurements, surfaces, grid plane, arrows, projection) in their fixed
// order; called by the frame inside mp's transformation.
void draw_properties(Mol *mp);
// Text at (x, y, z) of the current frame in the font of `label_size`; right also in the tiles
// of a tiled rendering.
void draw_string(float x, float y, float z, const char *string);
// Smooth points and lines blended with `source`/`destination` (glBlendFunc), while the
// "smoothline" option is on; the off call restores plain lines and no blending.
void smoothing_on(unsigned int source, unsigned int destination);
void smoothing_off(void);

void draw_distances(Mol *mp);
void draw_angles(Mol *mp);
void draw_torsions(Mol *mp);
// The sector of angle a-b-c around b with its value times `sign` as text.
void drawAngle(float *a, float *b, float *c, float radius, int sign);

// Distances between atoms of different molecules, in the frame common to all molecules.
void drawIntermolecularDistances(void);
void drawIntermolecularDistance(Int_dist *ip);

void draw_freq_arrow(Mol *mp);       // displacements of the shown vibration as lines
void draw_solid_freq_arrow(Mol *mp); // the same as shafts and cones
void draw_dipole(Mol *mp);           // the dipole moment as a shaft and a cone
void draw_coord_system(Mol *mp);     // x, y and z axes of mp's frame with their letters
// Labels, charges and spins of mp's atoms; `rot` is the rotation of mp's own transform. Called
// by the frame outside mp's transformation.
void draw_labels(Matrix rot, Mol *mp);
