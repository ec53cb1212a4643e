// Gaussian formatted checkpoint files: what the reader takes from real files (formchk's
// checkpoint of a water run, checked against the numbers Gaussian printed in the log of the
// same run), orbitals and densities against the cubes cubegen and psi4 computed from the same
// wave functions, and files that break the format at every place a reader can stumble.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "core/codes.h"
#include "core/orvalis.h"
#include "io/fchk.h"
#include "qc/evaluate.h"
#include "tests/support/model_test.h"
#include "tests/support/psi4_cube.h"

namespace
{

const double BOHR_TO_ANGSTROM = 0.529177249;

class FchkTest : public ModelTest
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

std::string fchk_data(const std::string &name) { return test_data("fchk/" + name); }

// The last text shown in the information box, or "".
std::string last_box(void)
{
    std::vector<std::string> box = recorded('i');
    return box.empty() ? "" : box.back();
}

struct Agreement {
    double worst = 0;   // largest |ours - cube| over the nodes compared
    double largest = 0; // largest |cube| over the nodes compared
    int bad = 0;        // nodes off by more than the cube's six digits
    int compared = 0;
};

// The evaluator at every node of the cube, nodes on nuclei left out (cubegen's value on a
// nucleus is not the basis-set value); orbitals are free in sign. A node is bad when it is off
// by more than `relative` of its value and half the bound on the largest (5e-6 of it).
Agreement agree(const Psi4Cube &cube, PointEvaluator f, bool orbital, double relative = 1e-5)
{
    std::vector<double> ours, theirs;
    size_t at = 0;
    for (int i = 0; i < cube.n[0]; i++)
        for (int j = 0; j < cube.n[1]; j++)
            for (int k = 0; k < cube.n[2]; k++, at++) {
                double p[3];
                for (int c = 0; c < 3; c++)
                    p[c] = (cube.origin[c] + i * cube.axis[0][c] + j * cube.axis[1][c] +
                            k * cube.axis[2][c]) *
                           BOHR_TO_ANGSTROM;
                bool on_nucleus = false;
                for (AtoM *a = actualmol->firstatom; a; a = a->next)
                    on_nucleus |= std::fabs(p[0] - a->coord[0]) < 1e-5 &&
                                  std::fabs(p[1] - a->coord[1]) < 1e-5 &&
                                  std::fabs(p[2] - a->coord[2]) < 1e-5;
                if (on_nucleus)
                    continue;
                ours.push_back(f((float)p[0], (float)p[1], (float)p[2]));
                theirs.push_back(cube.values[at]);
            }
    Agreement r;
    size_t big = 0;
    for (size_t n = 0; n < theirs.size(); n++)
        if (std::fabs(theirs[n]) > std::fabs(theirs[big]))
            big = n;
    double sign = orbital && ours[big] * theirs[big] < 0 ? -1 : 1;
    for (size_t n = 0; n < ours.size(); n++) {
        double diff = std::fabs(sign * ours[n] - theirs[n]);
        r.worst = std::fmax(r.worst, diff);
        r.largest = std::fmax(r.largest, std::fabs(theirs[n]));
    }
    // Beside the bound on the largest value: every node within the cube's six digits and half
    // that bound.
    for (size_t n = 0; n < ours.size(); n++)
        if (std::fabs(sign * ours[n] - theirs[n]) >
            relative * std::fabs(theirs[n]) + 5e-6 * r.largest)
            r.bad++;
    r.compared = (int)ours.size();
    return r;
}

// The evaluator of `what` ('a'/'b' orbital `number`, 'd' density, 's' spin density).
PointEvaluator evaluator(char what, int number, int source)
{
    Mol *mol = actualmol;
    int key = what == 'd' ? CALC_DENSITY : what == 's' ? CALC_SPIN : CALC_ORBITAL;
    if (key == CALC_ORBITAL) {
        MolecularOrbital *set = what == 'b' ? mol->betaOrbital : mol->alphaOrbital;
        if (!set || number < mol->firstOrbital || number > mol->lastOrbital)
            return nullptr;
        molOrb = &set[number - mol->firstOrbital];
    }
    datasource = source;
    free_density();
    return prepare_evaluator(key, nullptr);
}

// A small closed-shell H2 in one s function per atom, valid in every record: its orbitals are
// the orthonormal sigma_g and sigma_u of the two functions (overlap exp(-0.98)), its density
// that of sigma_g doubly occupied. The cases below break one record at a time. Values are in
// the layout formchk writes.
std::string h2_fchk(
    const std::string &shell_types = "           0           0",
    const std::string &mo_header = "Alpha MO coefficients                      R   N=           4")
{
    return "H2 test\n"
           "SP        RHF                                                         STO-3G\n"
           "Number of atoms                            I                2\n"
           "Charge                                     I                0\n"
           "Multiplicity                               I                1\n"
           "Number of alpha electrons                  I                1\n"
           "Number of beta electrons                   I                1\n"
           "Number of basis functions                  I                2\n"
           "Atomic numbers                             I   N=           2\n"
           "           1           1\n"
           "Current cartesian coordinates              R   N=           6\n"
           "  0.00000000E+00  0.00000000E+00  0.00000000E+00  0.00000000E+00  0.00000000E+00\n"
           "  1.40000000E+00\n"
           "Route                                      C   N=           2\n"
           "#p HF/STO-3G\n"
           "Shell types                                I   N=           2\n" +
           shell_types +
           "\n"
           "Number of primitives per shell             I   N=           2\n"
           "           1           1\n"
           "Shell to atom map                          I   N=           2\n"
           "           1           2\n"
           "Primitive exponents                        R   N=           2\n"
           "  1.00000000E+00  1.00000000E+00\n"
           "Contraction coefficients                   R   N=           2\n"
           "  1.00000000E+00  1.00000000E+00\n"
           "Alpha Orbital Energies                     R   N=           2\n"
           " -5.00000000E-01  5.00000000E-01\n" +
           mo_header +
           "\n"
           "  6.02954483E-01  6.02954483E-01  8.94649878E-01 -8.94649878E-01\n"
           "Total SCF Density                          R   N=           3\n"
           "  7.27108216E-01  7.27108216E-01  7.27108216E-01\n"
           "Mulliken Charges                           R   N=           2\n"
           "  0.00000000E+00  0.00000000E+00\n";
}

std::string replace(std::string text, const std::string &from, const std::string &to)
{
    size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

} // namespace

TEST_F(FchkTest, WaterAsGaussianPrintedItInTheLogOfTheSameRun)
{
    read_fchk(fchk_data("orbkit_g09_h2o_rhf_sph.fchk").c_str());
    Mol *mol = actualmol;
    ASSERT_NE(mol, nullptr);
    ASSERT_EQ(mol->natoms, 3);
    // The log's standard orientation (Angstrom) and Mulliken charges.
    struct Atom {
        int ord;
        float y, z, charge;
    };
    const Atom atoms[] = {{1, 0.890139f, -0.503271f, 0.225224f},
                          {8, 0.0f, 0.125818f, -0.450448f},
                          {1, -0.890139f, -0.503271f, 0.225224f}};
    AtoM *a = mol->firstatom;
    for (const Atom &e : atoms) {
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->ord, e.ord);
        EXPECT_NEAR(a->coord[0], 0.0f, 1e-6);
        EXPECT_NEAR(a->coord[1], e.y, 1e-6);
        EXPECT_NEAR(a->coord[2], e.z, 1e-6);
        EXPECT_NEAR(a->charge, e.charge, 1e-6);
        a = a->next;
    }
    EXPECT_EQ(mol->charges, 1);
    EXPECT_EQ(mol->multiplicity, 1);
    EXPECT_EQ(mol->nAlpha, 5);
    EXPECT_EQ(mol->nBeta, 5);
    EXPECT_EQ(mol->nElectrons, 10);
    EXPECT_EQ(mol->nBasisFunctions, 24);
    ASSERT_EQ(mol->nMolecularOrbitals, 24);
    EXPECT_EQ(mol->alphaBeta, 0);
    EXPECT_EQ(mol->betaOrbital, nullptr);
    // "Alpha occ. eigenvalues --  -20.56925  -1.27721  -0.64162  -0.53308  -0.48418" and the
    // last virtual one.
    const double eigenvalues[] = {-20.56925, -1.27721, -0.64162, -0.53308, -0.48418};
    for (int i = 0; i < 5; i++) {
        EXPECT_NEAR(mol->alphaOrbital[i].eigenvalue, eigenvalues[i], 5e-6);
        EXPECT_FLOAT_EQ(mol->alphaOrbital[i].occ, 2.0f);
        EXPECT_EQ(mol->alphaOrbital[i].number, i + 1);
    }
    EXPECT_NEAR(mol->alphaOrbital[23].eigenvalue, 3.97360, 5e-6);
    EXPECT_FLOAT_EQ(mol->alphaOrbital[5].occ, 0.0f);
    EXPECT_EQ(mol->lastOrbital, 24);
    // "Dipole moment (field-independent basis, Debye): X= 0.0000 Y= 0.0000 Z= -2.0773"
    ASSERT_NE(mol->dipole, nullptr);
    EXPECT_NEAR(mol->dipole->end[2] - mol->dipole->start[2], -2.0773, 1e-4);
    EXPECT_NEAR(mol->dipole->absolute, 2.0773, 1e-4);
    ASSERT_NE(mol->alphaDensity, nullptr);
    EXPECT_EQ(mol->betaDensity, nullptr);
    EXPECT_EQ(mol->n_frequencies, 0);
    EXPECT_TRUE(recorded('i').empty()) << last_box();
}

