// core/box.h: the calculation box, the region of space a grid is evaluated in, and the lattice
// spacing it starts with; the limits every grid lattice keeps. Bond perception fits the box to
// the current molecule.
#pragma once

#include "core/orvalis.h"

#define MACU_MAGIC     36    // length of the header record, the first word of a .macu file
#define GRID_MIN_COUNT 2     // nodes per axis: at least one lattice cell ...
#define GRID_MAX_COUNT 32767 // ... and no more than Box holds
// Nodes of one grid at most: 2^28 (1 GiB of values in memory or in a .macu file, some 3.5 GB as
// a cube file); far beyond any real calculation, and below what a grid held in memory may take.
#define GRID_MAX_NODES (1LL << 28)

// Why a grid of n[0] x n[1] x n[2] nodes is refused (beyond GRID_MAX_NODES, or, when it is to be
// held in memory, beyond the machine's memory), or null; the counts themselves are in range.
// The grid calculations (qc) and the grid readers (surface) share these limits.
const char *grid_size_refusal(const long long n[3], int in_memory);

extern Box box;           // the calculation box, in Angstrom (not a molecule's own `box`)
extern float orbcubesize; // lattice spacing in Angstrom of the dot surfaces' density, 0.25

// The extent of `b` from six numbers x1, x2, y1, y2, z1, z2 (Angstrom), as the command line and
// the Python module give it; the spacing stays.
void set_box_extent(Box *b, const float extent[6]);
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
