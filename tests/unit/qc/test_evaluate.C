// Values at a point: basis functions, orbitals, densities from matrices and coefficients, the
// Slater evaluators, the electrostatic potential and the spin density at the nuclei.
#include <cmath>
#include <vector>

#include "core/alloc.h"
#include "core/orvalis.h"
#include "qc/basis.h"
#include "qc/evaluate.h"
#include "tests/support/model_test.h"

namespace
{

const double PI = 3.141592653589793;
const double BOHR = 0.529177249; // Angstrom per bohr

class EvaluateTest : public ModelTest
{
  protected:
    void TearDown() override
    {
        free_chi();
        free_density();
        molOrb = nullptr;
        datasource = DS_COEFFICIENTS;
        ModelTest::TearDown();
    }
};

// One atom at the origin carrying one shell of code `n_base` with two primitives.
Shell *one_shell_atom(short n_base)
{
    Mol *mol = add_mol(nullptr);
    AtoM *atom = add_atom(6, 0, 0, 0);
    Shell *shell = add_shell(atom);
    shell->n_base = n_base;
    double exps[2] = {1.3, 0.35};
    for (double a : exps) {
        Gauss *g = add_gauss(shell);
        g->exponent = a;
        g->coeff = 0.5;
        g->coeff2 = n_base == 4 ? 0.5 : 0.0;
    }
    mol->nBasisFunctions = shell_function_count(n_base);
    normalize_gaussians();
    return shell;
}

// Overlap matrix of the basis functions by the trapezoid rule on a cube of +-L bohr, which
// converges exponentially for Gaussians.
std::vector<double> overlap_matrix(int n, double L = 7.0, double h = 0.2)
{
    std::vector<double> s((size_t)n * n, 0.0);
    int m = (int)lround(L / h);
    double w = h * h * h;
    for (int i = -m; i <= m; i++)
        for (int j = -m; j <= m; j++)
            for (int k = -m; k <= m; k++) {
                calc_chi((float)(i * h * BOHR), (float)(j * h * BOHR), (float)(k * h * BOHR));
                for (int a = 0; a < n; a++)
                    for (int b = 0; b <= a; b++)
                        s[(size_t)a * n + b] += w * chi[a] * chi[b];
            }
    return s;
}

// Two atoms with s and p shells and hand-made orbitals: `n_orbitals` alpha (and beta) orbitals.
Mol *two_atom_molecule(int n_orbitals, int unrestricted)
{
    Mol *mol = add_mol(nullptr);
    AtoM *atoms[2] = {add_atom(8, 0, 0, 0), add_atom(1, 0.0f, 0.0f, 0.95f)};
    for (AtoM *atom : atoms) {
        for (short code : {(short)1, (short)1, (short)3}) {
            Shell *shell = add_shell(atom);
            shell->n_base = code;
            Gauss *g = add_gauss(shell);
            g->exponent = code == 1 && !shell->next ? 0.9 : 0.4;
            g->coeff = 1.0;
            mol->nBasisFunctions += code;
        }
    }
    normalize_gaussians();
    mol->nMolecularOrbitals = n_orbitals;
    mol->alphaOrbital = allocOrbital(n_orbitals, mol->nBasisFunctions, WF_GAUSSIAN);
    mol->alphaBeta = unrestricted;
    if (unrestricted)
        mol->betaOrbital = allocOrbital(n_orbitals, mol->nBasisFunctions, WF_GAUSSIAN);
    for (int k = 0; k < n_orbitals; k++)
        for (int i = 0; i < mol->nBasisFunctions; i++) {
            mol->alphaOrbital[k].coefficient[i] = sin(1.0 + k * 3.1 + i * 0.7);
            if (unrestricted)
                mol->betaOrbital[k].coefficient[i] = cos(0.5 + k * 1.7 + i * 1.3);
        }
    mol->lastOrbital = mol->firstOrbital + n_orbitals;
    return mol;
}

double psi_squared(MolecularOrbital *orbital, float x, float y, float z)
{
    molOrb = orbital;
    double v = calc_point(x, y, z);
    return v * v;
}

} // namespace

