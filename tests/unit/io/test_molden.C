// tests/unit/io/test_molden.C: Molden files: real files of several writers, units, the d and f
// shell flags and the Cartesian f order, orbitals and electron counts, Slater bases, frequency
// files, XYZ and Z-matrix geometries, and truncated, binary and hostile files.
#include <cmath>
#include <string>
#include <vector>

#include "core/orvalis.h"
#include "io/molden.h"
#include "io/trajectory.h"
#include "qc/basis.h"
#include "qc/evaluate.h"
#include "qc/shells.h"
#include "tests/support/model_test.h"

namespace
{

const char *const HEADER = "[Molden Format]\n";

int molecules(void)
{
    int n = 0;
    for (Mol *m = firstmol; m; m = m->next)
        n++;
    return n;
}

std::vector<int> shell_codes(const AtoM *atom)
{
    std::vector<int> codes;
    for (const Shell *s = atom->firstshell; s; s = s->next)
        codes.push_back(s->n_base);
    return codes;
}

bool box_has(const std::string &text)
{
    for (const std::string &m : recorded('i'))
        if (m == text)
            return true;
    return false;
}

// A log line, or (`joined`) text within the log read as one line.
bool logged(const std::string &text, bool joined = false)
{
    std::string all;
    for (const std::string &line : recorded('l')) {
        if (line == text)
            return true;
        all += line;
    }
    return joined && all.find(text) != std::string::npos;
}

// The basis-set message, which names the file and the reason.
std::string basis_refused(const char *path, const char *reason)
{
    return std::string("can't read the basis-set of ") + path + ": " + reason;
}

// One carbon atom with an s, a d and an f shell and `n_mo` orbitals, after the flag lines.
std::string d_and_f_file(const std::string &flags, const std::string &mo = "")
{
    std::string text = std::string(HEADER) +
                       "[Atoms] Angs\nC 1 6 0.0 0.0 0.0\n[GTO]\n  1 0\n"
                       "s 1 1.00\n  1.0 1.0\nd 1 1.00\n  0.8 1.0\n"
                       "f 1 1.00\n  0.6 1.0\n\n" +
                       flags + "[MO]\n" + mo;
    return text;
}

std::string orbital(const char *spin, double energy, double occ, int nfunctions, int nonzero = 1)
{
    char line[160];
    snprintf(line, sizeof line, " Sym= A\n Ene= %.6f\n Spin= %s\n Occup= %.8f\n", energy, spin,
             occ);
    std::string text = line;
    for (int i = 1; i <= nfunctions; i++) {
        snprintf(line, sizeof line, "%4d %12.6f\n", i, i == nonzero ? 1.0 : 0.0);
        text += line;
    }
    return text;
}

// Water with a minimal basis and the given orbitals (7 functions).
std::string water_file(const std::string &mo_section)
{
    return std::string(HEADER) +
           "[Atoms] Angs\n"
           "O 1 8 0.0 0.0 0.0\nH 2 1 0.99 0.0 0.0\nH 3 1 -0.27288 0.951649 0.0\n"
           "[GTO]\n  1 0\ns 1 1.00\n 130.7 1.0\ns 1 1.00\n 5.03 1.0\n"
           "p 1 1.00\n 5.03 1.0\n\n  2 0\ns 1 1.00\n 3.42 1.0\n\n"
           "  3 0\ns 1 1.00\n 3.42 1.0\n\n[MO]\n" +
           mo_section;
}

struct RealFile {
    const char *name;
    int natoms, nbasis, norbitals, nalpha, nbeta, alpha_beta;
    int d_code; // shell code of the d shells, 0 for none
    bool warns; // the normalisation check warns (orbitals of water on the O atom alone)
};

} // namespace

TEST_F(ModelTest, RealMoldenFilesLoad)
{
    const RealFile files[] = {
        {"molden5.7_water_mp2.molden", 3, 7, 7, 5, 5, 0, 0, false},
        {"molden5.7_dvb_ir.molden", 20, 60, 60, 35, 35, 0, 0, false},
        {"molden5.7_dvb_un_sp.molden", 20, 60, 60, 35, 34, 1, 0, false},
        {"benzene.molden", 12, 102, 102, 21, 21, 0, 6, false},
        {"h2o_ccpvdz_cfour.molden", 1, 15, 15, 4, 0, 0, 6, true}, // the file holds the O atom only
        {"h2o_psi4_1.3.2_6-31G_d_cart.molden", 3, 19, 19, 5, 5, 0, 6, false},
        {"nh3_orca.molden", 4, 50, 50, 5, 5, 0, 5, false},
    };
    int tried = 0;
    for (const RealFile &f : files) {
        std::string path = shared_data(std::string("molden/") + f.name);
        if (!file_present(path))
            continue;
        tried++;
        read_molden(path.c_str());
        ASSERT_NE(actualmol, nullptr) << f.name;
        Mol *mol = actualmol;
        EXPECT_EQ(mol->natoms, f.natoms) << f.name;
        EXPECT_EQ(mol->nBasisFunctions, f.nbasis) << f.name;
        EXPECT_EQ(mol->nMolecularOrbitals, f.norbitals) << f.name;
        EXPECT_EQ(mol->nAlpha, f.nalpha) << f.name;
        EXPECT_EQ(mol->nBeta, f.nbeta) << f.name;
        EXPECT_EQ(mol->alphaBeta, f.alpha_beta) << f.name;
        EXPECT_EQ(mol->betaOrbital != nullptr, f.alpha_beta == 1) << f.name;
        if (f.warns) {
            ASSERT_EQ(recorded('i').size(), 1u) << f.name;
            EXPECT_NE(recorded('i')[0].find("orbitals are not orthonormal"), std::string::npos);
        } else {
            EXPECT_TRUE(recorded('i').empty()) << f.name << ": " << recorded('i')[0];
        }
        for (int i = 1; i < mol->nMolecularOrbitals; i++)
            EXPECT_LE(mol->alphaOrbital[i - 1].eigenvalue, mol->alphaOrbital[i].eigenvalue);
        EXPECT_EQ(mol->alphaOrbital[0].flag, WF_GAUSSIAN);
        for (const AtoM *a = mol->firstatom; a; a = a->next)
            for (int code : shell_codes(a)) {
                if (code == 5 || code == 6) {
                    EXPECT_EQ(code, f.d_code) << f.name;
                }
            }
        reset_all_globals();
    }
    if (!tried)
        FAIL() << "real Molden files not present";
}

