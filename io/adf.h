// io/adf.h: the reader of ADF output files: geometry (optimisation steps as a trajectory),
// atomic charges, normal modes, dipole moment and the orbital energies per irreducible
// representation. The output prints no orbital coefficients, so the orbitals carry none; their
// grids come from the program's own grid utility (qc/adfgrid.h) and its result file (TAPE21).
#pragma once

#include "core/orvalis.h"

#define ADF_SYMBOL_LENGTH 20 // characters of a representation or subspecies name, with the end

// One irreducible representation of the molecule's symmetry, as listed with its subspecies.
// Built while the orbital energies are read and released after them.
struct Repres {
    char *degen;                       // n_symb names of ADF_SYMBOL_LENGTH characters
    char base_symb[ADF_SYMBOL_LENGTH]; // the representation's name ("E1")
    unsigned short n_symb;             // number of subspecies ("E1:1", "E1:2")
    Repres *next;
};

// Reads `path` into a new current molecule and then asks for its TAPE21 file; reports its own
// failures (information box and log).
void read_adf(const char *path);
// Stores `path` as the TAPE21 file of the ADF molecule.
void select_t21_file(const char *path);
// qsort order of orbitals: ascending eigenvalue, ties by symmetry label.
int compare_orbitals(const void *a, const void *b);
// 1 when `text` holds only white space.
int isEmpty(const char *text);
void reset_adf_globals(void);
