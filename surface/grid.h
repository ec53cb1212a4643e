// surface/grid.h: the volume grid of a molecule and its three files: the program's binary
// .macu file, Gaussian cube files and ADF TAPE41 text dumps, each read to load, add to or
// subtract from the grid held. A read either succeeds whole or leaves the grid as it was.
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
const char *grid_size_refusal(const long long n[3], int in_memory);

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
