// surface/grid.h: the volume grid of a molecule and its three files: the program's binary
// .macu file, Gaussian cube files and ADF TAPE41 text dumps, each read to load, add to or
// subtract from the grid held. A read either succeeds whole or leaves the grid as it was.
#pragma once

#include "core/box.h" // the lattice limits and the .macu header word
#include "core/orvalis.h"

// Extent (Angstrom) and node counts of the grid read last; marching cubes re-derives them from
// the current molecule's box before it extracts a surface.
extern float xmin, xmax, ymin, ymax, zmin, zmax;
extern int nx, ny, nz;
extern char macu_name[30];  // base name of the grid file read last; names its isosurfaces
extern int nMacuPlanes;     // z planes of the grid read last
extern MacuHeader cubehead; // header of the .macu file read last

// The three readers; `mode` is GRID_LOAD, GRID_ADD or GRID_SUBTRACT. 1 when the grid changed.
int readmacu(const char *fname, int mode);
int read_gcube(const char *fname, int mode);
int read_t41(const char *fname, int mode, const char *content);
// Makes `values` (counts[0] x counts[1] x counts[2], x fastest, as the readers store them) the
// current molecule's grid over `extent` (x1, x2, y1, y2, z1, z2 in Angstrom), as a read of a
// grid file named `name` would. 1 on success; 0 after the message, the grid unchanged.
int load_grid_values(const float *extent, const int *counts, const float *values, const char *name);
// Releases the grid of `mp` with its cut plane and clears the grid's module state.
void free_3D(Mol *mp);
// Start values of this unit's globals (tests).
void reset_grid_globals(void);