TEST_F(ModelTest, RealMoldenFileWithGShellsAndUnequalSpinsLoads)
{
    // psi4's UHF manganese atom in cc-pVQZ: spherical g shells, 15 alpha and 10 beta orbitals
    // (the occupied ones only).
    std::string path = shared_data("molden/psi4_mn_cc_pvqz_pure.molden");
    if (!file_present(path))
        FAIL() << path << " not present";
    read_molden(path.c_str());
    ASSERT_NE(actualmol, nullptr);
    Mol *mol = actualmol;
    EXPECT_EQ(mol->natoms, 1);
    EXPECT_EQ(mol->nBasisFunctions, 104);
    ASSERT_NE(mol->alphaOrbital, nullptr);
    ASSERT_NE(mol->betaOrbital, nullptr);
    EXPECT_EQ(mol->nMolecularOrbitals, 15);
    EXPECT_EQ(mol->nAlpha, 15);
    EXPECT_EQ(mol->nBeta, 10);
    EXPECT_EQ(mol->multiplicity, 6);
    int g_shells = 0;
    for (int code : shell_codes(mol->firstatom))
        g_shells += code == SHELL_G9;
    EXPECT_EQ(g_shells, 2);
    EXPECT_STREQ(mol->norm_convention, "standard");
    EXPECT_LT(mol->norm_deviation, 1e-6);
    EXPECT_TRUE(recorded('i').empty());
}

TEST_F(ModelTest, MoldenUnequalAlphaAndBetaCounts)
{
    // The beta orbitals the file leaves out are empty ones at the end.
    std::string mo = orbital("Alpha", -1.0, 1.0, 7, 1) + orbital("Alpha", -0.5, 1.0, 7, 2) +
                     orbital("Beta", -0.9, 1.0, 7, 1);
    TempFile file(water_file(mo));
    read_molden(file.path());
    ASSERT_NE(actualmol, nullptr);
    Mol *mol = actualmol;
    ASSERT_NE(mol->alphaOrbital, nullptr);
    ASSERT_NE(mol->betaOrbital, nullptr);
    ASSERT_EQ(mol->nMolecularOrbitals, 2);
    EXPECT_EQ(mol->nAlpha, 2);
    EXPECT_EQ(mol->nBeta, 1);
    EXPECT_DOUBLE_EQ(mol->betaOrbital[0].eigenvalue, -0.9);
    EXPECT_EQ(mol->betaOrbital[1].occ, 0.0f);
    for (int i = 0; i < 7; i++)
        EXPECT_EQ(mol->betaOrbital[1].coefficient[i], 0.0);
    EXPECT_TRUE(logged("2 alpha and 1 beta orbitals"));
}

TEST_F(ModelTest, MoldenAtomUnits)
{
    struct Case {
        const char *header;
        float factor; // 0: refused
    } cases[] = {
        {"[Atoms] AU", 0.529177249f},
        {"[Atoms] Angs", 1.0f},
        {"[Atoms] (AU)", 0.529177249f},
        {"[Atoms]", 1.0f},
        {"[ATOMS] AU", 0.529177249f},
        {"[ATOMS] Angs", 1.0f},
        {"[ATOMS]", 0.0f},
    };
    for (const Case &c : cases) {
        TempFile file(std::string(HEADER) + c.header + "\nC 1 6 1.0 -2.0 0.5\nH 2 1 2.0 0 0\n");
        read_molden(file.path());
        if (c.factor == 0.0f) {
            EXPECT_EQ(molecules(), 0) << c.header;
            EXPECT_TRUE(
                box_has("can't read the atomic coordinates\nfile contains probably z-matrix info"));
        } else {
            ASSERT_NE(actualmol, nullptr) << c.header;
            EXPECT_FLOAT_EQ(actualmol->firstatom->coord[0], 1.0f * c.factor) << c.header;
            EXPECT_FLOAT_EQ(actualmol->firstatom->coord[1], -2.0f * c.factor) << c.header;
            EXPECT_EQ(actualmol->natoms, 2);
            // No basis set follows: the molecule stays without one.
            EXPECT_TRUE(box_has(basis_refused(file.path(), "no [GTO] or [STO] section")));
        }
        reset_all_globals();
    }
}

