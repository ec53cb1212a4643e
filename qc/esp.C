// qc/esp.C: the exact electrostatic potential (see qc/esp.h). The shells are taken apart into
// primitives of one angular momentum, each function a sum of Cartesian monomials times the
// contracted radial part (the same functions calc_chi evaluates), so every shell kind with a
// table of monomials takes the same road. For each pair of primitives the density-weighted
// product becomes Hermite coefficients D_tuv at P (McMurchie-Davidson E coefficients); at a point
// C the product contributes (2 pi / p) sum_tuv D_tuv R_tuv(p, P - C).
#include "qc/esp.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <thread>
#include <tuple>
#include <type_traits>
#include <vector>

#include "qc/basis.h"
#include "qc/evaluate.h"
#include "qc/fastgrid.h"
#include "qc/shells.h"

static const double PI = 3.141592653589793;

// ---- Hermite indices ----

// Hermite Gaussians (t, u, v) up to total order HMAX, sorted by t + u + v, so the first
// hermite_count(L) of them are those up to order L.
#define HMAX (2 * ESP_MAX_DEGREE)

static constexpr int hermite_count(int order)
{
    return (order + 1) * (order + 2) * (order + 3) / 6;
}

struct HermiteStep {
    int axis;  // the axis whose index this entry raised from its source
    int from;  // (t, u, v) minus one along axis
    int back;  // minus two along axis; -1 when that index was 0 or 1
    int times; // the index along axis minus 1
};

struct HermiteTable {
    int index[HMAX + 1][HMAX + 1][HMAX + 1] = {};
    int tuv[hermite_count(HMAX)][3] = {};
    HermiteStep step[hermite_count(HMAX)] = {};
    constexpr HermiteTable()
    {
        int n = 0;
        for (int order = 0; order <= HMAX; order++)
            for (int t = order; t >= 0; t--)
                for (int u = order - t; u >= 0; u--) {
                    int v = order - t - u;
                    index[t][u][v] = n;
                    tuv[n][0] = t;
                    tuv[n][1] = u;
                    tuv[n][2] = v;
                    n++;
                }
        for (int e = 0; e < n; e++) {
            int a[3] = {tuv[e][0], tuv[e][1], tuv[e][2]};
            int axis = a[0] > 0 ? 0 : a[1] > 0 ? 1 : 2;
            step[e].axis = axis;
            if (a[0] + a[1] + a[2] == 0) {
                step[e].from = step[e].back = -1;
                step[e].times = 0;
                continue;
            }
            a[axis]--;
            step[e].from = index[a[0]][a[1]][a[2]];
            step[e].times = a[axis];
            if (a[axis] > 0) {
                a[axis]--;
                step[e].back = index[a[0]][a[1]][a[2]];
            } else {
                step[e].back = -1;
            }
        }
    }
};

static constexpr HermiteTable HERMITE{};

static const HermiteTable &hermite(void) { return HERMITE; }

// ---- the Boys function ----

// F_n on a table of arguments 0, STEP, 2 STEP ... TABLE_END, n up to HMAX + TAYLOR; between the
// nodes a Taylor series of TAYLOR terms (|dT| <= STEP / 2: the remainder is below
// 0.025^7 / 7!, 1.2e-15 of F_n), then down to F_0 by F_{n-1} = (2T F_n + e^-T) / (2n - 1).
#define BOYS_STEP           0.05
#define BOYS_TABLE_END      36.0
#define BOYS_NO_EXPONENTIAL 100.0
#define BOYS_TAYLOR         7
#define BOYS_ROWS           ((int)(BOYS_TABLE_END / BOYS_STEP) + 2)
#define BOYS_ORDERS         (HMAX + BOYS_TAYLOR + 1)

struct BoysTable {
    double f[BOYS_ROWS][BOYS_ORDERS];
    BoysTable()
    {
        // F_n(T) = e^-T sum_i (2T)^i / ((2n+1)(2n+3) ... (2n+2i+1)): positive terms, summed
        // until they no longer change the sum.
        for (int k = 0; k < BOYS_ROWS; k++) {
            double t = k * BOYS_STEP;
            for (int n = 0; n < BOYS_ORDERS; n++) {
                double term = 1.0 / (2 * n + 1), sum = term;
                for (int i = 1; i < 2000; i++) {
                    term *= 2.0 * t / (2 * n + 2 * i + 1);
                    sum += term;
                    if (term < 1e-18 * sum)
                        break;
                }
                f[k][n] = exp(-t) * sum;
            }
        }
    }
};

static const BoysTable &boys_table(void)
{
    static const BoysTable table;
    return table;
}

void boys_function(int nmax, double t, double *f)
{
    if (!(t >= 0.0))
        t = 0.0;
    if (t >= BOYS_TABLE_END) {
        // erf(sqrt T) is 1 to double precision; upward from F_0 by
        // F_n = ((2n - 1) F_{n-1} - e^-T) / (2T), stable for T > n. Past BOYS_NO_EXPONENTIAL the
        // e^-T terms are below 1e-30 of F_n and left out.
        f[0] = 0.5 * sqrt(PI / t);
        const double half = 0.5 / t;
        if (t >= BOYS_NO_EXPONENTIAL) {
            for (int n = 1; n <= nmax; n++)
                f[n] = f[n - 1] * (2 * n - 1) * half;
        } else if (nmax > 0) {
            const double e = exp(-t);
            for (int n = 1; n <= nmax; n++)
                f[n] = ((2 * n - 1) * f[n - 1] - e) * half;
        }
        return;
    }
    const BoysTable &table = boys_table();
    const int k = (int)(t / BOYS_STEP + 0.5);
    const double d = k * BOYS_STEP - t; // -dT
    const double *row = table.f[k];
    double value = 0.0, power = 1.0;
    double terms[BOYS_TAYLOR];
    for (int j = 0; j < BOYS_TAYLOR; j++) {
        terms[j] = power;
        power *= d / (j + 1);
    }
    for (int j = BOYS_TAYLOR - 1; j >= 0; j--)
        value += row[nmax + j] * terms[j];
    f[nmax] = value;
    if (nmax > 0) {
        const double e = exp(-t), twice = 2.0 * t;
        for (int n = nmax; n > 0; n--)
            f[n - 1] = (twice * f[n] + e) / (2 * n - 1);
    }
}