TEST_F(FchkTest, OrbitalAndDensityAgreeWithCubegen)
{
    struct Case {
        const char *cube;
        char what;
        int orbital, source;
    };
    const Case cases[] = {
        {"orbkit_g09_h2o_rhf_sph_mo.cube", 'a', 5, DS_COEFFICIENTS},
        {"orbkit_g09_h2o_rhf_sph.cube", 'd', 0, DS_COEFFICIENTS},
        {"orbkit_g09_h2o_rhf_sph.cube", 'd', 0, DS_DENSITY_MATRIX},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.cube) + (c.source == DS_DENSITY_MATRIX ? " matrix" : ""));
        reset_all_globals();
        Psi4Cube cube;
        ASSERT_TRUE(read_psi4_cube(fchk_data(c.cube), &cube));
        read_fchk(fchk_data("orbkit_g09_h2o_rhf_sph.fchk").c_str());
        ASSERT_NE(actualmol, nullptr);
        PointEvaluator f = evaluator(c.what, c.orbital, c.source);
        ASSERT_NE(f, nullptr);
        // cubegen's density at one node, 2.07456E-05, lies 2e-5 of itself below the value of
        // the checkpoint's own orbitals: cubegen's precision there, not six digits, bounds it.
        Agreement r = agree(cube, f, c.what == 'a', 3e-5);
        EXPECT_EQ(r.compared, 26); // 27 nodes, one on the oxygen nucleus
        EXPECT_LE(r.worst, 1e-5 * r.largest) << "largest " << r.largest;
        EXPECT_EQ(r.bad, 0) << "worst " << r.worst;
        free_chi();
    }
}

