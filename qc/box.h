// qc/box.h: the calculation box, the region of space a grid is evaluated in, and the lattice
// spacing it starts with. Bond perception fits the box to the current molecule.
#pragma once

#include "core/orvalis.h"

extern Box box;           // the calculation box, in Angstrom (not a molecule's own `box`)
extern float orbcubesize; // default lattice spacing in Angstrom, 0.25

// Fit the box to the current molecule's atoms with 1.5 A to spare; nothing without atoms.
void create_box(void);
// The same, for the box dialog's reset button.
void reset_box(void);