// ---- shells as primitives of one degree ----

// One angular momentum of a shell kind: its functions as monomials (the shell kernel's terms,
// qc/shells.h), every kind the same way.
struct ShellPart {
    int degree;
    int second;                   // 1: from the coefficients coeff2 (the p of an SP shell)
    int first, size;              // its functions in the shell
    std::vector<ShellTerm> terms; // f counted from `first`
};

// The parts of a shell kind: one, or for an SP shell its s (the radial part alone, coeff) and
// its p (coeff2); empty for values that are no kind.
static std::vector<ShellPart> shell_parts(int kind)
{
    int count = 0;
    const ShellTerm *terms = shell_terms(kind, &count);
    const int functions = shell_function_count(kind);
    if (!terms || functions == 0)
        return {};
    if (kind == SHELL_SP) {
        ShellPart s = {0, 0, 0, 1, {{0, 0, 0, 0, 1.0}}};
        ShellPart p = {1, 1, 1, 3, {}};
        for (int t = 0; t < count; t++)
            p.terms.push_back(
                {terms[t].f - 1, terms[t].a, terms[t].b, terms[t].c, terms[t].factor});
        return {s, p};
    }
    ShellPart part = {shell_degree(kind), 0, 0, functions, {}};
    part.terms.assign(terms, terms + count);
    return {part};
}

// Cartesian monomials of one degree: x^a y^b z^c, a falling, then b.
static inline int cartesian_count(int degree) { return (degree + 1) * (degree + 2) / 2; }

static int cartesian_index(int degree, int a, int b)
{
    // (a, b) in the order a = degree ... 0, b = degree - a ... 0
    int before = 0;
    for (int i = degree; i > a; i--)
        before += degree - i + 1;
    return before + (degree - a - b);
}

static void cartesian_powers(int degree, int index, int *a, int *b, int *c)
{
    for (int i = degree; i >= 0; i--) {
        int row = degree - i + 1;
        if (index < row) {
            *a = i;
            *b = degree - i - index;
            *c = index;
            return;
        }
        index -= row;
    }
    *a = *b = *c = 0;
}

// One primitive of one part of one shell: the weights of its functions on the monomials.
struct Primitive {
    int atom;
    double center[3]; // bohr
    double alpha;
    int degree;
    int first, size;            // its functions in the basis
    std::vector<double> weight; // size x cartesian_count(degree)
};

// ---- multipoles as polynomials ----

// d^e (1/r) = H_e(X) / r^(2N+1), N = |e|, with H_e homogeneous of degree N, from H_0 = 1 and
// d_x (H / r^(2M+1)) = (r^2 d_x H - (2M + 1) x H) / r^(2M+3). Coefficients over the monomials
// of degree N in cartesian_index order.
struct HarmonicTable {
    std::vector<double> h[hermite_count(HMAX)];
    HarmonicTable()
    {
        const HermiteTable &t = hermite();
        h[0] = {1.0};
        for (int e = 1; e < hermite_count(HMAX); e++) {
            const HermiteStep &s = t.step[e];
            const std::vector<double> &from = h[s.from];
            const int m = t.tuv[s.from][0] + t.tuv[s.from][1] + t.tuv[s.from][2];
            std::vector<double> &to = h[e];
            to.assign(cartesian_count(m + 1), 0.0);
            for (int i = 0; i < cartesian_count(m); i++) {
                if (from[i] == 0.0)
                    continue;
                int pw[3];
                cartesian_powers(m, i, &pw[0], &pw[1], &pw[2]);
                // - (2m + 1) x_axis H
                int q[3] = {pw[0], pw[1], pw[2]};
                q[s.axis]++;
                to[cartesian_index(m + 1, q[0], q[1])] -= (2 * m + 1) * from[i];
                // r^2 d_axis H
                if (pw[s.axis] > 0) {
                    for (int x = 0; x < 3; x++) {
                        int r[3] = {pw[0], pw[1], pw[2]};
                        r[s.axis]--;
                        r[x] += 2;
                        to[cartesian_index(m + 1, r[0], r[1])] += pw[s.axis] * from[i];
                    }
                }
            }
        }
    }
};

static const HarmonicTable &harmonics(void)
{
    static const HarmonicTable table;
    return table;
}

// Multipole weights w_e (sum_e w_e d^e (1/r), Hermite order) as the coefficients of
// sum_N P_N(X) / r^(2N+1): P_N over the monomials of degree N, degree after degree.
static void multipole_polynomial(const double *w, int order, double *out)
{
    const HermiteTable &t = hermite();
    const HarmonicTable &harmonic = harmonics();
    std::fill(out, out + hermite_count(order), 0.0);
    for (int e = 0; e < hermite_count(order); e++) {
        if (w[e] == 0.0)
            continue;
        const int n = t.tuv[e][0] + t.tuv[e][1] + t.tuv[e][2];
        double *p = out + (n > 0 ? hermite_count(n - 1) : 0);
        const std::vector<double> &h = harmonic.h[e];
        for (int i = 0; i < cartesian_count(n); i++)
            p[i] += w[e] * h[i];
    }
}

// ---- the tables of a molecule ----

// A product of two primitives: Hermite coefficients at P, times 2 pi / p.
struct Product {
    double center[3];
    double p;
    double far; // Boys argument beyond which its multipoles give its potential
    int order;
    int offset; // into Plan::weights, hermite_count(order) values
};

// The products of one atom with itself, by increasing exponent, and for each k the multipole
// of products k ... count-1 at the nucleus.
struct AtomProducts {
    double center[3];
    int first, count;                         // into Plan::single
    std::vector<double> reach;                // per product, falling
    std::vector<int> tail_order, tail_offset; // per k; into Plan::weights (-1: none kept)
    std::vector<int> tail_next;               // per k: the first k' >= k with a tail kept, or count
};

