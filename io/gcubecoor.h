// io/gcubecoor.h: the atoms of a Gaussian cube file as a molecule of their own; the grid of the
// same file is read afterwards by read_gcube (surface/grid.h).
#pragma once

// Appends a molecule holding the cube's atoms and makes it current; a file that does not open,
// announces no atoms or ends before its atoms shows a message and adds nothing.
void read_gcubecoor(const char *path);
