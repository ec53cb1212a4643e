// tests/unit/io/test_ovl.C: ovl files. Water in STO-3G (tests/data/ovl, converted from the Molden
// fixture by the script beside it) must give the Molden file's orbital values at any point and a
// density that integrates to 10 electrons; then electron counts, shell kinds, blocks of five,
// unrestricted sets, trajectories, sections in any order, and broken and hostile files.
#include <cmath>
#include <string>
#include <vector>

#include "core/orvalis.h"
#include "io/molden.h"
#include "io/ovl.h"
#include "qc/basis.h"
#include "qc/evaluate.h"
#include "tests/support/model_test.h"

namespace
{

const double BOHR = 0.529177249; // Angstrom

int molecules(void)
{
    int n = 0;
    for (Mol *m = firstmol; m; m = m->next)
        n++;
    return n;
}

bool has(char channel, const std::string &text)
{
    for (const std::string &m : recorded(channel))
        if (m == text)
            return true;
    return false;
}

std::string water(void) { return read_file(test_data("ovl/water_sto3g.ovl")); }

// `text` with the section from the line holding `keyword` to its "$END" line left out.
std::string without(const std::string &text, const std::string &keyword)
{
    size_t from = text.find(keyword);
    size_t end = text.find("$END\n", from);
    return text.substr(0, from) + text.substr(end + 5);
}

// Nodes and weights of Gauss-Legendre quadrature on [-1, 1].
void gauss_legendre(int n, std::vector<double> *x, std::vector<double> *w)
{
    x->resize(n);
    w->resize(n);
    for (int i = 0; i < n; i++) {
        double z = cos(M_PI * (i + 0.75) / (n + 0.5)), dp = 0;
        for (int it = 0; it < 100; it++) {
            double p0 = 1, p1 = 0;
            for (int k = 1; k <= n; k++) {
                double p2 = p1;
                p1 = p0;
                p0 = ((2 * k - 1) * z * p1 - (k - 1) * p2) / k;
            }
            dp = n * (z * p0 - p1) / (z * z - 1);
            double dz = p0 / dp;
            z -= dz;
            if (fabs(dz) < 1e-15)
                break;
        }
        (*x)[i] = z;
        (*w)[i] = 2 / ((1 - z * z) * dp * dp);
    }
}

class OvlTest : public ModelTest
{
  protected:
    void TearDown() override
    {
        free_chi();
        free_density();
        molOrb = nullptr;
        ModelTest::TearDown();
    }
};

} // namespace