TEST_F(FchkTest, OrbitalsAndDensitiesAgreeWithThePsi4Cubes)
{
    // psi4's fchk files of the runs whose cubes are in tests/data/psi4 (same molecules, bases
    // and settings; tests/psi4/make_fchk_references.sh); h2o_sp is h2o_pure with its S and P
    // shell pairs written as SP shells. The f orbitals of hf_cart are degenerate pairs, which
    // another run may rotate: their cubes come from the run that wrote the fchk file.
    struct Case {
        const char *fchk, *cube_file;
        char what;
        int orbital;
    };
    const Case cases[] = {
        {"h2o_cart", "psi4/h2o_cart.alpha5", 'a', 5},
        {"h2o_cart", "psi4/h2o_cart.alpha8", 'a', 8},
        {"h2o_cart", "psi4/h2o_cart.density", 'd', 0},
        {"h2o_pure", "psi4/h2o_pure.alpha5", 'a', 5},
        {"h2o_pure", "psi4/h2o_pure.alpha8", 'a', 8},
        {"h2o_pure", "psi4/h2o_pure.density", 'd', 0},
        {"h2o_sp", "psi4/h2o_pure.alpha5", 'a', 5},
        {"h2o_sp", "psi4/h2o_pure.alpha8", 'a', 8},
        {"h2o_sp", "psi4/h2o_pure.density", 'd', 0},
        {"ch2_uhf", "psi4/ch2_uhf.alpha5", 'a', 5},
        {"ch2_uhf", "psi4/ch2_uhf.beta4", 'b', 4},
        {"ch2_uhf", "psi4/ch2_uhf.density", 'd', 0},
        {"ch2_uhf", "psi4/ch2_uhf.spin", 's', 0},
        // f(+-3), f(+-2), f(+-1), f(0) in the spherical set
        {"hf_pure", "psi4/hf_pure.alpha32", 'a', 32},
        {"hf_pure", "psi4/hf_pure.alpha34", 'a', 34},
        {"hf_pure", "psi4/hf_pure.alpha36", 'a', 36},
        {"hf_pure", "psi4/hf_pure.alpha38", 'a', 38},
        {"hf_pure", "psi4/hf_pure.density", 'd', 0},
        // every Cartesian f component but zzz in one of these
        {"hf_cart", "fchk/hf_cart.alpha34", 'a', 34},
        {"hf_cart", "fchk/hf_cart.alpha36", 'a', 36},
        {"hf_cart", "fchk/hf_cart.alpha37", 'a', 37},
        {"hf_cart", "fchk/hf_cart.alpha38", 'a', 38},
        {"hf_cart", "psi4/hf_cart.density", 'd', 0},
        // g shells (F in cc-pVQZ) and g and h shells (H2 in cc-pV6Z): the orbitals of each file
        // that weigh most on them, with the cubes of the same run
        {"hf_qz_pure", "fchk/hf_qz_pure.alpha6", 'a', 6},
        {"hf_qz_pure", "fchk/hf_qz_pure.alpha7", 'a', 7},
        {"hf_qz_pure", "fchk/hf_qz_pure.alpha8", 'a', 8},
        {"hf_qz_pure", "fchk/hf_qz_pure.density", 'd', 0},
        {"hf_qz_cart", "fchk/hf_qz_cart.alpha6", 'a', 6},
        {"hf_qz_cart", "fchk/hf_qz_cart.alpha7", 'a', 7},
        {"hf_qz_cart", "fchk/hf_qz_cart.alpha8", 'a', 8},
        {"hf_qz_cart", "fchk/hf_qz_cart.density", 'd', 0},
        {"hf_qz_cart_gaussian_order", "fchk/hf_qz_cart.alpha6", 'a', 6},
        {"hf_qz_cart_gaussian_order", "fchk/hf_qz_cart.alpha7", 'a', 7},
        {"hf_qz_cart_gaussian_order", "fchk/hf_qz_cart.alpha8", 'a', 8},
        {"hf_qz_cart_gaussian_order", "fchk/hf_qz_cart.density", 'd', 0},
        {"h2_6z_pure", "fchk/h2_6z_pure.alpha2", 'a', 2},
        {"h2_6z_pure", "fchk/h2_6z_pure.alpha3", 'a', 3},
        {"h2_6z_pure", "fchk/h2_6z_pure.alpha4", 'a', 4},
        {"h2_6z_pure", "fchk/h2_6z_pure.density", 'd', 0},
    };
    for (const Case &c : cases)
        for (int source : {DS_COEFFICIENTS, DS_DENSITY_MATRIX}) {
            bool orbital = c.what == 'a' || c.what == 'b';
            if (orbital && source == DS_DENSITY_MATRIX)
                continue;
            SCOPED_TRACE(std::string(c.fchk) + " " + c.cube_file +
                         (source == DS_DENSITY_MATRIX ? " matrix" : ""));
            reset_all_globals();
            Psi4Cube cube;
            ASSERT_TRUE(read_psi4_cube(test_data(std::string(c.cube_file) + ".cube"), &cube));
            read_fchk(fchk_data(std::string(c.fchk) + ".fchk").c_str());
            ASSERT_NE(actualmol, nullptr);
            // The standard reading holds: the orbitals are orthonormal to the file's digits. psi4
            // lists Cartesian g functions in the Molden order, formchk in Gaussian's; each file
            // is read in its own.
            EXPECT_STREQ(actualmol->norm_convention, "standard");
            EXPECT_LT(actualmol->norm_deviation, 1e-6);
            const std::vector<std::string> log = recorded('l');
            const bool molden_g =
                std::find(log.begin(), log.end(), "  in the Molden order (psi4)") != log.end();
            EXPECT_EQ(molden_g, std::string(c.fchk) == "hf_qz_cart");
            if (source == DS_DENSITY_MATRIX && !actualmol->alphaDensity)
                continue; // the g and h files keep no density matrix
            PointEvaluator f = evaluator(c.what, c.orbital, source);
            ASSERT_NE(f, nullptr);
            Agreement r = agree(cube, f, orbital);
            EXPECT_GT(r.largest, 1e-2); // the cube is not empty
            EXPECT_LE(r.worst, 1e-5 * r.largest) << "largest " << r.largest;
            EXPECT_EQ(r.bad, 0) << "worst " << r.worst;
            free_chi();
        }
}

