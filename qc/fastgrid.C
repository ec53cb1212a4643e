// qc/fastgrid.C: grids of Gaussian-kind orbitals, densities and spin densities a lattice row at
// a time, and the text of cube files. exp(-a r2) = ex(i) ey(j) ez(k): the per-axis factors of
// every primitive are computed once per lattice, and a primitive whose largest value along a row
// is below 1e-12 of its shell's largest coefficient is left out of that row. An orbital (or a
// density from fewer occupied orbitals than half the functions) is separated by axis: each shell
// is a sum of monomials x^a y^b z^c contracted once with the coefficients, so a row is a sum of
// precomputed fast-axis rows d^a exp(-alpha d^2) weighted by the middle and slow factors (one
// orbital: multiply-adds only; several: one matrix product per row, then the weighted squares).
// A density from a matrix keeps the basis values of the row as a matrix (D through a product).
// Threads take whole planes, each computed by the same arithmetic, so the bytes never depend on
// their number.
#include "qc/fastgrid.h"

#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <strings.h>
#include <thread>
#include <vector>

#include "core/orvalis.h"
#include "qc/basis.h"
#include "qc/shells.h"

#ifdef ORVALIS_HAVE_BLAS
#include <dlfcn.h>

extern "C" {
void cblas_dgemv(int order, int trans, int m, int n, double alpha, const double *a, int lda,
                 const double *x, int incx, double beta, double *y, int incy);
void cblas_dgemm(int order, int transa, int transb, int m, int n, int k, double alpha,
                 const double *a, int lda, const double *b, int ldb, double beta, double *c,
                 int ldc);
}
static const int CBLAS_ROW_MAJOR = 101, CBLAS_NO_TRANS = 111, CBLAS_TRANS = 112;

// OpenBLAS only: its own threads would race ours and vary the summation. Which BLAS the
// system's library alternative loads is known only at run time.
static void pin_blas_threads(void)
{
    using SetThreads = void (*)(int);
    if (SetThreads set = (SetThreads)dlsym(RTLD_DEFAULT, "openblas_set_num_threads"))
        set(1);
}
#endif

const char *fastgrid_blas_coretype(void)
{
#if defined(ORVALIS_HAVE_BLAS) && defined(__x86_64__) && defined(__GNUC__)
    // OpenBLAS 0.3.21 knows AMD CPUs up to the Zen 3 family; on later ones, which run the
    // AVX-512 kernels of its SkylakeX target, it falls back to its Haswell kernels (measured on
    // EPYC family 1Ah: a quarter less time for the density grids, the same bytes).
    using CoreName = char *(*)(void);
    CoreName name = (CoreName)dlsym(RTLD_DEFAULT, "openblas_get_corename");
    const char *core = name ? name() : nullptr;
    if (!core || strcasecmp(core, "haswell") != 0)
        return nullptr;
    __builtin_cpu_init();
    if (__builtin_cpu_is("amd") && __builtin_cpu_supports("avx512f") &&
        __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512bw") &&
        __builtin_cpu_supports("avx512vl"))
        return "SKYLAKEX";
#endif
    return nullptr;
}

// ln(1e12): a primitive whose exponent exceeds this plus ln(|c| / largest |c| of its shell)
// along a whole row is left out of that row.
static const double SCREEN_LOG = 27.631021115928547;

// The loops of a plane are compiled three times: for the x86-64 baseline and, chosen at run time
// where the CPU has them, for AVX2 and FMA and for AVX-512. The file is built
// without contracting a * b + c into one rounding (-ffp-contract=off), so both give the same
// bytes; ORVALIS_SIMD=0 in the environment keeps the baseline loops.
#define KERNEL inline __attribute__((always_inline))
// The nodes of the fast axis in blocks of ROW_BLOCK: rows of the fast-axis table are padded to a
// whole number of blocks (with zeros), so every block takes the same loop.
#define ROW_BLOCK 16
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define ORVALIS_AVX2_KERNEL 1
#endif

namespace
{

enum Quantity { ORBITAL, ORBITAL_SQUARES, DENSITY_MATRIX, POTENTIAL };

struct Primitive {
    double alpha, coeff, coeff2, limit; // limit: largest alpha r2 still taken
};

struct ShellRef {
    int atom, code, count, first_function, first_primitive, nprimitives;
    int degree, first_monomial, nmonomials, s_weight; // s_weight: -1 unless an SP shell
};

// x^a y^b z^c as powers along the fast, middle and slow axes of the walk.
struct Monomial {
    int fast, mid, slow;
};

// What every worker reads; built once before the threads start. On cache lines of its own:
// the workers read its fields all the time, and a line shared with the locks of the hand-over
// would pass between the cores at every plane.
struct alignas(64) Plan {
    Quantity quantity;
    int order;
    int nfunctions, natoms;
    std::vector<ShellRef> shells;
    std::vector<Primitive> primitives;
    std::vector<int> primitive_atom;
    std::vector<double> coefficients; // ORBITAL: n; ORBITAL_SQUARES: n x norbitals
    int norbitals = 0;
    std::vector<double> weights; // ORBITAL_SQUARES: the weight of each orbital's square
    std::vector<double> matrix;  // DENSITY_MATRIX: n x n, both triangles
    // Per axis (fast, mid, slow): bohr offsets of every node from every atom [atom][node], and
    // exp(-alpha d^2) of every primitive [primitive][node].
    const float *coord[3];
    int count[3];
    std::vector<float> offset[3];
    std::vector<double> factor[3];
    std::vector<float> nearest_fast; // per atom: the smallest squared offset along the fast axis
    // Orbitals and orbital squares, separated by axis: every function of a shell written as a
    // sum of monomials, contracted with the coefficients of each column (orbital) once.
    int columns = 0;
    std::vector<Monomial> monomials;  // per shell, from ShellRef::first_monomial
    std::vector<double> mono_weights; // monomial x column
    std::vector<double> s_weights;    // SP shells: their s function, per column
    std::vector<int> fast_row;        // per primitive: its first row of fast_table
    std::vector<double> fast_table;   // rows of d^e exp(-alpha d^2) along the fast axis
    int fast_stride = 0;              // doubles from one row of fast_table to the next
};

// Buffers of one worker for one row, on cache lines of their own.
struct PlaneShell {
    int shell, first_primitive, nprimitives, first_sum;
};

struct PlanePrimitive {
    int primitive;
    double reach;          // the largest squared middle offset at which it counts
    double coeff, coeff_s; // times the slow exponential: of the shell, of an SP shell's s
};

struct alignas(64) Work {
    std::vector<PlaneShell> plane_shells;
    std::vector<PlanePrimitive> plane_primitives;
    std::vector<double> plane_sums;
    std::vector<double> q, terms, gathered, accumulated;
    std::vector<const double *> term_rows, term_rows2;
    std::vector<double> terms2, accumulated2; // the second row of a pair
    std::vector<double> basis, product, row_coefficients, row_matrix, values;
    std::vector<int> functions, active_shells, active_primitives, shell_columns;
    std::vector<double> row_factor; // the mid and slow factors of the active primitives
    char padding[64];
};

// Room for the small buffers of one worker, reserved by the worker itself: grown a little at a
// time, the buffers of two threads can end up in one cache line, which then passes between
// their cores at every write (a fifth of the time of an orbital grid on two threads).
static void reserve_apart(Work &w)
{
    const size_t room = 4096; // 32 kB of doubles: far larger than a cache line
    for (std::vector<double> *v :
         {&w.q, &w.terms, &w.gathered, &w.accumulated, &w.basis, &w.product, &w.row_coefficients,
          &w.row_matrix, &w.values, &w.row_factor})
        v->reserve(room);
    w.term_rows.reserve(room);
    for (std::vector<int> *v :
         {&w.functions, &w.active_shells, &w.active_primitives, &w.shell_columns})
        v->reserve(room);
}

} // namespace