TEST_F(EvaluateTest, HydrogenSFunctionOneAngstromAway)
{
    Mol *mol = add_mol(nullptr);
    Shell *shell = add_shell(add_atom(1, 0, 0, 0));
    shell->n_base = 1;
    Gauss *g = add_gauss(shell);
    g->exponent = 1.0;
    g->coeff = pow(2.0 / PI, 0.75);
    mol->nBasisFunctions = 1;
    mol->nMolecularOrbitals = 1;
    mol->alphaOrbital = allocOrbital(1, 1, WF_GAUSSIAN);
    mol->alphaOrbital[0].coefficient[0] = 1.0;
    ASSERT_TRUE(alloc_chi());
    molOrb = mol->alphaOrbital;
    double expected = pow(2.0 / PI, 0.75) * exp(-1.88972599 * 1.88972599);
    // The distance is rounded to float in bohr, as the evaluation does.
    EXPECT_NEAR(calc_point(1.0f, 0.0f, 0.0f), expected, 1e-6 * expected);
    EXPECT_NEAR(calc_point(0.0f, 0.0f, -1.0f), expected, 1e-6 * expected);
}

TEST_F(EvaluateTest, EveryShellKindGivesNormalisedFunctions)
{
    // Spherical sets are orthonormal; Cartesian sets have unit diagonals with the known
    // overlaps between the squares (1/3 for d, 1/5 and 1/3 for f, within the shell).
    for (short code : {(short)1, (short)3, (short)4, (short)5, (short)6, (short)7, (short)10}) {
        one_shell_atom(code);
        ASSERT_TRUE(alloc_chi());
        int n = shell_function_count(code);
        std::vector<double> s = overlap_matrix(n);
        for (int a = 0; a < n; a++) {
            EXPECT_NEAR(s[(size_t)a * n + a], 1.0, 1e-6) << "code " << code << " function " << a;
            if (code == 5 || code == 7 || code == 3) {
                for (int b = 0; b < a; b++)
                    EXPECT_NEAR(s[(size_t)a * n + b], 0.0, 1e-6) << code << " " << a << b;
            }
        }
        if (code == 6) {
            EXPECT_NEAR(s[1 * 6 + 0], 1.0 / 3.0, 1e-6); // <x2|y2>
            EXPECT_NEAR(s[3 * 6 + 1], 0.0, 1e-6);       // <xy|y2>
        }
        if (code == 10) {
            EXPECT_NEAR(s[3 * 10 + 0], 0.0, 1e-6);              // <x2y|x3>: odd in y
            EXPECT_NEAR(s[5 * 10 + 0], 3.0 / sqrt(45.0), 1e-6); // <xy2|x3>
        }
        free_chi();
        reset_all_globals();
    }
}

TEST_F(EvaluateTest, ShellsBeyondTheFunctionCountAddNothing)
{
    Mol *mol = add_mol(nullptr);
    AtoM *atom = add_atom(1, 0, 0, 0);
    for (int i = 0; i < 2; i++) {
        Shell *shell = add_shell(atom);
        shell->n_base = 3;
        Gauss *g = add_gauss(shell);
        g->exponent = 1.0;
        g->coeff = 1.0;
    }
    mol->nBasisFunctions = 4; // fewer than the six functions on the atom
    ASSERT_TRUE(alloc_chi());
    calc_chi(0.3f, 0.2f, 0.1f); // must not write past chi (the sanitizer build checks)
    EXPECT_NE(chi[0], 0.0);
}

TEST_F(EvaluateTest, ElectrostaticPotentialOfThePointCharges)
{
    add_mol(nullptr);
    AtoM *a = add_atom(8, 0, 0, 0);
    AtoM *b = add_atom(1, 1, 0, 0);
    AtoM *c = add_atom(1, 0, 2, 0);
    a->charge = 0.3f;
    b->charge = -0.3f;
    c->charge = 0.0f;
    EXPECT_EQ(calc_mep(0, 0, 0), 10000.0);
    EXPECT_EQ(calc_mep(1, 0, 0), -10000.0);
    // On the uncharged nucleus that atom is skipped.
    double at_c = 0.3f / (2 * 1.88972599) + -0.3f / (sqrt(5.0) * 1.88972599);
    EXPECT_NEAR(calc_mep(0, 2, 0), at_c, 1e-6);
    a->charge = b->charge = 0.0f;
    EXPECT_EQ(calc_mep(0.4f, -3, 1), 0.0);
}

TEST_F(EvaluateTest, RestrictedClosedShellHasNoSomoDensity)
{
    Mol *mol = two_atom_molecule(4, 0);
    mol->nAlpha = mol->nBeta = 3;
    ASSERT_TRUE(alloc_chi());
    EXPECT_EQ(calculateSomo(0.1f, 0.2f, 0.3f), 0.0);
    mol->nAlpha = 4; // one singly occupied orbital: its square
    EXPECT_NEAR(calculateSomo(0.1f, 0.2f, 0.3f),
                psi_squared(&mol->alphaOrbital[3], 0.1f, 0.2f, 0.3f), 1e-12);
}

