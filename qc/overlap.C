// qc/overlap.C: overlap integrals of contracted Gaussian shells by the Obara-Saika recurrence
// of one-dimensional overlaps, over the monomials each shell kind is made of (qc/shells.h), and
// the normalisation check of the orbitals a reader has read.
#include "qc/overlap.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/alloc.h"
#include "core/log.h"
#include "core/view_hooks.h"
#include "qc/basis.h"
#include "qc/fastgrid.h"
#include "qc/shells.h"

static const double PI = 3.141592653589793;
static const double ANGSTROM_TO_BOHR_D = 1.88972599;

namespace
{

struct FlatShell {
    int kind, first, count;
    double centre[3];
    const Shell *shell;
};

// The Gaussian shells of the molecule in coefficient order; 0 when they hold more functions
// than the orbitals or none.
int flat_shells(const Mol *mol, std::vector<FlatShell> *out)
{
    int p = 0;
    for (const AtoM *atom = mol->firstatom; atom; atom = atom->next)
        for (const Shell *shell = atom->firstshell; shell; shell = shell->next) {
            int count = shell_function_count(shell->n_base);
            if (count == 0)
                continue;
            if (p + count > mol->nBasisFunctions)
                return 0;
            FlatShell f = {shell->n_base, p, count, {0, 0, 0}, shell};
            for (int a = 0; a < 3; a++)
                f.centre[a] = atom->coord[a] * ANGSTROM_TO_BOHR_D;
            out->push_back(f);
            p += count;
        }
    return p > 0;
}

const int SIDE = SHELL_MAX_DEGREE + 1;

// One-dimensional overlaps s[i][j] of x_A^i x_B^j times the Gaussian product along one axis
// (its prefactor left out), i <= la, j <= lb: s_{i+1,j} = X_PA s_ij + (i s_{i-1,j} +
// j s_{i,j-1}) / 2p, and likewise for j.
void overlap_1d(double pa, double pb, double p, int la, int lb, double s[SIDE][SIDE])
{
    const double half = 0.5 / p;
    s[0][0] = 1.0;
    for (int i = 0; i <= la; i++)
        for (int j = 0; j <= lb; j++) {
            if (i == 0 && j == 0)
                continue;
            double v;
            if (i > 0) {
                v = pa * s[i - 1][j];
                if (i > 1)
                    v += (i - 1) * half * s[i - 2][j];
                if (j > 0)
                    v += j * half * s[i - 1][j - 1];
            } else {
                v = pb * s[i][j - 1];
                if (j > 1)
                    v += (j - 1) * half * s[i][j - 2];
            }
            s[i][j] = v;
        }
}

// The functions of one shell as monomials, with an SP shell's s function (function 0) added as
// the monomial 1; `second` tells which coefficient set each term takes.
struct Term {
    int f, a, b, c;
    double factor;
    int second;
};

void terms_of(int kind, std::vector<Term> *out)
{
    out->clear();
    int n = 0;
    const ShellTerm *t = shell_terms(kind, &n);
    if (kind == SHELL_SP)
        out->push_back({0, 0, 0, 0, 1.0, 0});
    for (int i = 0; i < n; i++)
        out->push_back({t[i].f, t[i].a, t[i].b, t[i].c, t[i].factor, kind == SHELL_SP ? 1 : 0});
}

// Pairs of primitives whose Gaussian product falls below exp(-OVERLAP_CUTOFF) (1e-11) at the
// distance of their centres add nothing the check could see.
const double OVERLAP_CUTOFF = 25.0;

// The block of S between shells a and b (block[i][j]: function i of a, j of b); 0 when every
// primitive pair is past the cutoff (the block is then left as it was: zero).
int pair_block(const FlatShell &a, const FlatShell &b, const std::vector<Term> &ta,
               const std::vector<Term> &tb, double block[SHELL_MAX_FUNCTIONS][SHELL_MAX_FUNCTIONS])
{
    double ab2 = 0.0;
    for (int k = 0; k < 3; k++)
        ab2 += (a.centre[k] - b.centre[k]) * (a.centre[k] - b.centre[k]);
    double sx[SIDE][SIDE], sy[SIDE][SIDE], sz[SIDE][SIDE];
    const int la = shell_degree(a.kind), lb = shell_degree(b.kind);
    int any = 0;
    for (const Gauss *ga = a.shell->firstgauss; ga; ga = ga->next)
        for (const Gauss *gb = b.shell->firstgauss; gb; gb = gb->next) {
            const double p = ga->exponent + gb->exponent;
            const double mu = ga->exponent * gb->exponent / p;
            if (mu * ab2 > OVERLAP_CUTOFF)
                continue;
            const double pre = exp(-mu * ab2) * pow(PI / p, 1.5);
            double pa[3], pb[3];
            for (int k = 0; k < 3; k++) {
                double centre = (ga->exponent * a.centre[k] + gb->exponent * b.centre[k]) / p;
                pa[k] = centre - a.centre[k];
                pb[k] = centre - b.centre[k];
            }
            overlap_1d(pa[0], pb[0], p, la, lb, sx);
            overlap_1d(pa[1], pb[1], p, la, lb, sy);
            overlap_1d(pa[2], pb[2], p, la, lb, sz);
            const double ca[2] = {ga->coeff, ga->coeff2}, cb[2] = {gb->coeff, gb->coeff2};
            for (const Term &u : ta)
                for (const Term &v : tb)
                    block[u.f][v.f] += ca[u.second] * cb[v.second] * pre * u.factor * v.factor *
                                       sx[u.a][v.a] * sy[u.b][v.b] * sz[u.c][v.c];
            any = 1;
        }
    return any;
}

// The smallest exponent of a shell (its reach).
double smallest_exponent(const Shell *shell)
{
    double e = HUGE_VAL;
    for (const Gauss *g = shell->firstgauss; g; g = g->next)
        e = std::min(e, g->exponent);
    return e;
}

// o[k] += sum over t < count of weight(t) rows[t columns + k] for every column k: the sum over t
// first, from 0, in order of t. Sixteen columns at a time keep their sums in registers.
template <class Weight>
static inline __attribute__((always_inline)) void
add_weighted_rows(Weight weight, int count, const double *rows, size_t columns, double *o)
{
    const size_t block = 16;
    size_t k0 = 0;
    for (; k0 + block <= columns; k0 += block) {
        double v[block];
        for (size_t k = 0; k < block; k++)
            v[k] = 0.0;
        for (int t = 0; t < count; t++) {
            const double w = weight(t), *row = rows + (size_t)t * columns + k0;
            for (size_t k = 0; k < block; k++)
                v[k] += w * row[k];
        }
        for (size_t k = 0; k < block; k++)
            o[k0 + k] += v[k];
    }
    for (; k0 < columns; k0++) {
        double v = 0.0;
        for (int t = 0; t < count; t++)
            v += weight(t) * rows[(size_t)t * columns + k0];
        o[k0] += v;
    }
}

// sum[a.first + x] += sum over y of block[x][y] c[b.first + y] and, when `both` (two shells),
// sum[b.first + y] += sum over x of block[x][y] c[a.first + x], the coefficients and sums of a
// function's columns side by side in ct and sum. Compiled for the x86-64 baseline and for AVX2
// and FMA (the same bytes: the file is built without contracting a * b + c), chosen at run time.
static inline __attribute__((always_inline)) void
add_block_body(const double (*block)[SHELL_MAX_FUNCTIONS], const FlatShell &a, const FlatShell &b,
               int both, const double *ct, size_t columns, double *sum)
{
    for (int x = 0; x < a.count; x++)
        add_weighted_rows([&](int y) { return block[x][y]; }, b.count,
                          ct + (size_t)b.first * columns, columns,
                          sum + (size_t)(a.first + x) * columns);
    if (both)
        for (int y = 0; y < b.count; y++)
            add_weighted_rows([&](int x) { return block[x][y]; }, a.count,
                              ct + (size_t)a.first * columns, columns,
                              sum + (size_t)(b.first + y) * columns);
}

using AddBlock = void (*)(const double (*)[SHELL_MAX_FUNCTIONS], const FlatShell &,
                          const FlatShell &, int, const double *, size_t, double *);

static void add_block_portable(const double (*block)[SHELL_MAX_FUNCTIONS], const FlatShell &a,
                               const FlatShell &b, int both, const double *ct, size_t columns,
                               double *sum)
{
    add_block_body(block, a, b, both, ct, columns, sum);
}

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
__attribute__((target("avx2,fma"))) static void
add_block_avx2(const double (*block)[SHELL_MAX_FUNCTIONS], const FlatShell &a, const FlatShell &b,
               int both, const double *ct, size_t columns, double *sum)
{
    add_block_body(block, a, b, both, ct, columns, sum);
}
#endif

static AddBlock add_block_kernel(void)
{
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
    if (strcmp(fastgrid_kernel(), "portable") != 0) // AVX2 and FMA, or more
        return add_block_avx2;
#endif
    return add_block_portable;
}

// out = S c for the columns of c (m rows of n coefficients, one per orbital), from the blocks
// of S computed on the way and never stored: big bases (a lattice of a thousand molecules)
// need only the blocks of shells near each other.
void apply_overlap(const Mol *mol, const double *c, int m, double *out)
{
    std::vector<FlatShell> shells;
    const int n = mol->nBasisFunctions;
    std::fill(out, out + (size_t)m * n, 0.0);
    if (!flat_shells(mol, &shells))
        return;
    std::vector<std::vector<Term>> terms(shells.size());
    std::vector<double> reach(shells.size());
    for (size_t i = 0; i < shells.size(); i++) {
        terms_of(shells[i].kind, &terms[i]);
        reach[i] = smallest_exponent(shells[i].shell);
    }
    // Rows of shells taken in turn by the workers, each into its own sum; the sums are added
    // in worker order. The coefficients and the sums are held function by function (the m
    // columns of a function side by side), so the loop over the columns is the innermost and
    // runs over contiguous memory; every sum takes its terms in the same order as column by
    // column, so the values are the same to the bit.
    const size_t nshells = shells.size();
    const int workers =
        nshells < 200 ? 1 : std::min(8, std::max(1, (int)std::thread::hardware_concurrency()));
    const size_t columns = (size_t)m;
    std::vector<double> ct((size_t)n * columns);
    for (size_t k = 0; k < columns; k++)
        for (int f = 0; f < n; f++)
            ct[(size_t)f * columns + k] = c[k * n + f];
    std::vector<std::vector<double>> sums(workers, std::vector<double>((size_t)n * columns, 0.0));
    const AddBlock add_block = add_block_kernel();
    auto work = [&](int worker) {
        double *sum = sums[worker].data();
        double block[SHELL_MAX_FUNCTIONS][SHELL_MAX_FUNCTIONS];
        for (size_t i = worker; i < nshells; i += workers)
            for (size_t j = 0; j <= i; j++) {
                const FlatShell &a = shells[i], &b = shells[j];
                double ab2 = 0.0;
                for (int k = 0; k < 3; k++)
                    ab2 += (a.centre[k] - b.centre[k]) * (a.centre[k] - b.centre[k]);
                const double mu = reach[i] * reach[j] / (reach[i] + reach[j]);
                if (mu * ab2 > OVERLAP_CUTOFF)
                    continue;
                for (int x = 0; x < a.count; x++)
                    for (int y = 0; y < b.count; y++)
                        block[x][y] = 0.0;
                if (!pair_block(a, b, terms[i], terms[j], block))
                    continue;
                add_block(block, a, b, i != j, ct.data(), columns, sum);
            }
    };
    std::vector<std::thread> pool;
    for (int t = 1; t < workers; t++)
        pool.emplace_back(work, t);
    work(0);
    for (std::thread &t : pool)
        t.join();
    for (const std::vector<double> &p : sums)
        for (size_t k = 0; k < columns; k++)
            for (int f = 0; f < n; f++)
                out[k * n + f] += p[(size_t)f * columns + k];
}

} // namespace