struct Plan {
    std::vector<double> nucleus; // x, y, z (bohr), Z per atom
    std::vector<Product> single; // one-centre products, grouped by atom
    std::vector<AtomProducts> atoms;
    std::vector<double> weights;
    int ready = 0;
    const Mol *mol = nullptr; // the molecule and density source the tables are of
    int source = 0;
};

static Plan plan;
int esp_integrals_only = 0;

int esp_ready(void) { return plan.ready && plan.mol == actualmol && plan.source == datasource; }

void free_esp(void) { plan = Plan(); }

// The nuclear charge of an atom for the potential: the core-reduced charge of an atom whose inner
// electrons an effective core potential replaces, else its element's.
static double nuclear_charge(const AtoM *atom)
{
    return atom->core_charge > 0.0f ? atom->core_charge : atom->ord;
}

// The total density matrix, both triangles, n x n; empty when it cannot be built.
static std::vector<double> total_density(const Mol *mol, const char **why)
{
    const int n = mol->nBasisFunctions;
    std::vector<double> p;
    if (datasource == DS_DENSITY_MATRIX) {
        if (!mol->alphaDensity) {
            *why = "Can't generate the density matrix!";
            return p;
        }
        p.assign((size_t)n * n, 0.0);
        for (int i = 0; i < n; i++)
            for (int j = 0; j <= i; j++) {
                double v = mol->alphaDensity[i][j];
                if (mol->betaDensity)
                    v += mol->betaDensity[i][j];
                p[(size_t)i * n + j] = p[(size_t)j * n + i] = v;
            }
        return p;
    }
    if (!occupied_orbitals_held(mol)) {
        *why = "Can't generate the density matrix!";
        return p;
    }
    p.assign((size_t)n * n, 0.0);
    auto add = [&](const MolecularOrbital *orbitals, int from, int to, double weight) {
        add_orbital_products<double>([&](int i) { return &p[(size_t)i * n]; }, n, 0, orbitals, from,
                                     to, weight);
    };
    if (mol->alphaBeta) {
        add(mol->alphaOrbital, 0, mol->nAlpha, 1.0);
        if (mol->betaOrbital)
            add(mol->betaOrbital, 0, mol->nBeta, 1.0);
    } else {
        int doubly = std::min(mol->nAlpha, mol->nBeta);
        add(mol->alphaOrbital, 0, doubly, 2.0);
        add(mol->alphaOrbital, doubly, mol->nAlpha, 1.0);
    }
    return p;
}

// E^{ij}_t along one axis for i <= la, j <= lb (without the factor exp(-mu X_AB^2)), into
// e[(i * (lb + 1) + j) * (la + lb + 1) + t].
static void hermite_e(int la, int lb, double p, double pa, double pb, double *e)
{
    const int tn = la + lb + 1;
    auto at = [&](int i, int j, int t) -> double & { return e[(i * (lb + 1) + j) * tn + t]; };
    std::fill(e, e + (la + 1) * (lb + 1) * tn, 0.0);
    const double half = 0.5 / p;
    at(0, 0, 0) = 1.0;
    for (int i = 0; i <= la; i++)
        for (int j = 0; j <= lb; j++) {
            if (i == 0 && j == 0)
                continue;
            for (int t = 0; t <= i + j; t++) {
                double v;
                if (i > 0) {
                    v = pa * at(i - 1, j, t);
                    if (t > 0)
                        v += half * at(i - 1, j, t - 1);
                    if (t + 1 <= i - 1 + j)
                        v += (t + 1) * at(i - 1, j, t + 1);
                } else {
                    v = pb * at(i, j - 1, t);
                    if (t > 0)
                        v += half * at(i, j - 1, t - 1);
                    if (t + 1 <= i + j - 1)
                        v += (t + 1) * at(i, j - 1, t + 1);
                }
                at(i, j, t) = v;
            }
        }
}

// Adds the product of primitives a and b (weighted by the density block, `twice` for a != b)
// to the Hermite coefficients `out` (hermite_count(la + lb)).
static void add_product(const Primitive &a, const Primitive &b, const std::vector<double> &matrix,
                        int n, double factor, double *out)
{
    const int la = a.degree, lb = b.degree;
    const int ca = cartesian_count(la), cb = cartesian_count(lb);
    // The density on the monomials: W_a^T P W_b.
    double block[21 * 21];
    std::fill(block, block + ca * cb, 0.0);
    for (int mu = 0; mu < a.size; mu++)
        for (int nu = 0; nu < b.size; nu++) {
            double pmn = matrix[(size_t)(a.first + mu) * n + b.first + nu];
            if (pmn == 0.0)
                continue;
            const double *wa = &a.weight[(size_t)mu * ca], *wb = &b.weight[(size_t)nu * cb];
            for (int i = 0; i < ca; i++) {
                if (wa[i] == 0.0)
                    continue;
                double v = pmn * wa[i];
                for (int j = 0; j < cb; j++)
                    block[i * cb + j] += v * wb[j];
            }
        }
    const double p = a.alpha + b.alpha;
    double ab2 = 0.0, pc[3];
    double e[3][(ESP_MAX_DEGREE + 1) * (ESP_MAX_DEGREE + 1) * (HMAX + 1)];
    for (int x = 0; x < 3; x++) {
        double d = a.center[x] - b.center[x];
        ab2 += d * d;
        pc[x] = (a.alpha * a.center[x] + b.alpha * b.center[x]) / p;
        hermite_e(la, lb, p, pc[x] - a.center[x], pc[x] - b.center[x], e[x]);
    }
    const double k = factor * exp(-a.alpha * b.alpha / p * ab2);
    const int tn = la + lb + 1;
    const HermiteTable &h = hermite();
    for (int i = 0; i < ca; i++) {
        int ai[3];
        cartesian_powers(la, i, &ai[0], &ai[1], &ai[2]);
        for (int j = 0; j < cb; j++) {
            double w = block[i * cb + j];
            if (w == 0.0)
                continue;
            w *= k;
            int bj[3];
            cartesian_powers(lb, j, &bj[0], &bj[1], &bj[2]);
            const double *ex = &e[0][(ai[0] * (lb + 1) + bj[0]) * tn];
            const double *ey = &e[1][(ai[1] * (lb + 1) + bj[1]) * tn];
            const double *ez = &e[2][(ai[2] * (lb + 1) + bj[2]) * tn];
            for (int t = 0; t <= ai[0] + bj[0]; t++) {
                if (ex[t] == 0.0)
                    continue;
                for (int u = 0; u <= ai[1] + bj[1]; u++) {
                    double xy = w * ex[t] * ey[u];
                    if (xy == 0.0)
                        continue;
                    for (int v = 0; v <= ai[2] + bj[2]; v++)
                        out[h.index[t][u][v]] += xy * ez[v];
                }
            }
        }
    }
}

