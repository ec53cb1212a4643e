// io/fchk.h: the reader of Gaussian formatted checkpoint files (formchk's ".fchk", and the
// files other programs write in that format): atoms, charges, basis set, alpha and beta
// orbitals, SCF density matrices, normal modes and dipole of a new current molecule.
#pragma once

// Reads `file` into a new molecule; reports its own failures (information box and log). A file
// that breaks the format gives the reason and no molecule.
void read_fchk(const char *file);
