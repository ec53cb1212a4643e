// qc/evaluate.C: orbital, density, spin-density and electrostatic-potential values at a point.
// calc_chi is the inner loop of every grid: one pass over atoms, shells and primitives with one
// exponential per primitive, the angular part of a shell computed once for all its primitives.
#include "qc/evaluate.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "core/alloc.h"
#include "core/element.h"
#include "core/view_hooks.h"
#include "qc/basis.h"
#include "qc/esp.h"

MolecularOrbital *molOrb = nullptr;
thread_local double *chi = nullptr;

// The chosen orbital goes with its molecule.
static bool holds(const MolecularOrbital *orbitals, int n, const MolecularOrbital *orbital)
{
    if (!orbitals || n <= 0)
        return false;
    uintptr_t p = (uintptr_t)orbital, first = (uintptr_t)orbitals, end = (uintptr_t)(orbitals + n);
    return p >= first && p < end;
}

static void forget_orbital_of(Mol *mol)
{
    if (molOrb && (holds(mol->alphaOrbital, mol->nMolecularOrbitals, molOrb) ||
                   holds(mol->betaOrbital, mol->nMolecularOrbitals, molOrb)))
        molOrb = nullptr;
}

static const bool orbital_listener = (on_free_mol(forget_orbital_of), true);
float **density = nullptr;
int datasource = DS_COEFFICIENTS;

// exp(-50) is about 2e-22: primitives past it add nothing a float grid or the printed values
// could show.
static const double EXPONENT_CUTOFF = 50.0;

static thread_local int chi_size = 0; // the functions chi was allocated for

int alloc_chi(void)
{
    free_chi();
    if (!actualmol || actualmol->nBasisFunctions <= 0)
        return 0;
    chi = (double *)mem_calloc(actualmol->nBasisFunctions, sizeof(double));
    chi_size = chi ? actualmol->nBasisFunctions : 0;
    return chi != nullptr;
}

void free_chi(void)
{
    mem_free(chi);
    chi = nullptr;
    chi_size = 0;
}

void free_density(void)
{
    free_trimat((void **)density);
    density = nullptr;
}

int wavefunction_kind(void)
{
    if (!actualmol || !actualmol->alphaOrbital || actualmol->nMolecularOrbitals <= 0)
        return 0;
    return actualmol->alphaOrbital[0].flag;
}

int occupied_orbitals_held(const Mol *mol)
{
    if (!mol || !mol->alphaOrbital || mol->firstOrbital != 1)
        return 0;
    if (mol->nAlpha < 0 || mol->nBeta < 0)
        return 0;
    if (mol->nAlpha > mol->nMolecularOrbitals || mol->nBeta > mol->nMolecularOrbitals)
        return 0;
    if (mol->alphaBeta && mol->nBeta > 0 && !mol->betaOrbital)
        return 0;
    return 1;
}

// ---- Gaussian kinds ----

double calc_chi(float x, float y, float z)
{
    if (!actualmol || !chi || chi_size < actualmol->nBasisFunctions)
        return 0.0;
    const int n = actualmol->nBasisFunctions;
    for (int i = 0; i < n; i++)
        chi[i] = 0.0;
    int p = 0;
    for (AtoM *atom = actualmol->firstatom; atom; atom = atom->next) {
        float xa = (float)((x - atom->coord[0]) * ANGSTROM_TO_BOHR);
        float ya = (float)((y - atom->coord[1]) * ANGSTROM_TO_BOHR);
        float za = (float)((z - atom->coord[2]) * ANGSTROM_TO_BOHR);
        float r2 = xa * xa + ya * ya + za * za;
        for (Shell *shell = atom->firstshell; shell; shell = shell->next) {
            int count = shell_function_count(shell->n_base);
            if (count == 0)
                continue;
            if (p + count > n)
                return 0.0; // more functions on the atoms than the orbitals have
            // Sum of c * exp(-alpha r2) over the primitives (and of c2 for an SP shell).
            double radial = 0.0, radial2 = 0.0;
            for (Gauss *g = shell->firstgauss; g; g = g->next) {
                double exponent = g->exponent * r2;
                if (exponent > EXPONENT_CUTOFF)
                    continue;
                double v = exp(-exponent);
                radial += g->coeff * v;
                radial2 += g->coeff2 * v;
            }
            double *f = chi + p;
            p += count;
            if (radial == 0.0 && radial2 == 0.0)
                continue; // chi stays 0
            shell_values(shell->n_base, xa, ya, za, r2, radial, radial2, f);
        }
    }
    return 0.0;
}

