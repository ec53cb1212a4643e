// tests/support/psi4_cube.h: what the tests against psi4's references share: its cube files
// read as plain numbers, and its Cartesian d and f coefficients brought to the program's
// normalisation.
#pragma once

#include <string>
#include <vector>

#include "core/orvalis.h"

struct Psi4Cube {
    double origin[3];  // bohr
    double axis[3][3]; // the step along each lattice direction, bohr
    int n[3];
    std::vector<double> values; // z fastest
};

// Reads any cube layout, the values as one stream of numbers (after the orbital numbers of a
// cube with a negative atom count); false when a header line or a value is missing.
bool read_psi4_cube(const std::string &path, Psi4Cube *cube);

// psi4 1.3.2 writes Cartesian d and f coefficients for components normalised like x^l; the
// program's component (a, b, c) takes them times sqrt((2a-1)!!(2b-1)!!(2c-1)!!/(2l-1)!!).
// Spherical sets need nothing.
void undo_cartesian_normalisation(Mol *mol);