TEST_F(OvlTest, WaterGivesTheMoldenFilesOrbitals)
{
    read_molden(test_data("molden/molden5.7_water_mp2.molden").c_str());
    Mol *molden = actualmol;
    read_ovl(test_data("ovl/water_sto3g.ovl").c_str());
    Mol *ovl = actualmol;
    ASSERT_NE(ovl, molden);
    ASSERT_EQ(ovl->natoms, 3);
    EXPECT_EQ(ovl->nbonds, 2);
    EXPECT_EQ(ovl->nBasisFunctions, 7);
    ASSERT_EQ(ovl->nMolecularOrbitals, 7);
    EXPECT_EQ(ovl->firstOrbital, 1);
    EXPECT_EQ(ovl->lastOrbital, 8);
    EXPECT_EQ(ovl->alphaBeta, 0);
    EXPECT_EQ(ovl->nElectrons, 10);
    EXPECT_EQ(ovl->nAlpha, 5);
    EXPECT_EQ(ovl->nBeta, 5);
    EXPECT_EQ(ovl->charges, 1);
    EXPECT_FLOAT_EQ(ovl->firstatom->charge, -0.36f);
    ASSERT_NE(ovl->dipole, nullptr);
    EXPECT_TRUE(has('l', "dipole moment present"));
    EXPECT_TRUE(has('l', "Charge:  0"));
    EXPECT_TRUE(has('l', "Multiplicity: 1"));
    EXPECT_TRUE(has('l', "Alpha Electrons: 5"));
    EXPECT_TRUE(has('l', "Beta Electrons: 5"));
    EXPECT_TRUE(recorded('i').empty());
    // The second block of the seven orbitals holds two.
    EXPECT_DOUBLE_EQ(ovl->alphaOrbital[0].eigenvalue, -20.2438);
    EXPECT_DOUBLE_EQ(ovl->alphaOrbital[6].eigenvalue, 0.7086);
    EXPECT_STREQ(ovl->alphaOrbital[6].type, "A");
    EXPECT_DOUBLE_EQ(ovl->alphaOrbital[6].coefficient[6], 0.808916);
    for (int i = 0; i < 7; i++) {
        EXPECT_EQ(ovl->alphaOrbital[i].flag, WF_GAUSSIAN);
        EXPECT_FLOAT_EQ(ovl->alphaOrbital[i].occ, i < 5 ? 2.0f : 0.0f);
    }
    // Oxygen: s, s, p, normalised as the Molden reader normalises them.
    const Shell *o = ovl->firstatom->firstshell, *m = molden->firstatom->firstshell;
    for (; o && m; o = o->next, m = m->next) {
        EXPECT_EQ(o->n_base, m->n_base);
        for (const Gauss *g = o->firstgauss, *h = m->firstgauss; g && h; g = g->next, h = h->next)
            EXPECT_NEAR(g->coeff, h->coeff, 1e-9 * fabs(h->coeff));
    }
    EXPECT_EQ(o, nullptr);
    EXPECT_EQ(m, nullptr);

    const float points[][3] = {
        {0.1f, 0.2f, 0.0f}, {0.5f, -0.3f, 0.4f}, {1.2f, 0.1f, -0.2f}, {-0.4f, 0.9f, 0.3f}};
    for (int k = 0; k < 7; k++)
        for (const auto &p : points) {
            SCOPED_TRACE(k);
            actualmol = molden;
            ASSERT_TRUE(alloc_chi());
            molOrb = &molden->alphaOrbital[k];
            double expected = calc_point(p[0], p[1], p[2]);
            actualmol = ovl;
            ASSERT_TRUE(alloc_chi());
            molOrb = &ovl->alphaOrbital[k];
            EXPECT_NEAR(calc_point(p[0], p[1], p[2]), expected, 1e-9 + 1e-6 * fabs(expected));
        }
}

TEST_F(OvlTest, WaterDensityIntegratesToTenElectrons)
{
    read_ovl(test_data("ovl/water_sto3g.ovl").c_str());
    ASSERT_NE(actualmol, nullptr);
    const char *why = nullptr;
    ASSERT_TRUE(alloc_chi());
    PointEvaluator density_at = prepare_evaluator(CALC_DENSITY, &why);
    ASSERT_NE(density_at, nullptr) << (why ? why : "");
    // A product grid about the oxygen: r = t/(1-t)^2 bohr, Gauss-Legendre in t and cos(theta),
    // uniform in phi; the densities are smooth Gaussians, so this converges fast.
    std::vector<double> tx, tw, cx, cw;
    gauss_legendre(150, &tx, &tw);
    gauss_legendre(40, &cx, &cw);
    const int nphi = 80;
    double sum = 0;
    for (size_t i = 0; i < tx.size(); i++) {
        double t = 0.5 * (tx[i] + 1), r = t / ((1 - t) * (1 - t));
        double dr = 0.5 * tw[i] * (1 + t) / pow(1 - t, 3);
        for (size_t j = 0; j < cx.size(); j++) {
            double s = sqrt(1 - cx[j] * cx[j]);
            for (int k = 0; k < nphi; k++) {
                double phi = 2 * M_PI * k / nphi;
                float x = (float)(r * s * cos(phi) * BOHR), y = (float)(r * s * sin(phi) * BOHR),
                      z = (float)(r * cx[j] * BOHR);
                sum += density_at(x, y, z) * r * r * dr * cw[j] * (2 * M_PI / nphi);
            }
        }
    }
    EXPECT_NEAR(sum, 10.0, 2e-3);
}