TEST_F(EvaluateTest, DensitiesFromCoefficientsSumTheOccupiedOrbitals)
{
    Mol *mol = two_atom_molecule(6, 1);
    mol->nAlpha = 5;
    mol->nBeta = 4;
    ASSERT_TRUE(alloc_chi());
    const float p[3] = {0.2f, -0.3f, 0.5f};
    double alpha = 0, beta = 0;
    for (int k = 0; k < 5; k++)
        alpha += psi_squared(&mol->alphaOrbital[k], p[0], p[1], p[2]);
    for (int k = 0; k < 4; k++)
        beta += psi_squared(&mol->betaOrbital[k], p[0], p[1], p[2]);
    ASSERT_TRUE(generate_density_matrix(CALC_DENSITY));
    EXPECT_NEAR(calculate_density(p[0], p[1], p[2]), alpha + beta, 1e-5 * (alpha + beta));
    ASSERT_TRUE(generate_density_matrix(CALC_SPIN));
    EXPECT_NEAR(calculate_density(p[0], p[1], p[2]), alpha - beta, 1e-5 * (alpha + beta));

    // Restricted, 3 doubly and 1 singly occupied.
    reset_all_globals();
    mol = two_atom_molecule(6, 0);
    mol->nAlpha = 4;
    mol->nBeta = 3;
    ASSERT_TRUE(alloc_chi());
    double doubly = 0, single = psi_squared(&mol->alphaOrbital[3], p[0], p[1], p[2]);
    for (int k = 0; k < 3; k++)
        doubly += psi_squared(&mol->alphaOrbital[k], p[0], p[1], p[2]);
    ASSERT_TRUE(generate_density_matrix(CALC_DENSITY));
    EXPECT_NEAR(calculate_density(p[0], p[1], p[2]), 2 * doubly + single, 1e-5 * doubly);
    ASSERT_TRUE(generate_density_matrix(CALC_SPIN));
    EXPECT_NEAR(calculate_density(p[0], p[1], p[2]), single, 1e-5 * doubly);
}

TEST_F(EvaluateTest, CoefficientsMustHoldEveryOccupiedOrbitalFromOne)
{
    Mol *mol = two_atom_molecule(4, 0);
    mol->nAlpha = mol->nBeta = 3;
    EXPECT_TRUE(occupied_orbitals_held(mol));
    mol->firstOrbital = 2; // orbitals 2 to 5 held: orbital 1 is missing
    EXPECT_FALSE(generate_density_matrix(CALC_DENSITY));
    const char *why = nullptr;
    EXPECT_EQ(prepare_evaluator(CALC_DENSITY, &why), nullptr);
    EXPECT_STREQ(why, "Can't generate the density matrix!");
    mol->nAlpha = 4;
    EXPECT_EQ(prepare_evaluator(CALC_SPIN, &why), nullptr);
    ASSERT_TRUE(alloc_chi());
    EXPECT_EQ(calculateSomo(0, 0, 0), 0.0);
    mol->firstOrbital = 1;
    mol->nAlpha = mol->nBeta = 5; // more occupied orbitals than held
    EXPECT_FALSE(generate_density_matrix(CALC_DENSITY));
    // The file's own density matrix still serves.
    mol->firstOrbital = 14;
    mol->alphaDensity = (float **)alloc_trimat(mol->nBasisFunctions, sizeof(float));
    mol->alphaDensity[0][0] = 2.0f;
    datasource = DS_DENSITY_MATRIX;
    EXPECT_NE(prepare_evaluator(CALC_DENSITY, &why), nullptr);
    EXPECT_EQ(density[0][0], 2.0f);
}