int fastgrid_thread_count(int threads)
{
    if (threads > 0)
        return threads;
    unsigned cores = std::thread::hardware_concurrency();
    return cores > 0 ? (int)cores : 1;
}

static int is_gaussian_kind(int kind)
{
    return kind == WF_GAUSSIAN || kind == WF_GAMESS || kind == WF_HONDO;
}

int fastgrid_applies(const Evaluation &evaluation)
{
    Mol *mol = actualmol;
    if (!mol || !evaluation.point)
        return 0;
    if (evaluation.quantity == QUANTITY_POTENTIAL)
        return 1;
    if (!is_gaussian_kind(wavefunction_kind()))
        return 0;
    switch (evaluation.quantity) {
        case QUANTITY_ORBITAL:
            return evaluation.orbital && evaluation.orbital->coefficient;
        case QUANTITY_DENSITY_MATRIX:
            return density != nullptr;
        case QUANTITY_SINGLY_OCCUPIED:
            return occupied_orbitals_held(mol);
        default:
            return 0;
    }
}

// The basis of the current molecule, in coefficient order; 0 when its shells hold more
// functions than the orbitals (the point evaluator then gives 0 everywhere).
static int build_basis(Plan *plan)
{
    Mol *mol = actualmol;
    int p = 0, atom_index = 0;
    for (AtoM *atom = mol->firstatom; atom; atom = atom->next, atom_index++) {
        for (Shell *shell = atom->firstshell; shell; shell = shell->next) {
            int count = shell_function_count(shell->n_base);
            if (count == 0)
                continue;
            if (p + count > plan->nfunctions)
                return 0;
            ShellRef ref = {
                atom_index, shell->n_base, count, p, (int)plan->primitives.size(), 0, 0, 0, 0, -1};
            double largest = 0.0;
            for (Gauss *g = shell->firstgauss; g; g = g->next)
                largest = std::max(largest, std::max(fabs(g->coeff), fabs(g->coeff2)));
            for (Gauss *g = shell->firstgauss; g; g = g->next) {
                double c = std::max(fabs(g->coeff), fabs(g->coeff2));
                if (c == 0.0 || largest == 0.0)
                    continue;
                Primitive prim = {g->exponent, g->coeff, g->coeff2, SCREEN_LOG + log(c / largest)};
                plan->primitives.push_back(prim);
                plan->primitive_atom.push_back(atom_index);
                ref.nprimitives++;
            }
            plan->shells.push_back(ref);
            p += count;
        }
    }
    plan->natoms = atom_index;
    return 1;
}

// Axis a of the plan: the bohr offsets of its nodes from every atom and the exponential
// factors of every primitive.
static void build_axis(Plan *plan, int a, const float *coord, int count)
{
    Mol *mol = actualmol;
    // Which coordinate (x 0, y 1, z 2) the walking axis is.
    const int component = a == 1 ? 1 : (a == 0) == (plan->order == GRID_Z_FASTEST) ? 2 : 0;
    plan->coord[a] = coord;
    plan->count[a] = count;
    plan->offset[a].resize((size_t)plan->natoms * count);
    int index = 0;
    for (AtoM *atom = mol->firstatom; atom; atom = atom->next, index++)
        for (int i = 0; i < count; i++) // as the point evaluators round it
            plan->offset[a][(size_t)index * count + i] =
                (float)((coord[i] - atom->coord[component]) * ANGSTROM_TO_BOHR);
    size_t nprim = plan->primitives.size();
    plan->factor[a].resize(nprim * count);
    for (size_t p = 0; p < nprim; p++) {
        const float *d = &plan->offset[a][(size_t)plan->primitive_atom[p] * count];
        const double alpha = plan->primitives[p].alpha, limit = plan->primitives[p].limit;
        // Past the screening limit along one axis the primitive is past it at the node.
        for (int i = 0; i < count; i++) {
            const double exponent = alpha * ((double)d[i] * d[i]);
            plan->factor[a][p * count + i] = exponent > limit ? 0.0 : exp(-exponent);
        }
    }
}

// All three axes; with more than one thread the middle and slow axes are built beside the fast
// one (each writes only its own tables).
static void build_axes(Plan *plan, const float *fast, int nfast, const float *mid, int nmid,
                       const float *slow, int nslow, int threads)
{
    if (threads > 1) {
        std::thread other([&] {
            build_axis(plan, 1, mid, nmid);
            build_axis(plan, 2, slow, nslow);
        });
        build_axis(plan, 0, fast, nfast);
        other.join();
    } else {
        build_axis(plan, 0, fast, nfast);
        build_axis(plan, 1, mid, nmid);
        build_axis(plan, 2, slow, nslow);
    }
    plan->nearest_fast.assign(plan->natoms, 0.0f);
    for (int atom = 0; atom < plan->natoms; atom++) {
        const float *d = &plan->offset[0][(size_t)atom * nfast];
        float nearest = d[0] * d[0];
        for (int i = 1; i < nfast; i++)
            nearest = std::min(nearest, d[i] * d[i]);
        plan->nearest_fast[atom] = nearest;
    }
}

// out[i] = sum over columns of a[i][c] * v[c] (rows x columns, row-major).
static void matrix_vector(const double *a, int rows, int columns, const double *v, double *out)
{
#ifdef ORVALIS_HAVE_BLAS
    cblas_dgemv(CBLAS_ROW_MAJOR, CBLAS_NO_TRANS, rows, columns, 1.0, a, columns, v, 1, 0.0, out, 1);
#else
    for (int i = 0; i < rows; i++) {
        const double *row = a + (size_t)i * columns;
        double sum = 0.0;
        for (int c = 0; c < columns; c++)
            sum += row[c] * v[c];
        out[i] = sum;
    }
#endif
}