TEST_F(ModelTest, MoldenShellFlagsChooseTheDAndFShells)
{
    struct Case {
        const char *flags;
        int d, f;
    } cases[] = {{"", 6, 10},      {"[5D]\n", 5, 7},   {"[5D10F]\n", 5, 10},
                 {"[7F]\n", 6, 7}, {"[5D7F]\n", 5, 7}, {"[5d]\n[9G]\n", 5, 7}};
    for (const Case &c : cases) {
        TempFile file(d_and_f_file(c.flags, orbital("Alpha", -1.0, 2.0, 1 + c.d + c.f)));
        read_molden(file.path());
        ASSERT_NE(actualmol, nullptr);
        EXPECT_EQ(shell_codes(actualmol->firstatom), (std::vector<int>{1, c.d, c.f})) << c.flags;
        EXPECT_EQ(actualmol->nBasisFunctions, 1 + c.d + c.f) << c.flags;
        EXPECT_NE(actualmol->alphaOrbital, nullptr) << c.flags;
        reset_all_globals();
    }
}

TEST_F(ModelTest, MoldenCartesianFOrderIsMappedOntoTheProgramOrder)
{
    // Orbital k of the file holds only function 11 + k of the f shell (after s and 6 d).
    // File order xxx yyy zzz xyy xxy xxz xzz yzz yyz xyz; the program's x3 y3 z3 x2y x2z xy2
    // y2z xz2 yz2 xyz.
    const int program_index[10] = {0, 1, 2, 5, 3, 4, 7, 8, 6, 9};
    std::string mo;
    for (int k = 0; k < 10; k++)
        mo += orbital("Alpha", -1.0 + 0.1 * k, 0.0, 17, 8 + k);
    TempFile file(d_and_f_file("", mo));
    read_molden(file.path());
    ASSERT_NE(actualmol, nullptr);
    ASSERT_EQ(actualmol->nMolecularOrbitals, 10);
    for (int k = 0; k < 10; k++) {
        const double *c = actualmol->alphaOrbital[k].coefficient;
        for (int i = 0; i < 17; i++)
            EXPECT_EQ(c[i], i == 7 + program_index[k] ? 1.0 : 0.0) << k << " " << i;
    }
    // And the value: the file's "xyy" function is x y^2 times the normalised radial part.
    ASSERT_TRUE(alloc_chi());
    molOrb = &actualmol->alphaOrbital[3];
    float x = 0.3f, y = -0.4f, z = 0.2f;
    double xb = x * 1.88972599, yb = y * 1.88972599, zb = z * 1.88972599;
    double r2 = xb * xb + yb * yb + zb * zb;
    double n_xyz = gauss_norm_f(0.6);
    double expected = n_xyz / sqrt(3.0) * xb * yb * yb * exp(-0.6 * r2);
    EXPECT_NEAR(calc_point(x, y, z), expected, 1e-6 * fabs(expected));
    free_chi();
    molOrb = nullptr;
}

TEST_F(ModelTest, MoldenShellWordsAreLowerCase)
{
    std::string text = std::string(HEADER) +
                       "[Atoms] Angs\nH 1 1 0 0 0\n[GTO]\n  1 0\nS 1 1.00\n 1.0 1.0\n\n[MO]\n" +
                       orbital("Alpha", -0.5, 1.0, 1);
    TempFile file(text);
    read_molden(file.path());
    ASSERT_NE(actualmol, nullptr);
    EXPECT_EQ(actualmol->nBasisFunctions, 0);
    EXPECT_EQ(actualmol->firstatom->firstshell, nullptr);
    EXPECT_TRUE(box_has(basis_refused(file.path(), "\"S\" is no shell type")));
}

TEST_F(ModelTest, MoldenOrbitalsAreSortedAndCounted)
{
    // Out of energy order, occupations 2, 2, 1, 0: 5 electrons, 3 alpha, 2 beta.
    std::string mo = orbital("Alpha", 0.3, 0.0, 7, 4) + orbital("Alpha", -20.0, 2.0, 7, 1) +
                     orbital("Alpha", -0.4, 1.0, 7, 3) + orbital("Alpha", -1.2, 2.0, 7, 2);
    TempFile file(water_file(mo));
    read_molden(file.path());
    ASSERT_NE(actualmol, nullptr);
    Mol *mol = actualmol;
    ASSERT_EQ(mol->nMolecularOrbitals, 4);
    const double energies[4] = {-20.0, -1.2, -0.4, 0.3};
    for (int i = 0; i < 4; i++) {
        EXPECT_DOUBLE_EQ(mol->alphaOrbital[i].eigenvalue, energies[i]);
        // The coefficients travel with their orbital.
        EXPECT_GT(mol->alphaOrbital[i].coefficient[i], 0.0);
        EXPECT_STREQ(mol->alphaOrbital[i].type, "A");
    }
    EXPECT_EQ(mol->nElectrons, 5);
    EXPECT_EQ(mol->nAlpha, 3);
    EXPECT_EQ(mol->nBeta, 2);
    EXPECT_EQ(mol->multiplicity, 2);
    EXPECT_FLOAT_EQ(mol->charge, 10.0f - 5.0f);
    EXPECT_EQ(mol->lastOrbital, mol->firstOrbital + 4);
}

TEST_F(ModelTest, MoldenElectronCountsAreRounded)
{
    std::string mo;
    for (int i = 0; i < 5; i++)
        mo += orbital("Alpha", -2.0 + i * 0.3, 1.9999999, 7, i + 1);
    mo += orbital("Alpha", 0.5, 0.0000001, 7, 6);
    TempFile file(water_file(mo));
    read_molden(file.path());
    ASSERT_NE(actualmol, nullptr);
    EXPECT_EQ(actualmol->nElectrons, 10);
    EXPECT_EQ(actualmol->nAlpha, 5);
    EXPECT_EQ(actualmol->nBeta, 5);
    EXPECT_FLOAT_EQ(actualmol->charge, 0.0f);
    EXPECT_EQ(actualmol->multiplicity, 1);
}

