// Basis sets: contraction normalisation, occupations from electron counts, Slater
// normalisation constants and the fit of one exponent to a double-zeta pair.
#include <climits>
#include <cmath>

#include "core/alloc.h"
#include "core/orvalis.h"
#include "qc/basis.h"
#include "tests/support/model_test.h"

namespace
{

const double PI = 3.141592653589793;

Shell *shell_on_new_atom(short n_base)
{
    if (!actualmol)
        add_mol(nullptr);
    AtoM *atom = add_atom(1, 0, 0, 0);
    Shell *shell = add_shell(atom);
    shell->n_base = n_base;
    return shell;
}

Gauss *primitive(Shell *shell, double exponent, double coeff, double coeff2 = 0.0)
{
    Gauss *g = add_gauss(shell);
    g->exponent = exponent;
    g->coeff = coeff;
    g->coeff2 = coeff2;
    return g;
}

// Self-overlap of a contracted set: sum c_i c_j (pi/(a_i+a_j))^1.5 / (2(a_i+a_j))^l for the
// reference component (s, x, xy, xyz) of angular momentum l.
double self_overlap(Shell *shell, int l, bool second)
{
    double s = 0.0;
    for (Gauss *a = shell->firstgauss; a; a = a->next)
        for (Gauss *b = shell->firstgauss; b; b = b->next) {
            double p = a->exponent + b->exponent;
            double ca = second ? a->coeff2 : a->coeff, cb = second ? b->coeff2 : b->coeff;
            s += ca * cb * pow(PI / p, 1.5) / pow(2 * p, l);
        }
    return s;
}

double factorial(int n) { return n <= 1 ? 1.0 : n * factorial(n - 1); }

} // namespace

TEST_F(ModelTest, SinglePrimitiveSShellGetsItsNormWhateverTheCoefficient)
{
    for (double c : {1.0, 0.37, 12.5}) {
        Shell *s = shell_on_new_atom(1);
        Gauss *g = primitive(s, 1.0, c);
        normalize_gaussians();
        EXPECT_NEAR(g->coeff, pow(2.0 / PI, 0.75), 1e-12) << c;
        reset_all_globals();
    }
}

TEST_F(ModelTest, ContractedShellsOfEveryKindAreNormalisedOnce)
{
    struct Case {
        short n_base;
        int l;
    } cases[] = {{1, 0},  {3, 1}, {5, 2},  {6, 2},  {7, 3},
                 {10, 3}, {9, 4}, {15, 4}, {11, 5}, {21, 5}};
    for (const Case &c : cases) {
        Shell *shell = shell_on_new_atom(c.n_base);
        primitive(shell, 3.1, 0.3);
        primitive(shell, 0.7, 0.6);
        primitive(shell, 0.2, 0.2);
        normalize_gaussians();
        EXPECT_NEAR(self_overlap(shell, c.l, false), 1.0, 1e-12) << c.n_base;
        double kept = shell->firstgauss->coeff;
        normalize_gaussians(); // a second run changes nothing but rounding
        EXPECT_NEAR(shell->firstgauss->coeff, kept, 1e-14) << c.n_base;
        reset_all_globals();
    }
}

TEST_F(ModelTest, SpShellNormalisesItsTwoSetsIndependently)
{
    Shell *sp = shell_on_new_atom(4);
    primitive(sp, 2.0, 0.5, -0.1);
    primitive(sp, 0.4, 0.5, 0.9);
    normalize_gaussians();
    EXPECT_NEAR(self_overlap(sp, 0, false), 1.0, 1e-12);
    EXPECT_NEAR(self_overlap(sp, 1, true), 1.0, 1e-12);
    EXPECT_LT(sp->firstgauss->coeff2, 0.0); // signs survive
}