// out = a b with a rows x inner and b inner x columns, all row-major.
static void matrix_matrix(const double *a, int rows, int inner, const double *b, int columns,
                          double *out)
{
#ifdef ORVALIS_HAVE_BLAS
    cblas_dgemm(CBLAS_ROW_MAJOR, CBLAS_NO_TRANS, CBLAS_NO_TRANS, rows, columns, inner, 1.0, a,
                inner, b, columns, 0.0, out, columns);
#else
    for (int i = 0; i < rows; i++) {
        double *o = out + (size_t)i * columns;
        for (int c = 0; c < columns; c++)
            o[c] = 0.0;
        const double *ai = a + (size_t)i * inner;
        for (int k = 0; k < inner; k++) {
            double v = ai[k];
            if (v == 0.0)
                continue;
            const double *bk = b + (size_t)k * columns;
            for (int c = 0; c < columns; c++)
                o[c] += v * bk[c];
        }
    }
#endif
}

// out = a^T b with a inner x rows and b inner x columns, all row-major.
static void matrix_transposed_matrix(const double *a, int inner, int rows, const double *b,
                                     int columns, double *out)
{
#ifdef ORVALIS_HAVE_BLAS
    cblas_dgemm(CBLAS_ROW_MAJOR, CBLAS_TRANS, CBLAS_NO_TRANS, rows, columns, inner, 1.0, a, rows, b,
                columns, 0.0, out, columns);
#else
    for (size_t i = 0; i < (size_t)rows * columns; i++)
        out[i] = 0.0;
    for (int t = 0; t < inner; t++) {
        const double *at = a + (size_t)t * rows, *bt = b + (size_t)t * columns;
        for (int i = 0; i < rows; i++) {
            double v = at[i];
            double *o = out + (size_t)i * columns;
            for (int c = 0; c < columns; c++)
                o[c] += v * bt[c];
        }
    }
#endif
}

// One lattice row (mid index j, slow index k) into `out` (nfast values).
static KERNEL void gaussian_row(const Plan &plan, Work &w, int j, int k, float *out)
{
    const int nfast = plan.count[0];
    const int nmid = plan.count[1], nslow = plan.count[2];
    // Screening: the primitives that reach this row somewhere, with their fixed factors.
    w.active_shells.clear();
    w.active_primitives.clear();
    w.row_factor.clear();
    w.functions.clear();
    w.shell_columns.clear();
    for (const ShellRef &s : plan.shells) {
        float dm = plan.offset[1][(size_t)s.atom * nmid + j];
        float ds = plan.offset[2][(size_t)s.atom * nslow + k];
        double nearest = (double)dm * dm + (double)ds * ds + plan.nearest_fast[s.atom];
        size_t before = w.active_primitives.size();
        for (int p = s.first_primitive; p < s.first_primitive + s.nprimitives; p++) {
            if (plan.primitives[p].alpha * nearest > plan.primitives[p].limit)
                continue;
            w.active_primitives.push_back(p);
            w.row_factor.push_back(plan.factor[1][(size_t)p * nmid + j] *
                                   plan.factor[2][(size_t)p * nslow + k]);
        }
        if (w.active_primitives.size() == before)
            continue;
        w.active_shells.push_back((int)(&s - plan.shells.data()));
        w.active_shells.push_back((int)before);
        w.active_shells.push_back((int)w.active_primitives.size());
        w.shell_columns.push_back((int)w.functions.size());
        for (int f = 0; f < s.count; f++)
            w.functions.push_back(s.first_function + f);
    }
    const int m = (int)w.functions.size();
    if (m == 0) {
        for (int i = 0; i < nfast; i++)
            out[i] = 0.0f;
        return;
    }
    // The basis values of the row: nfast x m.
    w.basis.resize((size_t)nfast * m);
    const int nshells = (int)w.shell_columns.size();
    for (int i = 0; i < nfast; i++) {
        double *row = &w.basis[(size_t)i * m];
        for (int a = 0; a < nshells; a++) {
            const ShellRef &s = plan.shells[w.active_shells[3 * a]];
            int from = w.active_shells[3 * a + 1], to = w.active_shells[3 * a + 2];
            double radial = 0.0, radial2 = 0.0;
            for (int q = from; q < to; q++) {
                int p = w.active_primitives[q];
                double v = plan.factor[0][(size_t)p * nfast + i] * w.row_factor[q];
                radial += plan.primitives[p].coeff * v;
                radial2 += plan.primitives[p].coeff2 * v;
            }
            float df = plan.offset[0][(size_t)s.atom * nfast + i];
            float dm = plan.offset[1][(size_t)s.atom * nmid + j];
            float ds = plan.offset[2][(size_t)s.atom * nslow + k];
            float xa = plan.order == GRID_Z_FASTEST ? ds : df;
            float za = plan.order == GRID_Z_FASTEST ? df : ds;
            float r2 = xa * xa + dm * dm + za * za;
            shell_values(s.code, xa, dm, za, r2, radial, radial2, row + w.shell_columns[a]);
        }
    }
    w.values.resize(nfast);
    switch (plan.quantity) {
        case ORBITAL: {
            w.row_coefficients.resize(m);
            for (int c = 0; c < m; c++)
                w.row_coefficients[c] = plan.coefficients[w.functions[c]];
            matrix_vector(w.basis.data(), nfast, m, w.row_coefficients.data(), w.values.data());
            for (int i = 0; i < nfast; i++)
                out[i] = (float)w.values[i];
            break;
        }
        case ORBITAL_SQUARES: {
            const int no = plan.norbitals;
            w.row_coefficients.resize((size_t)m * no);
            for (int c = 0; c < m; c++)
                for (int o = 0; o < no; o++)
                    w.row_coefficients[(size_t)c * no + o] =
                        plan.coefficients[(size_t)w.functions[c] * no + o];
            w.product.resize((size_t)nfast * no);
            matrix_matrix(w.basis.data(), nfast, m, w.row_coefficients.data(), no,
                          w.product.data());
            for (int i = 0; i < nfast; i++) {
                double sum = 0.0;
                for (int o = 0; o < no; o++) {
                    double psi = w.product[(size_t)i * no + o];
                    sum += plan.weights[o] * psi * psi;
                }
                out[i] = (float)sum;
            }
            break;
        }
        case DENSITY_MATRIX: {
            const int n = plan.nfunctions;
            w.row_matrix.resize((size_t)m * m);
            for (int r = 0; r < m; r++) {
                const double *source = &plan.matrix[(size_t)w.functions[r] * n];
                double *target = &w.row_matrix[(size_t)r * m];
                for (int c = 0; c < m; c++)
                    target[c] = source[w.functions[c]];
            }
            w.product.resize((size_t)nfast * m);
            matrix_matrix(w.basis.data(), nfast, m, w.row_matrix.data(), m, w.product.data());
            for (int i = 0; i < nfast; i++) {
                const double *a = &w.basis[(size_t)i * m], *t = &w.product[(size_t)i * m];
                double sum = 0.0;
                for (int c = 0; c < m; c++)
                    sum += a[c] * t[c];
                out[i] = (float)sum;
            }
            break;
        }
        case POTENTIAL:
            break;
    }
}

// ---- orbitals separated by axis ----