TEST_F(ModelTest, MoldenOccupationsPastAnyElectronCountGiveNone)
{
    // 2147483648 electrons in one orbital: the counts derived from the sum (charge, alpha and
    // beta, multiplicity) stay those of no electrons instead of wrapping around.
    for (double occ : {2147483648.0, -2147483648.0, 1e30}) {
        SCOPED_TRACE(occ);
        TempFile file(
            water_file(orbital("Alpha", -1.0, occ, 7, 1) + orbital("Alpha", 0.5, 0.0, 7, 2)));
        read_molden(file.path());
        ASSERT_NE(actualmol, nullptr);
        ASSERT_EQ(actualmol->nMolecularOrbitals, 2);
        EXPECT_EQ(actualmol->nElectrons, 0);
        EXPECT_EQ(actualmol->nAlpha, 0);
        EXPECT_EQ(actualmol->nBeta, 0);
        EXPECT_EQ(actualmol->multiplicity, 1);
        EXPECT_FLOAT_EQ(actualmol->charge, 10.0f);
        reset_all_globals();
    }
}

TEST_F(ModelTest, MoldenUnrestrictedOrbitals)
{
    std::string mo = orbital("Alpha", -1.0, 1.0, 7, 1) + orbital("Alpha", -0.5, 1.0, 7, 2) +
                     orbital("Alpha", 0.5, 0.0, 7, 3) + orbital("Beta", -0.9, 1.0, 7, 4) +
                     orbital("Beta", 0.4, 0.0, 7, 5) + orbital("Beta", 0.6, 0.0, 7, 6);
    TempFile file(water_file(mo));
    read_molden(file.path());
    ASSERT_NE(actualmol, nullptr);
    Mol *mol = actualmol;
    EXPECT_EQ(mol->alphaBeta, 1);
    ASSERT_NE(mol->betaOrbital, nullptr);
    EXPECT_EQ(mol->nAlpha, 2);
    EXPECT_EQ(mol->nBeta, 1);
    EXPECT_EQ(mol->multiplicity, 2);
    EXPECT_EQ(mol->betaOrbital[0].coefficient[3], 1.0);
    EXPECT_DOUBLE_EQ(mol->betaOrbital[2].eigenvalue, 0.6);
}

TEST_F(ModelTest, MoldenSlaterBasis)
{
    std::string text = std::string(HEADER) +
                       "[Atoms] AU\nH 1 1 0 0 0\nH 2 1 0 0 1.4\n[STO]\n"
                       "1 0 0 0 0 1.24 1.1\n# a comment\n1 0 0 1 0 2.0 0.9\n2 0 0 0 0 1.24 1.1\n"
                       "\n[MO]\n Ene= -0.6\n Spin= Alpha\n Occup= 2.0\n 1 0.5\n 2 0.1\n 3 0.5\n";
    TempFile file(text);
    read_molden(file.path());
    ASSERT_NE(actualmol, nullptr);
    Mol *mol = actualmol;
    ASSERT_EQ(mol->nBasisFunctions, 3);
    ASSERT_NE(mol->alphaOrbital, nullptr);
    EXPECT_EQ(mol->alphaOrbital[0].flag, WF_SLATER);
    const Slater *s = mol->firstatom->firstslater;
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->next, nullptr);
    EXPECT_EQ(s->next->c, 1u);
    EXPECT_FLOAT_EQ(s->next->norm[0], 0.9f);
    EXPECT_EQ(mol->lastatom->firstslater->next, nullptr);
    molOrb = mol->alphaOrbital;
    // At the first nucleus: 0.5 * 1.1 from the first, 0 from the pz, 0.5 * 1.1 * e^(-1.24*1.4).
    double expected = 0.55 + 0.55 * exp(-1.24 * 1.4 * (0.529177249f * 1.88972599));
    EXPECT_NEAR(calc_sltr_point(0, 0, 0), expected, 1e-5);
    EXPECT_NEAR(calc_sltr_density(0, 0, 0), 2 * expected * expected, 1e-5);
    molOrb = nullptr;
}

TEST_F(ModelTest, MoldenFrequencyFile)
{
    std::string path = shared_data("molden/molden5.7_dvb_ir.molden");
    if (!file_present(path))
        FAIL() << path << " not present";
    read_molden_freq(path.c_str());
    ASSERT_NE(actualmol, nullptr);
    Mol *mol = actualmol;
    EXPECT_EQ(mol->natoms, 20);
    ASSERT_EQ(mol->n_frequencies, 54);
    EXPECT_NEAR(mol->vibration[0].frequency, 47.87, 0.01);
    EXPECT_STREQ(mol->vibration[0].type, "1");
    EXPECT_STREQ(mol->vibration[53].type, "54");
    // [FR-COORD] is in bohr.
    EXPECT_NEAR(mol->firstatom->coord[0], 2.672419 * 0.529177249, 1e-3);
    std::vector<std::string> log = recorded('l');
    EXPECT_NE(std::find(log.begin(), log.end(), "frequencies present"), log.end());
}

