// The Gaussian reader: the real outputs of Gaussian 98 to 16, the layouts each version prints
// (orientation tables with and without the atom-type column, the three basis listings, mixed-
// case orbital and density headers), the Cartesian f order, orbital windows, job steps with
// different basis sets, and truncated, hostile and mismatched files.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/alloc.h"
#include "core/log.h"
#include "core/orvalis.h"
#include "io/gaussian.h"
#include "qc/basis.h"
#include "tests/support/model_test.h"

namespace
{

const double PI = 3.141592653589793;

bool logged(const std::string &text)
{
    for (const std::string &line : recorded('l'))
        if (line == text)
            return true;
    return false;
}

// No message in the information box but the normalisation check's (made-up orbitals are not
// normalised).
void expect_only_normalisation_warnings()
{
    for (const std::string &m : recorded('i'))
        EXPECT_NE(m.find("orbitals are not orthonormal"), std::string::npos) << m;
}

int shell_functions(const Mol *mol)
{
    int n = 0;
    for (AtoM *a = mol->firstatom; a; a = a->next)
        for (Shell *s = a->firstshell; s; s = s->next)
            n += shell_function_count(s->n_base);
    return n;
}

// A small output in the layout of Gaussian 09: two hydrogen atoms 0.74 A apart, the basis
// section given by the caller, and orbitals and density matrix text given by the caller.
std::string small_output(const std::string &basis, int nbasis, const std::string &orbitals,
                         int electrons = 1)
{
    std::string text = " Entering Gaussian System, Link 0=g09\n"
                       " ----------------------------------\n"
                       " #p HF/gen gfinput pop=full\n"
                       " ----------------------------------\n"
                       " 1/38=1/1;\n"
                       " ----------\n"
                       " H2 fixture\n"
                       " ----------\n"
                       " Symbolic Z-matrix:\n"
                       " Charge =  0 Multiplicity = 1\n"
                       "                         Standard orientation:\n"
                       " ---------------------------------------------------------------------\n"
                       " Center     Atomic      Atomic             Coordinates (Angstroms)\n"
                       " Number     Number       Type             X           Y           Z\n"
                       " ---------------------------------------------------------------------\n"
                       "      1          1           0        0.000000    0.000000    0.370000\n"
                       "      2          1           0        0.000000    0.000000   -0.370000\n"
                       " ---------------------------------------------------------------------\n";
    text += basis;
    char counts[200];
    snprintf(counts, sizeof counts,
             "    %d basis functions,     %d primitive gaussians,    %d cartesian basis functions\n"
             "     %d alpha electrons        %d beta electrons\n",
             nbasis, nbasis, nbasis, electrons, electrons);
    text += counts;
    text += orbitals;
    return text;
}

// Text padded with blanks to the column where Gaussian's values begin.
std::string to_values(std::string text)
{
    text.resize(21, ' ');
    return text;
}

// One orbital block: the numbers, an occupation line, the eigenvalues, then one row per
// function with the values given (in file order).
std::string block(const std::vector<int> &numbers, const std::vector<double> &eigen,
                  const std::vector<std::vector<double>> &rows)
{
    char buf[64];
    std::string text = to_values("");
    for (int n : numbers) {
        snprintf(buf, sizeof buf, "%10d", n);
        text += buf;
    }
    text += "\n" + to_values("");
    for (size_t i = 0; i < numbers.size(); i++)
        text += "    (A)--O";
    text += "\n" + to_values("     Eigenvalues --");
    for (double e : eigen) {
        snprintf(buf, sizeof buf, "%10.5f", e);
        text += buf;
    }
    text += "\n";
    for (size_t r = 0; r < rows.size(); r++) {
        snprintf(buf, sizeof buf, "%4d 1   H  1S", (int)r + 1);
        text += to_values(buf);
        for (double c : rows[r]) {
            snprintf(buf, sizeof buf, "%10.5f", c);
            text += buf;
        }
        text += "\n";
    }
    return text;
}

const char *const SP_BASIS = " Standard basis: fixture (5D, 7F)\n"
                             " AO basis set in the form of general basis input:\n"
                             "  1 0\n"
                             " S   1 1.00       0.000000000000\n"
                             "      0.1000000000D+01  0.1000000000D+01\n"
                             " ****\n"
                             "  2 0\n"
                             " S   1 1.00       0.000000000000\n"
                             "      0.1000000000D+01  0.1000000000D+01\n"
                             " ****\n"
                             "\n";

} // namespace

// ---- the real files ----

