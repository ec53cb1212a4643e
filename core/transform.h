// core/transform.h: the view transform shared by all molecules, and the reset of a molecule's
// own transform that ends every reader. Positions are drawn at
// B T(global_trans) S(sfac) R(global_rot) T(tvec) R(rvec) T(centervec) p (interact/view_math.h
// builds these matrices and manipulates them).
#pragma once

#include "core/orvalis.h"

extern float sfac;               // global scale: model coordinates in Angstrom times sfac
extern float global_trans[3];    // global translation
extern float global_rot[4];      // global rotation, quaternion with the scalar last
extern float trackballcenter[2]; // screen position (-1..1) the trackball turns about

#define FIT_FILL        0.8f // the molecules' bounding sphere fills this of the smaller side
#define FIT_ATOM_MARGIN 0.6f // Angstrom beyond the outermost atom centre

extern float view_aspect; // width / height of the main window (its reshape keeps it)

// Clear the view transform of the current molecule (of all of them in manipulate-all mode)
// and compute its mass and centre; then, unless fitting is off, fit the view.
void reset(void);
// The scale at which every molecule's bounding sphere (about its centre, moved by its tvec,
// atoms FIT_ATOM_MARGIN wide) fills FIT_FILL of the window's smaller side.
void fit_view(void);
float view_radius(void);
// Fitting at reset: on unless the environment says ORVALIS_FIT=0 (the fixed start scale).
int fit_view_enabled(void);
void set_fit_view(int on);
// Mass and negated centre of mass of the current molecule.
void center_of_mass(void);
// Start values of the view transform (tests and start-up).
void reset_view_globals(void);