static double orbital_value(const MolecularOrbital *orbital)
{
    if (!orbital || !orbital->coefficient)
        return 0.0;
    const double *c = orbital->coefficient;
    double value = 0.0;
    for (int i = 0; i < actualmol->nBasisFunctions; i++)
        value += c[i] * chi[i];
    return value;
}

double calc_point(float x, float y, float z)
{
    if (!actualmol || !chi)
        return 0.0;
    calc_chi(x, y, z);
    return orbital_value(molOrb);
}

double calculate_density(float x, float y, float z)
{
    if (!actualmol || !chi || !density)
        return 0.0;
    calc_chi(x, y, z);
    // Only the functions that do not vanish at the point take part: far from an atom its
    // functions are exactly 0 (see EXPONENT_CUTOFF).
    const int n = actualmol->nBasisFunctions;
    thread_local std::vector<int> nonzero;
    nonzero.clear();
    for (int i = 0; i < n; i++)
        if (chi[i] != 0.0)
            nonzero.push_back(i);
    double value = 0.0;
    const int m = (int)nonzero.size();
    for (int a = 0; a < m; a++) {
        int i = nonzero[a];
        const float *row = density[i];
        double off = 0.0;
        for (int b = 0; b < a; b++)
            off += row[nonzero[b]] * chi[nonzero[b]];
        value += chi[i] * (row[i] * chi[i] + 2.0 * off);
    }
    return value;
}

double calculateSomo(float x, float y, float z)
{
    Mol *mol = actualmol;
    if (!mol || !chi || !occupied_orbitals_held(mol))
        return 0.0;
    calc_chi(x, y, z);
    double value = 0.0;
    for (int i = mol->nBeta; i < mol->nAlpha; i++) {
        int index = i + 1 - mol->firstOrbital;
        if (index < 0 || index >= mol->nMolecularOrbitals)
            continue;
        double psi = orbital_value(&mol->alphaOrbital[index]);
        value += psi * psi;
    }
    return value;
}

// ---- density matrices ----

int generate_density_matrix(int key)
{
    Mol *mol = actualmol;
    if (!mol || mol->nBasisFunctions <= 0)
        return 0;
    if (datasource != DS_COEFFICIENTS && datasource != DS_DENSITY_MATRIX)
        return 0;
    if (key != CALC_DENSITY && key != CALC_SPIN)
        return 0;
    if (datasource == DS_DENSITY_MATRIX) {
        if (!mol->alphaDensity)
            return 0;
        if (key == CALC_SPIN && !mol->betaDensity)
            return 0;
    } else if (!occupied_orbitals_held(mol)) {
        return 0;
    }
    free_density();
    const int n = mol->nBasisFunctions;
    density = (float **)alloc_trimat(n, sizeof(float));
    if (!density) {
        fprintf(stderr, "can't allocate density-matrix\n");
        return 0;
    }
    if (datasource == DS_DENSITY_MATRIX) {
        float **a = mol->alphaDensity, **b = mol->betaDensity;
        for (int i = 0; i < n; i++)
            for (int j = 0; j <= i; j++) {
                if (key == CALC_DENSITY)
                    density[i][j] = b ? a[i][j] + b[i][j] : a[i][j];
                else
                    density[i][j] = a[i][j] - b[i][j];
            }
        return 1;
    }
    const MolecularOrbital *alpha = mol->alphaOrbital, *beta = mol->betaOrbital;
    const int na = mol->nAlpha, nb = mol->nBeta;
    auto add = [&](const MolecularOrbital *orbitals, int from, int to, float weight) {
        add_orbital_products<float>([&](int i) { return density[i]; }, n, 1, orbitals, from, to,
                                    weight);
    };
    if (mol->alphaBeta) {
        if (key == CALC_DENSITY) {
            add(alpha, 0, na, 1.0f);
            if (beta)
                add(beta, 0, nb, 1.0f);
        } else {
            add(alpha, 0, na, 1.0f);
            if (beta)
                add(beta, 0, nb, -1.0f);
        }
    } else {
        int doubly = nb < na ? nb : na;
        if (key == CALC_DENSITY) {
            add(alpha, 0, doubly, 2.0f);
            add(alpha, doubly, na, 1.0f);
        } else {
            add(alpha, doubly, na, 1.0f);
        }
    }
    return 1;
}