TEST_F(FchkTest, UnrestrictedCartesianWaterKeepsBothSpins)
{
    // A UHF singlet: identical alpha and beta sets, a spin density of zero, and the matrix
    // densities equal to the ones from the coefficients.
    read_fchk(fchk_data("orbkit_g09_h2o_uhf_cart.fchk").c_str());
    Mol *mol = actualmol;
    ASSERT_NE(mol, nullptr);
    EXPECT_EQ(mol->nBasisFunctions, 25);
    ASSERT_NE(mol->betaOrbital, nullptr);
    EXPECT_EQ(mol->alphaBeta, 1);
    ASSERT_NE(mol->betaDensity, nullptr);
    for (int i = 0; i < mol->nMolecularOrbitals; i++)
        EXPECT_NEAR(mol->alphaOrbital[i].eigenvalue, mol->betaOrbital[i].eigenvalue, 1e-6);
    EXPECT_FLOAT_EQ(mol->betaOrbital[4].occ, 1.0f);
    EXPECT_FLOAT_EQ(mol->betaOrbital[5].occ, 0.0f);
    const float points[][3] = {{0.1f, 0.2f, 0.3f}, {0.0f, 0.5f, -0.2f}, {0.4f, -0.3f, 0.6f}};
    for (const float *p : points) {
        double by_matrix = evaluator('d', 0, DS_DENSITY_MATRIX)(p[0], p[1], p[2]);
        double by_orbitals = evaluator('d', 0, DS_COEFFICIENTS)(p[0], p[1], p[2]);
        EXPECT_GT(by_orbitals, 1e-2);
        EXPECT_NEAR(by_matrix, by_orbitals, 1e-5 * by_orbitals);
        EXPECT_NEAR(evaluator('s', 0, DS_DENSITY_MATRIX)(p[0], p[1], p[2]), 0.0, 1e-6);
    }
}