TEST_F(ModelTest, MoldenFrequencyFileFixture)
{
    std::string text = std::string(HEADER) + "[FREQ]\n 1600.5\n 3700.25\n[FR-COORD]\n"
                                             "O 0.0 0.0 0.0\nH 1.8 0.0 0.0\nH -0.45 1.75 0.0\n"
                                             "[FR-NORM-COORD]\nvibration 1\n0 0 0.1\n0.1 0 0\n"
                                             "0 0.1 0\nvibration 2\n0 0 0.2\n0.2 0 0\n0 0.2 0\n";
    TempFile file(text);
    read_molden_freq(file.path());
    ASSERT_NE(actualmol, nullptr);
    ASSERT_EQ(actualmol->n_frequencies, 2);
    EXPECT_FLOAT_EQ(actualmol->vibration[1].frequency, 3700.25f);
    EXPECT_FLOAT_EQ(actualmol->vibration[1].coord[2].y, 0.2f);
    EXPECT_FLOAT_EQ(actualmol->lastatom->coord[1], 1.75f * 0.529177249f);
    // Modes cut short: the geometry stays, the modes go.
    reset_all_globals();
    TempFile cut(text.substr(0, text.find("0.2 0 0\n")));
    read_molden_freq(cut.path());
    ASSERT_NE(actualmol, nullptr);
    EXPECT_EQ(actualmol->n_frequencies, 0);
    EXPECT_EQ(actualmol->vibration, nullptr);
}

TEST_F(ModelTest, MoldenXyzGeometries)
{
    std::string text = std::string(HEADER) + "[GEOMETRIES] XYZ\n";
    for (int f = 0; f < 3; f++)
        text += "3\nstep " + std::to_string(f) + "\nO 0 0 " + std::to_string(0.1 * f) +
                "\nH 0.96 0 0\nH -0.24 0.93 0\n";
    TempFile file(text);
    read_molden_geom(file.path());
    ASSERT_NE(actualmol, nullptr);
    EXPECT_EQ(actualmol->natoms, 3);
    EXPECT_EQ(dynamics.ntotalsteps, 3);
    EXPECT_EQ(dynamics.molecule, actualmol);
    EXPECT_EQ(dynamics.current, 2);
    EXPECT_FLOAT_EQ(actualmol->firstatom->coord[2], 0.2f);
    EXPECT_EQ(actualmol->firstatom->ord, 8);
}

TEST_F(ModelTest, MoldenZMatrices)
{
    const double d2r = 3.141592653589793 / 180.0;
    std::string water = " zmat angstroms\n O\n H 1 r\n H 1 r 2 a\n variables\n r 0.96\n"
                        " a 104.5\n end\n";
    TempFile file(std::string(HEADER) + "[GEOMETRIES] ZMAT\n" + water + water);
    read_molden_geom(file.path());
    ASSERT_NE(actualmol, nullptr);
    Mol *mol = actualmol;
    ASSERT_EQ(mol->natoms, 3);
    EXPECT_EQ(dynamics.ntotalsteps, 2);
    const AtoM *o = mol->firstatom, *h1 = o->next, *h2 = h1->next;
    EXPECT_EQ(o->ord, 8);
    EXPECT_FLOAT_EQ(o->coord[0], 0.0f);
    EXPECT_FLOAT_EQ(h1->coord[0], 0.96f);
    EXPECT_NEAR(h2->coord[0], 0.96 * cos(104.5 * d2r), 1e-6);
    EXPECT_NEAR(h2->coord[1], 0.96 * sin(104.5 * d2r), 1e-6);
    EXPECT_EQ(h2->coord[2], 0.0f);
}

TEST_F(ModelTest, MoldenZMatrixCases)
{
    struct Case {
        const char *zmat;
        int natoms; // 0: refused
    } cases[] = {
        // a diatomic: no variable table of 3n - 6 entries
        {" C\n O 1 co\n variables\n co 1.128\n end\n", 2},
        // numbers only, no variables section
        {" C\n O 1 1.128\n end\n", 2},
        // na and nb coincide: no frame for the dihedral
        {" C\n C 1 1.5\n C 2 1.5 1 109.5\n H 3 1.0 3 109.5 1 60.0\n end\n", 0},
        // references to atoms not yet placed
        {" C\n C 3 1.5\n end\n", 0},
        // too few items
        {" C\n C 1 1.5\n C 2 1.5\n end\n", 0},
        // a variable named "bend" and a negated dihedral variable; constants are skipped
        {" C\n C 1 r\n C 2 r 1 bend\n C 3 r 2 bend 1 -dih\n variables\n r 1.5\n bend 109.5\n"
         " constants\n dih 60.0\n end\n",
         4},
        // a 180 degree angle: on the line through C and B
        {" C\n C 1 1.2\n H 2 1.0 1 109.5\n H 2 1.0 1 180.0 3 0.0\n end\n", 4},
    };
    for (const Case &c : cases) {
        TempFile file(std::string(HEADER) + "[GEOMETRIES] ZMAT\n zmat angstroms\n" + c.zmat);
        read_molden_geom(file.path());
        if (!c.natoms) {
            EXPECT_EQ(molecules(), 0) << c.zmat;
            EXPECT_TRUE(
                box_has("can't read the atomic coordinates\nfile contains probably z-matrix info"))
                << c.zmat;
            EXPECT_EQ(dynamics.ntotalsteps, 0);
        } else {
            ASSERT_NE(actualmol, nullptr) << c.zmat;
            EXPECT_EQ(actualmol->natoms, c.natoms) << c.zmat;
        }
        if (c.natoms == 4 && strstr(c.zmat, "dih")) {
            // Dihedral -60 against +60: the mirror image in z.
            const AtoM *d = actualmol->lastatom;
            EXPECT_GT(fabs(d->coord[2]), 0.1f);
            const AtoM *c3 = actualmol->firstatom->next->next;
            EXPECT_NEAR(dist(d->coord, c3->coord), 1.5, 1e-5);
        }
        if (c.natoms == 4 && strstr(c.zmat, "180.0")) {
            const AtoM *h = actualmol->lastatom;
            // On the line through atom 2 and atom 1, 1.0 from atom 2, away from atom 1.
            EXPECT_NEAR(h->coord[0], 2.2, 1e-6);
            EXPECT_NEAR(h->coord[1], 0.0, 1e-6);
        }
        if (c.natoms == 2) {
            EXPECT_NEAR(actualmol->lastatom->coord[0], 1.128, 1e-6);
        }
        reset_all_globals();
    }
}