TEST_F(EvaluateTest, DensityMatricesFromTheFile)
{
    Mol *mol = two_atom_molecule(2, 0);
    int n = mol->nBasisFunctions;
    datasource = DS_DENSITY_MATRIX;
    EXPECT_FALSE(generate_density_matrix(CALC_DENSITY)); // no matrix at all
    mol->alphaDensity = (float **)alloc_trimat(n, sizeof(float));
    for (int i = 0; i < n; i++)
        for (int j = 0; j <= i; j++)
            mol->alphaDensity[i][j] = 0.1f * (i + 1) + 0.01f * j;
    // A total density only: the density is it, the spin density cannot be made.
    ASSERT_TRUE(generate_density_matrix(CALC_DENSITY));
    EXPECT_EQ(density[3][2], mol->alphaDensity[3][2]);
    EXPECT_FALSE(generate_density_matrix(CALC_SPIN));
    mol->betaDensity = (float **)alloc_trimat(n, sizeof(float));
    for (int i = 0; i < n; i++)
        for (int j = 0; j <= i; j++)
            mol->betaDensity[i][j] = 0.05f * (i + 1);
    ASSERT_TRUE(generate_density_matrix(CALC_DENSITY));
    EXPECT_FLOAT_EQ(density[3][2], 0.4f + 0.02f + 0.2f);
    ASSERT_TRUE(generate_density_matrix(CALC_SPIN));
    EXPECT_FLOAT_EQ(density[3][2], 0.4f + 0.02f - 0.2f);
    datasource = 4711;
    EXPECT_FALSE(generate_density_matrix(CALC_DENSITY));
}

TEST_F(EvaluateTest, SemiempiricalSlaterRadialPowers)
{
    Mol *mol = add_mol(nullptr);
    AtoM *atom = add_atom(6, 0, 0, 0);
    Slater *p = add_slater(atom);
    p->type[0] = 'P';
    p->n = 2;
    p->exponent = 1.5f;
    mol->nBasisFunctions = 3;
    mol->nMolecularOrbitals = 1;
    mol->alphaOrbital = allocOrbital(1, 3, WF_PRDDO);
    mol->alphaOrbital[0].coefficient[0] = 1.0; // pz first
    molOrb = mol->alphaOrbital;
    double zb = 0.7 * 1.88972599;
    double n2 = calc_prddo_point(0, 0, 0.7f);
    EXPECT_NEAR(n2, zb * exp(-1.5 * zb), 1e-6);
    p->n = 3;
    EXPECT_NEAR(calc_prddo_point(0, 0, 0.7f), n2 * zb, 1e-6);
    // The coefficient order is pz, px, py.
    mol->alphaOrbital[0].coefficient[0] = 0.0;
    mol->alphaOrbital[0].coefficient[1] = 1.0;
    EXPECT_NEAR(calc_prddo_point(0.7f, 0, 0), n2 * zb, 1e-6);
    EXPECT_EQ(calc_prddo_point(0, 0, 0.7f), 0.0);
}

TEST_F(EvaluateTest, CartesianSlaterFunctions)
{
    Mol *mol = add_mol(nullptr);
    AtoM *atom = add_atom(6, 0, 0, 0);
    Slater *s = add_slater(atom);
    s->a = 1;
    s->c = 2;
    s->d = 1;
    s->exponent = 0.8f;
    s->norm[0] = 0.5f;
    mol->nBasisFunctions = 1;
    mol->nMolecularOrbitals = 1;
    mol->alphaOrbital = allocOrbital(1, 1, WF_SLATER);
    mol->alphaOrbital[0].coefficient[0] = 2.0;
    molOrb = mol->alphaOrbital;
    double x = (double)0.3f * 1.88972599, z = (double)0.4f * 1.88972599;
    double r = sqrt(x * x + z * z);
    EXPECT_NEAR(calc_sltr_point(0.3f, 0, 0.4f), 2 * 0.5 * x * z * z * r * exp(-0.8 * r), 1e-6);
    s->a = 9; // powers above 6 count as 6
    EXPECT_NEAR(calc_sltr_point(0.3f, 0, 0.4f), 2 * 0.5 * pow(x, 6) * z * z * r * exp(-0.8 * r),
                1e-6);
}

TEST_F(EvaluateTest, SlaterDensitiesUseTheOccupations)
{
    Mol *mol = add_mol(nullptr);
    AtoM *atom = add_atom(6, 0, 0, 0);
    for (int i = 0; i < 2; i++) {
        Slater *s = add_slater(atom);
        s->d = (unsigned)i;
        s->exponent = 1.0f + i;
    }
    mol->nBasisFunctions = 2;
    mol->nMolecularOrbitals = 2;
    mol->alphaOrbital = allocOrbital(2, 2, WF_SLATER);
    mol->alphaOrbital[0].coefficient[0] = 1.0;
    mol->alphaOrbital[1].coefficient[1] = 1.0;
    mol->alphaOrbital[0].occ = 2.0f;
    mol->alphaOrbital[1].occ = 1.0f;
    mol->nAlpha = 2;
    mol->nBeta = 1;
    double r = 0.5 * 1.88972599;
    double psi0 = exp(-r), psi1 = r * exp(-2 * r);
    EXPECT_NEAR(calc_sltr_density(0.5f, 0, 0), 2 * psi0 * psi0 + psi1 * psi1, 1e-7);
    EXPECT_NEAR(calc_sltr_spindensity(0.5f, 0, 0), psi1 * psi1, 1e-7);
    mol->nAlpha = mol->nBeta;
    EXPECT_EQ(calc_sltr_spindensity(0.5f, 0, 0), 0.0);
    // With beta orbitals the beta terms are subtracted.
    mol->betaOrbital = allocOrbital(2, 2, WF_SLATER);
    mol->betaOrbital[0].coefficient[0] = 1.0;
    mol->betaOrbital[0].occ = 1.0f;
    mol->alphaOrbital[0].occ = 1.0f;
    EXPECT_NEAR(calc_sltr_spindensity(0.5f, 0, 0), psi1 * psi1, 1e-7);
    EXPECT_NEAR(calc_sltr_density(0.5f, 0, 0), 2 * psi0 * psi0 + psi1 * psi1, 1e-7);
}