TEST_F(OvlTest, ElectronCountsFromChargeAndMultiplicity)
{
    struct Case {
        const char *char_mult;
        int electrons, alpha, beta;
    } cases[] = {{"0.0 1", 10, 5, 5}, {"1.0 2", 9, 5, 4}, {"-1.0 2", 11, 6, 5}, {"0 3", 10, 6, 4}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.char_mult);
        std::string text = water();
        text.replace(text.find("0.0 1\n"), 5, c.char_mult);
        TempFile file(text, ".ovl");
        read_ovl(file.path());
        ASSERT_NE(actualmol, nullptr);
        EXPECT_EQ(actualmol->nElectrons, c.electrons);
        EXPECT_EQ(actualmol->nAlpha, c.alpha);
        EXPECT_EQ(actualmol->nBeta, c.beta);
        reset_all_globals();
    }
}

TEST_F(OvlTest, OnlyCoordinatesGiveAMoleculeWithoutOrbitals)
{
    TempFile file("$COORD\n8 0 0 0\n1 0.96 0 0\n1 -0.24 0.93 0\n$END\n", ".ovl");
    read_ovl(file.path());
    ASSERT_EQ(molecules(), 1);
    EXPECT_EQ(actualmol->natoms, 3);
    EXPECT_EQ(actualmol->charges, 0);
    EXPECT_EQ(actualmol->alphaOrbital, nullptr);
    EXPECT_EQ(recorded('i'), (std::vector<std::string>{"unable to read the atomic charges",
                                                       "can't read the charge and multiplicity"}));
}

TEST_F(OvlTest, EveryGeometryIsATrajectoryStep)
{
    TempFile file("$COORD\n8 0 0 0\n1 1.0 0 0\n$$\n8 0 0 0\n1 1.1 0 0\n$$\n8 0 0 0\n-1 5 5 5\n"
                  "1 1.2 0 0\n$END\n",
                  ".ovl");
    read_ovl(file.path());
    ASSERT_NE(actualmol, nullptr);
    EXPECT_EQ(actualmol->natoms, 2);
    ASSERT_EQ(dynamics.ntotalsteps, 3);
    EXPECT_EQ(dynamics.molecule, actualmol);
    EXPECT_EQ(dynamics.current, 2);
    EXPECT_FLOAT_EQ(dynamics.trajectory[0][1].x, 1.0f);
    // The dummy position of the third geometry is in neither the molecule nor the step.
    EXPECT_FLOAT_EQ(dynamics.trajectory[2][1].x, 1.2f);
    EXPECT_FLOAT_EQ(actualmol->lastatom->coord[0], 1.2f);
}

TEST_F(OvlTest, ShellCountPicksTheFunctionsAndTheLetterTheNormalisation)
{
    struct Case {
        const char *shell;
        int code;
        double (*norm)(double);
    } cases[] = {{"5 D 1.0", 5, gauss_norm_d}, {"6 d 1.0", 6, gauss_norm_d},
                 {"7 F 1.0", 7, gauss_norm_f}, {"10 f 1.0", 10, gauss_norm_f},
                 {"3 p 2.0", 3, gauss_norm_p}, {"4 SP 1.0", 4, gauss_norm_s}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.shell);
        std::string prim = c.code == 4 ? "0.8 1.0 1.0\n" : "0.8 1.0\n";
        TempFile file(std::string("$COORD\n10 0 0 0\n$END\n$CHAR_MULT\n0 1\n$BASIS\n") + c.shell +
                          "\n" + prim + "$END\n",
                      ".ovl");
        read_ovl(file.path());
        ASSERT_NE(actualmol, nullptr);
        const Shell *s = actualmol->firstatom->firstshell;
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->n_base, c.code);
        EXPECT_EQ(actualmol->nBasisFunctions, c.code);
        double scale = c.code == 3 ? 2.0 : 1.0;
        EXPECT_DOUBLE_EQ(s->firstgauss->exponent, 0.8 * scale * scale);
        // One primitive: normalize_gaussians leaves the primitive-normalised coefficient.
        EXPECT_NEAR(s->firstgauss->coeff, c.norm(0.8 * scale * scale), 1e-9);
        // No orbitals follow: that section is missing.
        EXPECT_TRUE(has('i', "can't read the MO-coefficients"));
        reset_all_globals();
    }
}

