// io/hondo.h: HONDO runs, read in two steps: the output (geometry, Mulliken charges, basis set),
// after which the browser asks for the punch file, whose eigenvalues and vectors become the
// orbitals of the same (current) molecule.
#pragma once

// Reads a HONDO output into a new molecule and opens the browser for its punch file.
void read_hondo(const char *path);
// Reads the orbitals of the current molecule from a HONDO punch file.
void read_hondo_punch(const char *path);