TEST_F(ModelTest, ReadGaussReadsTheRealOutputsOfEveryVersion)
{
    struct Case {
        const char *file;
        int natoms, steps;
        int nbasis, norbitals, first, last, alpha_beta;
        float charge;
        int multiplicity, frequencies, charges;
        bool density, beta_density, dipole;
    };
    // Counts as the files print them: "Standard orientation" tables, "basis functions",
    // orbital numbers above the last coefficient blocks, " Frequencies -- " columns.
    const Case cases[] = {
        {"gaussian/g98_test_Cu2.log", 2, 1, 0, 0, 1, 1, 0, 0, 1, 1, 1, false, false, true},
        {"gaussian/g98_water_zmatrix_nosym.log", 3, 1, 0, 0, 1, 1, 0, 0, 1, 0, 1, false, false,
         true},
        {"gaussian/g98_NIST_CCCBDB_1himidaz_m21b0.out", 9, 16, 0, 0, 1, 1, 0, 0, 1, 21, 1, false,
         false, true},
        {"gaussian/g03_water_mp2.log", 3, 1, 0, 0, 1, 1, 0, 0, 1, 0, 1, false, false, true},
        {"gaussian/g03_dvb_un_sp.out", 20, 1, 0, 0, 1, 1, 0, 1, 2, 0, 1, false, false, false},
        {"gaussian/g03_chn1.log", 10, 5, 0, 0, 1, 1, 0, 0, 1, 0, 1, false, false, true},
        {"gaussian/g03_dvb_sp_basis_b.log", 20, 1, 60, 0, 1, 1, 0, 0, 1, 0, 1, false, false, true},
        {"gaussian/g03_cda_BH3_631gs_gfinput.log", 4, 1, 21, 21, 1, 21, 0, 0, 1, 0, 1, true, false,
         true},
        {"gaussian/g09_irc_point.log", 6, 1, 59, 59, 1, 59, 0, -1, 1, 11, 1, true, false, true},
        {"gaussian/g09_dvb_mk.out", 20, 1, 0, 0, 1, 1, 0, 0, 1, 0, 1, false, false, true},
        {"gaussian/g09_qp2_h2o_ccpvdz_gfprint.log", 3, 1, 24, 24, 1, 24, 0, 0, 1, 0, 1, true, false,
         true},
        {"gaussian/g16_dvb_sp_sto3g_gfinput.out", 20, 1, 60, 60, 1, 60, 0, 0, 1, 0, 1, true, false,
         false},
        {"gaussian/g16_issue1153_def2svp_popregular.log", 3, 6, 24, 10, 1, 10, 0, 0, 1, 3, 1, true,
         false, true},
        {"gaussian-pairs/avogadro_g09_d-only.log", 5, 1, 105, 105, 1, 105, 0, 0, 1, 0, 1, true,
         false, true},
        {"gaussian-pairs/avogadro_g09_f-only.log", 5, 1, 147, 10, 1, 10, 0, 0, 1, 0, 1, false,
         false, true},
        {"gaussian-pairs/orbkit_g09_h2o_rhf_sph.inp.log", 3, 1, 24, 24, 1, 24, 0, 0, 1, 0, 1, false,
         false, true},
        {"gaussian-pairs/orbkit_g09_h2o_rhf_cart.inp.log", 3, 1, 25, 25, 1, 25, 0, 0, 1, 0, 1,
         false, false, true},
        {"gaussian-pairs/orbkit_g09_h2o_uhf_sph.inp.log", 3, 1, 24, 24, 1, 24, 1, 0, 1, 0, 1, false,
         false, true},
        {"gaussian-pairs/orbkit_g09_h2o_uhf_cart.inp.log", 3, 1, 25, 25, 1, 25, 1, 0, 1, 0, 1,
         false, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        std::string path = shared_data(c.file);
        if (!file_present(path))
            FAIL() << "real Gaussian files not present";
        reset_all_globals();
        read_gauss(path.c_str());
        ASSERT_TRUE(recorded('i').empty()) << recorded('i')[0];
        Mol *mol = actualmol;
        ASSERT_NE(mol, nullptr);
        EXPECT_EQ(mol->natoms, c.natoms);
        EXPECT_EQ(dynamics.ntotalsteps, c.steps);
        EXPECT_EQ(dynamics.molecule, mol);
        EXPECT_EQ(dynamics.current, c.steps - 1);
        EXPECT_EQ(mol->nBasisFunctions, c.nbasis);
        if (c.nbasis) {
            EXPECT_EQ(shell_functions(mol), c.nbasis);
        }
        EXPECT_EQ(mol->nMolecularOrbitals, c.norbitals);
        EXPECT_EQ(mol->firstOrbital, c.first);
        EXPECT_EQ(mol->lastOrbital, c.last);
        EXPECT_EQ(mol->alphaBeta, c.alpha_beta);
        EXPECT_EQ(mol->betaOrbital != nullptr, c.alpha_beta == 1 && c.norbitals > 0);
        EXPECT_FLOAT_EQ(mol->charge, c.charge);
        EXPECT_EQ(mol->multiplicity, c.multiplicity);
        EXPECT_EQ(mol->n_frequencies, c.frequencies);
        EXPECT_EQ(mol->charges, c.charges);
        EXPECT_EQ(mol->alphaDensity != nullptr, c.density);
        EXPECT_EQ(mol->betaDensity != nullptr, c.beta_density);
        EXPECT_EQ(mol->dipole != nullptr, c.dipole);
        if (c.norbitals) {
            // Every electron sits in an orbital held (the windows start at orbital 1 here).
            float electrons = 0;
            for (int i = 0; i < mol->nMolecularOrbitals; i++) {
                electrons += mol->alphaOrbital[i].occ;
                if (mol->betaOrbital)
                    electrons += mol->betaOrbital[i].occ;
                EXPECT_EQ(mol->alphaOrbital[i].number, mol->firstOrbital + i);
                EXPECT_EQ(mol->alphaOrbital[i].flag, WF_GAUSSIAN);
            }
            EXPECT_FLOAT_EQ(electrons, (float)(mol->nAlpha + mol->nBeta));
        }
    }
}

TEST_F(ModelTest, ReadGaussTakesValuesFromTheColumnsGaussian09Prints)
{
    std::string path = shared_data("gaussian/g09_qp2_h2o_ccpvdz_gfprint.log");
    if (!file_present(path))
        FAIL() << "real Gaussian files not present";
    read_gauss(path.c_str());
    Mol *mol = actualmol;
    ASSERT_EQ(mol->nMolecularOrbitals, 24);
    // The standard orientation, not the input orientation printed before it.
    AtoM *h = mol->firstatom;
    EXPECT_EQ(h->ord, 1);
    EXPECT_FLOAT_EQ(h->coord[1], 0.751f);
    EXPECT_FLOAT_EQ(h->coord[2], -0.4656f);
    EXPECT_FLOAT_EQ(mol->firstatom->next->charge, -0.296621f);
    EXPECT_DOUBLE_EQ(mol->alphaOrbital[0].eigenvalue, -20.54920);
    EXPECT_DOUBLE_EQ(mol->alphaOrbital[4].eigenvalue, -0.49369);
    EXPECT_DOUBLE_EQ(mol->alphaOrbital[0].coefficient[0], -0.00028);
    EXPECT_DOUBLE_EQ(mol->alphaOrbital[1].coefficient[5], -0.20851);
    EXPECT_FLOAT_EQ(mol->alphaOrbital[4].occ, 2.0f);
    EXPECT_FLOAT_EQ(mol->alphaOrbital[5].occ, 0.0f);
    // "Density Matrix:" rows: the lower triangle, column blocks of five.
    EXPECT_FLOAT_EQ(mol->alphaDensity[0][0], 0.37956f);
    EXPECT_FLOAT_EQ(mol->alphaDensity[1][0], 0.07815f);
    EXPECT_FLOAT_EQ(mol->alphaDensity[4][3], -0.00259f);
    // Shells on O: 3 s, 2 p and one spherical d from the per-shell GFPRINT listing.
    std::vector<int> codes;
    for (Shell *s = mol->firstatom->next->firstshell; s; s = s->next)
        codes.push_back(s->n_base);
    EXPECT_EQ(codes, (std::vector<int>{1, 1, 1, 3, 3, 5}));
    // Dipole: Z = -2.0504 Debye.
    ASSERT_NE(mol->dipole, nullptr);
    EXPECT_NEAR(mol->dipole->absolute, 2.0504f, 1e-4);
}

TEST_F(ModelTest, ReadGaussShowsTheLastOptimisationStepAndKeepsEveryStep)
{
    std::string path = shared_data("gaussian/g03_chn1.log");
    if (!file_present(path))
        FAIL() << "real Gaussian files not present";
    read_gauss(path.c_str());
    Mol *mol = actualmol;
    ASSERT_EQ(dynamics.ntotalsteps, 5);
    // First row of the first and of the fifth "Standard orientation" table.
    EXPECT_FLOAT_EQ(dynamics.trajectory[0][0].x, 0.333993f);
    EXPECT_FLOAT_EQ(dynamics.trajectory[0][0].y, 1.128945f);
    AtoM *a = mol->firstatom;
    EXPECT_FLOAT_EQ(a->coord[0], dynamics.trajectory[4][0].x);
    EXPECT_FLOAT_EQ(a->coord[2], dynamics.trajectory[4][0].z);
    // No GFPRINT in the route: the advice, and no basis.
    EXPECT_TRUE(logged("for visualizing orbitals"));
    EXPECT_TRUE(logged("can't read the basis-set"));
    EXPECT_EQ(mol->alphaOrbital, nullptr);
}

TEST_F(ModelTest, ReadGaussPrefersEspChargesAndSkipsTheSummedTables)
{
    std::string path = shared_data("gaussian/g09_dvb_mk.out");
    if (!file_present(path))
        FAIL() << "real Gaussian files not present";
    read_gauss(path.c_str());
    EXPECT_TRUE(logged("Reading the atomic charges"));
    EXPECT_TRUE(logged("   from ESP fit"));
    ASSERT_EQ(actualmol->charges, 1);
    // The last "Charges from ESP fit" table: C1 0.157632, C2 -0.156147 (the table with
    // hydrogens summed into heavy atoms reads -0.073709 for C2).
    EXPECT_FLOAT_EQ(actualmol->firstatom->charge, 0.157632f);
    EXPECT_FLOAT_EQ(actualmol->firstatom->next->charge, -0.156147f);
}

TEST_F(ModelTest, ReadGaussReadsGaussian98FrequenciesAfterTheHighPrecisionBlock)
{
    std::string path = shared_data("gaussian/g98_test_Cu2.log");
    if (!file_present(path))
        FAIL() << "real Gaussian files not present";
    read_gauss(path.c_str());
    Mol *mol = actualmol;
    EXPECT_EQ(flagG98, 1);
    EXPECT_TRUE(logged("G98"));
    ASSERT_EQ(mol->n_frequencies, 1);
    EXPECT_FLOAT_EQ(mol->vibration[0].frequency, 422.7998f);
    EXPECT_STREQ(mol->vibration[0].type, "SGG");
    EXPECT_FLOAT_EQ(mol->vibration[0].coord[0].z, 0.71f);
    EXPECT_FLOAT_EQ(mol->vibration[0].coord[1].z, -0.71f);
    EXPECT_FLOAT_EQ(mol->firstatom->coord[2], 1.25f);
    EXPECT_TRUE(logged("frequencies present"));
}

// ---- layouts and mends, on small fixtures ----

TEST_F(ModelTest, ReadGaussReadsTheGaussian98FunctionTable)
{
    // The table GFPRINT printed up to Gaussian 98: the scale factor in column 64, primitive
    // lines with 68 leading blanks and five 12-character fields.
    std::string pad(72, ' ');
    std::string shell_line = "                                              1         S";
    shell_line.resize(64, ' ');
    shell_line += "1.20\n";
    ASSERT_EQ(shell_line.find("1.20"), 64u);
    std::string basis =
        " Standard basis: STO-3G (5D, 7F)\n"
        "                           ************************\n"
        "                           * GAUSSIAN FUNCTIONS *\n"
        " *    ATOM   X-COORD  Y-COORD  Z-COORD   *  NUMBER     TYPE     FACTOR *  EXPONENT    "
        "S-COEF      P-COEF      D-COEF      F-COEF   *\n"
        " ****************************************************************\n"
        "    1  H   0.0000  0.0000  0.6992\n" +
        shell_line + pad + "  1.00000000  1.00000000  0.00000000  0.00000000  0.00000000\n" +
        " ----------\n"
        "    2  H   0.0000  0.0000 -0.6992\n" +
        shell_line + pad + "  2.00000000  0.50000000  0.00000000  0.00000000  0.00000000\n" + pad +
        "  0.50000000  0.50000000  0.00000000  0.00000000  0.00000000\n" +
        " ****************************************************************\n";
    std::string orbitals = "     Molecular Orbital Coefficients\n" +
                           block({1, 2}, {-0.5, 0.6}, {{0.5, 0.9}, {0.5, -0.9}}) +
                           "     DENSITY MATRIX.\n" + to_values("") + "         1         2\n" +
                           to_values("   1 1   H  1S") + "   0.50000\n" +
                           to_values("   2 2   H  1S") + "   0.50000   0.50000\n";
    TempFile file(small_output(basis, 2, orbitals));
    read_gauss(file.path());
    Mol *mol = actualmol;
    expect_only_normalisation_warnings();
    ASSERT_EQ(mol->nBasisFunctions, 2);
    Shell *s1 = mol->firstatom->firstshell;
    ASSERT_NE(s1, nullptr);
    EXPECT_EQ(s1->n_base, 1);
    EXPECT_FLOAT_EQ(s1->scale_factor, 1.2f);
    // The scale factor enters squared; a one-primitive s shell ends as (2 alpha/pi)^(3/4).
    EXPECT_NEAR(s1->firstgauss->exponent, 1.44, 1e-6);
    EXPECT_NEAR(s1->firstgauss->coeff, pow(2 * s1->firstgauss->exponent / PI, 0.75), 1e-12);
    Shell *s2 = mol->firstatom->next->firstshell;
    ASSERT_NE(s2, nullptr);
    ASSERT_NE(s2->firstgauss->next, nullptr);
    EXPECT_NEAR(s2->firstgauss->next->exponent, 0.5 * 1.44, 1e-6);
    ASSERT_EQ(mol->nMolecularOrbitals, 2);
    EXPECT_DOUBLE_EQ(mol->alphaOrbital[1].coefficient[1], -0.9);
    ASSERT_NE(mol->alphaDensity, nullptr);
    EXPECT_FLOAT_EQ(mol->alphaDensity[1][1], 0.5f);
}

TEST_F(ModelTest, ReadGaussMapsGaussiansCartesianFOrderOntoOurs)
{
    // One atom with one Cartesian f shell; the orbital's coefficients are 1 to 10 in
    // Gaussian's order XXX YYY ZZZ XYY XXY XXZ XZZ YZZ YYZ XYZ.
    std::string basis = " Standard basis: fixture (6D, 10F)\n"
                        " AO basis set in the form of general basis input:\n"
                        "  1 0\n"
                        " F   1 1.00       0.000000000000\n"
                        "      0.8000000000D+00  0.1000000000D+01\n"
                        " ****\n"
                        "  2 0\n"
                        " ****\n"
                        "\n";
    std::vector<std::vector<double>> rows;
    for (int i = 1; i <= 10; i++)
        rows.push_back({(double)i});
    TempFile file(small_output(
        basis, 10, "     Molecular Orbital Coefficients:\n" + block({1}, {-0.5}, rows), 0));
    read_gauss(file.path());
    Mol *mol = actualmol;
    ASSERT_EQ(mol->firstatom->firstshell->n_base, 10);
    ASSERT_EQ(mol->nMolecularOrbitals, 1);
    // Ours: x3 y3 z3 x2y x2z xy2 y2z xz2 yz2 xyz.
    const double expected[10] = {1, 2, 3, 5, 6, 4, 9, 7, 8, 10};
    for (int k = 0; k < 10; k++)
        EXPECT_DOUBLE_EQ(mol->alphaOrbital[0].coefficient[k], expected[k]) << k;
    // The f primitive is normalised for its xyz component.
    EXPECT_NEAR(mol->firstatom->firstshell->firstgauss->coeff,
                1.0 / sqrt(0.125 * pow(PI, 1.5) * pow(1.6, -4.5)), 1e-9);
}

TEST_F(ModelTest, ReadGaussKeepsTheBookkeepingOfAnOrbitalWindow)
{
    // POP=REGULAR prints a window of orbitals: here 2 and 3 of a basis of 3 functions with two
    // alpha and two beta electrons.
    std::string basis = " Standard basis: fixture (5D, 7F)\n"
                        " AO basis set in the form of general basis input:\n"
                        "  1 0\n"
                        " S   1 1.00       0.000000000000\n"
                        "      0.1000000000D+01  0.1000000000D+01\n"
                        " S   1 1.00       0.000000000000\n"
                        "      0.3000000000D+00  0.1000000000D+01\n"
                        " ****\n"
                        "  2 0\n"
                        " S   1 1.00       0.000000000000\n"
                        "      0.1000000000D+01  0.1000000000D+01\n"
                        " ****\n"
                        "\n";
    TempFile file(small_output(basis, 3,
                               "     Molecular Orbital Coefficients:\n" +
                                   block({2, 3}, {-0.4, 0.3}, {{0.1, 0.2}, {0.3, 0.4}, {0.5, 0.6}}),
                               2));
    read_gauss(file.path());
    Mol *mol = actualmol;
    ASSERT_EQ(mol->nMolecularOrbitals, 2);
    EXPECT_EQ(mol->firstOrbital, 2);
    EXPECT_EQ(mol->lastOrbital, 3);
    EXPECT_EQ(mol->alphaOrbital[0].number, 2);
    EXPECT_DOUBLE_EQ(mol->alphaOrbital[0].eigenvalue, -0.4);
    EXPECT_DOUBLE_EQ(mol->alphaOrbital[1].coefficient[2], 0.6);
    // Orbital 2 is doubly occupied, orbital 3 empty; orbital 1 is not held.
    EXPECT_FLOAT_EQ(mol->alphaOrbital[0].occ, 2.0f);
    EXPECT_FLOAT_EQ(mol->alphaOrbital[1].occ, 0.0f);
}

TEST_F(ModelTest, ReadGaussTakesTheBasisOfTheStepWhoseOrbitalsItReads)
{
    // Step one: a basis of 2 functions without orbitals; step two: 3 functions and orbitals.
    std::string step1 = " Standard basis: first (5D, 7F)\n"
                        " AO basis set in the form of general basis input:\n"
                        "  1 0\n"
                        " S   1 1.00       0.000000000000\n"
                        "      0.1000000000D+01  0.1000000000D+01\n"
                        " ****\n"
                        "  2 0\n"
                        " S   1 1.00       0.000000000000\n"
                        "      0.1000000000D+01  0.1000000000D+01\n"
                        " ****\n"
                        "\n"
                        "    2 basis functions,     2 primitive gaussians,    2 cartesian basis "
                        "functions\n"
                        "     1 alpha electrons        1 beta electrons\n"
                        " Link1:  Proceeding to internal job step number  2.\n";
    std::string step2 = " Standard basis: second (5D, 7F)\n"
                        " AO basis set in the form of general basis input:\n"
                        "  1 0\n"
                        " S   1 1.00       0.000000000000\n"
                        "      0.1000000000D+01  0.1000000000D+01\n"
                        " S   1 1.00       0.000000000000\n"
                        "      0.3000000000D+00  0.1000000000D+01\n"
                        " ****\n"
                        "  2 0\n"
                        " S   1 1.00       0.000000000000\n"
                        "      0.1000000000D+01  0.1000000000D+01\n"
                        " ****\n"
                        "\n";
    TempFile file(small_output(step1 + step2, 3,
                               "     Molecular Orbital Coefficients:\n" +
                                   block({1, 2, 3}, {-0.4, 0.3, 0.5},
                                         {{0.1, 0.2, 0.3}, {0.3, 0.4, 0.5}, {0.5, 0.6, 0.7}})));
    read_gauss(file.path());
    Mol *mol = actualmol;
    EXPECT_EQ(mol->nBasisFunctions, 3);
    EXPECT_EQ(shell_functions(mol), 3);
    EXPECT_EQ(mol->nMolecularOrbitals, 3);
}

TEST_F(ModelTest, ReadGaussDropsOrbitalsThatDoNotMatchTheBasis)
{
    struct Case {
        const char *what;
        int nbasis; // the count printed beside the orbitals
        int rows;   // coefficient rows per block
    };
    const Case cases[] = {{"file count above the shells", 3, 3}, {"short coefficient rows", 2, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        reset_all_globals();
        std::vector<std::vector<double>> rows(c.rows, std::vector<double>{0.5});
        TempFile file(small_output(SP_BASIS, c.nbasis,
                                   "     Molecular Orbital Coefficients:\n" +
                                       block({1}, {-0.5}, rows) + "     Density Matrix:\n" +
                                       to_values("") + "         1\n" +
                                       to_values("   1 1   H  1S") + "   0.50000\n" +
                                       to_values("   2 2   H  1S") + "   0.50000   0.50000\n"));
        read_gauss(file.path());
        Mol *mol = actualmol;
        EXPECT_TRUE(logged("basis set and orbitals"));
        EXPECT_TRUE(logged("  do not match"));
        EXPECT_TRUE(logged("  the MO-coefficients"));
        EXPECT_EQ(mol->alphaOrbital, nullptr);
        EXPECT_EQ(mol->nMolecularOrbitals, 0);
        EXPECT_EQ(mol->nBasisFunctions, 2);
        if (c.nbasis != 2) {
            EXPECT_EQ(mol->alphaDensity, nullptr);
        }
    }
}

TEST_F(ModelTest, ReadGaussReadsCoefficientsThatRunTogether)
{
    std::string text = small_output(SP_BASIS, 2,
                                    "     Molecular Orbital Coefficients:\n"
                                    "                              1         2\n"
                                    "     EIGENVALUES --  -100.12345-200.12345\n"
                                    "   1 1   H  1S       -300.12345-400.12345\n"
                                    "   2 2   H  1S          1.00000   2.00000\n");
    TempFile file(text);
    read_gauss(file.path());
    Mol *mol = actualmol;
    ASSERT_EQ(mol->nMolecularOrbitals, 2);
    EXPECT_DOUBLE_EQ(mol->alphaOrbital[0].eigenvalue, -100.12345);
    EXPECT_DOUBLE_EQ(mol->alphaOrbital[1].eigenvalue, -200.12345);
    EXPECT_DOUBLE_EQ(mol->alphaOrbital[0].coefficient[0], -300.12345);
    EXPECT_DOUBLE_EQ(mol->alphaOrbital[1].coefficient[0], -400.12345);
}

TEST_F(ModelTest, ReadGaussReadsTablesWithoutTheAtomTypeColumn)
{
    // Gaussian 94 and older print centre, atomic number and x, y, z only.
    std::string text = small_output("", 0, "");
    size_t at = text.find("      1          1           0");
    text.replace(at, std::string::npos,
                 "      1          8        0.000000    0.000000    0.117000\n"
                 "      2          1        0.000000    0.757000   -0.468000\n"
                 "      3         -1        0.000000    0.000000    1.000000\n"
                 "      4          1        0.000000   -0.757000   -0.468000\n"
                 " ---------------------------------------------------------------------\n");
    TempFile file(text);
    read_gauss(file.path());
    Mol *mol = actualmol;
    // The dummy row is left out of the molecule and of the step alike.
    ASSERT_EQ(mol->natoms, 3);
    EXPECT_EQ(mol->firstatom->ord, 8);
    EXPECT_FLOAT_EQ(mol->lastatom->coord[1], -0.757f);
    ASSERT_EQ(dynamics.ntotalsteps, 1);
    EXPECT_EQ(dynamics.molecule, mol);
    EXPECT_FLOAT_EQ(dynamics.trajectory[0][2].y, -0.757f);
}

// ---- failures ----

TEST_F(ModelTest, ReadGaussReportsFilesItCannotRead)
{
    read_gauss("/nonexistent/dir/x.log");
    ASSERT_EQ(recorded('i').size(), 1u);
    EXPECT_EQ(recorded('i')[0], "Can't open /nonexistent/dir/x.log");
    EXPECT_EQ(firstmol, nullptr);

    struct Case {
        const char *content;
        const char *message;
        bool molecule; // a half-built molecule is never left in the list
    };
    const Case cases[] = {
        {"", "%s is not a Gaussian output file", false},
        {"\x01\x02\xff\xfe binary\n", "%s is not a Gaussian output file", false},
        {" Entering Gaussian System\n no tables here\n", "can't read the atomic coordinates",
         false},
        {" Entering Gaussian System\n Standard orientation:\n --------\n Center Atomic Coordinates "
         "(Angstroms)\n ----------\n ----------\n",
         "can't read the atomic coordinates", false},
        // Only a dummy centre: a molecule without atoms.
        {" Entering Gaussian System\n Standard orientation:\n --------\n Center Atomic Coordinates "
         "(Angstroms)\n ----------\n   1   -1   0   0.0 0.0 0.0\n ----------\n",
         "No atoms in\n%s !", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.content);
        reset_all_globals();
        TempFile file(c.content);
        read_gauss(file.path());
        ASSERT_EQ(recorded('i').size(), 1u);
        std::string message = c.message;
        size_t at = message.find("%s");
        if (at != std::string::npos)
            message.replace(at, 2, file.path());
        EXPECT_EQ(recorded('i')[0], message);
        EXPECT_EQ(firstmol != nullptr, c.molecule);
    }
}

TEST_F(ModelTest, ReadGaussSurvivesEveryTruncationOfARealFile)
{
    // Cut the file inside every section: coordinates, basis, orbitals, density, charges,
    // frequencies. The reader must report, keep what it could read consistent, and never run
    // past a buffer (the sanitizer build checks that).
    std::string path = shared_data("gaussian/g09_irc_point.log");
    if (!file_present(path))
        FAIL() << "real Gaussian files not present";
    std::string whole = read_file(path);
    const size_t step = whole.size() / 97;
    for (size_t cut = 0; cut < whole.size(); cut += step) {
        SCOPED_TRACE(cut);
        reset_all_globals();
        TempFile file(whole.substr(0, cut));
        read_gauss(file.path());
        Mol *mol = actualmol;
        if (!mol)
            continue;
        if (mol->alphaOrbital) {
            EXPECT_EQ(mol->nBasisFunctions, shell_functions(mol));
            EXPECT_EQ(mol->nMolecularOrbitals, mol->lastOrbital - mol->firstOrbital + 1);
        }
        if (mol->alphaDensity) {
            EXPECT_EQ(mol->nBasisFunctions, shell_functions(mol));
        }
        if (dynamics.ntotalsteps > 0) {
            EXPECT_EQ(dynamics.molecule, mol);
        }
        for (int i = 0; i < mol->n_frequencies; i++)
            EXPECT_NE(mol->vibration[i].coord, nullptr);
    }
}

TEST_F(ModelTest, ReadGaussCutsLinesLongerThanItsBuffer)
{
    std::string text = small_output(SP_BASIS, 2,
                                    "     Molecular Orbital Coefficients:\n" +
                                        block({1}, {-0.5}, {{0.5}, {0.25}}));
    // A route line of 400 characters, and an atom row and a coefficient row whose parts
    // beyond the buffer would read as rows of their own.
    std::string longer(400, '7');
    text.replace(text.find(" #p HF/gen gfinput pop=full"), 27,
                 " #p HF/gen gfinput pop=full" + longer);
    std::string tail = std::string(300, ' ') + "      3          1           0        1.0 1.0 1.0";
    text.insert(text.find('\n', text.find("      1          1           0")), tail);
    size_t row = text.rfind("   2 1   H  1S");
    text.insert(text.find('\n', row), std::string(300, ' ') + "   3 1   H  1S          9.00000");
    TempFile file(text);
    read_gauss(file.path());
    Mol *mol = actualmol;
    ASSERT_NE(mol, nullptr);
    expect_only_normalisation_warnings();
    EXPECT_EQ(mol->natoms, 2);
    ASSERT_NE(mol->alphaOrbital, nullptr);
    EXPECT_DOUBLE_EQ(mol->alphaOrbital[0].coefficient[1], 0.25);
}

TEST_F(ModelTest, ReadGaussRejectsNumbersThatDoNotScan)
{
    struct Case {
        const char *what, *from, *to;
    };
    const Case cases[] = {
        {"exponent", "      0.1000000000D+01  0.1000000000D+01\n ****\n  2 0",
         "      0.10000x0000D+01  0.1000000000D+01\n ****\n  2 0"},
        {"atomic number beyond the table", "      2          1           0",
         "      2        300           0"},
        {"coefficient", "   2 1   H  1S          0.50000", "   2 1   H  1S          0.5q000"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        reset_all_globals();
        std::string text = small_output(SP_BASIS, 2,
                                        "     Molecular Orbital Coefficients:\n" +
                                            block({1}, {-0.5}, {{0.5}, {0.5}}));
        size_t at = text.find(c.from);
        ASSERT_NE(at, std::string::npos);
        text.replace(at, strlen(c.from), c.to);
        TempFile file(text);
        read_gauss(file.path());
        Mol *mol = actualmol;
        // An unreadable atom row fails the coordinates, and the molecule goes with it.
        if (strcmp(c.what, "atomic number beyond the table") == 0) {
            EXPECT_EQ(mol, nullptr);
            continue;
        }
        ASSERT_NE(mol, nullptr);
        EXPECT_EQ(mol->alphaOrbital, nullptr);
    }
}

TEST_F(ModelTest, ReadGaussShowsTheMessageWhenOrbitalsCannotBeAllocated)
{
    TempFile file(small_output(SP_BASIS, 2,
                               "     Molecular Orbital Coefficients:\n" +
                                   block({1}, {-0.5}, {{0.5}, {0.5}})));
    // Count the allocations of a good read up to the orbitals, then fail the orbitals'.
    read_gauss(file.path());
    ASSERT_NE(actualmol->alphaOrbital, nullptr);
    bool shown = false;
    // Counting down from past the last allocation reaches the orbitals before the molecule's
    // own records, whose failure would end the program.
    for (long n = 300; n >= 0 && !shown; n--) {
        reset_all_globals();
        mem_fail_after(n);
        read_gauss(file.path());
        mem_fail_after(-1);
        for (const std::string &m : recorded('i'))
            if (m == "can't allocate the MO-structures")
                shown = true;
        if (shown) {
            EXPECT_EQ(actualmol->alphaOrbital, nullptr);
        }
    }
    EXPECT_TRUE(shown);
}

TEST_F(ModelTest, ReadGaussFallsBackToTheZMatrixOrientation)
{
    // Gaussian 98, NOSYM: no "Standard orientation" table at all.
    std::string path = test_data("gaussian/g98_water_zmatrix_nosym.log");
    read_gauss(path.c_str());
    Mol *mol = actualmol;
    ASSERT_NE(mol, nullptr);
    ASSERT_EQ(mol->natoms, 3);
    EXPECT_EQ(mol->firstatom->ord, 8);
    EXPECT_FLOAT_EQ(mol->firstatom->next->coord[2], 0.99f);
    EXPECT_EQ(flagG98, 1);
    EXPECT_EQ(mol->charges, 1);
    EXPECT_FLOAT_EQ(mol->firstatom->charge, -0.339195f);
    EXPECT_FLOAT_EQ(mol->lastatom->charge, 0.169598f);
    EXPECT_EQ(mol->multiplicity, 1);
    // No GFPRINT: the advice block, no basis.
    EXPECT_TRUE(logged("  POP = FULL or POP = REGULAR"));
    EXPECT_TRUE(logged("can't read the basis-set"));
    ASSERT_NE(mol->dipole, nullptr);
    EXPECT_NEAR(mol->dipole->absolute, sqrtf(1.3364f * 1.3364f + 1.0071f * 1.0071f), 1e-5);
    EXPECT_TRUE(logged("dipole moment present"));
}

TEST_F(ModelTest, ReadGaussTakesNoElectronCountsWhoseSumOverflows)
{
    const std::string text = read_file(test_data("gaussian/g09_qp2_h2o_ccpvdz_gfprint.log"));
    const std::string line = "     5 alpha electrons        5 beta electrons";
    ASSERT_NE(text.find(line), std::string::npos);
    struct Case {
        const char *counts;
        int alpha, beta;
    } cases[] = {{"  2147483647 alpha electrons        5 beta electrons", 0, 0},
                 {"     5 alpha electrons  99999999999 beta electrons", 0, 0},
                 {"    -3 alpha electrons        5 beta electrons", 0, 0},
                 {"     7 alpha electrons        6 beta electrons", 7, 6}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.counts);
        reset_all_globals();
        std::string changed = text;
        changed.replace(changed.find(line), line.size(), c.counts);
        TempFile file(changed, ".log");
        read_gauss(file.path());
        ASSERT_NE(actualmol, nullptr);
        EXPECT_EQ(actualmol->nAlpha, c.alpha);
        EXPECT_EQ(actualmol->nBeta, c.beta);
        EXPECT_EQ(actualmol->nElectrons, c.alpha + c.beta);
    }
}