TEST_F(OvlTest, BetaCoefficientsMakeTheResultUnrestricted)
{
    std::string text = water();
    std::string alpha = text.substr(text.find("$COEFF_ALPHA"));
    alpha = alpha.substr(0, alpha.find("$END\n") + 5);
    std::string beta = alpha;
    beta.replace(0, 12, "$COEFF_BETA");
    // The beta set first and the occupations without a beta list: computed from the counts.
    text.replace(text.find("$COEFF_ALPHA"), 0, beta);
    text.replace(text.find("0.0 1\n"), 5, "1.0 2");
    TempFile file(text, ".ovl");
    read_ovl(file.path());
    Mol *mol = actualmol;
    ASSERT_NE(mol, nullptr);
    EXPECT_EQ(mol->alphaBeta, 1);
    ASSERT_NE(mol->betaOrbital, nullptr);
    EXPECT_DOUBLE_EQ(mol->betaOrbital[6].coefficient[6], 0.808916);
    EXPECT_TRUE(has('l', "No occupations read"));
    EXPECT_TRUE(has('l', "Calculated occupations used"));
    for (int i = 0; i < 7; i++) {
        EXPECT_FLOAT_EQ(mol->alphaOrbital[i].occ, i < 5 ? 1.0f : 0.0f);
        EXPECT_FLOAT_EQ(mol->betaOrbital[i].occ, i < 4 ? 1.0f : 0.0f);
    }
}

TEST_F(OvlTest, SectionsInAnyOrderAndKeywordsAnywhereInALine)
{
    std::string text = water();
    std::string coord = text.substr(text.find("$COORD"));
    coord = coord.substr(0, coord.find("$END\n") + 5);
    text = without(text, "$COORD");
    text += "! the geometry, $COORD in Angstrom\n" + coord.substr(coord.find('\n') + 1);
    text += "$FREQ\nA1 A1 B2\n1600 3650 3750\n0 0 0 0 0 0 0 0 0\n0.1 0.2 0 0.3 0 0 0.5 0 0\n"
            "-0.1 0.2 0 0.3 0 0 0.5 0 0\n$END\n";
    TempFile file(text, ".ovl");
    read_ovl(file.path());
    Mol *mol = actualmol;
    ASSERT_NE(mol, nullptr);
    EXPECT_EQ(mol->natoms, 3);
    EXPECT_EQ(mol->nMolecularOrbitals, 7);
    ASSERT_EQ(mol->n_frequencies, 3);
    EXPECT_TRUE(has('l', "frequencies present"));
    EXPECT_STREQ(mol->vibration[2].type, "B2");
    EXPECT_FLOAT_EQ(mol->vibration[1].frequency, 3650.0f);
    EXPECT_FLOAT_EQ(mol->vibration[0].coord[2].x, -0.1f);
    EXPECT_FLOAT_EQ(mol->vibration[2].coord[1].x, 0.5f);
}

TEST_F(OvlTest, MissingSectionsStopWhereTheyAreNeeded)
{
    struct Case {
        const char *section, *message;
        bool basis;
    } cases[] = {{"$BASIS", "can't read the basis-set", false},
                 {"$COEFF_ALPHA", "can't read the MO-coefficients", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.section);
        TempFile file(without(water(), c.section), ".ovl");
        read_ovl(file.path());
        ASSERT_NE(actualmol, nullptr);
        EXPECT_EQ(recorded('i'), std::vector<std::string>{c.message});
        EXPECT_EQ(actualmol->alphaOrbital, nullptr);
        EXPECT_EQ(actualmol->nMolecularOrbitals, 0);
        EXPECT_EQ(actualmol->firstatom->firstshell != nullptr, c.basis);
        reset_all_globals();
    }
}

