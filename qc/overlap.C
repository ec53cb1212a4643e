// qc/overlap.C: overlap integrals of contracted Gaussian shells by the Obara-Saika recurrence
// of one-dimensional overlaps, over the monomials each shell kind is made of (qc/shells.h), and
// the normalisation check of the orbitals a reader has read.
#include "qc/overlap.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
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

// (pi / p)^1.5 by the exponent sum p: a basis has few distinct sums (the atoms of an element
// share their exponents), and pow gives the same value for the same p, so each is computed
// once per slot.
struct GaussianFactors {
    static const int SLOTS = 1024;
    uint64_t key[SLOTS] = {};
    double value[SLOTS];
    bool used[SLOTS] = {};

    double of(double p)
    {
        uint64_t bits;
        memcpy(&bits, &p, sizeof bits);
        const size_t slot = (size_t)((bits * 0x9e3779b97f4a7c15ull) >> 54);
        if (!used[slot] || key[slot] != bits) {
            used[slot] = true;
            key[slot] = bits;
            value[slot] = pow(PI / p, 1.5);
        }
        return value[slot];
    }
};

// The block of S between shells a and b (block[i][j]: function i of a, j of b); 0 when every
// primitive pair is past the cutoff (the block is then left as it was: zero).
int pair_block(const FlatShell &a, const FlatShell &b, const std::vector<Term> &ta,
               const std::vector<Term> &tb, double block[SHELL_MAX_FUNCTIONS][SHELL_MAX_FUNCTIONS],
               GaussianFactors *factors)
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
            const double pre = exp(-mu * ab2) * factors->of(p);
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

// The blocks of S between shells near each other, as a pass over the shell pairs computes
// them: kept for the next reading of the same basis when the basis is small enough that they
// all fit (a few functions), else computed again each time.
struct PairBlocks {
    bool kept = false;
    std::vector<std::vector<int>> partners;  // per shell i: the shells j <= i with a block
    std::vector<std::vector<double>> values; // their blocks, a.count x b.count each, in turn
};

// The most functions whose blocks are kept: at most n (n + 1) / 2 doubles, 64 MB.
const int KEEP_BLOCKS_UP_TO = 4000;

// One row of S c through the kept blocks: function f of shell A against the shells B near it,
// in the order of B; S(f, t) for the t-th function of B is block[f * rs + t * ts].
struct RowPiece {
    const double *block;
    int rs, ts, first, count;
};

// Columns k .. k + W - 1 of row_times_columns_body, summed in registers.
template <int W>
static inline __attribute__((always_inline)) void row_block(const RowPiece *pieces, size_t npieces,
                                                            int f, const double *c, size_t columns,
                                                            size_t k, double *sum)
{
    double o[W];
    for (int u = 0; u < W; u++)
        o[u] = sum[k + u];
    for (size_t p = 0; p < npieces; p++) {
        const RowPiece &piece = pieces[p];
        double v[W] = {};
        const double *s = piece.block + (size_t)f * piece.rs;
        for (int t = 0; t < piece.count; t++) {
            const double s_ft = s[(size_t)t * piece.ts];
            const double *__restrict ct = c + (size_t)(piece.first + t) * columns + k;
            for (int u = 0; u < W; u++)
                v[u] += s_ft * ct[u];
        }
        for (int u = 0; u < W; u++)
            o[u] += v[u];
    }
    for (int u = 0; u < W; u++)
        sum[k + u] = o[u];
}

// sum_f plus, for each piece in turn, the sum over t of S(f, t) c_t (summed from zero), for
// the `columns` columns side by side: the order in which the pass over the shell pairs adds
// the same terms. Columns are summed in registers, 16 or 8 at a time (four to an instruction
// where the CPU has AVX2; 16 keep enough sums in flight to hide the latency of the
// additions); every value takes the same roundings in the same order as one column at a
// time, so the values are the same to the bit (no FMA: a fused multiply-add rounds once where
// these round twice).
static inline __attribute__((always_inline)) void
row_times_columns_body(const RowPiece *pieces, size_t npieces, int f, const double *c,
                       size_t columns, double *sum)
{
    size_t k = 0;
    for (; k + 16 <= columns; k += 16)
        row_block<16>(pieces, npieces, f, c, columns, k, sum);
    for (; k + 8 <= columns; k += 8)
        row_block<8>(pieces, npieces, f, c, columns, k, sum);
    for (; k < columns; k++)
        row_block<1>(pieces, npieces, f, c, columns, k, sum);
}

