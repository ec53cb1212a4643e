// g and h shells and the normalisation conventions against independent programs: orbital,
// density and spin-density values of psi4 cube files (cc-pVQZ: g shells; cc-pV6Z on H2: h
// shells; Cartesian and spherical, closed and open shell) and of an ORCA cube, densities that
// integrate to the electron count, and NWChem's molden_norm conventions and psi4 1.3.2's own
// Cartesian files read to the same numbers as the standard files of the same calculation.
// The files and how they were made: tests/data/psi4/SOURCES.md, tests/data/nwchem/SOURCES.md.
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "core/alloc.h"
#include "core/orvalis.h"
#include "io/molden.h"
#include "qc/evaluate.h"
#include "qc/overlap.h"
#include "tests/support/model_test.h"
#include "tests/support/psi4_cube.h"

namespace
{

const double BOHR_TO_ANGSTROM = 0.529177249;

class GhReference : public ModelTest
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

struct CubeCase {
    const char *molecule, *cube;
    char what;   // 'a' alpha orbital, 'b' beta orbital, 'd' density, 's' spin density
    int orbital; // psi4's number
};

// The cube files of the psi4 references. Their Molden files hold the occupied orbitals and
// the orbitals of these cubes only, in psi4's order.
const CubeCase PSI4_CUBES[] = {
    {"hf_qz_pure", "alpha5", 'a', 5},     {"hf_qz_pure", "alpha70", 'a', 70},
    {"hf_qz_pure", "alpha78", 'a', 78},   {"hf_qz_pure", "alpha82", 'a', 82},
    {"hf_qz_pure", "alpha84", 'a', 84},   {"hf_qz_pure", "alpha85", 'a', 85},
    {"hf_qz_pure", "density", 'd', 0},    {"hf_qz_cart", "alpha5", 'a', 5},
    {"hf_qz_cart", "alpha90", 'a', 90},   {"hf_qz_cart", "alpha98", 'a', 98},
    {"hf_qz_cart", "alpha102", 'a', 102}, {"hf_qz_cart", "alpha104", 'a', 104},
    {"hf_qz_cart", "alpha105", 'a', 105}, {"hf_qz_cart", "density", 'd', 0},
    {"oh_qz_uhf", "alpha5", 'a', 5},      {"oh_qz_uhf", "alpha82", 'a', 82},
    {"oh_qz_uhf", "beta4", 'b', 4},       {"oh_qz_uhf", "beta84", 'b', 84},
    {"oh_qz_uhf", "density", 'd', 0},     {"oh_qz_uhf", "spin", 's', 0},
    {"h2_6z_pure", "alpha1", 'a', 1},     {"h2_6z_pure", "alpha160", 'a', 160},
    {"h2_6z_pure", "alpha172", 'a', 172}, {"h2_6z_pure", "alpha178", 'a', 178},
    {"h2_6z_pure", "alpha181", 'a', 181}, {"h2_6z_pure", "alpha182", 'a', 182},
    {"h2_6z_pure", "density", 'd', 0},    {"h2p_6z_uhf", "alpha1", 'a', 1},
    {"h2p_6z_uhf", "alpha2", 'a', 2},     {"h2p_6z_uhf", "alpha181", 'a', 181},
    {"h2p_6z_uhf", "density", 'd', 0},    {"h2p_6z_uhf", "spin", 's', 0},
};

// Where psi4's orbital `number` of one spin sits among the orbitals the trimmed file kept: the
// `occupied` ones, then those of the cubes.
int kept_index(const char *molecule, char spin, int number, int occupied)
{
    std::set<int> kept;
    for (int i = 1; i <= occupied; i++)
        kept.insert(i);
    for (const CubeCase &c : PSI4_CUBES)
        if (std::string(c.molecule) == molecule && c.what == spin)
            kept.insert(c.orbital);
    int index = 0;
    for (int n : kept) {
        if (n == number)
            return index;
        index++;
    }
    return -1;
}

// Our values at the nodes of `cube` against its values: within 1e-5 of the cube's largest
// value (an orbital up to its sign).
void expect_cube_values(const Psi4Cube &cube, PointEvaluator evaluate, bool orbital,
                        double tolerance = 1e-5)
{
    std::vector<double> ours(cube.values.size());
    size_t at = 0, largest = 0;
    for (int i = 0; i < cube.n[0]; i++)
        for (int j = 0; j < cube.n[1]; j++)
            for (int k = 0; k < cube.n[2]; k++, at++) {
                double p[3];
                for (int c = 0; c < 3; c++)
                    p[c] = (cube.origin[c] + i * cube.axis[0][c] + j * cube.axis[1][c] +
                            k * cube.axis[2][c]) *
                           BOHR_TO_ANGSTROM;
                ours[at] = evaluate((float)p[0], (float)p[1], (float)p[2]);
                if (fabs(cube.values[at]) > fabs(cube.values[largest]))
                    largest = at;
            }
    const double top = fabs(cube.values[largest]);
    ASSERT_GT(top, 1e-3); // the cube is not empty
    const double sign = orbital && ours[largest] * cube.values[largest] < 0 ? -1 : 1;
    int bad = 0;
    double worst = 0;
    for (size_t n = 0; n < ours.size(); n++) {
        double diff = fabs(sign * ours[n] - cube.values[n]);
        worst = std::max(worst, diff / top);
        if (diff > tolerance * top && bad++ < 3)
            ADD_FAILURE() << "node " << n << ": " << sign * ours[n] << " against "
                          << cube.values[n];
    }
    EXPECT_EQ(bad, 0) << "worst difference " << worst << " of the largest value " << top;
}

// tr(PS) - N and the largest deviation from orthonormality of the current molecule.
Orthonormality check_of(const Mol *mol)
{
    double *s = overlap_matrix(mol);
    EXPECT_NE(s, nullptr);
    Orthonormality r = s ? orthonormality(mol, s) : Orthonormality{0, 1.0, 1.0};
    mem_free(s);
    return r;
}

// The integral of the occupied orbitals' squares over a lattice stretched near the bond axis
// (z): x = a sinh(u) keeps the tight s functions resolved, the trapezoid rule converges
// exponentially for Gaussians.
double density_integral(Mol *mol, int spin_difference)
{
    double z0 = mol->firstatom->coord[2] / BOHR_TO_ANGSTROM;
    double z1 = mol->lastatom->coord[2] / BOHR_TO_ANGSTROM;
    const double a = 0.3, du = 0.2, hz = 0.1;
    const int nu = (int)ceil(asinh(9.0 / a) / du);
    std::vector<double> x, wx;
    for (int i = -nu; i <= nu; i++) {
        x.push_back(a * sinh(i * du));
        wx.push_back(a * cosh(i * du) * du);
    }
    std::vector<std::pair<MolecularOrbital *, double>> occupied;
    for (int i = 0; i < mol->nMolecularOrbitals; i++) {
        if (mol->alphaOrbital[i].occ > 0)
            occupied.push_back({&mol->alphaOrbital[i], mol->alphaOrbital[i].occ});
        if (mol->betaOrbital && mol->betaOrbital[i].occ > 0)
            occupied.push_back(
                {&mol->betaOrbital[i], (spin_difference ? -1 : 1) * mol->betaOrbital[i].occ});
    }
    double total = 0;
    for (double z = std::min(z0, z1) - 9; z <= std::max(z0, z1) + 9; z += hz)
        for (size_t i = 0; i < x.size(); i++)
            for (size_t j = 0; j < x.size(); j++) {
                double rho = 0;
                for (auto &o : occupied) {
                    molOrb = o.first;
                    double psi =
                        calc_point((float)(x[i] * BOHR_TO_ANGSTROM),
                                   (float)(x[j] * BOHR_TO_ANGSTROM), (float)(z * BOHR_TO_ANGSTROM));
                    rho += o.second * psi * psi;
                }
                total += wx[i] * wx[j] * hz * rho;
            }
    molOrb = nullptr;
    return total;
}

} // namespace