// The monomials of every shell with their weights for the columns: column o of
// `coefficients` (n functions x columns, row-major) contracted with the shell's terms.
static void build_monomials(Plan *plan, const double *coefficients, int columns)
{
    plan->columns = columns;
    for (ShellRef &s : plan->shells) {
        int nterms = 0;
        const ShellTerm *terms = shell_terms(s.code, &nterms);
        s.degree = shell_degree(s.code);
        s.first_monomial = (int)plan->monomials.size();
        for (int i = 0; i < nterms; i++) {
            const ShellTerm &t = terms[i];
            const int fast = plan->order == GRID_Z_FASTEST ? t.c : t.a;
            const int slow = plan->order == GRID_Z_FASTEST ? t.a : t.c;
            size_t m = s.first_monomial;
            while (m < plan->monomials.size() &&
                   !(plan->monomials[m].fast == fast && plan->monomials[m].mid == t.b &&
                     plan->monomials[m].slow == slow))
                m++;
            if (m == plan->monomials.size()) {
                plan->monomials.push_back({fast, t.b, slow});
                plan->mono_weights.resize(plan->monomials.size() * columns, 0.0);
            }
            const double *c = coefficients + (size_t)(s.first_function + t.f) * columns;
            for (int o = 0; o < columns; o++)
                plan->mono_weights[m * columns + o] += t.factor * c[o];
        }
        s.nmonomials = (int)plan->monomials.size() - s.first_monomial;
        if (s.code == SHELL_SP) {
            s.s_weight = (int)plan->s_weights.size();
            const double *c = coefficients + (size_t)s.first_function * columns;
            plan->s_weights.insert(plan->s_weights.end(), c, c + columns);
        }
    }
}

// d^e exp(-alpha d^2) along the fast axis for e = 0 ... degree of every primitive.
static void build_fast_table(Plan *plan)
{
    const int nfast = plan->count[0];
    plan->fast_row.assign(plan->primitives.size(), 0);
    int rows = 0;
    for (const ShellRef &s : plan->shells)
        for (int p = s.first_primitive; p < s.first_primitive + s.nprimitives; p++) {
            plan->fast_row[p] = rows;
            rows += s.degree + 1;
        }
    plan->fast_stride = (nfast + ROW_BLOCK - 1) / ROW_BLOCK * ROW_BLOCK;
    plan->fast_table.assign((size_t)rows * plan->fast_stride, 0.0);
    for (const ShellRef &s : plan->shells) {
        const float *d = &plan->offset[0][(size_t)s.atom * nfast];
        for (int p = s.first_primitive; p < s.first_primitive + s.nprimitives; p++) {
            const double *e = &plan->factor[0][(size_t)p * nfast];
            for (int power = 0; power <= s.degree; power++) {
                double *row =
                    &plan->fast_table[(size_t)(plan->fast_row[p] + power) * plan->fast_stride];
                for (int i = 0; i < nfast; i++) {
                    double v = e[i];
                    for (int q = 0; q < power; q++)
                        v *= d[i];
                    row[i] = v;
                }
            }
        }
    }
}

// out[i] += sum over terms t of g[t] rows[t][i] for i < n (a whole number of blocks): four terms
// a step as ((g0 r0 + g1 r1) + g2 r2) + g3 r3, the rest one by one. A block of sums stays in
// registers over all the terms.
static KERNEL void add_rows(const double *const *rows, const double *g, int nterms, int n,
                            double *out)
{
    for (int i0 = 0; i0 < n; i0 += ROW_BLOCK) {
        double sum[ROW_BLOCK];
        for (int c = 0; c < ROW_BLOCK; c++)
            sum[c] = out[i0 + c];
        int t = 0;
        for (; t + 4 <= nterms; t += 4) {
            const double *r0 = rows[t] + i0, *r1 = rows[t + 1] + i0, *r2 = rows[t + 2] + i0,
                         *r3 = rows[t + 3] + i0;
            const double g0 = g[t], g1 = g[t + 1], g2 = g[t + 2], g3 = g[t + 3];
            for (int c = 0; c < ROW_BLOCK; c++)
                sum[c] += g0 * r0[c] + g1 * r1[c] + g2 * r2[c] + g3 * r3[c];
        }
        for (; t < nterms; t++) {
            const double *r = rows[t] + i0;
            const double gt = g[t];
            for (int c = 0; c < ROW_BLOCK; c++)
                sum[c] += gt * r[c];
        }
        for (int c = 0; c < ROW_BLOCK; c++)
            out[i0 + c] = sum[c];
    }
}

// add_rows for two sums over the same rows with their own weights (g0 into out0, g1 into out1),
// each with add_rows's arithmetic.
static KERNEL void add_rows_pair(const double *const *rows, const double *g0, const double *g1,
                                 int nterms, int n, double *out0, double *out1)
{
    for (int i0 = 0; i0 < n; i0 += ROW_BLOCK) {
        double a[ROW_BLOCK], b[ROW_BLOCK];
        for (int c = 0; c < ROW_BLOCK; c++) {
            a[c] = out0[i0 + c];
            b[c] = out1[i0 + c];
        }
        int t = 0;
        for (; t + 4 <= nterms; t += 4) {
            const double *r0 = rows[t] + i0, *r1 = rows[t + 1] + i0, *r2 = rows[t + 2] + i0,
                         *r3 = rows[t + 3] + i0;
            for (int c = 0; c < ROW_BLOCK; c++) {
                a[c] += g0[t] * r0[c] + g0[t + 1] * r1[c] + g0[t + 2] * r2[c] + g0[t + 3] * r3[c];
                b[c] += g1[t] * r0[c] + g1[t + 1] * r1[c] + g1[t + 2] * r2[c] + g1[t + 3] * r3[c];
            }
        }
        for (; t < nterms; t++) {
            const double *r = rows[t] + i0;
            for (int c = 0; c < ROW_BLOCK; c++) {
                a[c] += g0[t] * r[c];
                b[c] += g1[t] * r[c];
            }
        }
        for (int c = 0; c < ROW_BLOCK; c++) {
            out0[i0 + c] = a[c];
            out1[i0 + c] = b[c];
        }
    }
}