// A bound on |potential| of a product anywhere: sum_e |D_e| (2p)^(N/2) N! (2 pi / p folded in).
static double product_bound(const double *d, int order, double p)
{
    const HermiteTable &h = hermite();
    double bound = 0.0;
    for (int e = 0; e < hermite_count(order); e++) {
        int n = h.tuv[e][0] + h.tuv[e][1] + h.tuv[e][2];
        double scale = 1.0;
        for (int i = 1; i <= n; i++)
            scale *= i * sqrt(2.0 * p);
        bound += fabs(d[e]) * scale;
    }
    return bound;
}

// The Boys argument T beyond which a product's potential is that of its multipoles within
// ESP_FAR_ERROR: the neglected tail of F_n is below e^-T / (2T - 2n), and the Hermite
// recursion multiplies it by at most (4 p T)^(N/2) N! for a coefficient of order N. At most
// ESP_FAR_ARGUMENT.
static double far_argument(const double *d, int order, double p)
{
    const HermiteTable &h = hermite();
    for (double t = 8.0; t < ESP_FAR_ARGUMENT; t += 0.5) {
        double bound = 0.0;
        for (int e = 0; e < hermite_count(order); e++) {
            int n = h.tuv[e][0] + h.tuv[e][1] + h.tuv[e][2];
            double scale = 1.0;
            for (int i = 1; i <= n; i++)
                scale *= i * sqrt(4.0 * p * t);
            bound += fabs(d[e]) * scale;
        }
        if (bound * exp(-t) / (2.0 * t - 2.0 * order) < ESP_FAR_ERROR)
            return t;
    }
    return ESP_FAR_ARGUMENT;
}

// A nucleus keeps the multipoles of every ESP_TAIL_STEP-th cut of its products only (memory).
static const int ESP_TAIL_STEP = 4;

// The highest degrees of a nucleus's multipoles are left out where they add less than this
// (hartree/e) at the points the multipoles serve.
static const double ESP_TAIL_DROPPED = 1e-11;

// Products whose potential stays below this everywhere are left out.
static const double PRODUCT_NEGLIGIBLE = 1e-12;