TEST_F(GhReference, Psi4CubesOfGAndHShells)
{
    for (const CubeCase &c : PSI4_CUBES) {
        SCOPED_TRACE(std::string(c.molecule) + " " + c.cube);
        Psi4Cube cube;
        ASSERT_TRUE(read_psi4_cube(
            test_data("psi4/" + std::string(c.molecule) + "." + c.cube + ".cube"), &cube));
        read_molden(test_data("psi4/" + std::string(c.molecule) + ".molden").c_str());
        Mol *mol = actualmol;
        ASSERT_NE(mol, nullptr);
        ASSERT_NE(mol->alphaOrbital, nullptr);
        EXPECT_TRUE(psi4_reading_recognised(mol)) << mol->norm_convention;
        EXPECT_LT(mol->norm_deviation, 1e-6);
        int key = c.what == 'd' ? CALC_DENSITY : c.what == 's' ? CALC_SPIN : CALC_ORBITAL;
        if (key == CALC_ORBITAL) {
            int index =
                kept_index(c.molecule, c.what, c.orbital, c.what == 'b' ? mol->nBeta : mol->nAlpha);
            ASSERT_GE(index, 0);
            molOrb = &(c.what == 'b' ? mol->betaOrbital : mol->alphaOrbital)[index];
        }
        datasource = DS_COEFFICIENTS;
        PointEvaluator evaluate = prepare_evaluator(key, nullptr);
        ASSERT_NE(evaluate, nullptr);
        expect_cube_values(cube, evaluate, key == CALC_ORBITAL);
        reset_all_globals();
    }
}