double *overlap_matrix(const Mol *mol)
{
    if (!mol || mol->nBasisFunctions <= 0)
        return nullptr;
    std::vector<FlatShell> shells;
    if (!flat_shells(mol, &shells))
        return nullptr;
    const int n = mol->nBasisFunctions;
    double *s = (double *)mem_calloc((size_t)n * n, sizeof(double));
    if (!s)
        return nullptr;
    std::vector<std::vector<Term>> terms(shells.size());
    for (size_t i = 0; i < shells.size(); i++)
        terms_of(shells[i].kind, &terms[i]);
    double block[SHELL_MAX_FUNCTIONS][SHELL_MAX_FUNCTIONS];
    for (size_t i = 0; i < shells.size(); i++)
        for (size_t j = 0; j <= i; j++) {
            const FlatShell &a = shells[i], &b = shells[j];
            for (int x = 0; x < a.count; x++)
                for (int y = 0; y < b.count; y++)
                    block[x][y] = 0.0;
            pair_block(a, b, terms[i], terms[j], block);
            for (int x = 0; x < a.count; x++)
                for (int y = 0; y < b.count; y++) {
                    s[(size_t)(a.first + x) * n + b.first + y] = block[x][y];
                    s[(size_t)(b.first + y) * n + a.first + x] = block[x][y];
                }
        }
    return s;
}