TEST_F(ModelTest, MoldenFileChecks)
{
    read_molden("/nonexistent/dir/x.molf");
    EXPECT_TRUE(box_has("can't open file\n/nonexistent/dir/x.molf !"));
    TempFile other("[Atoms] Angs\nC 1 6 0 0 0\n");
    read_molden(other.path());
    read_molden_freq(other.path());
    read_molden_geom(other.path());
    EXPECT_EQ(recorded('i').size(), 4u);
    EXPECT_EQ(recorded('i')[1], "is not a molden format file !\n");
    EXPECT_EQ(molecules(), 0);
    // "[Title]" as the first line is accepted by read_molden only.
    TempFile titled("[Title]\nx\n[Atoms] Angs\nC 1 6 0 0 0\n");
    read_molden(titled.path());
    EXPECT_EQ(molecules(), 1);
    TempFile empty_atoms(std::string(HEADER) + "[Atoms] Angs\n[GTO]\n");
    read_molden(empty_atoms.path());
    EXPECT_TRUE(box_has("No atoms in " + std::string(empty_atoms.path()) + "!"));
    EXPECT_EQ(molecules(), 1);
}

TEST_F(ModelTest, MoldenTruncatedAtEveryLine)
{
    // Every prefix of a complete file, cut at each line end and in the middle of each line:
    // the reader never crashes and builds at most one molecule; when orbitals are there, they
    // are whole.
    std::string full = read_file(test_data("molden/molden5.7_water_mp2.molden"));
    ASSERT_FALSE(full.empty());
    std::vector<size_t> cuts;
    for (size_t i = 0; i < full.size(); i++)
        if (full[i] == '\n') {
            cuts.push_back(i + 1);
            cuts.push_back(i > 3 ? i - 3 : 0);
        }
    for (size_t cut : cuts) {
        TempFile file(full.substr(0, cut));
        read_molden(file.path());
        EXPECT_LE(molecules(), 1) << cut;
        if (actualmol && actualmol->alphaOrbital) {
            EXPECT_EQ(actualmol->nBasisFunctions, 7) << cut;
            EXPECT_GT(actualmol->nMolecularOrbitals, 0) << cut;
        }
        if (actualmol && actualmol->nBasisFunctions == 0) {
            EXPECT_EQ(actualmol->firstatom ? actualmol->firstatom->firstshell : nullptr, nullptr);
        }
        reset_all_globals();
    }
}

