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

// 1 when the reader recognised psi4 1.3.2's Cartesian components, normalised like x^l (the
// program's are each normalised), and corrected them; for spherical sets, 1 when it read
// them the standard way.
int psi4_reading_recognised(const Mol *mol);
