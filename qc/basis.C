// qc/basis.C: basis sets on the atoms and their normalisation (see qc/shells.h for the function
// order of every shell kind).
#include "qc/basis.h"

#include <cmath>

#include "core/alloc.h"
#include "core/list.h"
#include "core/view_hooks.h"

static const double PI = 3.141592653589793;
static const double ONE_OVER_PI = 0.3183098861837907;
static const double TWO_OVER_PI = 0.6366197723675814;

double gauss_norm_s(double alpha) { return gauss_norm(0, alpha); }
double gauss_norm_p(double alpha) { return gauss_norm(1, alpha); }
double gauss_norm_d(double alpha) { return gauss_norm(2, alpha); }
double gauss_norm_f(double alpha) { return gauss_norm(3, alpha); }

// ---- appending ----

// A zeroed record; null after `message` in the information box when memory is exhausted.
template <typename T> static T *new_record(const char *message)
{
    T *record = (T *)mem_calloc(1, sizeof(T));
    if (!record)
        showinfobox(message);
    return record;
}

Shell *add_shell(AtoM *atom)
{
    Shell *shell = new_record<Shell>("can't allocate shell");
    if (!shell)
        return nullptr;
    shell->scale_factor = 1.0f;
    list_append(atom->firstshell, atom->actualshell, shell);
    return shell;
}

Gauss *add_gauss(Shell *shell)
{
    Gauss *gauss = new_record<Gauss>("can't allocate gaussian primitive function");
    if (!gauss)
        return nullptr;
    list_append(shell->firstgauss, shell->actualgauss, gauss);
    return gauss;
}

Amoss_basis *add_amoss(Mol *mol)
{
    Amoss_basis *basis = new_record<Amoss_basis>("can't allocate AMOSS basis-set");
    if (!basis)
        return nullptr;
    list_append_at_end(mol->firstamoss, basis);
    return basis;
}

Shell *add_shell_to_amoss(Amoss_basis *basis)
{
    Shell *shell = new_record<Shell>("can't allocate shell");
    if (!shell)
        return nullptr;
    shell->scale_factor = 1.0f;
    list_append_at_end(basis->firstshell, shell);
    return shell;
}

Slater *add_slater(AtoM *atom)
{
    Slater *slater = new_record<Slater>("can't allocate slater");
    if (!slater)
        return nullptr;
    slater->type[0] = ' ';
    slater->type[1] = '\0';
    for (float &norm : slater->norm)
        norm = 1.0f;
    list_append_at_end(atom->firstslater, slater);
    return slater;
}

void free_atom_shells(Mol *mol)
{
    for (AtoM *a = mol->firstatom; a; a = a->next) {
        free_shell(a->firstshell);
        a->firstshell = a->actualshell = nullptr;
    }
    mol->nBasisFunctions = 0;
}

// ---- normalisation of contracted Gaussian shells ----

// Divides the coefficient set (the s set, or with `second` the coeff2 set) by the norm of the
// contracted reference component.
static void normalize_set(Shell *shell, int second, double factor, double power)
{
    double sum = 0.0;
    for (Gauss *gi = shell->firstgauss; gi; gi = gi->next)
        for (Gauss *gj = shell->firstgauss; gj; gj = gj->next) {
            double ci = second ? gi->coeff2 : gi->coeff;
            double cj = second ? gj->coeff2 : gj->coeff;
            sum += pow(gi->exponent + gj->exponent, power) * ci * cj;
        }
    double norm = sqrt(factor * pow(PI, 1.5) * sum);
    if (!(norm > 0.0) || !std::isfinite(norm))
        return; // an all-zero (or broken) set stays as it is
    double &kept = shell->contraction_norm[second ? 1 : 0];
    kept = (kept == 0.0 ? 1.0 : kept) * norm;
    for (Gauss *g = shell->firstgauss; g; g = g->next) {
        if (second)
            g->coeff2 /= norm;
        else
            g->coeff /= norm;
    }
}

void normalize_gaussians(void)
{
    if (!actualmol)
        return;
    for (AtoM *atom = actualmol->firstatom; atom; atom = atom->next)
        for (Shell *shell = atom->firstshell; shell; shell = shell->next) {
            // an SP shell: its s set, then its p set
            const int degree = shell->n_base == SHELL_SP ? 0 : shell_degree(shell->n_base);
            if (degree < 0)
                continue;
            // The norm of the reference component: (pi/2a)^(3/2) / (4a)^L per primitive pair.
            normalize_set(shell, 0, ldexp(1.0, -degree), -(degree + 1.5));
            if (shell->n_base == SHELL_SP)
                normalize_set(shell, 1, 0.5, -2.5);
        }
}