TEST_F(GhReference, OrcaOrbitalWithGShellsAndItsSigns)
{
    // ORCA writes primitive-normalised contraction coefficients and flips the sign of some
    // spherical f and g functions; its own cube of its orbital 8 (counted from 0: the lowest
    // unoccupied one, every fifth node) is the reference. The file keeps the eight occupied
    // orbitals and that one.
    Psi4Cube cube;
    ASSERT_TRUE(read_psi4_cube(test_data("molden/orca_h2co.mo8a.every5.cube"), &cube));
    read_molden(test_data("molden/orca_h2co_augccpvqz_trimmed.molden").c_str());
    Mol *mol = actualmol;
    ASSERT_NE(mol, nullptr);
    ASSERT_NE(mol->alphaOrbital, nullptr);
    EXPECT_STREQ(mol->norm_convention, "primitive-normalised coefficients + ORCA signs");
    EXPECT_LT(mol->norm_deviation, 1e-6);
    ASSERT_EQ(mol->nAlpha, 8);
    ASSERT_EQ(mol->nMolecularOrbitals, 9);
    molOrb = &mol->alphaOrbital[8];
    PointEvaluator evaluate = prepare_evaluator(CALC_ORBITAL, nullptr);
    ASSERT_NE(evaluate, nullptr);
    // The cube prints its steps with six decimals: its far nodes sit some 3e-5 bohr from
    // where the steps put them, which moves the values by up to 1e-4 of the largest.
    expect_cube_values(cube, evaluate, true, 1e-4);
}