TEST_F(FchkTest, NormalModesFromTheVibArrays)
{
    // Two modes of H2O: "Vib-E2" holds one block per quantity (frequencies, reduced masses,
    // force constants, IR intensities), "Vib-Modes" the 9 displacements of one mode after the
    // other.
    std::string text = "water\nFREQ      RHF                                     STO-3G\n"
                       "Number of atoms                            I                3\n"
                       "Atomic numbers                             I   N=           3\n"
                       "           8           1           1\n"
                       "Current cartesian coordinates              R   N=           9\n"
                       "  0.0 0.0 0.0 0.0 1.43 1.1\n  0.0 -1.43 1.1\n"
                       "Number of Normal Modes                     I                2\n"
                       "Vib-E2                                     R   N=           8\n"
                       "  1.60985000E+03 -3.68119000E+03  1.08000000E+00  1.05000000E+00\n"
                       "  1.64000000E+00  8.47000000E+00  7.20000000E+01  2.50000000E+00\n"
                       "Vib-Modes                                  R   N=          18\n"
                       "  0.1 0.2 0.3 0.4 0.5 0.6 0.7 0.8 0.9\n"
                       "  1.1 1.2 1.3 1.4 1.5 1.6 1.7 1.8 1.9\n";
    TempFile file(text, ".fchk");
    read_fchk(file.path());
    Mol *mol = actualmol;
    ASSERT_NE(mol, nullptr) << last_box();
    ASSERT_EQ(mol->n_frequencies, 2);
    EXPECT_FLOAT_EQ(mol->vibration[0].frequency, 1609.85f);
    EXPECT_FLOAT_EQ(mol->vibration[1].frequency, -3681.19f); // imaginary
    EXPECT_EQ(mol->ir_intensities, 1);
    EXPECT_FLOAT_EQ(mol->vibration[0].ir_intensity, 72.0f);
    EXPECT_FLOAT_EQ(mol->vibration[1].ir_intensity, 2.5f);
    EXPECT_FLOAT_EQ(mol->vibration[0].coord[0].x, 0.1f);
    EXPECT_FLOAT_EQ(mol->vibration[0].coord[2].z, 0.9f);
    EXPECT_FLOAT_EQ(mol->vibration[1].coord[1].x, 1.4f);
    EXPECT_FLOAT_EQ(mol->vibration[1].coord[2].y, 1.8f);
    EXPECT_NEAR(mol->lastatom->coord[1], -1.43 * BOHR_TO_ANGSTROM, 1e-6);
    // No basis: the molecule stands without orbitals.
    EXPECT_EQ(mol->alphaOrbital, nullptr);

    // Frequencies alone (older files): the modes without intensities.
    reset_all_globals();
    TempFile short_e2(replace(replace(text, "N=           8", "N=           2"),
                              "  1.08000000E+00  1.05000000E+00\n"
                              "  1.64000000E+00  8.47000000E+00  7.20000000E+01  2.50000000E+00\n",
                              "\n"),
                      ".fchk");
    read_fchk(short_e2.path());
    ASSERT_NE(actualmol, nullptr) << last_box();
    EXPECT_EQ(actualmol->n_frequencies, 2);
    EXPECT_EQ(actualmol->ir_intensities, 0);
    EXPECT_FLOAT_EQ(actualmol->vibration[1].ir_intensity, 0.0f);

    // A mode count that disagrees with "Number of Normal Modes", or does not divide by the
    // atoms, places none.
    const std::string bad[] = {
        replace(text, "I                2\nVib-E2", "I                3\nVib-E2"),
        replace(replace(text, "N=          18", "N=          20"), "1.9\n", "1.9 2.0 2.1\n")};
    for (const std::string &b : bad) {
        reset_all_globals();
        TempFile broken(b, ".fchk");
        read_fchk(broken.path());
        ASSERT_NE(actualmol, nullptr) << last_box();
        EXPECT_EQ(actualmol->n_frequencies, 0);
        EXPECT_EQ(actualmol->vibration, nullptr);
    }
}

