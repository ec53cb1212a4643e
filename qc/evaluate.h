// qc/evaluate.h: the value at one point of a molecular orbital, the electron density, the spin
// density and the electrostatic potential of the current molecule. Every evaluator takes the
// point in Angstrom and returns atomic units.
#pragma once

#include "core/orvalis.h"
#include "core/units.h"

// Where densities of the Gaussian kinds come from (the coefficients-or-matrix dialog):
// DS_COEFFICIENTS or DS_DENSITY_MATRIX (core/codes.h).

#define MEP_AT_NUCLEUS 10000.0

extern MolecularOrbital *molOrb; // orbital of the orbital evaluators
// Basis-function values at the current point (nBasisFunctions), one array per thread: the
// Gaussian-kind point evaluators may run on several threads at once, each after its alloc_chi.
extern thread_local double *chi;
extern float **density; // density matrix in use, lower triangle (nBasisFunctions rows)
extern int datasource;  // DS_COEFFICIENTS or DS_DENSITY_MATRIX

typedef double (*PointEvaluator)(float x, float y, float z);

// What an evaluation computes, chosen with its point evaluator; the fast grid path reads the
// quantity from here, never from the evaluator.
enum EvaluationQuantity {
    QUANTITY_NONE = 0,
    QUANTITY_ORBITAL,         // one Gaussian-kind orbital, `orbital`
    QUANTITY_DENSITY_MATRIX,  // chi^T D chi over the density matrix `density`
    QUANTITY_SINGLY_OCCUPIED, // the sum of the squares of the singly occupied orbitals
    QUANTITY_POTENTIAL,       // the potential of the atomic point charges
    QUANTITY_SLATER,          // the Slater kinds: point evaluators only
    QUANTITY_EXACT_POTENTIAL, // the potential of the wave function (qc/esp.h)
};

struct Evaluation {
    PointEvaluator point;            // nullptr when the key cannot be evaluated
    int quantity;                    // EvaluationQuantity
    const MolecularOrbital *orbital; // QUANTITY_ORBITAL: the orbital (molOrb when prepared)
};

// Gaussian kinds (WF_GAUSSIAN, WF_GAMESS, WF_HONDO).
double calc_chi(float x, float y, float z); // fills chi; result 0
double calc_point(float x, float y, float z);
double calculate_density(float x, float y, float z);
double calculateSomo(float x, float y, float z);
// Semi-empirical Slater functions (WF_PRDDO, WF_MOS, WF_ZINDO).
double calc_prddo_point(float x, float y, float z);
double calc_prddo_density(float x, float y, float z);
double calc_prddo_spindensity(float x, float y, float z);
// Cartesian Slater functions (WF_SLATER).
double calc_sltr_point(float x, float y, float z);
double calc_sltr_density(float x, float y, float z);
double calc_sltr_spindensity(float x, float y, float z);
// Potential of the atomic point charges; +-10000 on a charged nucleus.
double calc_mep(float x, float y, float z);

// Builds `density` for CALC_DENSITY or CALC_SPIN from the source in `datasource`; 1 on
// success, 0 when it cannot be built (the caller shows "Can't generate the density matrix!").
int generate_density_matrix(int key);
// Spin density at every nucleus, printed on the console and stored in the atoms' `spin`.
void spin_on_atoms(void);

// 1 when the orbitals held start at orbital 1 and include every occupied alpha (and beta)
// orbital, which densities from coefficients and calculateSomo need.
int occupied_orbitals_held(const Mol *mol);
// rows(i)[j] += weight c_i c_j over the orbitals [from, to) of `orbitals`, in the arithmetic of
// T, for j < n (`lower` 0: the whole matrix) or j <= i (`lower` 1: its lower triangle).
template <class T, class Rows>
inline void add_orbital_products(Rows rows, int n, int lower, const MolecularOrbital *orbitals,
                                 int from, int to, T weight)
{
    for (int k = from; k < to; k++) {
        const double *c = orbitals[k].coefficient;
        if (!c)
            continue;
        for (int i = 0; i < n; i++) {
            if (c[i] == 0.0)
                continue;
            T *row = rows(i);
            const T ci = (T)c[i] * weight;
            const int end = lower ? i + 1 : n;
            for (int j = 0; j < end; j++)
                row[j] += ci * (T)c[j];
        }
    }
}
// The wave-function kind of the current molecule (kind of its first alpha orbital), or 0.
int wavefunction_kind(void);
// The evaluator of a calculation key (CALC_ORBITAL ...) for the current molecule, after the
// preparation the key needs (the density matrix); nullptr when it cannot be evaluated, with
// the reason in `why` (a message of the program) when given.
Evaluation prepare_evaluation(int key, const char **why);
// The point evaluator of prepare_evaluation.
PointEvaluator prepare_evaluator(int key, const char **why);

// chi of the current molecule's size, zeroed; 0 when it cannot be allocated.
int alloc_chi(void);
void free_chi(void);
void free_density(void);