TEST_F(GhReference, DensitiesIntegrateToTheElectronCount)
{
    struct Case {
        const char *file;
        double electrons, spin;
    } cases[] = {
        {"psi4/h2_6z_pure.molden", 2, 0},
        {"psi4/h2_6z_cart.molden", 2, 0},
        {"psi4/h2p_6z_uhf.molden", 1, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        read_molden(test_data(c.file).c_str());
        Mol *mol = actualmol;
        ASSERT_NE(mol, nullptr);
        ASSERT_NE(mol->alphaOrbital, nullptr);
        EXPECT_LT(mol->norm_deviation, 1e-6);
        Orthonormality r = check_of(mol);
        EXPECT_NEAR(r.electron_error, 0.0, 1e-6);
        ASSERT_TRUE(alloc_chi());
        EXPECT_NEAR(density_integral(mol, 0), c.electrons, 1e-4);
        if (c.spin) {
            EXPECT_NEAR(density_integral(mol, 1), c.spin, 1e-4);
        }
        reset_all_globals();
    }
}

TEST_F(GhReference, ConventionsReadToTheNumbersOfTheStandardFile)
{
    // The same calculation written by NWChem with molden_norm none (the standard), nwchem
    // (primitive norms in the coefficients) and janpa, and by psi4 1.3.2 (Cartesian components
    // normalised like x^l): the same orbitals (up to sign) and densities.
    struct Case {
        const char *standard, *other, *convention;
    } cases[] = {
        {"nwchem/hf_qz_pure_none.molden", "nwchem/hf_qz_pure_nwchem.molden",
         "primitive-normalised coefficients"},
        {"nwchem/hf_qz_pure_none.molden", "nwchem/hf_qz_pure_janpa.molden", "standard"},
        {"nwchem/hf_qz_cart_none.molden", "nwchem/hf_qz_cart_nwchem.molden",
         "primitive-normalised coefficients"},
        {"nwchem/oh_qz_uhf_none.molden", "nwchem/oh_qz_uhf_nwchem.molden",
         "primitive-normalised coefficients"},
        {"nwchem/hf_qz_cart_none.molden", "psi4/hf_qz_cart.molden",
         "components normalised like x^l"},
    };
    const float points[][3] = {{0.1f, 0.2f, 0.3f},  {-0.4f, 0.1f, 1.1f}, {0.0f, 0.0f, 0.05f},
                               {0.7f, -0.6f, 0.9f}, {1.5f, 0.3f, -0.8f}, {0.0f, 0.3f, 0.917f}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.standard) + " and " + c.other);
        std::vector<double> values[2];
        for (int file = 0; file < 2; file++) {
            read_molden(test_data(file ? c.other : c.standard).c_str());
            Mol *mol = actualmol;
            ASSERT_NE(mol, nullptr);
            ASSERT_NE(mol->alphaOrbital, nullptr);
            EXPECT_STREQ(mol->norm_convention, file ? c.convention : "standard");
            EXPECT_LT(mol->norm_deviation, 1e-6);
            EXPECT_NEAR(check_of(mol).electron_error, 0.0, 1e-6);
            ASSERT_TRUE(alloc_chi());
            // The occupied orbitals (squared: free in sign) and the density. Degenerate
            // orbitals (the pi pairs) mix differently in each run: only the others count.
            for (int spin = 0; spin < 2; spin++) {
                MolecularOrbital *set = spin ? mol->betaOrbital : mol->alphaOrbital;
                const int occupied = spin ? mol->nBeta : mol->nAlpha;
                for (int i = 0; set && i < occupied; i++) {
                    bool degenerate = false;
                    for (int j = 0; j < occupied; j++)
                        degenerate |= j != i && fabs(set[j].eigenvalue - set[i].eigenvalue) < 1e-4;
                    if (degenerate)
                        continue;
                    molOrb = &set[i];
                    for (const float *p : points) {
                        double psi = calc_point(p[0], p[1], p[2]);
                        values[file].push_back(psi * psi);
                    }
                }
            }
            PointEvaluator rho = prepare_evaluator(CALC_DENSITY, nullptr);
            ASSERT_NE(rho, nullptr);
            for (const float *p : points)
                values[file].push_back(rho(p[0], p[1], p[2]));
            reset_all_globals();
        }
        ASSERT_EQ(values[0].size(), values[1].size());
        // Two programs converge their SCF apart: psi4 against NWChem within 1e-4 relative.
        const double tolerance = std::string(c.other).find("psi4") == 0 ? 1e-4 : 1e-7;
        for (size_t i = 0; i < values[0].size(); i++)
            EXPECT_NEAR(values[1][i], values[0][i], tolerance * (1e-3 + fabs(values[0][i])))
                << "value " << i;
    }
}

TEST_F(GhReference, MolproFilesGiveTheirElectrons)
{
    // Molpro lists the atom blocks of [GTO] out of order and writes UHF beta orbitals as a
    // second [Molden Format] block: 10 electrons either way, alpha and beta.
    struct Case {
        const char *file;
        int alpha_beta;
    } cases[] = {{"molden/orbkit_molpro_h2o_rhf_cart.molden", 0},
                 {"molden/orbkit_molpro_h2o_uhf_sph.molden", 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        read_molden(test_data(c.file).c_str());
        Mol *mol = actualmol;
        ASSERT_NE(mol, nullptr);
        ASSERT_NE(mol->alphaOrbital, nullptr);
        EXPECT_EQ(mol->alphaBeta, c.alpha_beta);
        EXPECT_EQ(mol->betaOrbital != nullptr, c.alpha_beta == 1);
        EXPECT_EQ(mol->nAlpha, 5);
        EXPECT_EQ(mol->nBeta, 5);
        EXPECT_STREQ(mol->norm_convention, "standard");
        EXPECT_LT(mol->norm_deviation, 1e-6);
        Orthonormality r = check_of(mol);
        EXPECT_EQ(r.orbitals, 10 - 5 * (1 - c.alpha_beta));
        EXPECT_NEAR(r.electron_error, 0.0, 1e-6);
        reset_all_globals();
    }
}
