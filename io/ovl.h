// io/ovl.h: the program's own wave-function file: geometries, charges, the Gaussian basis per
// atom, orbitals with labels, occupations, normal modes and the dipole moment, in "$" sections
// that may come in any order.
#pragma once

// Reads an ovl file into a new molecule; every failure ends in a message.
void read_ovl(const char *path);