int prepare_esp(const char **why)
{
    static const char *const no_basis = "no basis set: the exact potential needs a wave function";
    const char *reason = nullptr;
    free_esp();
    Mol *mol = actualmol;
    const int kind = wavefunction_kind();
    if (!mol || mol->nBasisFunctions <= 0 || !mol->alphaOrbital) {
        if (why)
            *why = no_basis;
        return 0;
    }
    if (!(kind == WF_GAUSSIAN || kind == WF_GAMESS || kind == WF_HONDO)) {
        // Slater functions (semi-empirical, ADF): no Gaussian integrals for them
        if (why)
            *why = "the exact potential needs Gaussian basis functions";
        return 0;
    }
    const int n = mol->nBasisFunctions;
    // The primitives, function by function as calc_chi numbers them.
    std::vector<Primitive> primitives;
    int function = 0, atom_index = 0, shells = 0;
    for (AtoM *atom = mol->firstatom; atom; atom = atom->next, atom_index++) {
        for (Shell *shell = atom->firstshell; shell; shell = shell->next) {
            int count = shell_function_count(shell->n_base);
            if (count == 0)
                continue;
            if (function + count > n) {
                if (why)
                    *why = no_basis;
                return 0;
            }
            shells++;
            for (const ShellPart &part : shell_parts(shell->n_base)) {
                if (part.degree > ESP_MAX_DEGREE)
                    continue;
                const int nc = cartesian_count(part.degree);
                for (Gauss *g = shell->firstgauss; g; g = g->next) {
                    double c = part.second ? g->coeff2 : g->coeff;
                    if (c == 0.0 || !(g->exponent > 0.0))
                        continue;
                    Primitive q;
                    q.atom = atom_index;
                    for (int x = 0; x < 3; x++)
                        q.center[x] = (double)atom->coord[x] * ANGSTROM_TO_BOHR;
                    q.alpha = g->exponent;
                    q.degree = part.degree;
                    q.first = function + part.first;
                    q.size = part.size;
                    q.weight.assign((size_t)part.size * nc, 0.0);
                    for (const ShellTerm &t : part.terms)
                        q.weight[(size_t)t.f * nc + cartesian_index(part.degree, t.a, t.b)] +=
                            c * t.factor;
                    primitives.push_back(q);
                }
            }
            function += count;
        }
    }
    if (shells == 0) {
        if (why)
            *why = no_basis;
        return 0;
    }
    std::vector<double> matrix = total_density(mol, &reason);
    if (matrix.empty()) {
        if (why)
            *why = reason;
        return 0;
    }

    // Products keyed by their two primitives' atoms and exponents (an SP shell's s and p, and
    // shells sharing exponents, add up); one-centre products by atom and p alone: all sit on
    // the nucleus.
    struct Key {
        int a, b;
        double alpha, beta;
        bool operator<(const Key &o) const
        {
            return std::tie(a, b, alpha, beta) < std::tie(o.a, o.b, o.alpha, o.beta);
        }
    };
    struct Sum {
        double center[3];
        double p;
        int order;
        std::vector<double> d;
    };
    std::map<Key, Sum> sums;
    const int np = (int)primitives.size();
    int highest_degree = 0;
    for (const Primitive &q : primitives)
        highest_degree = std::max(highest_degree, q.degree);
    // Pairs whose overlap factor leaves nothing are passed over before any work: a bound on
    // their Hermite coefficients, exp(-mu AB^2) |w_a| |w_b| max|P| (1 + AB + 1/p)^(la + lb) 2 pi /
    // p, below PRODUCT_NEGLIGIBLE / 1000 (far atoms of a big molecule).
    double largest_density = 0.0;
    for (double v : matrix)
        largest_density = std::max(largest_density, fabs(v));
    std::vector<double> largest_weight(np, 0.0);
    for (int i = 0; i < np; i++)
        for (double v : primitives[i].weight)
            largest_weight[i] = std::max(largest_weight[i], fabs(v));
    for (int i = 0; i < np; i++)
        for (int j = 0; j <= i; j++) {
            const Primitive &a = primitives[i], &b = primitives[j];
            if (a.atom != b.atom) {
                double ab2 = 0.0;
                for (int x = 0; x < 3; x++)
                    ab2 += (a.center[x] - b.center[x]) * (a.center[x] - b.center[x]);
                const double pab = a.alpha + b.alpha;
                const double bound = exp(-a.alpha * b.alpha / pab * ab2) * largest_weight[i] *
                                     largest_weight[j] * largest_density * 2.0 * 2.0 * PI / pab *
                                     pow(1.0 + sqrt(ab2) + 1.0 / pab, a.degree + b.degree);
                if (bound < 1e-3 * PRODUCT_NEGLIGIBLE)
                    continue;
            }
            Key key;
            if (a.atom == b.atom) {
                key = {a.atom, a.atom, a.alpha + b.alpha, 0.0};
            } else if (a.atom < b.atom) {
                key = {a.atom, b.atom, a.alpha, b.alpha};
            } else {
                key = {b.atom, a.atom, b.alpha, a.alpha};
            }
            auto found = sums.find(key);
            if (found == sums.end()) {
                Sum s;
                s.p = a.alpha + b.alpha;
                for (int x = 0; x < 3; x++)
                    s.center[x] = (a.alpha * a.center[x] + b.alpha * b.center[x]) / s.p;
                if (a.atom == b.atom)
                    for (int x = 0; x < 3; x++)
                        s.center[x] = a.center[x];
                s.order = 0;
                s.d.assign(hermite_count(2 * highest_degree), 0.0);
                found = sums.emplace(key, std::move(s)).first;
            }
            Sum &s = found->second;
            s.order = std::max(s.order, a.degree + b.degree);
            add_product(a, b, matrix, n, i == j ? 1.0 : 2.0, s.d.data());
        }

    // Into the plan: 2 pi / p folded into the coefficients; the negligible left out.
    const int natoms = atom_index;
    plan.nucleus.reserve((size_t)natoms * 4);
    for (AtoM *atom = mol->firstatom; atom; atom = atom->next) {
        for (int x = 0; x < 3; x++)
            plan.nucleus.push_back((double)atom->coord[x] * ANGSTROM_TO_BOHR);
        plan.nucleus.push_back(nuclear_charge(atom));
    }
    // Every product joins the atom nearer to its centre (one-centre products: their own), with
    // the distance `reach` beyond which its potential is that of its multipoles, moved to the
    // nucleus within ESP_TRANSLATION_BOUND.
    struct Member {
        Product q;
        double reach;
        int order;               // of its multipoles at the nucleus
        std::vector<double> far; // those multipoles
    };
    // Centres: the nuclei. (Midpoints of atom pairs as further centres cost more in
    // multipoles than the products they would take from the integrals.)
    std::vector<std::vector<Member>> members(natoms);
    std::vector<double> centres(plan.nucleus.size() / 4 * 3);
    for (int a = 0; a < natoms; a++)
        for (int x = 0; x < 3; x++)
            centres[(size_t)a * 3 + x] = plan.nucleus[(size_t)a * 4 + x];
    const HermiteTable &h = hermite();
    for (auto &entry : sums) {
        Sum &s = entry.second;
        const double scale = 2.0 * PI / s.p;
        const int count = hermite_count(s.order);
        for (int e = 0; e < count; e++)
            s.d[e] *= scale;
        if (product_bound(s.d.data(), s.order, s.p) < PRODUCT_NEGLIGIBLE)
            continue;
        Member m;
        std::copy(s.center, s.center + 3, m.q.center);
        m.q.p = s.p;
        m.q.order = s.order;
        m.q.offset = (int)plan.weights.size();
        plan.weights.insert(plan.weights.end(), s.d.begin(), s.d.begin() + count);
        // Home: the nearer of the two nuclei.
        const int ia = entry.first.a, ib = entry.first.b;
        double d[3], d2[2] = {0.0, 0.0};
        for (int x = 0; x < 3; x++) {
            double da = s.center[x] - plan.nucleus[(size_t)ia * 4 + x];
            double db = s.center[x] - plan.nucleus[(size_t)ib * 4 + x];
            d2[0] += da * da;
            d2[1] += db * db;
        }
        int home = ia;
        double nearest = d2[0];
        if (d2[1] < nearest) {
            home = ib;
            nearest = d2[1];
        }
        for (int x = 0; x < 3; x++)
            d[x] = s.center[x] - centres[(size_t)home * 3 + x];
        const double distance = sqrt(nearest);
        // A product's far potential is (pi/p)^(3/2) sum D_tuv d^tuv (1/|P-C|): its multipoles are
        // the coefficients times sqrt(pi / p) / 2.
        const double to_multipole = 0.5 * sqrt(PI / s.p);
        m.q.far = far_argument(s.d.data(), s.order, s.p);
        const double extent = sqrt(m.q.far / s.p);
        std::vector<double> w(count);
        double size = 0.0;
        for (int e = 0; e < count; e++) {
            w[e] = s.d[e] * to_multipole;
            size += fabs(w[e]);
        }
        if (distance == 0.0 || entry.first.a == entry.first.b) {
            m.order = s.order;
            m.far = w;
            m.reach = extent;
        } else if (s.order > ESP_TRANSLATED_ORDER) {
            m.order = 0;
            m.reach = INFINITY; // always by its integrals
        } else {
            // Moved by the Taylor series of the derivatives of 1/r: W_{e+f} += w_e d^f / f!,
            // kept to ESP_TRANSLATED_ORDER; the rest is below size * binom(L + m, L) *
            // (distance / R)^m / (R - distance), m = ESP_TRANSLATED_ORDER - L + 1.
            m.order = ESP_TRANSLATED_ORDER;
            m.far.assign(hermite_count(ESP_TRANSLATED_ORDER), 0.0);
            for (int e = 0; e < count; e++) {
                if (w[e] == 0.0)
                    continue;
                const int *te = h.tuv[e];
                for (int f = 0; f < hermite_count(ESP_TRANSLATED_ORDER - s.order + 0); f++) {
                    const int *tf = h.tuv[f];
                    if (te[0] + te[1] + te[2] + tf[0] + tf[1] + tf[2] > ESP_TRANSLATED_ORDER)
                        continue;
                    double v = w[e];
                    for (int x = 0; x < 3; x++)
                        for (int i = 1; i <= tf[x]; i++)
                            v *= d[x] / i;
                    m.far[h.index[te[0] + tf[0]][te[1] + tf[1]][te[2] + tf[2]]] += v;
                }
            }
            const int rest = ESP_TRANSLATED_ORDER - s.order + 1;
            double binom = 1.0;
            for (int i = 1; i <= s.order; i++)
                binom = binom * (rest + i) / i;
            auto tail = [&](double r) {
                return size * binom * pow(distance / r, rest) / (r - distance);
            };
            double r = std::max(2.0 * distance, extent + distance);
            while (r < 1e4 && tail(r) > ESP_TRANSLATION_BOUND)
                r *= 1.125;
            m.reach = r < 1e4 ? std::max(r, extent + distance) : INFINITY;
        }
        if (esp_integrals_only)
            m.reach = INFINITY;
        members[home].push_back(std::move(m));
    }
    const int ncentres = (int)members.size();
    plan.atoms.resize(ncentres);
    for (int a = 0; a < ncentres; a++) {
        std::vector<Member> &list = members[a];
        // Farthest reach first: at a point, those beyond their reach are a tail of the list.
        std::stable_sort(list.begin(), list.end(),
                         [](const Member &x, const Member &y) { return x.reach > y.reach; });
        AtomProducts &group = plan.atoms[a];
        std::copy(&centres[(size_t)a * 3], &centres[(size_t)a * 3 + 3], group.center);
        group.first = (int)plan.single.size();
        group.count = (int)list.size();
        group.reach.resize(group.count);
        for (int k = 0; k < group.count; k++) {
            plan.single.push_back(list[k].q);
            group.reach[k] = list[k].reach;
        }
        group.tail_order.assign(group.count + 1, 0);
        group.tail_offset.assign(group.count + 1, -1);
        std::vector<double> tail(hermite_count(HMAX), 0.0);
        int order = 0;
        for (int k = group.count - 1; k >= 0; k--) {
            const Member &m = list[k];
            if (!std::isfinite(m.reach))
                break;
            for (size_t e = 0; e < m.far.size(); e++)
                tail[e] += m.far[e];
            order = std::max(order, m.order);
            // Every ESP_TAIL_STEP-th tail is kept (and the first): a point whose cut falls
            // between takes the products up to the next one kept by their integrals.
            if (k % ESP_TAIL_STEP != 0 && (k == 0 || std::isfinite(list[k - 1].reach)))
                continue;
            // The tail serves points at least reach[k] away, where the part of degree N is at
            // most |P_N|_1 / r^(N+1): the highest degrees below ESP_TAIL_DROPPED together are
            // left out.
            std::vector<double> poly(hermite_count(order));
            multipole_polynomial(tail.data(), order, poly.data());
            int kept = order;
            double dropped = 0.0;
            while (kept > 0) {
                double size = 0.0;
                for (int i = hermite_count(kept - 1); i < hermite_count(kept); i++)
                    size += fabs(poly[i]);
                double part = size / pow(m.reach, kept + 1);
                if (dropped + part > ESP_TAIL_DROPPED)
                    break;
                dropped += part;
                kept--;
            }
            group.tail_order[k] = kept;
            group.tail_offset[k] = (int)plan.weights.size();
            // As Q(u) = sum_N P_N(u), u = X / r^2, in the order Horner's rule takes them:
            // x^a y^b z^c with a, then b, then c falling.
            for (int px = kept; px >= 0; px--)
                for (int py = kept - px; py >= 0; py--)
                    for (int pz = kept - px - py; pz >= 0; pz--) {
                        const int degree = px + py + pz;
                        plan.weights.push_back(poly[(degree > 0 ? hermite_count(degree - 1) : 0) +
                                                    cartesian_index(degree, px, py)]);
                    }
        }
    }
    for (AtomProducts &group : plan.atoms) {
        group.tail_next.assign(group.count + 1, group.count);
        for (int k = group.count - 1; k >= 0; k--)
            group.tail_next[k] = group.tail_offset[k] >= 0 ? k : group.tail_next[k + 1];
    }
    plan.ready = 1;
    plan.mol = mol;
    plan.source = datasource;
    return 1;
}