// ---- semi-empirical Slater functions ----

// r^power by repeated multiplication, the power capped at 6; 1 for powers below 1.
static double radial_power(double r, int power)
{
    if (power > 6)
        power = 6;
    double value = 1.0;
    for (int i = 0; i < power; i++)
        value *= r;
    return value;
}

// The value of `orbital` over the semi-empirical Slater functions.
static double prddo_value(const MolecularOrbital *orbital, float x, float y, float z)
{
    Mol *mol = actualmol;
    if (!mol || !orbital || !orbital->coefficient)
        return 0.0;
    const double *coeff = orbital->coefficient;
    const int n = mol->nBasisFunctions;
    int p = 0;
    double value = 0.0;
    for (AtoM *atom = mol->firstatom; atom; atom = atom->next) {
        float xa = (float)((x - atom->coord[0]) * ANGSTROM_TO_BOHR);
        float ya = (float)((y - atom->coord[1]) * ANGSTROM_TO_BOHR);
        float za = (float)((z - atom->coord[2]) * ANGSTROM_TO_BOHR);
        float r2 = xa * xa + ya * ya + za * za;
        float r = sqrtf(r2);
        for (Slater *s = atom->firstslater; s; s = s->next) {
            double e = exp(-s->exponent * r);
            switch (s->type[0]) {
                case 'S': {
                    if (p + 1 > n)
                        return value;
                    double c = coeff[p++];
                    if (c != 0.0)
                        value += c * e * s->norm[0] * radial_power(r, s->n - 1);
                    break;
                }
                case 'P': {
                    if (p + 3 > n)
                        return value;
                    double cz = coeff[p], cx = coeff[p + 1], cy = coeff[p + 2];
                    p += 3;
                    if (cz != 0.0 || cx != 0.0 || cy != 0.0)
                        value += (za * cz + xa * cx + ya * cy) * e * s->norm[1] *
                                 radial_power(r, s->n - 2);
                    break;
                }
                case 'D': {
                    if (p + 5 > n)
                        return value;
                    const double *c = coeff + p;
                    p += 5;
                    value += (c[0] * (3 * za * za - r2) * s->norm[3] +
                              c[2] * (xa * xa - ya * ya) * s->norm[2] +
                              (c[1] * xa * za + c[3] * ya * za + c[4] * xa * ya) * s->norm[4]) *
                             e * radial_power(r, s->n - 3);
                    break;
                }
                default:
                    break;
            }
        }
    }
    return value;
}

double calc_prddo_point(float x, float y, float z) { return prddo_value(molOrb, x, y, z); }

// ---- Cartesian Slater functions ----

static double sltr_value(const MolecularOrbital *orbital, float x, float y, float z)
{
    Mol *mol = actualmol;
    if (!mol || !orbital || !orbital->coefficient)
        return 0.0;
    const double *coeff = orbital->coefficient;
    const int n = mol->nBasisFunctions;
    int p = 0;
    double value = 0.0;
    for (AtoM *atom = mol->firstatom; atom; atom = atom->next) {
        double xa = (float)((x - atom->coord[0]) * ANGSTROM_TO_BOHR);
        double ya = (float)((y - atom->coord[1]) * ANGSTROM_TO_BOHR);
        double za = (float)((z - atom->coord[2]) * ANGSTROM_TO_BOHR);
        double r = sqrt(xa * xa + ya * ya + za * za);
        for (Slater *s = atom->firstslater; s; s = s->next) {
            if (p >= n)
                return value;
            double c = coeff[p++];
            if (c == 0.0)
                continue;
            value += c * s->norm[0] * radial_power(xa, s->a) * radial_power(ya, s->b) *
                     radial_power(za, s->c) * radial_power(r, s->d) * exp(-s->exponent * r);
        }
    }
    return value;
}

