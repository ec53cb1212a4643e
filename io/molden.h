// io/molden.h: files in the Molden format: atoms, basis set and orbitals (read_molden), the
// geometry and normal modes of a frequency file (read_molden_freq), and a sequence of
// geometries given as XYZ frames or Z-matrices (read_molden_geom).
#pragma once

#include "core/orvalis.h"

// One atom of a converted Z-matrix.
struct Xyzatm {
    int ord;
    double x, y, z; // Angstrom
};

// One variable of a Z-matrix.
struct Zvar {
    char var[12];
    double val;
};

// One Z-matrix row: bond length, angle and dihedral, and the atoms they refer to (from 1).
struct Zmat {
    double r; // Angstrom
    double w; // degrees
    double t; // degrees
    int na, nb, nc;
};

extern int orbtype; // WF_GAUSSIAN after a [GTO] section, WF_SLATER after an [STO] section

void read_molden(const char *file);
void read_molden_freq(const char *file);
void read_molden_geom(const char *file);
void reset_molden_state(void); // orbtype and the read in progress (start-up and tests)

// Reads the Z-matrix at the current position of the open Molden file: the converted atoms
// (mem_alloc'ed, `*natoms` of them) and in `*end` the position after its "end" line; nullptr
// on failure.
Xyzatm *read_zmat(int *natoms, long *end);
// Places the atoms of a Z-matrix; 1 on success, 0 when a reference frame is degenerate.
int int_to_cart(Xyzatm *atoms, const Zmat *zmat, int natoms);
// A length or angle of a Z-matrix row: a number, or a variable name with an optional "-".
double get_var(const char *text, const Zvar *vars, int nvars);
