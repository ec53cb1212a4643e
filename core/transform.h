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

// Clear the view transform of the current molecule (of all of them in manipulate-all mode)
// and compute its mass and centre.
void reset(void);
// Mass and negated centre of mass of the current molecule.
void center_of_mass(void);
// Start values of the view transform (tests and start-up).
void reset_view_globals(void);