double calc_sltr_point(float x, float y, float z) { return sltr_value(molOrb, x, y, z); }

// ---- densities of the Slater kinds ----

typedef double (*OrbitalValue)(const MolecularOrbital *orbital, float x, float y, float z);

// Sum over the orbitals of occ * psi^2, alpha plus beta (`spin`: alpha minus beta).
static double slater_density(OrbitalValue point, float x, float y, float z, int spin)
{
    Mol *mol = actualmol;
    if (!mol || !mol->alphaOrbital)
        return 0.0;
    double value = 0.0;
    if (spin && !mol->betaOrbital) {
        if (mol->nAlpha != mol->nBeta)
            for (int i = 0; i < mol->nMolecularOrbitals; i++)
                if (mol->alphaOrbital[i].occ == 1.0f) {
                    double psi = point(&mol->alphaOrbital[i], x, y, z);
                    value += psi * psi;
                }
        return value;
    }
    for (int i = 0; i < mol->nMolecularOrbitals; i++) {
        const MolecularOrbital *a = &mol->alphaOrbital[i];
        if (a->occ > 0.0f) {
            double psi = point(a, x, y, z);
            value += a->occ * psi * psi;
        }
        if (mol->betaOrbital) {
            const MolecularOrbital *b = &mol->betaOrbital[i];
            if (b->occ > 0.0f) {
                double psi = point(b, x, y, z);
                value += (spin ? -1.0 : 1.0) * b->occ * psi * psi;
            }
        }
    }
    return value;
}

double calc_prddo_density(float x, float y, float z)
{
    return slater_density(prddo_value, x, y, z, 0);
}

double calc_prddo_spindensity(float x, float y, float z)
{
    return slater_density(prddo_value, x, y, z, 1);
}

double calc_sltr_density(float x, float y, float z)
{
    return slater_density(sltr_value, x, y, z, 0);
}

double calc_sltr_spindensity(float x, float y, float z)
{
    return slater_density(sltr_value, x, y, z, 1);
}

// ---- electrostatic potential ----

double calc_mep(float x, float y, float z)
{
    if (!actualmol)
        return 0.0;
    double value = 0.0;
    for (AtoM *atom = actualmol->firstatom; atom; atom = atom->next) {
        double dx = ((double)x - atom->coord[0]) * ANGSTROM_TO_BOHR;
        double dy = ((double)y - atom->coord[1]) * ANGSTROM_TO_BOHR;
        double dz = ((double)z - atom->coord[2]) * ANGSTROM_TO_BOHR;
        double r2 = dx * dx + dy * dy + dz * dz;
        if (r2 != 0.0) {
            value += atom->charge / sqrt(r2);
        } else if (atom->charge > 0.0f) {
            return MEP_AT_NUCLEUS;
        } else if (atom->charge < 0.0f) {
            return -MEP_AT_NUCLEUS;
        }
    }
    return value;
}

// ---- choice of the evaluator ----

static int is_gaussian_kind(int kind)
{
    return kind == WF_GAUSSIAN || kind == WF_GAMESS || kind == WF_HONDO;
}

static int is_semiempirical_kind(int kind)
{
    return kind == WF_PRDDO || kind == WF_MOS || kind == WF_ZINDO;
}

