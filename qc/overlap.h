// qc/overlap.h: the overlap matrix of a molecule's Gaussian basis (Obara-Saika recurrences
// over the monomials of qc/shells.h), and the normalisation check of the orbitals read: are
// the occupied orbitals orthonormal and does tr(PS) give the electron count? When the file's
// standard reading fails, the known other conventions of program-written files are tried and
// the first that passes is adopted.
#pragma once

#include "core/orvalis.h"

// S (n x n, row-major, both triangles, coefficient order) of the Gaussian basis of `mol`, in
// the functions as the evaluators compute them; nullptr when the molecule has no Gaussian
// basis, its shells hold more functions than nBasisFunctions, or memory runs out. Released
// with mem_free.
double *overlap_matrix(const Mol *mol);

struct Orthonormality {
    int orbitals;          // occupied orbitals tested (alpha and beta)
    double max_deviation;  // max |C^T S C - I| over them
    double electron_error; // tr(P S) - N, N the electrons the occupations hold
};

// The test of the occupied orbitals of `mol` (occupation > 0) against S.
Orthonormality orthonormality(const Mol *mol, const double *s);

// The conventions tried, as flags; they and the combinations programs write are tried after
// the standard reading (NORM_STANDARD), the single ones first. ORCA writes primitive-normalised
// coefficients and flips the sign of some spherical f and g functions.
enum NormConvention {
    NORM_STANDARD = 0,     // Molden's: contraction of normalised primitives, then normalised
    NORM_PRIMITIVE = 1,    // contraction coefficients already include the primitive norms
    NORM_X_TO_THE_L = 2,   // Cartesian components normalised like x^l
    NORM_UNNORMALISED = 4, // the contracted functions are not normalised
    NORM_ORCA_SIGNS = 8,   // spherical f and g functions of m = +-3 and +-4 of opposite sign
    NORM_CONVENTIONS = 16  // past the last combination
};
// The name of a convention or combination ("standard", "primitive-normalised coefficients +
// unnormalised contractions" ...), as `orvalis-cli info` reports it, into text.
void norm_convention_name(int convention, char *text, size_t size);

// Orthonormal within this largest deviation. Files that print coordinates or coefficients with
// six decimals stay further off (up to some 1e-5): a reading within NORM_PRECISION counts as
// orthonormal to the precision of the file, and another convention is adopted there only when
// it does a hundred times better than the standard reading.
#define NORM_TOLERANCE 1e-6
#define NORM_PRECISION 1e-4

// The check of the Gaussian-kind orbitals of `mol` read from `file` (`what`: "Molden file",
// ...): when the standard reading fails, each other convention is tried and the first that
// passes is adopted (its basis and orbitals rewritten, a log line saying so); when none
// passes, the standard reading stays and the log and the information box warn. Records the
// result in mol->norm_convention and mol->norm_deviation. Returns the convention adopted, or
// -1 when there was nothing to check.
int check_normalisation(Mol *mol, const char *file, const char *what);
