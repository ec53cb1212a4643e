// qc/basis.h: basis sets on the atoms: appending shells, primitives and Slater functions,
// the normalisation of contracted Gaussian shells and of Slater functions, occupation numbers
// from the electron counts, and the fit of one Slater exponent to a double-zeta pair.
//
// Function order inside a shell (the order of every coefficient vector), by shell code
// `n_base`:
//   1  S    s
//   3  P    x, y, z
//   4  SP   s, x, y, z (s from coeff, p from coeff2)
//   5  D    (2z2-x2-y2), xz, yz, (x2-y2), xy
//   6  D    x2, y2, z2, xy, xz, yz
//   7  F    z(5z2-3r2), x(5z2-r2), y(5z2-r2), z(x2-y2), xyz, x3-3xy2, 3x2y-y3
//   10 F    x3, y3, z3, x2y, x2z, xy2, y2z, xz2, yz2, xyz
// Readers map the order of their file onto this one. Other codes contribute no function.
#pragma once

#include "core/orvalis.h"

// Angular factors that make every component of a d or f shell as normalised as its xy (d) or
// xyz (f) component, which normalize_gaussians makes exactly normalised.
#define D5_FACTOR_Z2     0.288675135 // 1/(2 sqrt 3): 2z2-x2-y2
#define D5_FACTOR_X2Y2   0.5         // x2-y2
#define D6_FACTOR_SQUARE 0.57735027  // 1/sqrt 3: x2, y2, z2
#define F10_FACTOR_CUBE  0.25819889  // 1/sqrt 15: x3, y3, z3
#define F10_FACTOR_MIXED 0.57735027  // 1/sqrt 3: x2y, x2z, xy2, y2z, xz2, yz2
// The seven spherical f functions, in shell order, against the xyz component.
extern const double F7_FACTORS[7]; // 1/sqrt 60, 1/sqrt 40, 1/sqrt 40, 1/2, 1, 1/sqrt 24, 1/sqrt 24

// Number of functions of a shell code; 0 for codes that do not occur (2, 8, 9 ...).
int shell_function_count(int n_base);
// "S", "P", "SP", "D", "F" by shell code; "" for the other codes.
const char *shell_name(int n_base);

// Primitive normalisation of the reference component of a shell (s, x, xy, xyz) for the
// exponent alpha in bohr^-2. Readers multiply each contraction coefficient by it.
double gauss_norm_s(double alpha);
double gauss_norm_p(double alpha);
double gauss_norm_d(double alpha);
double gauss_norm_f(double alpha);

// Appending: each returns the new record, or nullptr (after "can't allocate ..." in the
// information box) when memory is exhausted.
Shell *add_shell(AtoM *atom);     // empty shell, scale_factor 1
Gauss *add_gauss(Shell *shell);   // coeff, coeff2 0
Amoss_basis *add_amoss(Mol *mol); // empty record at the end of firstamoss
Shell *add_shell_to_amoss(Amoss_basis *basis);
Slater *add_slater(AtoM *atom); // n 0, type " ", exponent 0, norm 1.0

// Normalises every shell of every atom of actualmol (the contracted s, x, xy, xyz components).
void normalize_gaussians(void);
// Occupations from nAlpha, nBeta, alphaBeta and firstOrbital (orbitals numbered from 1).
void computeOccupations(Mol *mol);
// Normalisation constants of the semi-empirical Slater functions of actualmol.
void prddo_norm(void);

// One Slater exponent for c1 phi(zeta1) + c2 phi(zeta2), both of principal quantum number n.
double dszeta(int n, double c1, double zeta1, double c2, double zeta2);
// The negated overlap of phi(zeta) with the pair last given to dszeta.
double fov(double zeta);
// Golden-section minimisation of fov in the bracket a < b < c.
double golden(double a, double b, double c, double tol);

// The highest occupied orbital (any occupation above 1e-6) and the lowest empty one above it,
// among one set of n orbitals; -1 when there is none.
int homo_index(const MolecularOrbital *orb, int n);
int lumo_index(const MolecularOrbital *orb, int n);