using RowTimesColumns = void (*)(const RowPiece *, size_t, int, const double *, size_t, double *);

static void row_times_columns_portable(const RowPiece *pieces, size_t npieces, int f,
                                       const double *c, size_t columns, double *sum)
{
    row_times_columns_body(pieces, npieces, f, c, columns, sum);
}

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
__attribute__((target("avx2"))) static void row_times_columns_avx2(const RowPiece *pieces,
                                                                   size_t npieces, int f,
                                                                   const double *c, size_t columns,
                                                                   double *sum)
{
    row_times_columns_body(pieces, npieces, f, c, columns, sum);
}
#endif

// The grids' choice of loops (ORVALIS_SIMD=0 keeps the baseline ones here too).
static RowTimesColumns row_times_columns_kernel(void)
{
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
    if (strcmp(fastgrid_kernel(), "portable") != 0)
        return row_times_columns_avx2;
#endif
    return row_times_columns_portable;
}

// sum = S c through the kept blocks, one row of S at a time (one worker's sum).
void apply_kept_blocks(const std::vector<FlatShell> &shells, const PairBlocks &blocks,
                       const double *ct, size_t columns, double *sum)
{
    const RowTimesColumns row_times_columns = row_times_columns_kernel();
    const size_t nshells = shells.size();
    // For each shell A the kept blocks of the shells B > A with it, B ascending.
    std::vector<std::vector<std::pair<int, const double *>>> above(nshells);
    for (size_t b = 0; b < nshells; b++) {
        const double *block = blocks.values[b].data();
        for (int j : blocks.partners[b]) {
            if ((size_t)j < b)
                above[(size_t)j].emplace_back((int)b, block);
            block += shells[b].count * shells[(size_t)j].count;
        }
    }
    std::vector<RowPiece> pieces;
    for (size_t a = 0; a < nshells; a++) {
        const FlatShell &sa = shells[a];
        pieces.clear();
        const double *block = blocks.values[a].data();
        for (int j : blocks.partners[a]) {
            const FlatShell &sb = shells[(size_t)j];
            pieces.push_back({block, sb.count, 1, sb.first, sb.count});
            block += sa.count * sb.count;
        }
        for (const auto &b : above[a]) {
            const FlatShell &sb = shells[(size_t)b.first];
            pieces.push_back({b.second, 1, sa.count, sb.first, sb.count});
        }
        for (int f = 0; f < sa.count; f++)
            row_times_columns(pieces.data(), pieces.size(), f, ct, columns,
                              sum + (size_t)(sa.first + f) * columns);
    }
}