// What the rows of one plane share, for the separable path: the shells that reach the plane,
// the sums of their monomials over the slow powers (per fast and middle power and column), and
// per primitive its weight times the slow exponential and how far along the middle axis it
// still counts (the squared offset it allows).
static KERNEL void separable_plane_setup(const Plan &plan, Work &w, int k)
{
    const int nslow = plan.count[2], columns = plan.columns;
    w.plane_shells.clear();
    w.plane_primitives.clear();
    w.plane_sums.clear();
    if (columns == 0)
        return; // no orbital with a weight (a closed shell's spin, no occupied orbital): zero
    for (const ShellRef &s : plan.shells) {
        const float ds = plan.offset[2][(size_t)s.atom * nslow + k];
        const double rest = (double)ds * ds + plan.nearest_fast[s.atom];
        const double *s_weight = s.s_weight >= 0 ? &plan.s_weights[(size_t)s.s_weight] : nullptr;
        PlaneShell ps = {(int)(&s - plan.shells.data()), (int)w.plane_primitives.size(), 0,
                         (int)w.plane_sums.size()};
        for (int p = s.first_primitive; p < s.first_primitive + s.nprimitives; p++) {
            const Primitive &prim = plan.primitives[p];
            // Left out of a row when alpha (dm^2 + rest) > limit, that is dm^2 > reach.
            const double reach = prim.limit / prim.alpha - rest;
            if (!(reach >= 0.0))
                continue;
            const double e = plan.factor[2][(size_t)p * nslow + k];
            // coeff2 is the p coefficient of an SP shell; coeff that of every other shell.
            PlanePrimitive pp = {p, reach, (s_weight ? prim.coeff2 : prim.coeff) * e,
                                 prim.coeff * e};
            w.plane_primitives.push_back(pp);
        }
        ps.nprimitives = (int)w.plane_primitives.size() - ps.first_primitive;
        if (ps.nprimitives == 0)
            continue;
        // sums[(f (L + 1) + m) columns + o] over the monomials of fast power f, middle power m.
        const int side = s.degree + 1;
        const size_t at = w.plane_sums.size();
        w.plane_sums.resize(at + (size_t)side * side * columns, 0.0);
        double *sums = &w.plane_sums[at];
        const double ds2 = (double)ds * ds;
        double slow_power[SHELL_MAX_DEGREE + 1] = {1.0, ds, ds2, ds2 * ds};
        if (s.degree > 3) { // g and h shells only
            slow_power[4] = ds2 * ds2;
            slow_power[5] = ds2 * ds2 * ds;
        }
        for (int m = s.first_monomial; m < s.first_monomial + s.nmonomials; m++) {
            const Monomial &mono = plan.monomials[m];
            const double factor = slow_power[mono.slow];
            const double *weight = &plan.mono_weights[(size_t)m * columns];
            double *target = sums + (size_t)(mono.fast * side + mono.mid) * columns;
            for (int o = 0; o < columns; o++)
                target[o] += factor * weight[o];
        }
        w.plane_shells.push_back(ps);
    }
}

// q[f][o] = sum over m of mid_power[m] sums[f][m][o] for one shell of `side` = degree + 1.
#define MID_POWER_SUMS(mid_power)                                                                  \
    if (columns == 1) { /* one orbital: the sums in a register, not through memory */              \
        for (int f = 0; f < side; f++) {                                                           \
            double qf = 0.0;                                                                       \
            for (int m = 0; m + f < side; m++)                                                     \
                qf += mid_power[m] * sums[f * side + m];                                           \
            q[f] = qf;                                                                             \
        }                                                                                          \
    } else                                                                                         \
        for (int f = 0; f < side; f++) {                                                           \
            double *qf = q + f * columns;                                                          \
            for (int o = 0; o < columns; o++)                                                      \
                qf[o] = 0.0;                                                                       \
            for (int m = 0; m + f < side; m++) {                                                   \
                const double *sum = sums + (size_t)(f * side + m) * columns;                       \
                for (int o = 0; o < columns; o++)                                                  \
                    qf[o] += mid_power[m] * sum[o];                                                \
            }                                                                                      \
        }

// One lattice row of an orbital (one column) or of weighted orbital squares, from the plane's
// shells: their monomial sums times the middle powers (one value per fast power and column),
// times each primitive's middle exponential; the row is then a sum of the fast-axis table rows
// with those weights.
// The terms of row j of the plane (columns > 0): the fast-axis table row of each and its weight
// per column, in the order the row's sum takes them. Returns their number.
static KERNEL int separable_terms(const Plan &plan, Work &w, int j, const double **rows,
                                  double *terms)
{
    const int nmid = plan.count[1];
    const int columns = plan.columns;
    double *q = w.q.data();
    int nterms = 0;
    for (const PlaneShell &ps : w.plane_shells) {
        const ShellRef &s = plan.shells[ps.shell];
        const float dm = plan.offset[1][(size_t)s.atom * nmid + j];
        const double dm2 = (double)dm * dm;
        const PlanePrimitive *prims = &w.plane_primitives[ps.first_primitive];
        int first = 0;
        while (first < ps.nprimitives && dm2 > prims[first].reach)
            first++;
        if (first == ps.nprimitives)
            continue;
        // q[f][o]: the shell's monomials of fast power f, column o, at this row. The loops of
        // s to f shells keep the bound of four powers they have always had (the compiler
        // keeps them tight); g and h shells take the longer loop.
        const int side = s.degree + 1;
        const double *sums = &w.plane_sums[ps.first_sum];
        if (side <= 4) {
            const double mid_power[4] = {1.0, dm, dm2, dm2 * dm};
            MID_POWER_SUMS(mid_power);
        } else {
            const double mid_power[SHELL_MAX_DEGREE + 1] = {1.0,      dm,        dm2,
                                                            dm2 * dm, dm2 * dm2, dm2 * dm2 * dm};
            MID_POWER_SUMS(mid_power);
        }
        const bool sp = s.s_weight >= 0;
        const double *s_weight = sp ? &plan.s_weights[(size_t)s.s_weight] : nullptr;
        for (int a = first; a < ps.nprimitives; a++) {
            const PlanePrimitive &pp = prims[a];
            if (dm2 > pp.reach)
                continue;
            const double e = plan.factor[1][(size_t)pp.primitive * nmid + j];
            const double *table =
                &plan.fast_table[(size_t)plan.fast_row[pp.primitive] * plan.fast_stride];
            const double c = pp.coeff * e;
            for (int f = 0; f < side; f++, nterms++) {
                rows[nterms] = table + (size_t)f * plan.fast_stride;
                const double *qf = q + f * columns;
                double *t = terms + (size_t)nterms * columns;
                for (int o = 0; o < columns; o++)
                    t[o] = c * qf[o];
            }
            if (sp) { // the s function: the fast power 0 row again, with coeff
                rows[nterms] = table;
                const double cs = pp.coeff_s * e;
                double *t = terms + (size_t)nterms * columns;
                for (int o = 0; o < columns; o++)
                    t[o] = cs * s_weight[o];
                nterms++;
            }
        }
    }
    return nterms;
}

// One orbital's row (or its square, with its weight) from the sums of its terms.
static KERNEL void single_column_out(const Plan &plan, const double *sum, float *out)
{
    const int nfast = plan.count[0];
    if (plan.quantity == ORBITAL) {
        for (int i = 0; i < nfast; i++)
            out[i] = (float)sum[i];
    } else { // the square of one orbital
        for (int i = 0; i < nfast; i++)
            out[i] = (float)(plan.weights[0] * sum[i] * sum[i]);
    }
}

