// Grids against physics and against psi4 (tests/data/psi4, made by tests/psi4/make_references.sh):
// the density integrates to the electron count and a valence orbital squared to 1 over a box
// with 4 A of margin at 0.05 A; orvalis-cli grid on psi4's own lattice reproduces psi4's cube
// files node by node; the Cartesian sets, whose psi4 coefficients need rescaling, go through
// the same grid evaluation in process.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/box.h"
#include "core/orvalis.h"
#include "io/molden.h"
#include "qc/calc.h"
#include "qc/evaluate.h"
#include "tests/support/model_test.h"
#include "tests/support/psi4_cube.h"

namespace
{

const double BOHR = 0.529177249; // Angstrom

// The lattice of a psi4 cube in Angstrom.
void cube_lattice(const Psi4Cube &cube, float *extent, int *counts)
{
    for (int a = 0; a < 3; a++) {
        extent[2 * a] = (float)(cube.origin[a] * BOHR);
        extent[2 * a + 1] = (float)((cube.origin[a] + (cube.n[a] - 1) * cube.axis[a][a]) * BOHR);
        counts[a] = cube.n[a];
    }
}

struct Collect {
    std::vector<double> values;
    size_t per_plane;
    double sum = 0, sum_squares = 0;
};

int collect_plane(void *user, int, const float *values)
{
    Collect *c = (Collect *)user;
    for (size_t i = 0; i < c->per_plane; i++) {
        c->sum += values[i];
        c->sum_squares += (double)values[i] * values[i];
        if (c->values.capacity() > 0)
            c->values.push_back(values[i]);
    }
    return 1;
}

// Scaled worst difference and the number of nodes beyond 1e-5 (plus the five digits the cube
// files print, ours and psi4's); the sign of an orbital is free.
int compare_nodes(const std::vector<double> &ours, const std::vector<double> &ref, bool orbital,
                  double *worst)
{
    size_t largest = 0;
    for (size_t n = 0; n < ref.size(); n++)
        if (fabs(ref[n]) > fabs(ref[largest]))
            largest = n;
    double sign = orbital && ours[largest] * ref[largest] < 0 ? -1 : 1;
    int bad = 0;
    *worst = 0;
    for (size_t n = 0; n < ref.size(); n++) {
        double diff = fabs(sign * ours[n] - ref[n]);
        if (diff > 1e-5 + 1e-5 * fabs(ref[n]))
            bad++;
        *worst = std::max(*worst, diff);
    }
    return bad;
}

class GridPhysics : public ModelTest
{
  protected:
    // Sum of the values (or of their squares) over the box of the molecule with `margin` A
    // around its atoms at `spacing` A, times the volume of a cell in bohr^3.
    double integral(int key, float margin, float spacing, bool squares)
    {
        create_box();
        box.x1 -= margin - 1.5f;
        box.y1 -= margin - 1.5f;
        box.z1 -= margin - 1.5f;
        box.x2 += margin - 1.5f;
        box.y2 += margin - 1.5f;
        box.z2 += margin - 1.5f;
        box.cubesize = spacing;
        float extent[6];
        int counts[3];
        EXPECT_TRUE(define_box(extent, counts));
        Collect sums;
        sums.per_plane = (size_t)counts[0] * counts[1];
        GridSink sink = {nullptr, collect_plane, &sums};
        testing::internal::CaptureStdout();
        EXPECT_TRUE(evaluate_grid(extent, counts, key, GRID_X_FASTEST, &sink));
        testing::internal::GetCapturedStdout();
        double cell = 1;
        for (int a = 0; a < 3; a++)
            cell *= (extent[2 * a + 1] - extent[2 * a]) / (counts[a] - 1) / BOHR;
        return (squares ? sums.sum_squares : sums.sum) * cell;
    }
};

} // namespace

TEST_F(GridPhysics, DensityIntegratesToTheElectronCount)
{
    // H2 in cc-pVTZ: no exponents too tight for a 0.05 A lattice.
    read_molden(test_data("psi4/h2_tz_cart.molden").c_str());
    ASSERT_NE(actualmol, nullptr);
    // Its one occupied orbital has no xy-type component: the standard and the x^l readings
    // give the same density, and the check keeps the standard one.
    EXPECT_NEAR(integral(CALC_DENSITY, 4.0f, 0.05f, false), 2.0, 2.0 * 0.005);
}