TEST_F(ModelTest, MoldenHostileFiles)
{
    std::string full = read_file(test_data("molden/molden5.7_water_mp2.molden"));
    std::string long_line(1000, '7');
    std::string binary;
    for (int i = 0; i < 3000; i++)
        binary += (char)((i * 131 + 7) % 256);
    const std::string cases[] = {
        "",
        binary,
        std::string(HEADER) + binary,
        // over-long lines in every section
        std::string(HEADER) + "[Atoms] Angs\nC 1 6 0 0 0 " + long_line + "\n[GTO]\n  1 0\ns 1 " +
            long_line + "\n",
        std::string(HEADER) + "[Atoms] Angs " + long_line + "\nC 1 6 0 0 0\n",
        full.substr(0, full.find("[MO]") + 5) + " Ene= " + long_line + "\n Spin= Alpha\n" + " 1 " +
            long_line + "\n",
        // non-numeric numbers
        std::string(HEADER) + "[Atoms] Angs\nC 1 six 0 0 0\n",
        std::string(HEADER) + "[Atoms] Angs\nC 1 6 nan 0 0\n",
        std::string(HEADER) + "[Atoms] Angs\nC 1 6 0 0 0\n[GTO]\n  1 0\ns 1 1.0\n x 1.0\n\n",
        std::string(HEADER) + "[Atoms] Angs\nC 1 6 0 0 0\n[GTO]\n  1 0\ns 1 1.0\n -1.0 1.0\n\n",
        std::string(HEADER) + "[Atoms] Angs\nC 1 999 0 0 0\n",
        // mismatched counts: more primitives announced than given, fewer atoms in [GTO]
        std::string(HEADER) + "[Atoms] Angs\nC 1 6 0 0 0\n[GTO]\n  1 0\ns 5 1.0\n 1.0 1.0\n",
        std::string(HEADER) + "[Atoms] Angs\nC 1 6 0 0 0\nH 2 1 1 0 0\n[GTO]\n  1 0\n"
                              "s 1 1.0\n 1.0 1.0\n\n[MO]\n Spin= Alpha\n 1 1.0\n",
        // coefficient numbers beyond the basis, negative, huge
        std::string(HEADER) + "[Atoms] Angs\nC 1 6 0 0 0\n[GTO]\n  1 0\ns 1 1.0\n 1.0 1.0\n\n"
                              "[MO]\n Ene= 1\n Spin= Alpha\n Occup= 2\n 0 1.0\n -4 1.0\n 2 1.0\n"
                              " 99999999999 1.0\n 1 0.5\n",
        // orbitals counted by Spin= lines whose bodies are cut off
        std::string(HEADER) + "[Atoms] Angs\nC 1 6 0 0 0\n[GTO]\n  1 0\ns 1 1.0\n 1.0 1.0\n\n"
                              "[MO]\n Spin= Alpha\n 1 1.0\n\n Spin= Alpha\n 1 1.0\n",
        // Slater basis with bad powers and atoms beyond the list
        std::string(HEADER) + "[Atoms] Angs\nH 1 1 0 0 0\n[STO]\n1 99 0 0 0 1.0 1.0\n",
        std::string(HEADER) + "[Atoms] Angs\nH 1 1 0 0 0\n[STO]\n1 0 0 0 0 1.0 1.0\n"
                              "7 0 0 0 0 1.0 1.0\n\n[MO]\n Spin= Alpha\n 1 1\n 2 1\n",
        // geometries with hostile counts
        std::string(HEADER) + "[GEOMETRIES] XYZ\n2000000000\nt\nC 0 0 0\n",
        std::string(HEADER) + "[GEOMETRIES] XYZ\n-3\nt\nC 0 0 0\n",
        std::string(HEADER) + "[GEOMETRIES] XYZ\n2\nt\nC 0 0 0\n",
        std::string(HEADER) + "[GEOMETRIES] ZMAT\n zmat\n C\n C 1 x\n variables\n x\n end\n",
        std::string(HEADER) + "[GEOMETRIES] ZMAT\n zmat\n C\n C 1 1.0\n",
        std::string(HEADER) + "[GEOMETRIES] OTHER\n",
        // frequencies with more modes than normal coordinates
        std::string(HEADER) + "[FREQ]\n10\n20\n[FR-COORD]\nH 0 0 0\n[FR-NORM-COORD]\nv 1\n0 0 0\n",
        std::string(HEADER) + "[FREQ]\nabc\n[FR-COORD]\nH 0 0 0\n[FR-NORM-COORD]\nv 1\n0 0 0\n",
        std::string(HEADER) + "[FR-COORD]\nH zero 0 0\n",
    };
    for (const std::string &text : cases) {
        TempFile file(text);
        read_molden(file.path());
        read_molden_freq(file.path());
        read_molden_geom(file.path());
        EXPECT_LE(molecules(), 3);
        for (Mol *m = firstmol; m; m = m->next) {
            EXPECT_GT(m->natoms, 0) << text.substr(0, 80); // half-built molecules are released
            if (m->alphaOrbital) {
                EXPECT_GT(m->nBasisFunctions, 0);
            }
        }
        reset_all_globals();
    }
}

TEST_F(ModelTest, MoldenOrbitalCutShortIsDroppedWithAWarning)
{
    const std::string full_path = test_data("molden/molden5.7_water_mp2.molden");
    const std::string text = read_file(full_path);
    // The last orbital: keep its header and five of its seven coefficients, then a broken line.
    const size_t last = text.rfind(" Sym=");
    ASSERT_NE(last, std::string::npos);
    const size_t sixth = text.find("   6   ", last);
    ASSERT_NE(sixth, std::string::npos);
    struct Case {
        const char *what;
        std::string tail;
        const char *message; // empty: the orbital is complete and kept
    } cases[] = {
        {"a broken last line", "   6", "orbital 7 has 5 of 7 coefficients"},
        {"cut at a line end", "", "orbital 7 has 5 of 7 coefficients"},
        {"complete", text.substr(sixth), ""},
    };
    read_molden(full_path.c_str());
    ASSERT_NE(actualmol, nullptr);
    std::vector<std::vector<double>> full;
    for (int i = 0; i < actualmol->nMolecularOrbitals; i++)
        full.emplace_back(actualmol->alphaOrbital[i].coefficient,
                          actualmol->alphaOrbital[i].coefficient + 7);
    ASSERT_EQ(full.size(), 7u);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        reset_all_globals();
        TempFile cut(text.substr(0, sixth) + c.tail, ".molden");
        read_molden(cut.path());
        ASSERT_NE(actualmol, nullptr);
        const int expected = *c.message ? 6 : 7;
        ASSERT_EQ(actualmol->nMolecularOrbitals, expected);
        for (int i = 0; i < expected; i++)
            for (int k = 0; k < 7; k++)
                EXPECT_EQ(actualmol->alphaOrbital[i].coefficient[k], full[(size_t)i][(size_t)k]);
        if (*c.message) {
            ASSERT_FALSE(recorded('i').empty());
            EXPECT_EQ(recorded('i').back(), c.message);
        } else {
            EXPECT_TRUE(recorded('i').empty());
        }
    }
}

