// core/box.h: the calculation box, the region of space a grid is evaluated in, and the lattice
// spacing it starts with. Bond perception fits the box to the current molecule.
#pragma once

#include "core/orvalis.h"

extern Box box;           // the calculation box, in Angstrom (not a molecule's own `box`)
extern float orbcubesize; // lattice spacing in Angstrom of the dot surfaces' density, 0.25

// Fit the box to the current molecule's atoms with 1.5 A to spare and give it the spacing of
// smooth_spacing; nothing without atoms.
void create_box(void);
// 0.1 A, or coarser so that the longest axis has no more than 80 nodes.
float smooth_spacing(const Box *b);
// The same, for the box dialog's reset button.
void reset_box(void);
// The start values of box (all zero) and orbcubesize (start-up and tests).
void reset_box_state(void);
// The box dialog's rules: a max at or below its min + 0.1 moves to min + 0.1 (every axis stays
// at least 0.1 wide); a zoom by d widens every axis by d at both ends, and a shrinking zoom
// stops where the narrowest axis is 0.1 wide. box_zoom returns the change made.
const float BOX_MIN_EXTENT = 0.1f;
void box_keep_open(Box *b);
float box_zoom(Box *b, float d);