TEST_F(EvaluateTest, SpinOnAtomsPrintsAndStoresTheSpins)
{
    Mol *mol = two_atom_molecule(5, 1);
    mol->nAlpha = 5;
    mol->nBeta = 4;
    testing::internal::CaptureStdout();
    spin_on_atoms();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(chi, nullptr); // released after the run
    ASSERT_TRUE(alloc_chi());
    double expected = 0;
    for (int k = 0; k < 5; k++)
        expected += psi_squared(&mol->alphaOrbital[k], 0, 0, 0.95f);
    for (int k = 0; k < 4; k++)
        expected -= psi_squared(&mol->betaOrbital[k], 0, 0, 0.95f);
    EXPECT_NEAR(mol->lastatom->spin, expected, 1e-4 * fabs(expected) + 1e-6);
    char line[80];
    snprintf(line, sizeof line, "    %2s%-3d   %12.6f\n", element[1].symbol, 2,
             mol->lastatom->spin);
    EXPECT_EQ(out.rfind("Spin-densities on the atoms :\n", 0), 0u) << out;
    EXPECT_NE(out.find(line), std::string::npos) << out;
    EXPECT_EQ(mol->atm_spin, 1);
}

TEST_F(EvaluateTest, SpinOnAtomsWithoutASpinDensity)
{
    Mol *mol = two_atom_molecule(3, 0);
    mol->nAlpha = 5; // more occupied orbitals than held
    mol->nBeta = 4;
    spin_on_atoms();
    std::vector<std::string> box = recorded('i');
    ASSERT_EQ(box.size(), 1u);
    EXPECT_EQ(box[0], "Can't generate the density matrix!");
    EXPECT_EQ(mol->atm_spin, 0);
}

TEST_F(EvaluateTest, SpinOnAtomsOfASlaterBasisUsesTheSlaterEvaluator)
{
    Mol *mol = add_mol(nullptr);
    Slater *s = add_slater(add_atom(6, 0, 0, 0));
    s->exponent = 1.0f;
    s->norm[0] = 2.0f;
    mol->nBasisFunctions = 1;
    mol->nMolecularOrbitals = 1;
    mol->alphaOrbital = allocOrbital(1, 1, WF_SLATER);
    mol->alphaOrbital[0].coefficient[0] = 1.0;
    mol->alphaOrbital[0].occ = 1.0f;
    mol->nAlpha = 1;
    testing::internal::CaptureStdout();
    spin_on_atoms();
    testing::internal::GetCapturedStdout();
    EXPECT_FLOAT_EQ(mol->firstatom->spin, 4.0f); // (norm * exp(0))^2 on the nucleus
    EXPECT_TRUE(recorded('i').empty());
}

TEST_F(EvaluateTest, TheChosenOrbitalGoesWithItsMolecule)
{
    Mol *kept = add_mol("kept");
    kept->alphaOrbital = allocOrbital(2, 1, 0);
    kept->nMolecularOrbitals = 2;
    Mol *gone = add_mol("gone");
    gone->alphaOrbital = allocOrbital(3, 1, 0);
    gone->nMolecularOrbitals = 3;
    molOrb = &kept->alphaOrbital[1];
    free_mol(gone);
    EXPECT_EQ(molOrb, &kept->alphaOrbital[1]); // another molecule's orbital stays chosen
    gone = add_mol("gone");
    gone->alphaOrbital = allocOrbital(3, 1, 0);
    gone->nMolecularOrbitals = 3;
    molOrb = &gone->alphaOrbital[2];
    free_mol(gone);
    EXPECT_EQ(molOrb, nullptr);
}