// ---- values ----

// f(std::integral_constant<int, N>()) for the order N a template is made for: `order` from FROM
// up, the orders past HMAX as HMAX.
template <int FROM, class F> static inline auto with_order(int order, F &&f)
{
    if constexpr (FROM >= HMAX)
        return f(std::integral_constant<int, HMAX>());
    else if (order <= FROM)
        return f(std::integral_constant<int, FROM>());
    else
        return with_order<FROM + 1>(order, f);
}

// The potential of point multipoles at `center` held as polynomials: sum_N P_N(X) / r^(2N+1)
// = Q(X / r^2) / r, Q = sum_N P_N, its coefficients in Horner's order (see prepare_esp).
template <int ORDER>
static inline double polynomial_fixed(const double offset[3], double inverse, const double *q)
{
    const double inverse2 = inverse * inverse;
    const double ux = offset[0] * inverse2, uy = offset[1] * inverse2, uz = offset[2] * inverse2;
    double vx = 0.0;
    int at = 0;
#pragma GCC unroll 16
    for (int a = ORDER; a >= 0; a--) {
        double vy = 0.0;
#pragma GCC unroll 16
        for (int b = ORDER - a; b >= 0; b--) {
            double vz = 0.0;
#pragma GCC unroll 16
            for (int c = ORDER - a - b; c >= 0; c--)
                vz = vz * uz + q[at++];
            vy = vy * uy + vz;
        }
        vx = vx * ux + vy;
    }
    return vx * inverse;
}