static KERNEL void separable_row(const Plan &plan, Work &w, int j, float *out)
{
    const int nfast = plan.count[0];
    const int columns = plan.columns;
    if (columns == 0) { // no orbital to square
        for (int i = 0; i < nfast; i++)
            out[i] = 0.0f;
        return;
    }
    const double **rows = w.term_rows.data();
    double *terms = w.terms.data();
    const int nterms = separable_terms(plan, w, j, rows, terms);
    if (columns == 1) {
        double *sum = w.accumulated.data();
        for (int i = 0; i < plan.fast_stride; i++)
            sum[i] = 0.0;
        add_rows(rows, terms, nterms, plan.fast_stride, sum);
        single_column_out(plan, sum, out);
        return;
    }
    // Orbital values of the row's nodes, columns x nfast: the weights (nterms x columns)
    // transposed, times the gathered table rows (nterms x nfast); then per node the weighted
    // squares in the order of the orbitals, the nodes side by side.
    for (int t = 0; t < nterms; t++)
        memcpy(&w.gathered[(size_t)t * nfast], rows[t], sizeof(double) * nfast);
    matrix_transposed_matrix(terms, nterms, columns, w.gathered.data(), nfast, w.product.data());
    double *sum = w.accumulated.data();
    for (int i = 0; i < nfast; i++)
        sum[i] = 0.0;
    for (int o = 0; o < columns; o++) {
        const double weight = plan.weights[o], *psi = &w.product[(size_t)o * nfast];
        for (int i = 0; i < nfast; i++)
            sum[i] += weight * psi[i] * psi[i];
    }
    for (int i = 0; i < nfast; i++)
        out[i] = (float)sum[i];
}

// Rows j and j + 1 of one orbital (or of its square). As far as both take the same table rows in
// the same order, each block of the table is read once for both sums; every node gets the
// arithmetic of separable_row.
static KERNEL void separable_row_pair(const Plan &plan, Work &w, int j, float *out0, float *out1)
{
    const double **rows0 = w.term_rows.data(), **rows1 = w.term_rows2.data();
    double *terms0 = w.terms.data(), *terms1 = w.terms2.data();
    const int n0 = separable_terms(plan, w, j, rows0, terms0);
    const int n1 = separable_terms(plan, w, j + 1, rows1, terms1);
    double *sum0 = w.accumulated.data(), *sum1 = w.accumulated2.data();
    const int n = plan.fast_stride;
    for (int i = 0; i < n; i++)
        sum0[i] = sum1[i] = 0.0;
    // The groups of four terms both rows begin with alike are summed together; each row then
    // goes on alone from the first group that differs (its groups stay where they were).
    int common = 0;
    while (common < n0 && common < n1 && rows0[common] == rows1[common])
        common++;
    common = common / 4 * 4;
    add_rows_pair(rows0, terms0, terms1, common, n, sum0, sum1);
    add_rows(rows0 + common, terms0 + common, n0 - common, n, sum0);
    add_rows(rows1 + common, terms1 + common, n1 - common, n, sum1);
    single_column_out(plan, sum0, out0);
    single_column_out(plan, sum1, out1);
}

// The buffers of the separable path, sized for the most terms a row can have.
static void separable_buffers(const Plan &plan, Work &w)
{
    size_t terms = 0;
    for (const ShellRef &s : plan.shells)
        terms += (size_t)s.nprimitives * (s.degree + 1 + (s.s_weight >= 0 ? 1 : 0));
    const size_t columns = plan.columns > 0 ? plan.columns : 1, nfast = plan.count[0];
    w.term_rows.resize(std::max<size_t>(terms, 1));
    w.terms.resize(std::max<size_t>(terms, 1) * columns);
    w.q.resize((SHELL_MAX_DEGREE + 1) * columns);
    w.accumulated.resize(plan.fast_stride);
    if (columns == 1) { // rows in pairs
        w.term_rows2.resize(w.term_rows.size());
        w.terms2.resize(w.terms.size());
        w.accumulated2.resize(plan.fast_stride);
    }
    if (columns > 1) {
        w.gathered.resize(std::max<size_t>(terms, 1) * nfast);
        w.product.resize(nfast * columns);
    }
}

static KERNEL void compute_plane_body(const Plan &plan, Work &w, int k, float *plane)
{
    const int nfast = plan.count[0], nmid = plan.count[1];
    const bool separable = plan.quantity == ORBITAL || plan.quantity == ORBITAL_SQUARES;
    if (separable) {
        if (w.terms.empty())
            separable_buffers(plan, w);
        separable_plane_setup(plan, w, k);
    }
    for (int j = 0; j < nmid; j++) {
        float *out = plane + (size_t)j * nfast;
        if (separable && plan.columns == 1 && j + 1 < nmid) {
            separable_row_pair(plan, w, j, out, out + nfast);
            j++;
            continue;
        }
        if (separable) {
            separable_row(plan, w, j, out);
            continue;
        }
        if (plan.quantity != POTENTIAL) {
            gaussian_row(plan, w, j, k, out);
            continue;
        }
        float y = plan.coord[1][j];
        for (int i = 0; i < nfast; i++)
            out[i] = plan.order == GRID_Z_FASTEST
                         ? (float)calc_mep(plan.coord[2][k], y, plan.coord[0][i])
                         : (float)calc_mep(plan.coord[0][i], y, plan.coord[2][k]);
    }
}

static void compute_plane_portable(const Plan &plan, Work &w, int k, float *plane)
{
    compute_plane_body(plan, w, k, plane);
}

#ifdef ORVALIS_AVX2_KERNEL
__attribute__((target("avx2,fma"))) static void compute_plane_avx2(const Plan &plan, Work &w, int k,
                                                                   float *plane)
{
    compute_plane_body(plan, w, k, plane);
}

// AVX-512 (F, DQ, BW, VL) where the CPU has it: eight doubles an instruction.
__attribute__((target("avx512f,avx512dq,avx512bw,avx512vl,prefer-vector-width=512"))) static void
compute_plane_avx512(const Plan &plan, Work &w, int k, float *plane)
{
    compute_plane_body(plan, w, k, plane);
}
#endif

const char *fastgrid_kernel(void)
{
#ifdef ORVALIS_AVX2_KERNEL
    const char *simd = getenv("ORVALIS_SIMD");
    if (simd && strcmp(simd, "0") == 0)
        return "portable";
    __builtin_cpu_init();
    if (!(simd && strcmp(simd, "avx2") == 0) && __builtin_cpu_supports("avx512f") &&
        __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512bw") &&
        __builtin_cpu_supports("avx512vl"))
        return "avx512";
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"))
        return "avx2";
#endif
    return "portable";
}

using PlaneKernel = void (*)(const Plan &, Work &, int, float *);

static PlaneKernel plane_kernel(void)
{
#ifdef ORVALIS_AVX2_KERNEL
    const char *kernel = fastgrid_kernel();
    if (strcmp(kernel, "avx512") == 0)
        return compute_plane_avx512;
    if (strcmp(kernel, "avx2") == 0)
        return compute_plane_avx2;
#endif
    return compute_plane_portable;
}

