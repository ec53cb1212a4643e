// qc/basis.h: basis sets on the atoms: appending shells, primitives and Slater functions,
// the normalisation of contracted Gaussian shells and of Slater functions, occupation numbers
// from the electron counts, and the fit of one Slater exponent to a double-zeta pair.
//
// The shell kinds, their function order and angular factors are those of qc/shells.h.
#pragma once

#include "core/orvalis.h"
#include "qc/shells.h"

// Primitive normalisation of the reference component of a shell (s, x, xy, xyz) for the
// exponent alpha in bohr^-2. Readers multiply each contraction coefficient by it (gauss_norm
// of qc/shells.h for any angular momentum).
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
// Releases the Gaussian shells of every atom of `mol` and sets its basis-function count to 0
// (a reader whose basis set or orbitals turn out unusable).
void free_atom_shells(Mol *mol);

// Normalises every shell of every atom of actualmol (the contracted s, x, xy, xyz components,
// and their like above f).
void normalize_gaussians(void);
// Why the molecule's basis set or orbitals cannot give finite values (an exponent or a
// coefficient that is not a finite number, or so large that a product overflows), or null.
const char *wavefunction_problem(const Mol *mol);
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