static inline double multipole_value(int order, const double center[3], const double *p,
                                     const double c[3])
{
    double offset[3] = {center[0] - c[0], center[1] - c[1], center[2] - c[2]};
    double r2 = offset[0] * offset[0] + offset[1] * offset[1] + offset[2] * offset[2];
    double inverse = 1.0 / sqrt(r2);
    if (order == 0)
        return p[0] * inverse;
    return with_order<1>(
        order, [&](auto n) { return polynomial_fixed<decltype(n)::value>(offset, inverse, p); });
}

// Points are taken in batches: each product is evaluated for all the points of a batch near
// it in one loop per Hermite entry. A point gets the same arithmetic in any batch, alone or
// not: per centre its near products in list order, then the centre's multipoles.
#define ESP_BATCH 128

struct Batch {
    std::vector<double> prev, cur, base, value, ox, oy, oz;
    std::vector<double> r, electronic;
    std::vector<int> k, near;
    Batch()
        : prev((size_t)hermite_count(HMAX) * ESP_BATCH), cur(prev.size()),
          base((size_t)(HMAX + 1) * ESP_BATCH), value(ESP_BATCH), ox(ESP_BATCH), oy(ESP_BATCH),
          oz(ESP_BATCH), r(ESP_BATCH), electronic(ESP_BATCH), k(ESP_BATCH), near(ESP_BATCH)
    {
    }
};

// sum_e w_e R_e for m points (offsets ox, oy, oz), from base[n * ESP_BATCH + i].
template <int ORDER>
static void hermite_batch(int m, const double *ox, const double *oy, const double *oz,
                          const double *base, const double *w, double *a, double *b, double *out)
{
    const double *off[3] = {ox, oy, oz};
    double *prev = a, *cur = b;
    for (int i = 0; i < m; i++)
        prev[i] = base[ORDER * ESP_BATCH + i];
    for (int n = ORDER - 1; n >= 0; n--) {
        for (int i = 0; i < m; i++)
            cur[i] = base[n * ESP_BATCH + i];
        const int count = hermite_count(ORDER - n);
        for (int e = 1; e < count; e++) {
            const HermiteStep &s = HERMITE.step[e];
            const double *o = off[s.axis], *from = prev + (size_t)s.from * ESP_BATCH;
            double *to = cur + (size_t)e * ESP_BATCH;
            if (s.back >= 0) {
                const double *back = prev + (size_t)s.back * ESP_BATCH;
                const double times = s.times;
                for (int i = 0; i < m; i++)
                    to[i] = o[i] * from[i] + times * back[i];
            } else {
                for (int i = 0; i < m; i++)
                    to[i] = o[i] * from[i];
            }
        }
        std::swap(prev, cur);
    }
    for (int i = 0; i < m; i++)
        out[i] = 0.0;
    for (int e = 0; e < hermite_count(ORDER); e++) {
        const double we = w[e], *row = prev + (size_t)e * ESP_BATCH;
        for (int i = 0; i < m; i++)
            out[i] += we * row[i];
    }
}

// The potential of product q at the m points listed in `near` (of cx, cy, cz) into value.
static void product_batch(const Product &q, const double *weights, const double *cx,
                          const double *cy, const double *cz, int m, Batch &s)
{
    const int *near = s.near.data();
    double *ox = s.ox.data(), *oy = s.oy.data(), *oz = s.oz.data(), *base = s.base.data();
    for (int i = 0; i < m; i++) {
        ox[i] = q.center[0] - cx[near[i]];
        oy[i] = q.center[1] - cy[near[i]];
        oz[i] = q.center[2] - cz[near[i]];
    }
    const int order = q.order;
    for (int i = 0; i < m; i++) {
        double r2 = ox[i] * ox[i] + oy[i] * oy[i] + oz[i] * oz[i];
        double f[HMAX + 1];
        const double t = q.p * r2;
        if (t >= q.far) {
            // the multipoles at P: F_n's asymptotic form (the tail left out is below
            // ESP_FAR_ERROR for this product)
            f[0] = 0.5 * sqrt(PI / t);
            const double half = 0.5 / t;
            for (int n = 1; n <= order; n++)
                f[n] = f[n - 1] * (2 * n - 1) * half;
        } else {
            boys_function(order, t, f);
        }
        double scale = 1.0;
        for (int n = 0; n <= order; n++) {
            base[n * ESP_BATCH + i] = scale * f[n];
            scale *= -2.0 * q.p;
        }
    }
    const double *w = weights + q.offset;
    double *a = s.prev.data(), *b = s.cur.data(), *out = s.value.data();
    if (order == 0) {
        for (int i = 0; i < m; i++)
            out[i] = w[0] * base[i];
        return;
    }
    with_order<1>(order, [&](auto n) {
        hermite_batch<decltype(n)::value>(m, ox, oy, oz, base, w, a, b, out);
    });
}

