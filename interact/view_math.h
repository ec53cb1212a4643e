// interact/view_math.h: the view transform shared by all molecules and the arithmetic of
// resetting it; the GL half (loading the identity) is the view hook reset_view.
#pragma once

extern float sfac;            // global scale: model coordinates in Angstrom times sfac
extern float global_trans[3]; // global translation
extern float global_rot[4];   // global rotation, quaternion with the scalar last

// Clear the view transform of the current molecule (of all of them in manipulate-all mode)
// and compute its mass and centre.
void reset(void);
// Mass and negated centre of mass of the current molecule.
void center_of_mass(void);
void reset_view_globals(void);