TEST_F(ModelTest, MoldenGAndHShellsTakeTheFlags)
{
    // g and h shells: Cartesian without flags, spherical with [9G] (h follows g); a
    // Cartesian g orbital in the Molden order lands on the program's function.
    struct Case {
        const char *flags;
        int g, h;
    } cases[] = {{"", SHELL_G15, SHELL_H21}, {"[9G]\n", SHELL_G9, SHELL_H11}};
    for (const Case &c : cases) {
        const int n = 1 + c.g + c.h;
        std::string text = std::string(HEADER) +
                           "[Atoms] AU\nH 1 1 0 0 0\n[GTO]\n  1 0\ns 1 1.00\n 1.0 1.0\n"
                           "g 1 1.00\n 1.2 1.0\nh 1 1.00\n 0.9 1.0\n\n" +
                           c.flags + "[MO]\n" + orbital("Alpha", -0.5, 1.0, n, 1 + 4);
        TempFile file(text);
        read_molden(file.path());
        ASSERT_NE(actualmol, nullptr) << c.flags;
        EXPECT_EQ(shell_codes(actualmol->firstatom), (std::vector<int>{1, c.g, c.h})) << c.flags;
        EXPECT_EQ(actualmol->nBasisFunctions, n) << c.flags;
        ASSERT_NE(actualmol->alphaOrbital, nullptr) << c.flags;
        // The file's fourth g function: xxxy in the Molden order, ours too; the spherical
        // order is the file's.
        EXPECT_EQ(actualmol->alphaOrbital[0].coefficient[4], 1.0) << c.flags;
        reset_all_globals();
    }
}

TEST_F(ModelTest, MoldenRefusesShellsAboveHNamingThemAndTheFile)
{
    std::string text = std::string(HEADER) +
                       "[Atoms] AU\nH 1 1 0 0 0\n[GTO]\n  1 0\ns 1 1.00\n 1.0 1.0\n"
                       "i 1 1.00\n 1.2 1.0\n\n[MO]\n" +
                       orbital("Alpha", -0.5, 1.0, 1);
    TempFile file(text);
    read_molden(file.path());
    ASSERT_NE(actualmol, nullptr); // the atom stays, without basis and orbitals
    EXPECT_EQ(actualmol->nBasisFunctions, 0);
    EXPECT_EQ(actualmol->firstatom->firstshell, nullptr);
    EXPECT_EQ(actualmol->alphaOrbital, nullptr);
    EXPECT_TRUE(box_has(basis_refused(file.path(), "i shells (above h) are not supported")));
}

TEST_F(ModelTest, MoldenEcpAtomsKeepTheirElementAndCoreCharge)
{
    // "Br 1 7": bromine with a core potential leaving 7 electrons, not nitrogen; the electron
    // count of the charge uses the core-reduced charge (7 + 1 - 8 electrons: neutral).
    std::string text = std::string(HEADER) +
                       "[Atoms] Angs\nBr 1 7 0 0 0\nH 2 1 0 0 1.41\n[GTO]\n  1 0\ns 1 1.00\n"
                       " 1.0 1.0\n\n  2 0\ns 1 1.00\n 1.2 1.0\n\n[MO]\n" +
                       orbital("Alpha", -0.9, 2.0, 2, 1) + orbital("Alpha", -0.5, 2.0, 2, 2) +
                       orbital("Alpha", -0.3, 2.0, 2, 1) + orbital("Alpha", -0.2, 2.0, 2, 2);
    TempFile file(text);
    read_molden(file.path());
    ASSERT_NE(actualmol, nullptr);
    const AtoM *br = actualmol->firstatom;
    EXPECT_EQ(br->ord, 35);
    EXPECT_EQ(br->core_charge, 7.0f);
    EXPECT_EQ(br->next->ord, 1);
    EXPECT_EQ(br->next->core_charge, 0.0f); // an all-electron atom
    EXPECT_EQ(actualmol->nElectrons, 8);
    EXPECT_FLOAT_EQ(actualmol->charge, 0.0f);
    EXPECT_TRUE(logged(std::string("Molden file ") + file.path() +
                           ": atom 1 (Br) has a core potential, charge 7",
                       true));
}

TEST_F(ModelTest, MoldenBlocksOutOfOrderAndFurtherBlocks)
{
    // The [GTO] blocks go to the atoms they name (Molpro writes 2 before 1); a second block of
    // alpha orbitals (another state) is listed and left, the first block's orbitals kept.
    std::string first = std::string(HEADER) +
                        "[Atoms] AU\nH 1 1 0 0 0\nH 2 1 0 0 1.4\n[GTO]\n  2 0\ns 1 1.00\n"
                        " 3.0 1.0\n\n  1 0\ns 1 1.00\n 1.0 1.0\n\n[MO]\n" +
                        orbital("Alpha", -0.5, 2.0, 2, 1);
    std::string second = std::string(HEADER) + "[Atoms] AU\nH 1 1 0 0 0\n[MO]\n" +
                         orbital("Alpha", -0.4, 2.0, 2, 2) + orbital("Alpha", -0.1, 0.0, 2, 1);
    TempFile file(first + second);
    read_molden(file.path());
    ASSERT_NE(actualmol, nullptr);
    Mol *mol = actualmol;
    ASSERT_EQ(mol->nMolecularOrbitals, 1);
    EXPECT_EQ(mol->betaOrbital, nullptr);
    EXPECT_EQ(mol->firstatom->firstshell->firstgauss->exponent, 1.0);
    EXPECT_EQ(mol->firstatom->next->firstshell->firstgauss->exponent, 3.0);
    // The file's function 1 is atom 2's: the program's second.
    EXPECT_EQ(mol->alphaOrbital[0].coefficient[0], 0.0);
    EXPECT_EQ(mol->alphaOrbital[0].coefficient[1], 1.0);
    EXPECT_TRUE(
        logged(std::string("Molden file ") + file.path() + ": block 2 (2 orbitals) ignored", true));
}
