// interact/annotate_math.h: the arithmetic behind the annotations of a molecule (measurement
// sectors, arrows, label texts and offsets, the order of a molecule's properties) without GL.
// render/annotations.C draws exactly the points and texts computed here.
#pragma once

#include <cstddef>

#include "core/orvalis.h"

#define ANGLE_ARC_POINTS    9    // points of the arc of an angle sector
#define ARROW_CONE_LENGTH   0.3f // Angstrom from the tip of an arrow's shaft to the cone's point
#define AXIS_LABEL_DISTANCE 1.3f // the axis letters stand this far out on each axis

// The properties of a molecule, in the order they are drawn.
enum PropertyStep {
    PROPERTY_MEASURES,          // monitored distances, angles and dihedrals
    PROPERTY_SURFACES,          // the molecule's surfaces
    PROPERTY_CUBEPLANES,        // the grid plane
    PROPERTY_FREQ_ARROWS,       // vibration displacements as lines
    PROPERTY_SOLID_FREQ_ARROWS, // vibration displacements as shafts and cones
    PROPERTY_DIPOLE,            // the dipole arrow
    PROPERTY_2DGRID,            // the projection of the molecule's grid
    PROPERTY_STEP_COUNT
};

// The steps draw_properties takes for mp, in order, into steps (room for PROPERTY_STEP_COUNT);
// returns how many. `dragging` is set while the view is being dragged (no solid arrows then).
int property_steps(const Mol *mp, int dragging, int *steps);

// x = a + (b - a) l / |b - a|; x = (0, 0, 0) when a = b.
void getEndPoint(const float *a, const float *b, float l, float *x);
// The point at distance l from b on the bisector of the directions from b to a and to c (a and
// c being at distance l from b): getEndPoint(b, a + c - b, l, x).
void getHalfAngle(const float *a, const float *b, const float *c, float l, float *x);
// The nine arc points of the sector of angle a-b-c with the given radius around b; P4, the
// middle one, carries the text. A straight angle gets one of its perpendiculars as middle; an
// arm of no length ends at b.
void angle_arc(const float *a, const float *b, const float *c, float radius,
               float arc[ANGLE_ARC_POINTS][3]);
// How far beyond the middle of an angle's arc its value is written, in Angstrom.
const float ANGLE_TEXT_MARGIN = 0.15f;
// The point `margin` beyond the arc's middle `mid`, away from the vertex b.
void angle_text_point(const float *b, const float *mid, float margin, float *p);
// The shift of a text box w wide and h high whose lower left corner is at a point, so that the
// box lies wholly beyond the point, seen along the window direction (ux, uy) from the vertex to
// the point (any length; none counts as to the right), with its centre on that ray: right of
// the point and centred on it for a direction to the right, above and centred for one upwards.
void text_box_offset(float ux, float uy, float w, float h, float offset[2]);
// The sector of dihedral a-b-c-d: a and d projected along c - b onto the plane through the
// middle of b-c perpendicular to it (a_proj, d_proj), that middle point (mid); returns the
// dihedral angle in degrees.
float torsion_sector(const float *a, const float *b, const float *c, const float *d, float *a_proj,
                     float *mid, float *d_proj);

// Atom a of ip moved by its molecule's own transform alone (p), atom b by its molecule's (q).
void getMovedPoints(const Int_dist *ip, float *p, float *q);

// The tip of an arrow that starts at `from` and runs along `along` scaled by `scale`.
void arrow_tip(const float *from, const Vector *along, float scale, float *tip);
// The point of the cone ARROW_CONE_LENGTH beyond tip, along from -> tip; 0 (cone_end = tip)
// when the arrow has no length and so no direction.
int arrow_cone_end(const float *from, const float *tip, float *cone_end);
// The shaft (start, end) of the dipole arrow: `scale` times the dipole vector about its midpoint.
void dipole_shaft(const Dipole *dipole, float scale, float *start, float *end);

// How far labels are lifted along z before the molecule's rotation, so that they are not buried
// in the atom spheres: 0 for the wire model, 2.0 for space filling, 0.5 otherwise.
float label_lift(const Mol *mp);
// Whether the atom gets a label (hydrogens hidden, backbone only).
int label_shown(const Mol *mp, const AtoM *atom);
// The text of an atom's label: " %s %d" (symbol, atom number) with labels, else a blank; then
// " %5.3f" for the charge and the spin when they are shown. Always terminated.
void atom_label_text(const Mol *mp, const AtoM *atom, char *out, size_t size);

// The turn that makes stroke text face the viewer: the transposed model-view without its
// translation (elements [i][3] and [3][i], i < 3, set to 0).
void facing_matrix(Matrix modelview, Matrix out);
