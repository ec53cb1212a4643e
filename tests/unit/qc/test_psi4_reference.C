// Orbitals, densities and spin densities of Molden files written by psi4 against the cube
// files psi4 wrote of the same wave functions (tests/data/psi4, made by
// tests/psi4/make_references.sh), and the electron count as the integral of the density.
//
// psi4 1.3.2 writes Cartesian d and f coefficients as if every component were normalised like
// x^l; the program's components are each normalised, so the tests scale those coefficients
// before comparing. Spherical sets need nothing.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/orvalis.h"
#include "io/molden.h"
#include "qc/evaluate.h"
#include "tests/support/model_test.h"
#include "tests/support/psi4_cube.h"

namespace
{

const double BOHR_TO_ANGSTROM = 0.529177249;

struct Reference {
    const char *molden, *cube;
    char what; // 'a' alpha orbital, 'b' beta orbital, 'd' density, 's' spin density
    int orbital;
    bool cartesian;
};

class Psi4Reference : public ModelTest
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

TEST_F(Psi4Reference, ValuesAgreeWithThePsi4Cubes)
{
    const Reference refs[] = {
        {"h2o_cart", "alpha5", 'a', 5, true},
        {"h2o_cart", "alpha8", 'a', 8, true},
        {"h2o_cart", "density", 'd', 0, true},
        {"h2o_pure", "alpha5", 'a', 5, false},
        {"h2o_pure", "alpha8", 'a', 8, false},
        {"h2o_pure", "density", 'd', 0, false},
        {"ch2_uhf", "alpha5", 'a', 5, false},
        {"ch2_uhf", "beta4", 'b', 4, false},
        {"ch2_uhf", "density", 'd', 0, false},
        {"ch2_uhf", "spin", 's', 0, false},
        // f(+-3), f(+-2), f(+-1), f(0) in the spherical set
        {"hf_pure", "alpha32", 'a', 32, false},
        {"hf_pure", "alpha34", 'a', 34, false},
        {"hf_pure", "alpha36", 'a', 36, false},
        {"hf_pure", "alpha38", 'a', 38, false},
        {"hf_pure", "density", 'd', 0, false},
        // xxy against xyy, xxz against yyz, xyz, yzz in the Cartesian set
        {"hf_cart", "alpha34", 'a', 34, true},
        {"hf_cart", "alpha36", 'a', 36, true},
        {"hf_cart", "alpha37", 'a', 37, true},
        {"hf_cart", "alpha38", 'a', 38, true},
        {"hf_cart", "density", 'd', 0, true},
    };
    for (const Reference &r : refs) {
        SCOPED_TRACE(std::string(r.molden) + " " + r.cube);
        Psi4Cube cube;
        ASSERT_TRUE(read_psi4_cube(
            test_data("psi4/" + std::string(r.molden) + "." + r.cube + ".cube"), &cube));
        read_molden(test_data("psi4/" + std::string(r.molden) + ".molden").c_str());
        Mol *mol = actualmol;
        ASSERT_NE(mol, nullptr);
        ASSERT_NE(mol->alphaOrbital, nullptr);
        EXPECT_TRUE(psi4_reading_recognised(mol)) << mol->norm_convention;
        int key = r.what == 'd' ? CALC_DENSITY : r.what == 's' ? CALC_SPIN : CALC_ORBITAL;
        if (key == CALC_ORBITAL) {
            MolecularOrbital *set = r.what == 'b' ? mol->betaOrbital : mol->alphaOrbital;
            ASSERT_NE(set, nullptr);
            molOrb = &set[r.orbital - mol->firstOrbital];
        }
        datasource = DS_COEFFICIENTS;
        PointEvaluator evaluate = prepare_evaluator(key, nullptr);
        ASSERT_NE(evaluate, nullptr);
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
        // Orbitals are free in sign.
        double sign = key == CALC_ORBITAL && ours[largest] * cube.values[largest] < 0 ? -1 : 1;
        double worst = 0;
        int bad = 0;
        for (size_t n = 0; n < ours.size(); n++) {
            double ref = cube.values[n], diff = fabs(sign * ours[n] - ref);
            // The cube prints six significant digits.
            if (diff > 1e-5 + 1e-5 * fabs(ref) && bad++ < 3)
                ADD_FAILURE() << "node " << n << ": " << sign * ours[n] << " against " << ref;
            worst = std::max(worst, diff / (1 + fabs(ref)));
        }
        EXPECT_EQ(bad, 0) << "worst scaled difference " << worst;
        EXPECT_GT(fabs(cube.values[largest]), 1e-2); // the cube is not empty
        free_chi();
        free_density();
        molOrb = nullptr;
        reset_all_globals();
    }
}

TEST_F(Psi4Reference, DensityIntegratesToTheElectronCount)
{
    // H2 in cc-pVTZ with Cartesian d shells: the trapezoid rule converges exponentially for
    // Gaussians; across the bond axis x = a sinh(u) keeps the tight s functions resolved.
    read_molden(test_data("psi4/h2_tz_cart.molden").c_str());
    Mol *mol = actualmol;
    ASSERT_NE(mol, nullptr);
    ASSERT_NE(mol->alphaOrbital, nullptr);
    // Its one occupied orbital has no xy-type component: the standard and the x^l readings
    // give the same density, and the check keeps the standard one.
    ASSERT_EQ(mol->nElectrons, 2);
    PointEvaluator density_at = prepare_evaluator(CALC_DENSITY, nullptr);
    ASSERT_NE(density_at, nullptr);
    double z0 = mol->firstatom->coord[2] / BOHR_TO_ANGSTROM;
    double z1 = mol->lastatom->coord[2] / BOHR_TO_ANGSTROM;
    const double a = 0.3, du = 0.15, hz = 0.08;
    const int nu = (int)ceil(asinh(9.0 / a) / du);
    std::vector<double> x, wx;
    for (int i = -nu; i <= nu; i++) {
        x.push_back(a * sinh(i * du));
        wx.push_back(a * cosh(i * du) * du);
    }
    double total = 0;
    for (double z = std::min(z0, z1) - 9; z <= std::max(z0, z1) + 9; z += hz)
        for (size_t i = 0; i < x.size(); i++)
            for (size_t j = 0; j < x.size(); j++)
                total +=
                    wx[i] * wx[j] * hz *
                    density_at((float)(x[i] * BOHR_TO_ANGSTROM), (float)(x[j] * BOHR_TO_ANGSTROM),
                               (float)(z * BOHR_TO_ANGSTROM));
    EXPECT_NEAR(total, 2.0, 2e-4);
}