// ---- occupations ----

void computeOccupations(Mol *mol)
{
    if (!mol || !mol->alphaOrbital)
        return;
    int first = mol->firstOrbital;
    int n = mol->nMolecularOrbitals;
    // Orbital i sits at index i - firstOrbital; orbitals outside the array are not held, and
    // counting stops at the last one held (a file may claim billions of electrons).
    const long long last = (long long)first + n - 1;
    for (int i = 1; i <= mol->nAlpha && i <= last; i++)
        if (i >= first && i - first < n)
            mol->alphaOrbital[i - first].occ = 1.0f;
    if (!mol->alphaBeta) {
        for (int i = 1; i <= mol->nBeta && i <= last; i++)
            if (i >= first && i - first < n)
                mol->alphaOrbital[i - first].occ += 1.0f;
    } else if (mol->betaOrbital) {
        for (int i = 1; i <= mol->nBeta && i <= last; i++)
            if (i >= first && i - first < n)
                mol->betaOrbital[i - first].occ = 1.0f;
    }
}

// ---- Slater functions ----

static float slater_norm(double zeta, int n, double k)
{
    return (float)sqrt(pow(zeta, 2 * n + 1) * k);
}

// The factor k of the norm sqrt(zeta^(2n+1) k) of a Slater function by its principal quantum
// number n (1 to 5; 0 where the kind has none): s, p, and the d functions' three kinds of
// component (norm[2], norm[3], norm[4]).
static const int SLATER_MAX_N = 5;
static const double SLATER_K_S[SLATER_MAX_N + 1] = {0.0,
                                                    ONE_OVER_PI,
                                                    ONE_OVER_PI / 3.0,
                                                    TWO_OVER_PI / 45.0,
                                                    ONE_OVER_PI / 315.0,
                                                    TWO_OVER_PI / 14175.0};
static const double SLATER_K_P[SLATER_MAX_N + 1] = {
    0.0, 0.0, ONE_OVER_PI, TWO_OVER_PI / 15.0, ONE_OVER_PI / 105.0, TWO_OVER_PI / 4725.0};
static const double SLATER_K_D[3][SLATER_MAX_N + 1] = {
    {0.0, 0.0, 0.0, ONE_OVER_PI / 6.0, ONE_OVER_PI / 84.0, ONE_OVER_PI / 1890.0},
    {0.0, 0.0, 0.0, ONE_OVER_PI / 18.0, ONE_OVER_PI / 252.0, ONE_OVER_PI / 5670.0},
    {0.0, 0.0, 0.0, TWO_OVER_PI / 3.0, ONE_OVER_PI / 21.0, TWO_OVER_PI / 945.0}};

void prddo_norm(void)
{
    if (!actualmol)
        return;
    for (AtoM *atom = actualmol->firstatom; atom; atom = atom->next)
        for (Slater *s = atom->firstslater; s; s = s->next) {
            const double z = s->exponent;
            const int n = s->n;
            if (n < 1 || n > SLATER_MAX_N)
                continue; // no factor: the norms stay as they are
            switch (s->type[0]) {
                case 'S':
                    s->norm[0] = slater_norm(z, n, SLATER_K_S[n]);
                    break;
                case 'P':
                    if (SLATER_K_P[n] > 0.0)
                        s->norm[1] = slater_norm(z, n, SLATER_K_P[n]);
                    break;
                case 'D':
                    if (SLATER_K_D[0][n] > 0.0)
                        for (int c = 0; c < 3; c++)
                            s->norm[2 + c] = slater_norm(z, n, SLATER_K_D[c][n]);
                    break;
                default:
                    break;
            }
        }
}

// ---- one exponent for a double-zeta pair ----

// The pair whose overlap fov() measures, set by the fit before every search.
static struct FitState {
    double c1 = 0.0, c2 = 0.0, zeta1 = 0.0, zeta2 = 0.0;
    int n = 0;
} fit;

double fov(double zeta)
{
    double p = 2 * fit.n + 1;
    return -fit.c1 * pow(2.0 * sqrt(zeta * fit.zeta1) / (zeta + fit.zeta1), p) -
           fit.c2 * pow(2.0 * sqrt(zeta * fit.zeta2) / (zeta + fit.zeta2), p);
}