// The weighted squares of the orbitals in `list` (coefficient vector, weight).
static void orbital_squares(Plan *plan, const std::vector<std::pair<const double *, double>> &list)
{
    const int n = plan->nfunctions;
    const size_t no = list.size();
    plan->quantity = ORBITAL_SQUARES;
    plan->norbitals = (int)no;
    plan->coefficients.assign((size_t)n * no, 0.0);
    plan->weights.assign(no, 0.0);
    for (size_t o = 0; o < no; o++) {
        plan->weights[o] = list[o].second;
        for (int f = 0; list[o].first && f < n; f++)
            plan->coefficients[(size_t)f * no + o] = list[o].first[f];
    }
    build_monomials(plan, plan->coefficients.data(), (int)no);
}

// The orbitals whose products the density matrix of `key` sums, as generate_density_matrix
// takes them from the coefficients.
static void occupied_orbitals(const Mol *mol, int key,
                              std::vector<std::pair<const double *, double>> *list)
{
    const MolecularOrbital *alpha = mol->alphaOrbital, *beta = mol->betaOrbital;
    if (mol->alphaBeta) {
        for (int k = 0; k < mol->nAlpha; k++)
            list->push_back({alpha[k].coefficient, 1.0});
        for (int k = 0; beta && k < mol->nBeta; k++)
            list->push_back({beta[k].coefficient, key == CALC_SPIN ? -1.0 : 1.0});
        return;
    }
    int doubly = std::min(mol->nBeta, mol->nAlpha);
    for (int k = key == CALC_SPIN ? doubly : 0; k < mol->nAlpha; k++)
        list->push_back({alpha[k].coefficient, key == CALC_DENSITY && k < doubly ? 2.0 : 1.0});
}

static int build_plan(Plan *plan, const Evaluation &evaluation, int key)
{
    Mol *mol = actualmol;
    if (evaluation.quantity == QUANTITY_POTENTIAL) {
        plan->quantity = POTENTIAL;
        return 1;
    }
    const int n = mol->nBasisFunctions;
    plan->nfunctions = n;
    if (!build_basis(plan))
        return 0;
    std::vector<std::pair<const double *, double>> list;
    if (evaluation.quantity == QUANTITY_ORBITAL) {
        plan->quantity = ORBITAL;
        const double *c = evaluation.orbital->coefficient;
        plan->coefficients.assign(c, c + n);
        build_monomials(plan, plan->coefficients.data(), 1);
        return 1;
    }
    if (evaluation.quantity == QUANTITY_SINGLY_OCCUPIED) {
        for (int i = mol->nBeta; i < mol->nAlpha; i++) {
            int index = i + 1 - mol->firstOrbital;
            if (index >= 0 && index < mol->nMolecularOrbitals)
                list.push_back({mol->alphaOrbital[index].coefficient, 1.0});
        }
        orbital_squares(plan, list);
        return 1;
    }
    // A density from the coefficients is cheaper as a sum of orbital squares when there are
    // fewer orbitals than half the basis functions. Not the spin density: its matrix, the
    // difference of two in single precision, is the reference the grid must stay close to.
    if (key == CALC_DENSITY && datasource == DS_COEFFICIENTS && occupied_orbitals_held(mol)) {
        occupied_orbitals(mol, key, &list);
        if (2 * (int)list.size() < n) {
            orbital_squares(plan, list);
            return 1;
        }
    }
    plan->quantity = DENSITY_MATRIX;
    plan->matrix.assign((size_t)n * n, 0.0);
    for (int i = 0; i < n; i++)
        for (int j = 0; j <= i; j++)
            plan->matrix[(size_t)i * n + j] = plan->matrix[(size_t)j * n + i] = density[i][j];
    return 1;
}

int fastgrid_run(const Evaluation &evaluation, int key, const float *fast, int nfast,
                 const float *mid, int nmid, const float *slow, int nslow, int order, int threads,
                 const GridSink *sink)
{
    Plan plan;
    plan.order = order;
    plan.natoms = 0;
    plan.nfunctions = 0;
    if (!build_plan(&plan, evaluation, key)) {
        // The point evaluators give 0 for such a basis; so do we.
        plan.quantity = ORBITAL;
        plan.shells.clear();
        plan.primitives.clear();
        plan.coefficients.clear();
        plan.columns = 1;
    }
    if (plan.quantity == POTENTIAL) {
        plan.coord[0] = fast;
        plan.coord[1] = mid;
        plan.coord[2] = slow;
        plan.count[0] = nfast;
        plan.count[1] = nmid;
        plan.count[2] = nslow;
    } else {
        build_axes(&plan, fast, nfast, mid, nmid, slow, nslow,
                   std::min(fastgrid_thread_count(threads), nslow));
        if (plan.quantity == ORBITAL || plan.quantity == ORBITAL_SQUARES)
            build_fast_table(&plan);
    }
#ifdef ORVALIS_HAVE_BLAS
    pin_blas_threads();
#endif
    const int workers = std::min(fastgrid_thread_count(threads), nslow);
    std::vector<Work> work(workers);
    const PlaneKernel compute_plane = plane_kernel();
    return fastgrid_planes(
        nslow, (size_t)nfast * nmid, workers,
        [&](int worker, int k, float *plane) { compute_plane(plan, work[worker], k, plane); }, sink,
        [&](int worker) { reserve_apart(work[worker]); });
}