TEST_F(FchkTest, ShellTypesTheProgramHasNoKindForAreRefusedByName)
{
    struct Case {
        const char *types, *message;
    };
    const Case cases[] = {
        {"           6           0", "fchk file: I shells (shell type 6) unsupported"},
        {"           0          -6", "fchk file: pure I shells (shell type -6) unsupported"},
        {"          -7           0", "fchk file: pure K shells (shell type -7) unsupported"},
        {"          12           0", "fchk file: l=12 shells (shell type 12) unsupported"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.types);
        reset_all_globals();
        TempFile file(h2_fchk(c.types), ".fchk");
        read_fchk(file.path());
        // The atoms stay; the orbitals, which need the basis, are not taken.
        ASSERT_NE(actualmol, nullptr);
        EXPECT_EQ(actualmol->natoms, 2);
        EXPECT_EQ(actualmol->alphaOrbital, nullptr);
        EXPECT_EQ(actualmol->firstatom->firstshell, nullptr);
        EXPECT_EQ(actualmol->nBasisFunctions, 0);
        EXPECT_EQ(last_box(), std::string(c.message) + "\n" + file.path());
    }
}

TEST_F(FchkTest, ABasisOrOrbitalsThatDoNotAddUpAreRefusedWithTheMolecule)
{
    // The atoms stay; what the reason concerns is not taken.
    const std::string good = h2_fchk();
    const std::string shell_centres =
        "Coordinates of each shell                  R   N=           6\n"
        "  0.00000000E+00  0.00000000E+00  0.00000000E+00  0.00000000E+00  0.00000000E+00\n"
        "  1.40100000E+00\nAlpha Orbital Energies";
    struct Case {
        const char *what;
        std::string text, message;
        bool basis; // the basis stays (the orbitals alone are refused)
    };
    const Case cases[] = {
        {"SP shell without its p coefficients", h2_fchk("          -1           0"),
         "fchk file: the basis set has no \"P(S=P) Contraction coefficients\"", false},
        {"shell on no atom",
         replace(good, "           1           2\n", "           1           3\n"),
         "fchk file: shell 2 is mapped to atom 3 of 2", false},
        {"more functions than the file says", h2_fchk("           1           0"),
         "fchk file: the shells give 4 basis functions, the file says 2", false},
        {"shell beside its atom", replace(good, "Alpha Orbital Energies", shell_centres),
         "fchk file: shell 2 does not sit on its atom 2", false},
        {"orbitals of another basis",
         replace(replace(good, "Alpha MO coefficients                      R   N=           4",
                         "Alpha MO coefficients                      R   N=           3"),
                 "8.94649878E-01 -8.94649878E-01\n", "8.94649878E-01\n"),
         "fchk file: \"Alpha MO coefficients\" gives 3 values for 2 basis functions", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        reset_all_globals();
        TempFile file(c.text, ".fchk");
        read_fchk(file.path());
        ASSERT_NE(actualmol, nullptr);
        EXPECT_EQ(actualmol->natoms, 2);
        EXPECT_EQ(actualmol->alphaOrbital, nullptr);
        EXPECT_EQ(actualmol->nBasisFunctions, c.basis ? 2 : 0);
        EXPECT_EQ(actualmol->firstatom->firstshell != nullptr, c.basis);
        EXPECT_EQ(last_box(), c.message + "\n" + file.path());
    }
}

TEST_F(FchkTest, TheSmallFixtureReadsWhole)
{
    // As written, with CR LF line ends, and with blank lines between the records.
    std::string crlf, blank;
    for (char c : h2_fchk()) {
        if (c == '\n')
            crlf += '\r';
        crlf += c;
    }
    blank = replace(h2_fchk(), "Shell types", "\n  \nShell types");
    for (const std::string &text : {h2_fchk(), crlf, blank}) {
        reset_all_globals();
        TempFile file(text, ".fchk");
        read_fchk(file.path());
        Mol *mol = actualmol;
        ASSERT_NE(mol, nullptr);
        EXPECT_TRUE(recorded('i').empty()) << last_box();
        EXPECT_EQ(mol->nBasisFunctions, 2);
        ASSERT_EQ(mol->nMolecularOrbitals, 2);
        EXPECT_DOUBLE_EQ(mol->alphaOrbital[0].eigenvalue, -0.5);
        EXPECT_DOUBLE_EQ(mol->alphaOrbital[1].coefficient[1], -0.894649878);
        EXPECT_FLOAT_EQ(mol->alphaOrbital[0].occ, 2.0f);
        ASSERT_NE(mol->alphaDensity, nullptr);
        EXPECT_FLOAT_EQ(mol->alphaDensity[1][0], 0.727108216f);
        EXPECT_NEAR(mol->lastatom->coord[2], 1.4 * BOHR_TO_ANGSTROM, 1e-6);
    }
}

TEST_F(FchkTest, BrokenFilesGiveTheReasonAndNoMolecule)
{
    const std::string good = h2_fchk();
    const std::string mo = "Alpha MO coefficients                      R   N=           4";
    struct Case {
        const char *what;
        std::string text;
        std::string message; // the first line of the information box
    };
    const Case cases[] = {
        {"empty", "", "fchk file: the file is empty"},
        {"title only", "H2 test\n", "fchk file: the file ends after its title"},
        {"title lines only", "H2 test\nSP RHF STO-3G\n", "fchk file: the file holds no records"},
        {"binary",
         std::string("\x7f"
                     "ELF\x02\x01\x01\0\0\0\0\n\x03\0>\0\x01\n\xff\xfe\xfd\n",
                     22),
         "fchk file: line 3 is not a record"},
        {"some other text", "[Molden Format]\n[Atoms] AU\nH 1 1 0.0 0.0 0.0\n",
         "fchk file: line 3 is not a record"},
        {"hostile count",
         replace(good, mo, "Alpha MO coefficients                      R   N=  2000000000"),
         "fchk file: \"Alpha MO coefficients\": N=2000000000 values cannot fit in the file"},
        {"count beyond any integer",
         replace(good, mo, "Alpha MO coefficients                      R   N=99999999999999999999"),
         "fchk file: \"Alpha MO coefficients\" gives no count after N= (line 28)"},
        {"no count", replace(good, mo, "Alpha MO coefficients                      R   N="),
         "fchk file: \"Alpha MO coefficients\" gives no count after N= (line 28)"},
        {"short array",
         replace(good, mo, "Alpha MO coefficients                      R   N=           6"),
         "fchk file: \"Alpha MO coefficients\" ends after 4 of its 6 values"},
        {"long array",
         replace(good, mo, "Alpha MO coefficients                      R   N=           3"),
         "fchk file: \"Alpha MO coefficients\" holds more than its 3 values (line 29)"},
        {"real type for integers",
         replace(good, "Shell types                                I",
                 "Shell types                                R"),
         "fchk file: \"Shell types\" is an array of type R, expected an array of type I"},
        {"array for a scalar",
         replace(good, "Number of atoms                            I                2",
                 "Number of atoms                            I   N=           1\n           2"),
         "fchk file: \"Number of atoms\" is an array of type I, expected a scalar of type I"},
        {"fraction in an integer array",
         replace(good, "           1           2\n", "           1         2.5\n"),
         "fchk file: \"Shell to atom map\": \"2.5\" on line 21 is not an integer"},
        {"word among reals",
         replace(good, " -5.00000000E-01  5.00000000E-01\n", " -5.00000000E-01  NaN\n"),
         "fchk file: \"Alpha Orbital Energies\": \"NaN\" on line 27 is not a number"},
        {"scalar without value",
         replace(good, "Number of atoms                            I                2",
                 "Number of atoms                            I"),
         "fchk file: \"Number of atoms\" on line 3 has no integer value"},
        {"atoms the arrays do not hold",
         replace(good, "Number of atoms                            I                2",
                 "Number of atoms                            I                3"),
         "fchk file: \"Atomic numbers\" gives 2 values for 3 atoms"},
        {"no atoms",
         replace(good, "Number of atoms                            I                2",
                 "Number of atoms                            I                0"),
         "fchk file: \"Number of atoms\" is 0"},
        {"no element", replace(good, "           1           1\n", "           1         200\n"),
         "fchk file: atom 2 has the atomic number 200"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        reset_all_globals();
        TempFile file(c.text, ".fchk");
        read_fchk(file.path());
        EXPECT_EQ(firstmol, nullptr);
        EXPECT_EQ(last_box(), c.message + "\n" + file.path());
    }
    reset_all_globals();
    read_fchk("/nonexistent/x.fchk");
    EXPECT_EQ(firstmol, nullptr);
    EXPECT_EQ(last_box(), "can't open file\n/nonexistent/x.fchk !");
}

TEST_F(FchkTest, ATruncatedArrayAnywhereGivesNoMolecule)
{
    // Cut the fixture after every line: where a data line would follow, an array is cut short.
    const std::string good = h2_fchk();
    std::vector<size_t> ends;
    for (size_t at = good.find('\n'); at != std::string::npos; at = good.find('\n', at + 1))
        ends.push_back(at + 1);
    for (size_t i = 2; i + 1 < ends.size(); i++) {
        SCOPED_TRACE(good.substr(ends[i - 1], ends[i] - ends[i - 1]));
        reset_all_globals();
        TempFile file(good.substr(0, ends[i]), ".fchk");
        read_fchk(file.path());
        // The text array (the route) runs to the next header or the end: cut, it is not short.
        bool cut_array = good[ends[i]] == ' ';
        if (cut_array) {
            EXPECT_EQ(firstmol, nullptr);
            EXPECT_NE(last_box().find("values"), std::string::npos) << last_box();
        } else if (firstmol) {
            // Between records: what was read is whole.
            EXPECT_EQ(actualmol->natoms, 2);
            if (actualmol->alphaOrbital) {
                EXPECT_EQ(actualmol->nMolecularOrbitals, 2);
            }
        }
    }
}

TEST_F(FchkTest, CliInfoAndGridReadFchkFiles)
{
    std::string out;
    std::string path = fchk_data("orbkit_g09_h2o_rhf_sph.fchk");
    ASSERT_EQ(run_command(std::string(cli_path()) + " info -fchk '" + path + "' 2>/dev/null", &out),
              0);
    EXPECT_NE(out.find("\"nBasisFunctions\": 24"), std::string::npos);
    EXPECT_NE(out.find("\"natoms\": 3"), std::string::npos);
    OutFile cube(".cube");
    ASSERT_EQ(run_command(std::string(cli_path()) + " grid -fchk '" + path +
                              "' --what orbital 5 --points 5 5 5 --out '" + cube.path +
                              "' 2>/dev/null",
                          &out),
              0);
    Psi4Cube written;
    ASSERT_TRUE(read_psi4_cube(cube.path, &written));
    double largest = 0;
    for (double v : written.values)
        largest = std::fmax(largest, std::fabs(v));
    EXPECT_GT(largest, 1e-2);
    // A refused file: status 1 and the reason on the error stream.
    TempFile broken("x\ny\nnonsense\n", ".fchk");
    EXPECT_EQ(
        run_command(std::string(cli_path()) + " info -fchk '" + broken.path() + "' 2>&1", &out), 1);
    EXPECT_NE(out.find("fchk file: line 3 is not a record"), std::string::npos) << out;
}