// The potential at n <= ESP_BATCH points (bohr) into out.
static void potential_batch(const double *cx, const double *cy, const double *cz, int n,
                            double *out, Batch &s)
{
    const Plan &p = plan;
    if (!p.ready) {
        for (int i = 0; i < n; i++)
            out[i] = 0.0;
        return;
    }
    const size_t natoms = p.nucleus.size() / 4;
    for (int i = 0; i < n; i++) {
        double nuclear = 0.0;
        for (size_t a = 0; a < natoms; a++) {
            const double *q = &p.nucleus[a * 4];
            double dx = q[0] - cx[i], dy = q[1] - cy[i], dz = q[2] - cz[i];
            double r2 = dx * dx + dy * dy + dz * dz;
            if (r2 > 0.0)
                nuclear += q[3] / sqrt(r2);
        }
        out[i] = nuclear;
    }
    double *electronic = s.electronic.data(), *r = s.r.data();
    int *k = s.k.data(), *near = s.near.data();
    for (int i = 0; i < n; i++)
        electronic[i] = 0.0;
    const double *w = p.weights.data();
    const size_t ncentres = p.atoms.size();
    for (size_t a = 0; a < ncentres; a++) {
        const AtomProducts &g = p.atoms[a];
        if (g.count == 0)
            continue;
        // Products 0 ... k-1 by their integrals, the rest (beyond their reach) as one multipole.
        const double *reach = g.reach.data();
        int most = 0;
        for (int i = 0; i < n; i++) {
            double dx = g.center[0] - cx[i], dy = g.center[1] - cy[i], dz = g.center[2] - cz[i];
            r[i] = sqrt(dx * dx + dy * dy + dz * dz);
            int j = 0;
            while (j < g.count && reach[j] > r[i])
                j++;
            k[i] = g.tail_next[j];
            most = std::max(most, k[i]);
        }
        const Product *list = &p.single[g.first];
        int m = 0;
        for (int i = 0; i < n; i++)
            if (k[i] > 0)
                near[m++] = i;
        for (int j = 0; j < most; j++) {
            // the points still near product j
            int kept = 0;
            for (int i = 0; i < m; i++)
                if (k[near[i]] > j)
                    near[kept++] = near[i];
            m = kept;
            product_batch(list[j], w, cx, cy, cz, m, s);
            for (int i = 0; i < m; i++)
                electronic[near[i]] += s.value[i];
        }
        for (int i = 0; i < n; i++)
            if (k[i] < g.count) {
                const double c[3] = {cx[i], cy[i], cz[i]};
                electronic[i] +=
                    multipole_value(g.tail_order[k[i]], g.center, w + g.tail_offset[k[i]], c);
            }
    }
    for (int i = 0; i < n; i++)
        out[i] -= electronic[i];
}

static Batch &batch_scratch(void)
{
    thread_local Batch scratch;
    return scratch;
}

double calc_esp(float x, float y, float z)
{
    double cx = (double)x * ANGSTROM_TO_BOHR, cy = (double)y * ANGSTROM_TO_BOHR,
           cz = (double)z * ANGSTROM_TO_BOHR, v;
    potential_batch(&cx, &cy, &cz, 1, &v, batch_scratch());
    return v;
}

// Points in Angstrom (three floats each) through potential_batch.
static void values_of(const float *points, long count, double *values)
{
    Batch &s = batch_scratch();
    double cx[ESP_BATCH], cy[ESP_BATCH], cz[ESP_BATCH];
    for (long first = 0; first < count; first += ESP_BATCH) {
        int n = (int)std::min<long>(ESP_BATCH, count - first);
        for (int i = 0; i < n; i++) {
            cx[i] = (double)points[3 * (first + i)] * ANGSTROM_TO_BOHR;
            cy[i] = (double)points[3 * (first + i) + 1] * ANGSTROM_TO_BOHR;
            cz[i] = (double)points[3 * (first + i) + 2] * ANGSTROM_TO_BOHR;
        }
        potential_batch(cx, cy, cz, n, values + first, s);
    }
}

// ---- many points ----

int esp_values(const float *points, long count, double *values, int threads,
               void (*progress)(double fraction))
{
    if (!plan.ready || count < 0)
        return 0;
    const long block = 256;
    const long blocks = (count + block - 1) / block;
    int workers = (int)std::min<long>(fastgrid_thread_count(threads), std::max<long>(blocks, 1));
    std::atomic<long> next(0), finished(0);
    auto work = [&] {
        for (;;) {
            long b = next++;
            if (b >= blocks)
                return;
            long end = std::min(count, (b + 1) * block);
            values_of(points + 3 * b * block, end - b * block, values + b * block);
            finished++;
        }
    };
    std::vector<std::thread> pool;
    for (int t = 1; t < workers; t++)
        pool.emplace_back(work);
    // This thread works too, and reports between its blocks.
    for (;;) {
        long b = next++;
        if (b >= blocks)
            break;
        long end = std::min(count, (b + 1) * block);
        values_of(points + 3 * b * block, end - b * block, values + b * block);
        finished++;
        if (progress)
            progress((double)finished / blocks);
    }
    for (std::thread &t : pool)
        t.join();
    if (progress)
        progress(1.0);
    return 1;
}

// One plane k of the lattice, row by row in batches.
static void esp_plane(const float *fast, int nfast, const float *mid, int nmid, const float *slow,
                      int k, int order, float *out)
{
    Batch &s = batch_scratch();
    double cx[ESP_BATCH], cy[ESP_BATCH], cz[ESP_BATCH], v[ESP_BATCH];
    for (int j = 0; j < nmid; j++)
        for (int first = 0; first < nfast; first += ESP_BATCH) {
            const int n = std::min(ESP_BATCH, nfast - first);
            for (int i = 0; i < n; i++) {
                float x, y = mid[j], z;
                if (order == GRID_Z_FASTEST) {
                    x = slow[k];
                    z = fast[first + i];
                } else {
                    x = fast[first + i];
                    z = slow[k];
                }
                cx[i] = (double)x * ANGSTROM_TO_BOHR;
                cy[i] = (double)y * ANGSTROM_TO_BOHR;
                cz[i] = (double)z * ANGSTROM_TO_BOHR;
            }
            potential_batch(cx, cy, cz, n, v, s);
            for (int i = 0; i < n; i++)
                out[(size_t)j * nfast + first + i] = (float)v[i];
        }
}

int esp_grid_run(const float *fast, int nfast, const float *mid, int nmid, const float *slow,
                 int nslow, int order, int threads, const GridSink *sink)
{
    if (!plan.ready)
        return 0;
    const int workers = std::max(1, std::min(fastgrid_thread_count(threads), nslow));
    return fastgrid_planes(
        nslow, (size_t)nfast * nmid, workers,
        [&](int, int k, float *plane) { esp_plane(fast, nfast, mid, nmid, slow, k, order, plane); },
        sink);
}