int fastgrid_planes(int nplanes, size_t plane_size, int workers,
                    const std::function<void(int worker, int k, float *plane)> &compute,
                    const GridSink *sink, const std::function<void(int worker)> &start)
{
    if (workers <= 1) {
        std::vector<float> plane(plane_size);
        for (int k = 0; k < nplanes; k++) {
            compute(0, k, plane.data());
            int ok = sink->plane(sink->user, k, plane.data());
            grid_progress(k, nplanes);
            if (!ok)
                return 0;
        }
        return 1;
    }
    // Every thread takes the next plane as it comes free and computes it into slot k % slots,
    // once the plane before it in that slot has been delivered. This thread is one of them:
    // between planes it hands the finished ones to the sink in order, so the sink and the
    // progress signs stay on the calling thread, and `threads` threads share the cores.
    const int slots = 2 * workers;
    std::vector<float> planes((size_t)slots * plane_size);
    std::vector<int> done(slots, -1), free_for(slots);
    for (int s = 0; s < slots; s++)
        free_for[s] = s; // the slot takes plane free_for[s] next
    // On cache lines of its own: the workers read their plan all the time, and a line shared
    // with the locks of the hand-over would pass between the cores at every plane.
    struct alignas(64) Handover {
        std::mutex lock;
        std::condition_variable changed;
        int next = 0;
        bool stop = false;
    } handover;
    std::mutex &lock = handover.lock;
    std::condition_variable &changed = handover.changed;
    int &next = handover.next;
    bool &stop = handover.stop;
    std::vector<std::thread> pool;
    for (int t = 1; t < workers; t++)
        pool.emplace_back([&, t] {
            if (start)
                start(t);
            for (;;) {
                int k, slot;
                {
                    std::unique_lock<std::mutex> hold(lock);
                    if (stop || next >= nplanes)
                        return;
                    k = next++;
                    slot = k % slots;
                    changed.wait(hold, [&] { return stop || free_for[slot] == k; });
                    if (stop)
                        return;
                }
                compute(t, k, &planes[(size_t)slot * plane_size]);
                std::lock_guard<std::mutex> hold(lock);
                done[slot] = k;
                changed.notify_all();
            }
        });
    int ok = 1;
    for (int k = 0; k < nplanes && ok; k++) {
        const int slot = k % slots;
        {
            std::unique_lock<std::mutex> hold(lock);
            while (done[slot] != k) {
                // Compute the next plane here when its slot is free; else wait for a helper.
                if (next < nplanes && free_for[next % slots] == next) {
                    const int mine = next++, mine_slot = mine % slots;
                    hold.unlock();
                    compute(0, mine, &planes[(size_t)mine_slot * plane_size]);
                    hold.lock();
                    done[mine_slot] = mine;
                    changed.notify_all();
                    continue;
                }
                changed.wait(hold);
            }
        }
        ok = sink->plane(sink->user, k, &planes[(size_t)slot * plane_size]);
        grid_progress(k, nplanes);
        std::lock_guard<std::mutex> hold(lock);
        free_for[slot] = k + slots;
        if (!ok)
            stop = true;
        changed.notify_all();
    }
    {
        std::lock_guard<std::mutex> hold(lock);
        stop = true;
        changed.notify_all();
    }
    for (std::thread &thread : pool)
        thread.join();
    return ok;
}

// ---- cube text ----

// 10^-110 ... 10^110 as the nearest doubles (exact from 10^0 to 10^22), at [110 + e].
static const double *powers_of_ten(void)
{
    static double table[221];
    for (int e = -110; e <= 110; e++) // one rounding each, not a product of roundings
        table[110 + e] = strtod(("1e" + std::to_string(e)).c_str(), nullptr);
    return table;
}

static void format_e13_5_slow(double value, char *out)
{
    char text[40];
    int n = snprintf(text, sizeof text, "%13.5E", value);
    if (n < 0)
        n = 0;
    if (n > 13) // not for any double; a guard for the buffer
        n = 13;
    memcpy(out, text, (size_t)n);
    for (int i = n; i < 13; i++)
        out[i] = ' ';
}

void format_e13_5(double value, char *out)
{
    static const double *ten = powers_of_ten() + 110;
    static const char pairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233"
        "34353637383940414243444546474849505152535455565758596061626364656667"
        "6869707172737475767778798081828384858687888990919293949596979899";
    uint64_t bits;
    memcpy(&bits, &value, 8);
    const char sign = (bits >> 63) ? '-' : ' ';
    const double a = fabs(value);
    if (a == 0.0) {
        memcpy(out, "  0.00000E+00", 13);
        out[1] = sign;
        return;
    }
    if (!(a >= 1e-99 && a < 1e99)) { // three exponent digits, infinities and NaN
        format_e13_5_slow(value, out);
        return;
    }
    // Decimal exponent e: 10^e <= a < 10^(e+1), first from the binary exponent (2^b <= a <
    // 2^(b+1), e = floor(b log10 2) or one more), then mended by the six-digit mantissa
    // s = a 10^(5-e), which must lie in [1e5, 1e6).
    const int binary = (int)((bits >> 52) & 0x7ff) - 1023;
    int e = (binary * 78913) >> 18; // floor(b log10 2) for |b| < 1000
    e += a >= ten[e + 1];           // without a branch: it goes either way a third of the time
    double s = a * ten[5 - e];
    if (s >= 1e6) {
        e++;
        s = a * ten[5 - e];
    } else if (s < 1e5) {
        e--;
        s = a * ten[5 - e];
    }
    const long whole = (long)s;
    const double part = s - (double)whole;
    // s is off the exact product by two units in its last place (5e-10) at most: a fraction
    // that close to one half could round either way, and printf decides.
    if (fabs(part - 0.5) < 1e-7) {
        format_e13_5_slow(value, out);
        return;
    }
    long digits = whole + (part > 0.5 ? 1 : 0);
    if (digits >= 1000000) { // 9.999995 and up become 1.00000 of the next power
        digits = 100000;
        e++;
    }
    const int first = (int)(digits / 100000);
    const int rest = (int)(digits - first * 100000L);
    out[0] = ' ';
    out[1] = sign;
    out[2] = (char)('0' + first);
    out[3] = '.';
    out[4] = (char)('0' + rest / 10000);
    memcpy(out + 5, pairs + 2 * (rest / 100 % 100), 2);
    memcpy(out + 7, pairs + 2 * (rest % 100), 2);
    out[9] = 'E';
    out[10] = e < 0 ? '-' : '+';
    memcpy(out + 11, pairs + 2 * (e < 0 ? -e : e), 2);
}

size_t cube_rows_bytes(int rows, int per_row)
{
    return (size_t)rows * ((size_t)per_row * 13 + (size_t)(per_row + 5) / 6);
}

size_t format_cube_rows(const float *values, int rows, int per_row, char *text)
{
    char *p = text;
    for (int j = 0; j < rows; j++) {
        const float *row = values + (size_t)j * per_row;
        for (int k = 0; k < per_row; k++) {
            format_e13_5((double)row[k], p);
            p += 13;
            if (k % 6 == 5 || k == per_row - 1)
                *p++ = '\n';
        }
    }
    return (size_t)(p - text);
}

int write_cube_header(FILE *fp, const char *title, const float *extent, const int *counts,
                      const Mol *mol)
{
    const double b = ANGSTROM_TO_BOHR;
    const int *n = counts;
    const float *e = extent;
    double step[3];
    for (int a = 0; a < 3; a++)
        step[a] = (double)((e[2 * a + 1] - e[2 * a]) / (float)(n[a] - 1)) * b;
    fprintf(fp, " %s\n", title);
    fprintf(fp, " Orvalis grid, bohr, z fastest\n");
    fprintf(fp, "%5d%12.6f%12.6f%12.6f\n", mol ? mol->natoms : 0, e[0] * b, e[2] * b, e[4] * b);
    fprintf(fp, "%5d%12.6f%12.6f%12.6f\n", n[0], step[0], 0.0, 0.0);
    fprintf(fp, "%5d%12.6f%12.6f%12.6f\n", n[1], 0.0, step[1], 0.0);
    fprintf(fp, "%5d%12.6f%12.6f%12.6f\n", n[2], 0.0, 0.0, step[2]);
    for (const AtoM *a = mol ? mol->firstatom : nullptr; a; a = a->next)
        fprintf(fp, "%5d%12.6f%12.6f%12.6f%12.6f\n", a->ord, (double)a->ord, a->coord[0] * b,
                a->coord[1] * b, a->coord[2] * b);
    return !ferror(fp);
}
