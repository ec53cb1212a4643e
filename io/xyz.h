// io/xyz.h: plain Cartesian structure files: one structure in a chosen column order
// (`xyzformat`), or a sequence of frames that become the steps of the trajectory.
#pragma once

#include "core/orvalis.h"
#include "io/linereader.h"

// One structure; every line that scans as an atom in the `xyzformat` columns is an atom.
void read_xyz(const char *file);
// Frames of "count / title / atom lines"; each frame is a trajectory step, the molecule shows
// the last complete frame.
void readmultixyz(const char *file);
// Appends one step whose `natoms` "symbol x y z" lines follow in `in`. Returns natoms, or 0
// when the step could not be stored or read whole (the step count is then as before).
int addXYZstep(LineReader *in, int natoms);