TEST_F(OvlTest, BadFilesEndInTheirMessage)
{
    struct Case {
        const char *name, *text, *message;
    } cases[] = {
        {"empty", "", "can't read the atomic coordinates"},
        {"no $END", "$COORD\n8 0 0 0\n", "can't read the atomic coordinates"},
        {"bad line", "$COORD\n8 0 0 0\nO 1 2 3\n$END\n", "can't read the atomic coordinates"},
        {"element", "$COORD\n300 0 0 0\n$END\n", "can't read the atomic coordinates"},
        {"not a number", "$COORD\n8 nan 0 0\n$END\n", "can't read the atomic coordinates"},
        {"no atoms", "$COORD\n-1 0 0 0\n$END\n", "No atoms in %s!"},
        {"type word", "$COORD\n1 0 0 0\n$END\n$CHAR_MULT\n0 2\n$BASIS\n1 G 1.0\n1 1\n$END\n",
         "No coefficients in gaussian primitive"},
        {"count and letter", "$COORD\n1 0 0 0\n$END\n$CHAR_MULT\n0 2\n$BASIS\n2 S 1.0\n1 1\n$END\n",
         "can't read the basis-set"},
        {"too many electrons", "$COORD\n1 0 0 0\n$END\n$CHAR_MULT\n0 3\n",
         "can't read the charge and multiplicity"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempFile file(c.text, ".ovl");
        read_ovl(file.path());
        std::string message = c.message;
        if (message.find("%s") != std::string::npos)
            message.replace(message.find("%s"), 2, file.path());
        EXPECT_TRUE(has('i', message));
        if (actualmol) {
            EXPECT_GT(actualmol->natoms, 0);
        }
        reset_all_globals();
    }
    read_ovl("/nonexistent/dir/water.ovl");
    EXPECT_EQ(recorded('i'),
              std::vector<std::string>{"can't open file\n/nonexistent/dir/water.ovl !"});
    EXPECT_EQ(molecules(), 0);
}

TEST_F(OvlTest, TruncatedBinaryAndHostileFilesNeverCrash)
{
    // Every cut of the water file ends in a message or a consistent molecule.
    std::string text = water();
    for (size_t n = 0; n < text.size(); n += 7) {
        SCOPED_TRACE(n);
        TempFile file(text.substr(0, n), ".ovl");
        read_ovl(file.path());
        for (Mol *m = firstmol; m; m = m->next) {
            EXPECT_GT(m->natoms, 0);
            if (m->alphaOrbital) {
                EXPECT_EQ(m->nMolecularOrbitals, m->nBasisFunctions);
            }
        }
        reset_all_globals();
    }
    std::string binary;
    for (int i = 0; i < 4096; i++)
        binary += (char)((i * 131 + 7) % 256);
    std::string hostile = text;
    // A shell count the file cannot hold orbitals for, and over-long lines.
    hostile.replace(hostile.find("3 P 1.00"), 8, "3 P 1.00" + std::string(600, ' ') + "x");
    const std::string cases[] = {
        binary,
        "$COORD\n" + binary,
        hostile,
        "$COORD\n1 0 0 0\n$END\n$CHAR_MULT\n0 2\n$BASIS\n" + std::string(2000, '1') +
            " S 1\n1 1\n$END\n",
        "$COORD\n1 0 0 0\n$END\n$CHAR_MULT\n0 2\n$BASIS\n1 S 1\n1 1\n$END\n$COEFF_ALPHA\n$END\n",
        "$COORD\n1 0 0 0\n$END\n$FREQ\n$END\n$DIPOLE\n1 2\n"};
    for (const std::string &c : cases) {
        TempFile file(c, ".ovl");
        read_ovl(file.path());
        for (Mol *m = firstmol; m; m = m->next)
            EXPECT_GT(m->natoms, 0);
        reset_all_globals();
    }
}

TEST_F(OvlTest, CliInfoReadsOvlFiles)
{
    std::string out;
    ASSERT_EQ(run_command(std::string(cli_path()) + " info -ovl " +
                              test_data("ovl/water_sto3g.ovl") + " 2>/dev/null",
                          &out),
              0);
    EXPECT_NE(out.find("\"nMolecularOrbitals\": 7"), std::string::npos) << out;
    EXPECT_NE(out.find("\"nElectrons\": 10"), std::string::npos) << out;
}