// ---- orthonormality ----

namespace
{

struct Occupied {
    const double *c;
    double occ;
    int spin; // 0 alpha, 1 beta
};

void occupied_orbitals(const Mol *mol, std::vector<Occupied> *out)
{
    for (int spin = 0; spin < 2; spin++) {
        const MolecularOrbital *orbitals = spin ? mol->betaOrbital : mol->alphaOrbital;
        if (!orbitals)
            continue;
        for (int i = 0; i < mol->nMolecularOrbitals; i++)
            if (orbitals[i].occ > 0.0f && orbitals[i].coefficient)
                out->push_back({orbitals[i].coefficient, orbitals[i].occ, spin});
    }
}

// The tests of several readings that differ only in a scale of each orbital coefficient
// (`scales`: one vector of n factors per reading, an empty one for none), against S or,
// without it, the blocks of S near each other computed on the way, once for all readings.
std::vector<Orthonormality> test_readings(const Mol *mol, const double *s,
                                          const std::vector<std::vector<double>> &scales)
{
    std::vector<Orthonormality> results(scales.size(), Orthonormality{0, 0.0, 0.0});
    std::vector<Occupied> occupied;
    occupied_orbitals(mol, &occupied);
    const int n = mol->nBasisFunctions;
    const size_t m = occupied.size(), readings = scales.size();
    if (m == 0 || readings == 0)
        return results;
    // C (scaled) of every reading and S C, (readings m) x n each
    std::vector<double> c(readings * m * n), sc(readings * m * n);
    for (size_t r = 0; r < readings; r++)
        for (size_t k = 0; k < m; k++) {
            double *row = &c[(r * m + k) * n];
            for (int i = 0; i < n; i++)
                row[i] = occupied[k].c[i] * (scales[r].empty() ? 1.0 : scales[r][i]);
        }
    const size_t columns = readings * m;
    if (!s)
        apply_overlap(mol, c.data(), (int)columns, sc.data());
    for (size_t k = 0; s && k < columns; k++) {
        const double *ck = &c[k * n];
        double *out = &sc[k * n];
        for (int i = 0; i < n; i++) {
            const double *row = s + (size_t)i * n;
            double v = 0.0;
            for (int j = 0; j < n; j++)
                v += row[j] * ck[j];
            out[i] = v;
        }
    }
    for (size_t r = 0; r < readings; r++) {
        Orthonormality &result = results[r];
        result.orbitals = (int)m;
        const double *cr = &c[r * m * n], *scr = &sc[r * m * n];
        double trace = 0.0, electrons = 0.0;
        for (size_t k = 0; k < m; k++) {
            // Eight of the products c_k . (S c_l) side by side, each summed in order of i.
            double products[8];
            for (size_t l = 0; l <= k; l++) {
                if (l % 8 == 0) {
                    const size_t count = std::min<size_t>(8, k + 1 - l);
                    for (size_t b = 0; b < 8; b++)
                        products[b] = 0.0;
                    const double *ck = &cr[k * n], *sl = &scr[l * n];
                    if (count == 8)
                        for (int i = 0; i < n; i++)
                            for (size_t b = 0; b < 8; b++)
                                products[b] += ck[i] * sl[b * n + i];
                    else
                        for (size_t b = 0; b < count; b++)
                            for (int i = 0; i < n; i++)
                                products[b] += ck[i] * sl[b * n + i];
                }
                if (occupied[k].spin != occupied[l].spin)
                    continue;
                double v = products[l % 8];
                if (k == l) {
                    trace += occupied[k].occ * v;
                    v -= 1.0;
                }
                if (!std::isfinite(v))
                    v = HUGE_VAL;
                if (fabs(v) > result.max_deviation)
                    result.max_deviation = fabs(v);
            }
            electrons += occupied[k].occ;
        }
        result.electron_error = trace - electrons;
    }
    return results;
}

Orthonormality test_orbitals(const Mol *mol, const double *s, const double *scale)
{
    std::vector<std::vector<double>> one(1);
    if (scale)
        one[0].assign(scale, scale + mol->nBasisFunctions);
    return test_readings(mol, s, one)[0];
}

// (2n-1)!!
double odd_factorial(int n)
{
    double v = 1.0;
    for (int k = 2 * n - 1; k > 1; k -= 2)
        v *= k;
    return v;
}

// The factor each orbital coefficient takes under a convention that rescales functions
// (x^l-normalised Cartesian components, unnormalised contractions); 0 when the convention
// changes nothing for this basis.
int convention_scales(const Mol *mol, int convention, std::vector<double> *scale)
{
    std::vector<FlatShell> shells;
    if (!flat_shells(mol, &shells))
        return 0;
    scale->assign(mol->nBasisFunctions, 1.0);
    int changed = 0;
    for (const FlatShell &f : shells) {
        if (convention == NORM_X_TO_THE_L) {
            const int l = shell_degree(f.kind);
            if (shell_is_pure(f.kind) || l < 2)
                continue;
            // A component x^a y^b z^c normalised like x^l is ours times
            // sqrt((2a-1)!!(2b-1)!!(2c-1)!! / (2l-1)!!).
            int n = 0;
            const ShellTerm *t = shell_terms(f.kind, &n);
            for (int i = 0; i < n; i++) {
                double d = odd_factorial(t[i].a) * odd_factorial(t[i].b) * odd_factorial(t[i].c);
                (*scale)[f.first + t[i].f] = sqrt(d / odd_factorial(l));
                changed = 1;
            }
        } else if (convention == NORM_ORCA_SIGNS) {
            // f(+3), f(-3); g(+3), g(-3), g(+4), g(-4) in our order
            if (f.kind == SHELL_F7) {
                (*scale)[f.first + 5] = (*scale)[f.first + 6] = -1.0;
                changed = 1;
            } else if (f.kind == SHELL_G9) {
                for (int i = 5; i < 9; i++)
                    (*scale)[f.first + i] = -1.0;
                changed = 1;
            }
        } else if (convention == NORM_UNNORMALISED) {
            const double *norm = f.shell->contraction_norm;
            for (int i = 0; i < f.count; i++) {
                double v = f.kind == SHELL_SP && i > 0 ? norm[1] : norm[0];
                if (v > 0.0 && fabs(v - 1.0) > 1e-9) {
                    (*scale)[f.first + i] = v;
                    changed = 1;
                }
            }
        }
    }
    return changed;
}

// The contraction coefficients of every shell, to try and undo a convention on the basis.
struct SavedBasis {
    std::vector<double> coeff, coeff2, norms;
};

void save_basis(const Mol *mol, SavedBasis *saved)
{
    for (const AtoM *a = mol->firstatom; a; a = a->next)
        for (const Shell *s = a->firstshell; s; s = s->next) {
            saved->norms.push_back(s->contraction_norm[0]);
            saved->norms.push_back(s->contraction_norm[1]);
            for (const Gauss *g = s->firstgauss; g; g = g->next) {
                saved->coeff.push_back(g->coeff);
                saved->coeff2.push_back(g->coeff2);
            }
        }
}

void restore_basis(Mol *mol, const SavedBasis &saved)
{
    size_t k = 0, m = 0;
    for (AtoM *a = mol->firstatom; a; a = a->next)
        for (Shell *s = a->firstshell; s; s = s->next) {
            s->contraction_norm[0] = saved.norms[m++];
            s->contraction_norm[1] = saved.norms[m++];
            for (Gauss *g = s->firstgauss; g; g = g->next, k++) {
                g->coeff = saved.coeff[k];
                g->coeff2 = saved.coeff2[k];
            }
        }
}

// Contraction coefficients that held the primitive norms already: the reader's product with
// them is undone, and the shells normalised again. 0 when the basis has no contraction to
// change (every shell one primitive).
int undo_primitive_norms(Mol *mol)
{
    int changed = 0;
    for (AtoM *a = mol->firstatom; a; a = a->next)
        for (Shell *s = a->firstshell; s; s = s->next) {
            const int l = s->n_base == SHELL_SP ? 0 : shell_degree(s->n_base);
            if (l < 0)
                continue;
            if (s->firstgauss && s->firstgauss->next)
                changed = 1;
            for (Gauss *g = s->firstgauss; g; g = g->next) {
                g->coeff /= gauss_norm(l, g->exponent);
                if (s->n_base == SHELL_SP)
                    g->coeff2 /= gauss_norm(1, g->exponent);
            }
        }
    if (!changed)
        return 0;
    Mol *kept = actualmol;
    actualmol = mol;
    normalize_gaussians();
    actualmol = kept;
    return 1;
}

void scale_orbitals(Mol *mol, const std::vector<double> &scale)
{
    for (int spin = 0; spin < 2; spin++) {
        MolecularOrbital *orbitals = spin ? mol->betaOrbital : mol->alphaOrbital;
        if (!orbitals)
            continue;
        for (int i = 0; i < mol->nMolecularOrbitals; i++)
            if (orbitals[i].coefficient)
                for (int j = 0; j < mol->nBasisFunctions; j++)
                    orbitals[i].coefficient[j] *= scale[j];
    }
}

int passes(const Orthonormality &r)
{
    return r.max_deviation <= NORM_TOLERANCE && fabs(r.electron_error) <= NORM_TOLERANCE * 10;
}

// Within the precision of the file, and a hundred times better than `standard`.
int passes_roughly(const Orthonormality &r, const Orthonormality &standard)
{
    return r.max_deviation <= NORM_PRECISION && r.max_deviation * 100 < standard.max_deviation;
}

} // namespace