TEST_F(ModelTest, ShellsOfUnknownCodesAreLeftAlone)
{
    // 15 and 9 were unknown codes before g shells; 8, 12 and 28 (i shells) stay unknown.
    Shell *g = shell_on_new_atom(28);
    primitive(g, 1.0, 0.25);
    normalize_gaussians();
    EXPECT_EQ(g->firstgauss->coeff, 0.25);
    EXPECT_EQ(shell_function_count(28), 0);
    EXPECT_EQ(shell_function_count(12), 0);
    EXPECT_EQ(shell_function_count(2), 0);
    EXPECT_EQ(shell_function_count(8), 0);
    EXPECT_STREQ(shell_name(4), "SP");
    EXPECT_STREQ(shell_name(10), "F");
    EXPECT_STREQ(shell_name(9), "G");
    EXPECT_STREQ(shell_name(21), "H");
    EXPECT_STREQ(shell_name(8), "");
    EXPECT_STREQ(shell_name(-3), "");
}

TEST_F(ModelTest, SphericalFFactorsNormaliseEachFunctionLikeXyz)
{
    // Angular integrals of the seven polynomials squared, in units of that of (xyz)^2:
    // 60, 40, 40, 4, 1, 24, 24.
    const double norms[7] = {60, 40, 40, 4, 1, 24, 24};
    for (int i = 0; i < 7; i++)
        EXPECT_NEAR(F7_FACTORS[i] * F7_FACTORS[i] * norms[i], 1.0, 1e-12) << i;
}

TEST_F(ModelTest, OccupationsFromElectronCounts)
{
    struct Case {
        int first, n_orbitals, n_alpha, n_beta, alpha_beta;
        float alpha_occ[12], beta_occ[12];
    } cases[] = {
        // restricted, 10 + 10 electrons, orbitals from 1
        {1, 12, 10, 10, 0, {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 0, 0}, {}},
        // restricted, orbitals held from 5: entries 0 to 5 are orbitals 5 to 10
        {5, 8, 10, 10, 0, {2, 2, 2, 2, 2, 2, 0, 0}, {}},
        // unrestricted 6 alpha, 4 beta
        {1, 8, 6, 4, 1, {1, 1, 1, 1, 1, 1, 0, 0}, {1, 1, 1, 1, 0, 0, 0, 0}},
        // restricted open shell: 3 alpha, 2 beta
        {1, 4, 3, 2, 0, {2, 2, 1, 0}, {}},
        // more electrons than orbitals held: the array bound holds
        {1, 3, 10, 10, 0, {2, 2, 2}, {}},
        // a count no molecule has (a hostile file): counting stops at the last orbital
        {1, 3, INT_MAX, INT_MAX, 0, {2, 2, 2}, {}},
        {1, 3, INT_MAX, INT_MAX, 1, {1, 1, 1}, {1, 1, 1}},
    };
    for (const Case &c : cases) {
        Mol *mol = add_mol(nullptr);
        mol->firstOrbital = c.first;
        mol->nMolecularOrbitals = c.n_orbitals;
        mol->nAlpha = c.n_alpha;
        mol->nBeta = c.n_beta;
        mol->alphaBeta = c.alpha_beta;
        mol->alphaOrbital = allocOrbital(c.n_orbitals, 1, WF_GAUSSIAN);
        if (c.alpha_beta)
            mol->betaOrbital = allocOrbital(c.n_orbitals, 1, WF_GAUSSIAN);
        computeOccupations(mol);
        for (int i = 0; i < c.n_orbitals; i++) {
            EXPECT_EQ(mol->alphaOrbital[i].occ, c.alpha_occ[i]) << c.first << " " << i;
            if (c.alpha_beta) {
                EXPECT_EQ(mol->betaOrbital[i].occ, c.beta_occ[i]) << i;
            }
        }
        reset_all_globals();
    }
    Mol *empty = add_mol(nullptr);
    empty->nAlpha = 3;
    computeOccupations(empty); // no orbitals: nothing happens
    EXPECT_EQ(empty->alphaOrbital, nullptr);
}

