// The shell kernel: every kind's functions normalised (spherical ones orthonormal), the values
// the evaluators compute equal to the monomial tables the separable grid path and the
// integrals use, the solid harmonics harmonic, and the file orders permutations.
#include <cmath>
#include <cstdlib>
#include <set>

#include "qc/shells.h"
#include "tests/support/model_test.h"

namespace
{

const int KINDS[] = {SHELL_S,  SHELL_P,   SHELL_SP,  SHELL_D5,  SHELL_D6, SHELL_F7,
                     SHELL_G9, SHELL_F10, SHELL_H11, SHELL_G15, SHELL_H21};

double odd_factorial(int n)
{
    double v = 1.0;
    for (int k = 2 * n - 1; k > 1; k -= 2)
        v *= k;
    return v;
}

// Overlap of functions i and j of a kind in units where every component with powers 0 or 1
// is normalised: sum over their monomials of the products of (a+a'-1)!!.
double function_overlap(int kind, int i, int j)
{
    int n = 0;
    const ShellTerm *t = shell_terms(kind, &n);
    double s = 0.0;
    for (int p = 0; p < n; p++)
        for (int q = 0; q < n; q++) {
            if (t[p].f != i || t[q].f != j)
                continue;
            int e[3] = {t[p].a + t[q].a, t[p].b + t[q].b, t[p].c + t[q].c};
            if (e[0] % 2 || e[1] % 2 || e[2] % 2)
                continue;
            s += t[p].factor * t[q].factor * odd_factorial(e[0] / 2) * odd_factorial(e[1] / 2) *
                 odd_factorial(e[2] / 2);
        }
    return s;
}

// The functions from the monomial tables, at (x, y, z).
void from_terms(int kind, double x, double y, double z, double *f)
{
    int n = 0;
    const ShellTerm *t = shell_terms(kind, &n);
    for (int i = 0; i < shell_function_count(kind); i++)
        f[i] = 0.0;
    if (kind == SHELL_SP)
        f[0] = 1.0;
    for (int k = 0; k < n; k++)
        f[t[k].f] += t[k].factor * pow(x, t[k].a) * pow(y, t[k].b) * pow(z, t[k].c);
}

} // namespace

TEST(ShellKernel, KindsCountsAndDegrees)
{
    struct Case {
        int kind, count, degree, pure;
        const char *name;
    } cases[] = {{SHELL_S, 1, 0, 0, "S"},    {SHELL_P, 3, 1, 0, "P"},    {SHELL_SP, 4, 1, 0, "SP"},
                 {SHELL_D5, 5, 2, 1, "D"},   {SHELL_D6, 6, 2, 0, "D"},   {SHELL_F7, 7, 3, 1, "F"},
                 {SHELL_F10, 10, 3, 0, "F"}, {SHELL_G9, 9, 4, 1, "G"},   {SHELL_G15, 15, 4, 0, "G"},
                 {SHELL_H11, 11, 5, 1, "H"}, {SHELL_H21, 21, 5, 0, "H"}, {8, 0, -1, 0, ""},
                 {28, 0, -1, 0, ""},         {-1, 0, -1, 0, ""}};
    for (const Case &c : cases) {
        EXPECT_EQ(shell_function_count(c.kind), c.count) << c.kind;
        EXPECT_EQ(shell_degree(c.kind), c.degree) << c.kind;
        EXPECT_EQ(shell_is_pure(c.kind), c.pure) << c.kind;
        EXPECT_STREQ(shell_name(c.kind), c.name) << c.kind;
        if (c.degree >= 0 && c.kind != SHELL_SP) {
            EXPECT_EQ(shell_kind_of(c.degree, c.pure), c.kind);
        }
    }
    EXPECT_EQ(shell_kind_of(6, 0), SHELL_NONE);
    EXPECT_EQ(shell_letter(6), 'I');
}

TEST(ShellKernel, EveryFunctionIsNormalisedAndSphericalOnesOrthonormal)
{
    for (int kind : KINDS) {
        const int n = shell_function_count(kind);
        for (int i = kind == SHELL_SP ? 1 : 0; i < n; i++)
            for (int j = kind == SHELL_SP ? 1 : 0; j < n; j++) {
                double s = function_overlap(kind, i, j);
                if (i == j) {
                    EXPECT_NEAR(s, 1.0, 2e-8) << kind << " function " << i;
                } else if (shell_is_pure(kind)) {
                    EXPECT_NEAR(s, 0.0, 2e-8) << kind << " functions " << i << ", " << j;
                }
            }
    }
}

TEST(ShellKernel, EvaluatorValuesEqualTheMonomialTables)
{
    srand(7);
    for (int kind : KINDS)
        for (int trial = 0; trial < 20; trial++) {
            float p[3];
            for (float &c : p)
                c = (float)(rand() % 2001 - 1000) / 400.0f;
            float r2 = p[0] * p[0] + p[1] * p[1] + p[2] * p[2];
            double f[SHELL_MAX_FUNCTIONS], g[SHELL_MAX_FUNCTIONS];
            shell_values(kind, p[0], p[1], p[2], r2, 1.0, 1.0, f);
            from_terms(kind, p[0], p[1], p[2], g);
            for (int i = 0; i < shell_function_count(kind); i++)
                EXPECT_NEAR(f[i], g[i], 1e-5 * (1.0 + fabs(g[i]))) << kind << " function " << i;
        }
}