Evaluation prepare_evaluation(int key, const char **why)
{
    static const char *const no_matrix = "Can't generate the density matrix!";
    const char *reason = nullptr;
    Evaluation result = {nullptr, QUANTITY_NONE, nullptr};
    int kind = wavefunction_kind();
    Mol *mol = actualmol;
    if (key != CALC_MEP && (reason = wavefunction_problem(mol)) != nullptr) {
        // nothing: the values would be infinite or not numbers
    } else if (key == CALC_MEP) {
        if (mol)
            result = {calc_mep, QUANTITY_POTENTIAL, nullptr};
        else
            reason = "no molecule";
    } else if (key == CALC_ESP) {
        if (esp_ready() || prepare_esp(&reason))
            result = {calc_esp, QUANTITY_EXACT_POTENTIAL, nullptr};
    } else if (!kind) {
        reason = "no orbitals";
    } else if (is_gaussian_kind(kind)) {
        switch (key) {
            case CALC_ORBITAL:
                result = {calc_point, QUANTITY_ORBITAL, molOrb};
                break;
            case CALC_DENSITY:
                if (generate_density_matrix(CALC_DENSITY))
                    result = {calculate_density, QUANTITY_DENSITY_MATRIX, nullptr};
                else
                    reason = no_matrix;
                break;
            case CALC_SPIN:
                if (mol->alphaBeta) {
                    if (generate_density_matrix(CALC_SPIN))
                        result = {calculate_density, QUANTITY_DENSITY_MATRIX, nullptr};
                    else
                        reason = no_matrix;
                } else if (occupied_orbitals_held(mol)) {
                    result = {calculateSomo, QUANTITY_SINGLY_OCCUPIED, nullptr};
                } else {
                    reason = no_matrix;
                }
                break;
            default:
                reason = "unknown case";
        }
        // chi of another molecule's size is allocated again
        if (result.point && (!chi || chi_size != mol->nBasisFunctions) && !alloc_chi()) {
            result = {nullptr, QUANTITY_NONE, nullptr};
            reason = "Can't allocate chi";
        }
    } else if (is_semiempirical_kind(kind)) {
        result.point = key == CALC_ORBITAL   ? calc_prddo_point
                       : key == CALC_DENSITY ? calc_prddo_density
                       : key == CALC_SPIN    ? calc_prddo_spindensity
                                             : nullptr;
    } else if (kind == WF_SLATER) {
        result.point = key == CALC_ORBITAL   ? calc_sltr_point
                       : key == CALC_DENSITY ? calc_sltr_density
                       : key == CALC_SPIN    ? calc_sltr_spindensity
                                             : nullptr;
    } else {
        reason = "these orbitals are evaluated by the ADF utilities";
    }
    if (result.point && result.quantity == QUANTITY_NONE)
        result.quantity = QUANTITY_SLATER;
    if (!result.point && !reason)
        reason = "unknown case";
    if (why)
        *why = reason;
    return result;
}

PointEvaluator prepare_evaluator(int key, const char **why)
{
    return prepare_evaluation(key, why).point;
}

// ---- spin density at the nuclei ----

void spin_on_atoms(void)
{
    Mol *mol = actualmol;
    if (!mol)
        return;
    int kind = wavefunction_kind();
    PointEvaluator spin = nullptr;
    if (is_semiempirical_kind(kind)) {
        spin = calc_prddo_spindensity;
    } else if (kind == WF_SLATER) {
        spin = calc_sltr_spindensity;
    } else {
        if (!generate_density_matrix(CALC_SPIN)) {
            showinfobox("Can't generate the density matrix!");
            return;
        }
        if (!alloc_chi()) {
            showinfobox("Can't allocate chi");
            free_density();
            return;
        }
        spin = calculate_density;
    }
    printf("Spin-densities on the atoms :\n");
    int number = 1;
    for (AtoM *atom = mol->firstatom; atom; atom = atom->next, number++) {
        double s = spin(atom->coord[0], atom->coord[1], atom->coord[2]);
        atom->spin = (float)s;
        const char *symbol =
            atom->ord >= 0 && atom->ord < N_ELEMENTS ? element[atom->ord].symbol : "";
        printf("    %2s%-3d   %12.6f\n", symbol, number, s);
    }
    fflush(stdout);
    mol->atm_spin = 1;
    refresh_panels();
    post_redisplay();
    free_chi();
    free_density();
}