TEST_F(ModelTest, SlaterConstantsNormaliseTheFunctions)
{
    // Radial integral of r^(2n) exp(-2 zeta r) is (2n)!/(2 zeta)^(2n+1); the angular integrals
    // of 1, x^2, (x2-y2)^2, (3z2-r2)^2 and (xy)^2 over the sphere are 4pi, 4pi/3, 16pi/15,
    // 16pi/5 and 4pi/15.
    Mol *mol = add_mol(nullptr);
    AtoM *atom = add_atom(6, 0, 0, 0);
    struct Fn {
        char type;
        short n;
    } fns[] = {{'S', 1}, {'S', 2}, {'S', 3}, {'S', 4}, {'S', 5}, {'P', 2}, {'P', 3},
               {'P', 4}, {'P', 5}, {'D', 3}, {'D', 4}, {'D', 5}, {'S', 6}, {'P', 1}};
    for (const Fn &f : fns) {
        Slater *s = add_slater(atom);
        s->type[0] = f.type;
        s->n = f.n;
        s->exponent = 1.7f;
    }
    prddo_norm();
    (void)mol;
    for (Slater *s = atom->firstslater; s; s = s->next) {
        double zeta = s->exponent;
        double radial = factorial(2 * s->n) / pow(2 * zeta, 2 * s->n + 1);
        auto unit = [&](float norm, double angular) { return norm * norm * angular * radial; };
        if (s->type[0] == 'S' && s->n <= 5) {
            EXPECT_NEAR(unit(s->norm[0], 4 * PI), 1.0, 1e-5) << s->n;
        } else if (s->type[0] == 'P' && s->n >= 2) {
            EXPECT_NEAR(unit(s->norm[1], 4 * PI / 3), 1.0, 1e-5) << s->n;
        } else if (s->type[0] == 'D') {
            EXPECT_NEAR(unit(s->norm[2], 16 * PI / 15), 1.0, 1e-5) << s->n;
            EXPECT_NEAR(unit(s->norm[3], 16 * PI / 5), 1.0, 1e-5) << s->n;
            EXPECT_NEAR(unit(s->norm[4], 4 * PI / 15), 1.0, 1e-5) << s->n;
        } else {
            for (float norm : s->norm) // S with n = 6, P with n = 1: unchanged
                EXPECT_EQ(norm, 1.0f);
        }
    }
}

TEST_F(ModelTest, AddSlaterStartValues)
{
    add_mol(nullptr);
    Slater *s = add_slater(add_atom(6, 0, 0, 0));
    EXPECT_EQ(s->n, 0);
    EXPECT_EQ(s->type[0], ' ');
    EXPECT_EQ(s->exponent, 0.0f);
    EXPECT_EQ(s->a + s->b + s->c + s->d, 0u);
    for (float norm : s->norm)
        EXPECT_EQ(norm, 1.0f);
}

TEST_F(ModelTest, DoubleZetaFit)
{
    EXPECT_EQ(dszeta(2, 0.5, 1.3, 0.5, 1.3), 1.3);
    EXPECT_EQ(dszeta(2, 0.0, 1.0, 0.5, 3.0), 3.0);
    EXPECT_EQ(dszeta(2, 0.5, 1.0, 0.0, 3.0), 1.0);
    double z = dszeta(2, 0.5, 1.0, 0.5, 3.0);
    EXPECT_GT(z, 1.0);
    EXPECT_LT(z, 3.0);
    // At the maximum of the overlap: a scan finds nothing better beyond the tolerance.
    double best = z;
    for (double t = 1.0; t <= 3.0; t += 1e-4)
        if (fov(t) < fov(best))
            best = t;
    EXPECT_NEAR(z, best, 1e-3);
}

TEST_F(ModelTest, AppendFailuresAreReported)
{
    add_mol(nullptr);
    AtoM *atom = add_atom(1, 0, 0, 0);
    mem_fail_after(0);
    EXPECT_EQ(add_shell(atom), nullptr);
    mem_fail_after(0);
    EXPECT_EQ(add_slater(atom), nullptr);
    mem_fail_after(-1);
    Shell *shell = add_shell(atom);
    mem_fail_after(0);
    EXPECT_EQ(add_gauss(shell), nullptr);
    mem_fail_after(0);
    EXPECT_EQ(add_amoss(actualmol), nullptr);
    mem_fail_after(-1);
    EXPECT_EQ(atom->firstshell, shell);
    EXPECT_EQ(shell->firstgauss, nullptr);
    std::vector<std::string> box = recorded('i');
    ASSERT_EQ(box.size(), 4u);
    EXPECT_EQ(box[0], "can't allocate shell");
    EXPECT_EQ(box[1], "can't allocate slater");
    EXPECT_EQ(box[2], "can't allocate gaussian primitive function");
    EXPECT_EQ(box[3], "can't allocate AMOSS basis-set");
}