TEST(ShellKernel, SolidHarmonicsAreHarmonicWithTheirKnownShapes)
{
    // The Laplacian of each spherical function vanishes (finite differences of a polynomial).
    const double h = 1e-3;
    for (int kind : {SHELL_D5, SHELL_F7, SHELL_G9, SHELL_H11}) {
        const int n = shell_function_count(kind);
        const double x = 0.7, y = -0.4, z = 0.9;
        double c[SHELL_MAX_FUNCTIONS], v[SHELL_MAX_FUNCTIONS], lap[SHELL_MAX_FUNCTIONS] = {0};
        from_terms(kind, x, y, z, c);
        const double d[6][3] = {{h, 0, 0},  {-h, 0, 0}, {0, h, 0},
                                {0, -h, 0}, {0, 0, h},  {0, 0, -h}};
        for (const auto &s : d) {
            from_terms(kind, x + s[0], y + s[1], z + s[2], v);
            for (int i = 0; i < n; i++)
                lap[i] += (v[i] - c[i]) / (h * h);
        }
        for (int i = 0; i < n; i++)
            EXPECT_NEAR(lap[i], 0.0, 1e-4) << kind << " function " << i;
    }
    // g(0) is proportional to 35z4 - 30z2r2 + 3r4 = 8z4 - 24x2z2 + 3x4 + 6x2y2 ...; g(+4) to
    // x4 - 6x2y2 + y4, g(-4) to x3y - xy3, h(-5) to 5x4y - 10x2y3 + y5: ratios, and the signs
    // every program writes (the leading monomial positive).
    double f[SHELL_MAX_FUNCTIONS];
    from_terms(SHELL_G9, 0, 0, 1, f);
    const double z4 = f[0];
    EXPECT_GT(z4, 0.0);
    from_terms(SHELL_G9, 1, 0, 0, f);
    EXPECT_NEAR(f[0] / z4, 3.0 / 8.0, 1e-12);
    EXPECT_GT(f[7], 0.0); // g(+4) at x
    from_terms(SHELL_G9, 1, 1, 0, f);
    EXPECT_NEAR(f[8], 0.0, 1e-12); // x3y - xy3 vanishes on x = y
    from_terms(SHELL_G9, 2, 1, 0, f);
    EXPECT_GT(f[8], 0.0); // 8 - 2
    from_terms(SHELL_H11, 0, 1, 0, f);
    EXPECT_GT(f[10], 0.0); // y5
    from_terms(SHELL_H11, 1, 0, 0, f);
    EXPECT_GT(f[9], 0.0); // h(+5): x5
}

TEST(ShellKernel, FileOrdersArePermutations)
{
    for (int order : {ORDER_MOLDEN, ORDER_GAUSSIAN, ORDER_GAMESS})
        for (int kind : KINDS) {
            int map[SHELL_MAX_FUNCTIONS];
            const int n = shell_order_from(order, kind, map);
            ASSERT_EQ(n, shell_function_count(kind));
            std::set<int> seen(map, map + n);
            EXPECT_EQ((int)seen.size(), n) << order << " " << kind;
            EXPECT_EQ(*seen.begin(), 0);
            EXPECT_EQ(*seen.rbegin(), n - 1);
        }
    int map[SHELL_MAX_FUNCTIONS];
    // Molden f: xxx yyy zzz xyy xxy ...; ours: x3 y3 z3 x2y x2z xy2 ...
    shell_order_from(ORDER_MOLDEN, SHELL_F10, map);
    EXPECT_EQ(map[3], 5);
    EXPECT_EQ(map[4], 3);
    // Gaussian g starts zzzz, yzzz and ends xxxy, xxxx; GAMESS g is the Molden order.
    shell_order_from(ORDER_GAUSSIAN, SHELL_G15, map);
    EXPECT_EQ(map[0], 2);
    EXPECT_EQ(map[1], 8);
    EXPECT_EQ(map[13], 3);
    EXPECT_EQ(map[14], 0);
    shell_order_from(ORDER_GAMESS, SHELL_G15, map);
    for (int i = 0; i < 15; i++)
        EXPECT_EQ(map[i], i);
    // Gaussian h: zzzzz first, xxxxx (our first) last.
    shell_order_from(ORDER_GAUSSIAN, SHELL_H21, map);
    EXPECT_EQ(map[0], 20);
    EXPECT_EQ(map[20], 0);
}

TEST(ShellKernel, PrimitiveNormsOfEveryDegree)
{
    // N^2 (pi / 2a)^(3/2) / (4a)^L = 1
    const double pi = 3.141592653589793;
    for (int l = 0; l <= SHELL_MAX_DEGREE; l++)
        for (double a : {0.1, 1.0, 37.0}) {
            double n = gauss_norm(l, a);
            EXPECT_NEAR(n * n * pow(pi / (2 * a), 1.5) / pow(4 * a, l), 1.0, 1e-12)
                << l << " " << a;
        }
}