Orthonormality orthonormality(const Mol *mol, const double *s)
{
    return test_orbitals(mol, s, nullptr);
}

void norm_convention_name(int convention, char *text, size_t size)
{
    static const char *const names[4] = {"primitive-normalised coefficients",
                                         "components normalised like x^l",
                                         "unnormalised contractions", "ORCA signs"};
    text[0] = '\0';
    if (convention == NORM_STANDARD) {
        copy_text(text, size, "standard");
        return;
    }
    std::string joined;
    for (int flag = 0; flag < 4; flag++)
        if (convention & (1 << flag)) {
            if (!joined.empty())
                joined += " + ";
            joined += names[flag];
        }
    copy_text(text, size, joined.c_str());
}

// The order combinations are tried in: the single conventions first.
static const int TRIAL_ORDER[] = {NORM_PRIMITIVE,
                                  NORM_X_TO_THE_L,
                                  NORM_UNNORMALISED,
                                  NORM_PRIMITIVE | NORM_ORCA_SIGNS,
                                  NORM_ORCA_SIGNS,
                                  NORM_PRIMITIVE | NORM_X_TO_THE_L,
                                  NORM_PRIMITIVE | NORM_UNNORMALISED,
                                  NORM_X_TO_THE_L | NORM_UNNORMALISED,
                                  NORM_PRIMITIVE | NORM_X_TO_THE_L | NORM_UNNORMALISED};