TEST_F(GridPhysics, ValenceOrbitalSquaredIntegratesToOne)
{
    // The highest occupied orbital of water, the out-of-plane lone pair: p functions only.
    read_molden(test_data("psi4/h2o_pure.molden").c_str());
    ASSERT_NE(actualmol, nullptr);
    molOrb = &actualmol->alphaOrbital[5 - actualmol->firstOrbital];
    EXPECT_NEAR(integral(CALC_ORBITAL, 4.0f, 0.05f, true), 1.0, 0.005);
}

TEST_F(GridPhysics, CliGridReproducesThePsi4Cubes)
{
    struct Reference {
        const char *molden, *cube, *what;
    } refs[] = {
        {"h2o_pure", "alpha5", "orbital 5"},
        {"h2o_pure", "alpha8", "orbital 8"},
        {"h2o_pure", "density", "density"},
        {"ch2_uhf", "alpha5", "orbital 5"},
        {"ch2_uhf", "beta4", "orbital 4 --beta"},
        {"ch2_uhf", "density", "density"},
        {"ch2_uhf", "spin", "spin"},
        {"hf_pure", "alpha32", "orbital 32"},
        {"hf_pure", "alpha38", "orbital 38"},
        {"hf_pure", "density", "density"},
    };
    for (const Reference &r : refs) {
        SCOPED_TRACE(std::string(r.molden) + " " + r.cube);
        Psi4Cube psi4, ours;
        ASSERT_TRUE(read_psi4_cube(
            test_data("psi4/" + std::string(r.molden) + "." + r.cube + ".cube"), &psi4));
        float extent[6];
        int counts[3];
        cube_lattice(psi4, extent, counts);
        char box_text[200];
        snprintf(box_text, sizeof box_text,
                 " --box %.9g %.9g %.9g %.9g %.9g %.9g --points %d %d %d", extent[0], extent[1],
                 extent[2], extent[3], extent[4], extent[5], counts[0], counts[1], counts[2]);
        TempFile out("", ".cube");
        std::string command = std::string(cli_path()) + " grid -mld " +
                              test_data("psi4/" + std::string(r.molden) + ".molden") + " --what " +
                              r.what + box_text + " --out " + out.path();
        ASSERT_EQ(run_command(command + " >/dev/null", nullptr), 0);
        ASSERT_TRUE(read_psi4_cube(out.path(), &ours));
        for (int a = 0; a < 3; a++) {
            EXPECT_EQ(ours.n[a], psi4.n[a]);
            EXPECT_NEAR(ours.origin[a], psi4.origin[a], 1e-5);
            EXPECT_NEAR(ours.axis[a][a], psi4.axis[a][a], 1e-5);
        }
        double worst;
        EXPECT_EQ(compare_nodes(ours.values, psi4.values, r.what[0] == 'o', &worst), 0)
            << "worst difference " << worst;
    }
}

TEST_F(GridPhysics, CartesianSetsOnThePsi4Lattice)
{
    struct Reference {
        const char *molden, *cube;
        int key, orbital;
    } refs[] = {
        {"h2o_cart", "alpha5", CALC_ORBITAL, 5},  {"h2o_cart", "density", CALC_DENSITY, 0},
        {"hf_cart", "alpha34", CALC_ORBITAL, 34}, {"hf_cart", "alpha37", CALC_ORBITAL, 37},
        {"hf_cart", "density", CALC_DENSITY, 0},
    };
    for (const Reference &r : refs) {
        SCOPED_TRACE(std::string(r.molden) + " " + r.cube);
        Psi4Cube psi4;
        ASSERT_TRUE(read_psi4_cube(
            test_data("psi4/" + std::string(r.molden) + "." + r.cube + ".cube"), &psi4));
        read_molden(test_data("psi4/" + std::string(r.molden) + ".molden").c_str());
        ASSERT_NE(actualmol, nullptr);
        EXPECT_TRUE(psi4_reading_recognised(actualmol)) << actualmol->norm_convention;
        if (r.orbital)
            molOrb = &actualmol->alphaOrbital[r.orbital - actualmol->firstOrbital];
        float extent[6];
        int counts[3];
        cube_lattice(psi4, extent, counts);
        Collect grid;
        grid.per_plane = (size_t)counts[1] * counts[2];
        grid.values.reserve(psi4.values.size());
        GridSink sink = {nullptr, collect_plane, &grid};
        testing::internal::CaptureStdout();
        ASSERT_TRUE(evaluate_grid(extent, counts, r.key, GRID_Z_FASTEST, &sink));
        testing::internal::GetCapturedStdout();
        ASSERT_EQ(grid.values.size(), psi4.values.size());
        double worst;
        EXPECT_EQ(compare_nodes(grid.values, psi4.values, r.key == CALC_ORBITAL, &worst), 0)
            << "worst difference " << worst;
        reset_all_globals();
    }
}