// out = S c for the columns of c (m rows of n coefficients, one per orbital), from the blocks
// of S computed on the way (or kept in `blocks` by an earlier call for the same basis) and
// never stored whole: big bases (a lattice of a thousand molecules) need only the blocks of
// shells near each other.
void apply_overlap(const Mol *mol, const double *c, int m, double *out, PairBlocks *blocks)
{
    std::vector<FlatShell> shells;
    const int n = mol->nBasisFunctions;
    std::fill(out, out + (size_t)m * n, 0.0);
    if (!flat_shells(mol, &shells))
        return;
    const size_t nshells = shells.size();
    const bool keep = !blocks->kept && n <= KEEP_BLOCKS_UP_TO;
    if (keep) {
        blocks->partners.assign(nshells, {});
        blocks->values.assign(nshells, {});
    }
    std::vector<std::vector<Term>> terms(nshells);
    std::vector<double> reach(nshells);
    for (size_t i = 0; i < nshells && !blocks->kept; i++) {
        terms_of(shells[i].kind, &terms[i]);
        reach[i] = smallest_exponent(shells[i].shell);
    }
    // Rows of shells taken in turn by the workers, each into its own sum; the sums are added
    // in worker order. The coefficients and the sums are held function by function (the m
    // columns of a function side by side), so the loop over the columns is the innermost and
    // runs over contiguous memory; every sum takes its terms in the same order as column by
    // column, so the values are the same to the bit.
    const int workers =
        nshells < 200 ? 1 : std::min(8, std::max(1, (int)std::thread::hardware_concurrency()));
    const size_t columns = (size_t)m;
    std::vector<double> ct((size_t)n * columns);
    for (size_t k = 0; k < columns; k++)
        for (int f = 0; f < n; f++)
            ct[(size_t)f * columns + k] = c[k * n + f];
    std::vector<std::vector<double>> sums(workers, std::vector<double>((size_t)n * columns, 0.0));
    // The pass over the shell pairs: `apply` adds each block's products to the worker's sum;
    // without it the blocks are only kept.
    auto work = [&](int worker, bool apply) {
        const bool reuse = blocks->kept;
        const RowTimesColumns row_times_columns = row_times_columns_kernel();
        double *sum = sums[worker].data();
        double computed[SHELL_MAX_FUNCTIONS][SHELL_MAX_FUNCTIONS];
        std::unique_ptr<GaussianFactors> factors(new GaussianFactors);
        for (size_t i = worker; i < nshells; i += workers) {
            const FlatShell &a = shells[i];
            const size_t kept_pairs = reuse ? blocks->partners[i].size() : i + 1;
            const double *kept_values = reuse ? blocks->values[i].data() : nullptr;
            for (size_t p = 0; p < kept_pairs; p++) {
                const size_t j = reuse ? (size_t)blocks->partners[i][p] : p;
                const FlatShell &b = shells[j];
                // The block and the distance between its rows.
                const double *block = computed[0];
                int row = SHELL_MAX_FUNCTIONS;
                if (reuse) {
                    block = kept_values;
                    row = b.count;
                    kept_values += a.count * b.count;
                } else {
                    double ab2 = 0.0;
                    for (int k = 0; k < 3; k++)
                        ab2 += (a.centre[k] - b.centre[k]) * (a.centre[k] - b.centre[k]);
                    const double mu = reach[i] * reach[j] / (reach[i] + reach[j]);
                    if (mu * ab2 > OVERLAP_CUTOFF)
                        continue;
                    for (int x = 0; x < a.count; x++)
                        for (int y = 0; y < b.count; y++)
                            computed[x][y] = 0.0;
                    if (!pair_block(a, b, terms[i], terms[j], computed, factors.get()))
                        continue;
                    if (keep) {
                        blocks->partners[i].push_back((int)j);
                        std::vector<double> &kept_row = blocks->values[i];
                        for (int x = 0; x < a.count; x++)
                            kept_row.insert(kept_row.end(), computed[x], computed[x] + b.count);
                    }
                }
                if (!apply)
                    continue;
                const RowPiece across = {block, row, 1, b.first, b.count},
                               down = {block, 1, row, a.first, a.count};
                for (int x = 0; x < a.count; x++)
                    row_times_columns(&across, 1, x, ct.data(), columns,
                                      sum + (size_t)(a.first + x) * columns);
                if (i != j)
                    for (int y = 0; y < b.count; y++)
                        row_times_columns(&down, 1, y, ct.data(), columns,
                                          sum + (size_t)(b.first + y) * columns);
            }
        }
    };
    auto run = [&](bool apply) {
        std::vector<std::thread> pool;
        for (int t = 1; t < workers; t++)
            pool.emplace_back(work, t, apply);
        work(0, apply);
        for (std::thread &t : pool)
            t.join();
    };
    if (keep) {
        run(false);
        blocks->kept = true;
    }
    // One worker's sums through the kept blocks take the same terms in the same order row by
    // row, without a pass over the pairs.
    if (blocks->kept && workers == 1)
        apply_kept_blocks(shells, *blocks, ct.data(), columns, sums[0].data());
    else
        run(true);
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
    GaussianFactors factors;
    for (size_t i = 0; i < shells.size(); i++)
        for (size_t j = 0; j <= i; j++) {
            const FlatShell &a = shells[i], &b = shells[j];
            for (int x = 0; x < a.count; x++)
                for (int y = 0; y < b.count; y++)
                    block[x][y] = 0.0;
            pair_block(a, b, terms[i], terms[j], block, &factors);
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

// d_l .. d_{l + W - 1} of dots_of, summed in registers.
template <int W>
__attribute__((always_inline)) inline void dots_block(const double *c, const double *s, int n,
                                                      size_t stride, size_t l, double *d)
{
    double v[W] = {};
    for (int i = 0; i < n; i++) {
        const double ci = c[i];
        const double *__restrict row = s + (size_t)i * stride + l;
        for (int u = 0; u < W; u++)
            v[u] += ci * row[u];
    }
    for (int u = 0; u < W; u++)
        d[l + u] = v[u];
}

// d_l = the sum over i < n of c_i s[i * stride + l], from zero in the order of i, for
// l < count; 16 or 8 sums at a time in registers, four to an instruction where the CPU has
// AVX2, each with the roundings of one sum at a time.
__attribute__((target_clones("avx2", "default"))) void
dots_of(const double *c, const double *s, int n, size_t stride, size_t count, double *d)
{
    size_t l = 0;
    for (; l + 16 <= count; l += 16)
        dots_block<16>(c, s, n, stride, l, d);
    for (; l + 8 <= count; l += 8)
        dots_block<8>(c, s, n, stride, l, d);
    for (; l < count; l++)
        dots_block<1>(c, s, n, stride, l, d);
}

// The tests of several readings that differ only in a scale of each orbital coefficient
// (`scales`: one vector of n factors per reading, an empty one for none), against S or,
// without it, the blocks of S near each other computed on the way (or kept in `blocks`).
std::vector<Orthonormality> test_readings(const Mol *mol, const double *s,
                                          const std::vector<std::vector<double>> &scales,
                                          PairBlocks *blocks)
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
        apply_overlap(mol, c.data(), (int)columns, sc.data(), blocks);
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
    // The products c_k . (S c)_l for l <= k, each summed over the functions in order; the
    // sums of one k run side by side over l (S c held function by function), which leaves
    // each its own order of terms.
    std::vector<double> sct(n * m), dots(m);
    for (size_t r = 0; r < readings; r++) {
        Orthonormality &result = results[r];
        result.orbitals = (int)m;
        const double *cr = &c[r * m * n], *scr = &sc[r * m * n];
        for (size_t l = 0; l < m; l++)
            for (int i = 0; i < n; i++)
                sct[(size_t)i * m + l] = scr[l * n + i];
        double trace = 0.0, electrons = 0.0;
        for (size_t k = 0; k < m; k++) {
            double *d = dots.data();
            dots_of(&cr[k * n], sct.data(), n, m, k + 1, d);
            for (size_t l = 0; l <= k; l++) {
                if (occupied[k].spin != occupied[l].spin)
                    continue;
                double v = d[l];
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
    PairBlocks blocks;
    return test_readings(mol, s, one, &blocks)[0];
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
    // The readings of one basis: first the standard one with those that only rescale
    // coefficients, then, when none of them passes, those of the basis with the primitive
    // norms taken out of its coefficients.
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
        // A small basis keeps its blocks of S, and its readings are tested one at a time
        // until one passes; a big one tests them all in one pass over its integrals. Each
        // reading's result is the same either way.
        PairBlocks blocks;
        const bool one_by_one = mol->nBasisFunctions <= KEEP_BLOCKS_UP_TO;
        std::vector<Orthonormality> results(scales.size());
        auto test = [&](size_t k) {
            if (!one_by_one) {
                if (k == 0)
                    results = test_readings(mol, nullptr, scales, &blocks);
                return results[k];
            }
            results[k] = test_readings(mol, nullptr, {scales[k]}, &blocks)[0];
            return results[k];
        };
        size_t first = 0;
        if (!primitive) {
            standard = result = test(0);
            if (standard.orbitals == 0)
                return -1;
            if (passes(standard)) {
                adopted = NORM_STANDARD;
                break;
            }
            first = 1;
        } else if (!scales.empty()) {
            test(0);
        }
        // The first in the order of the trials that passes; when none does, all were tried.
        size_t tested = first;
        for (; tested < conventions.size() && adopted < 0; tested++) {
            if (tested > 0 && one_by_one)
                test(tested);
            if (passes(results[tested]) || passes_roughly(results[tested], standard)) {
                if (!scales[tested].empty())
                    scale_orbitals(mol, scales[tested]);
                adopted = conventions[tested];
                result = results[tested];
            }
        }
        for (size_t k = first; k < conventions.size() && adopted < 0; k++) {
            char name[96], item[160];
            norm_convention_name(conventions[k], name, sizeof name);
            snprintf(item, sizeof item, "%s%s %.2g", tried.empty() ? "" : ", ", name,
                     results[k].max_deviation);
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