// The log line of an adopted convention.
static const char *convention_note(int convention)
{
    if (convention == NORM_PRIMITIVE)
        return "contraction coefficients include primitive normalisation";
    if (convention == NORM_X_TO_THE_L)
        return "Cartesian components normalised like x^l";
    if (convention == NORM_UNNORMALISED)
        return "contracted functions not normalised";
    if (convention == (NORM_PRIMITIVE | NORM_ORCA_SIGNS))
        return "contraction coefficients include primitive normalisation, f and g functions "
               "of m = +-3, +-4 of opposite sign (ORCA)";
    return nullptr;
}

int check_normalisation(Mol *mol, const char *file, const char *what)
{
    if (!mol || !mol->alphaOrbital || mol->nMolecularOrbitals <= 0)
        return -1;
    const int kind = mol->alphaOrbital[0].flag;
    if (kind != WF_GAUSSIAN && kind != WF_GAMESS && kind != WF_HONDO)
        return -1;
    std::vector<FlatShell> shells;
    if (mol->nBasisFunctions <= 0 || !flat_shells(mol, &shells))
        return -1;
    // The readings of one basis are tested in one pass over its integrals: first the
    // standard one with those that only rescale coefficients, then, when none of them passes,
    // those of the basis with the primitive norms taken out of its coefficients.
    Orthonormality standard = {0, 0.0, 0.0}, result = standard;
    int adopted = -1;
    std::string tried;
    for (int primitive = 0; primitive < 2 && adopted < 0; primitive++) {
        SavedBasis saved;
        if (primitive) {
            save_basis(mol, &saved);
            if (!undo_primitive_norms(mol)) {
                restore_basis(mol, saved);
                break;
            }
        }
        std::vector<int> conventions;
        std::vector<std::vector<double>> scales;
        if (!primitive) {
            conventions.push_back(NORM_STANDARD);
            scales.emplace_back();
        }
        for (int c : TRIAL_ORDER) {
            if (((c & NORM_PRIMITIVE) != 0) != (primitive != 0))
                continue;
            std::vector<double> scale(mol->nBasisFunctions, 1.0), part;
            int applies = 1;
            for (int flag : {NORM_X_TO_THE_L, NORM_UNNORMALISED, NORM_ORCA_SIGNS})
                if (c & flag) {
                    if (!convention_scales(mol, flag, &part))
                        applies = 0;
                    else
                        for (size_t i = 0; i < scale.size(); i++)
                            scale[i] *= part[i];
                }
            if (!applies)
                continue;
            conventions.push_back(c);
            scales.push_back(scale);
        }
        // The readings in the order of the trials, computed as they are needed: the first that
        // passes ends them (a reading's figures are the same alone or beside the others).
        std::vector<Orthonormality> results;
        auto reading = [&](size_t k) {
            if (k >= results.size()) {
                std::vector<Orthonormality> more = test_readings(
                    mol, nullptr,
                    decltype(scales)(scales.begin() + results.size(), scales.begin() + k + 1));
                results.insert(results.end(), more.begin(), more.end());
            }
            return results[k];
        };
        size_t first = 0;
        if (!primitive) {
            standard = result = reading(0);
            if (standard.orbitals == 0)
                return -1;
            if (passes(standard)) {
                adopted = NORM_STANDARD;
                break;
            }
            first = 1;
        }
        // The first in the order of the trials that passes.
        for (size_t k = first; k < conventions.size() && adopted < 0; k++)
            if (passes(reading(k)) || passes_roughly(reading(k), standard)) {
                if (!scales[k].empty())
                    scale_orbitals(mol, scales[k]);
                adopted = conventions[k];
                result = reading(k);
            }
        if (adopted < 0)
            for (size_t k = first; k < conventions.size(); k++) {
                char name[96], item[160];
                norm_convention_name(conventions[k], name, sizeof name);
                snprintf(item, sizeof item, "%s%s %.2g", tried.empty() ? "" : ", ", name,
                         reading(k).max_deviation);
                tried += item;
            }
        if (primitive && adopted < 0)
            restore_basis(mol, saved);
    }
    if (adopted < 0 && standard.max_deviation <= NORM_PRECISION) {
        copy_text(mol->norm_convention, sizeof mol->norm_convention, "standard");
        mol->norm_deviation = standard.max_deviation;
        char line[1400];
        snprintf(line, sizeof line,
                 "%s %s: orbitals orthonormal within %.1e (the precision of the file)", what, file,
                 standard.max_deviation);
        log_long(line);
        return NORM_STANDARD;
    }
    if (adopted < 0) {
        copy_text(mol->norm_convention, sizeof mol->norm_convention, "standard");
        mol->norm_deviation = standard.max_deviation;
        std::string line(1024 + tried.size(), '\0');
        snprintf(&line[0], line.size(),
                 "%s %s: orbitals are not orthonormal: largest deviation %g (tr(PS) - N = %g; "
                 "other conventions: %s)",
                 what, file, standard.max_deviation, standard.electron_error,
                 tried.empty() ? "none applies" : tried.c_str());
        log_long(line.c_str());
        char text[512];
        snprintf(text, sizeof text, "%s\norbitals are not orthonormal: largest deviation %g", file,
                 standard.max_deviation);
        showinfobox(text);
        return NORM_STANDARD;
    }
    char name[96];
    norm_convention_name(adopted, name, sizeof name);
    copy_text(mol->norm_convention, sizeof mol->norm_convention, name);
    mol->norm_deviation = result.max_deviation;
    char line[1400];
    if (adopted == NORM_STANDARD) {
        snprintf(line, sizeof line, "%s %s: orbitals orthonormal (largest deviation %.1e)", what,
                 file, result.max_deviation);
    } else {
        const char *note = convention_note(adopted);
        snprintf(line, sizeof line,
                 "%s %s: %s%s (standard reading: largest deviation %g); corrected", what, file,
                 note ? note : "basis of ", note ? "" : name, standard.max_deviation);
    }
    log_long(line);
    return adopted;
}