double golden(double a, double b, double c, double tol)
{
    const double R = 0.61803399;
    const double C = 1.0 - R;
    double x0 = a, x3 = c, x1, x2;
    if (fabs(c - b) > fabs(b - a)) {
        x1 = b;
        x2 = b + C * (c - b);
    } else {
        x2 = b;
        x1 = b - C * (b - a);
    }
    double f1 = fov(x1), f2 = fov(x2);
    while (fabs(x3 - x0) > tol * (fabs(x1) + fabs(x2))) {
        if (f2 < f1) {
            x0 = x1;
            x1 = x2;
            x2 = R * x1 + C * x3;
            f1 = f2;
            f2 = fov(x2);
        } else {
            x3 = x2;
            x2 = x1;
            x1 = R * x2 + C * x0;
            f2 = f1;
            f1 = fov(x1);
        }
    }
    return f1 < f2 ? x1 : x2;
}

double dszeta(int n, double c1, double zeta1, double c2, double zeta2)
{
    if (zeta2 == zeta1)
        return zeta1;
    if (c1 == 0.0)
        return zeta2;
    if (c2 == 0.0)
        return zeta1;
    fit.c1 = c1;
    fit.c2 = c2;
    fit.zeta1 = zeta1;
    fit.zeta2 = zeta2;
    fit.n = n;
    double lo = zeta1 < zeta2 ? zeta1 : zeta2;
    double hi = zeta1 < zeta2 ? zeta2 : zeta1;
    return golden(lo, (lo + hi) / 2, hi, 0.0001);
}

// ---- numbers no real wave function holds ----

// Beyond these a product of two of them, or the normalised primitive, leaves the range of
// double: no basis set or orbital of a real file comes near.
static const double WAVEFUNCTION_MAX_EXPONENT = 1e15;
static const double WAVEFUNCTION_MAX_COEFFICIENT = 1e15;

static int sane_exponent(double zeta)
{
    return std::isfinite(zeta) && zeta > 0.0 && zeta <= WAVEFUNCTION_MAX_EXPONENT;
}

static int sane_coefficient(double c)
{
    return std::isfinite(c) && std::fabs(c) <= WAVEFUNCTION_MAX_COEFFICIENT;
}

static int sane_shells(const Shell *shell)
{
    for (; shell; shell = shell->next)
        for (const Gauss *g = shell->firstgauss; g; g = g->next)
            if (!sane_exponent(g->exponent) || !sane_coefficient(g->coeff) ||
                !sane_coefficient(g->coeff2))
                return 0;
    return 1;
}

static int sane_orbitals(const Mol *mol, const MolecularOrbital *orbitals)
{
    if (!orbitals)
        return 1;
    for (int i = 0; i < mol->nMolecularOrbitals; i++) {
        const double *c = orbitals[i].coefficient;
        for (int k = 0; c && k < mol->nBasisFunctions; k++)
            if (!sane_coefficient(c[k]))
                return 0;
    }
    return 1;
}

const char *wavefunction_problem(const Mol *mol)
{
    if (!mol)
        return nullptr;
    for (const AtoM *a = mol->firstatom; a; a = a->next) {
        if (!sane_shells(a->firstshell))
            return "the basis set has exponents or coefficients that are not finite numbers";
        for (const Slater *s = a->firstslater; s; s = s->next)
            if (!std::isfinite(s->exponent) || s->exponent < 0.0f)
                return "the basis set has exponents that are not finite numbers";
    }
    if (!sane_orbitals(mol, mol->alphaOrbital) || !sane_orbitals(mol, mol->betaOrbital))
        return "the orbitals have coefficients that are not finite numbers";
    return nullptr;
}

// ---- frontier orbitals ----

static int occupied(const MolecularOrbital &o) { return o.occ > 1.0e-6f; }

int homo_index(const MolecularOrbital *orb, int n)
{
    if (!orb)
        return -1;
    int best = -1;
    for (int i = 0; i < n; i++)
        if (occupied(orb[i]) && std::isfinite(orb[i].eigenvalue) &&
            (best < 0 || orb[i].eigenvalue >= orb[best].eigenvalue))
            best = i;
    return best;
}

int lumo_index(const MolecularOrbital *orb, int n)
{
    if (!orb)
        return -1;
    const int homo = homo_index(orb, n);
    int best = -1;
    for (int i = 0; i < n; i++) {
        if (occupied(orb[i]) || !std::isfinite(orb[i].eigenvalue))
            continue;
        if (homo >= 0 && orb[i].eigenvalue < orb[homo].eigenvalue)
            continue;
        if (best < 0 || orb[i].eigenvalue < orb[best].eigenvalue)
            best = i;
    }
    return best;
}
