// orvalis-cli grid: the .macu file it writes is the one the program writes in process; a cube
// file holds the same grid in Gaussian's layout and reads back through read_gcube; bad
// arguments end with status 2, what cannot be computed with status 1.
#include <cmath>
#include <cstdio>
#include <string>

#include "core/box.h"
#include "core/orvalis.h"
#include "io/molden.h"
#include "qc/calc.h"
#include "qc/evaluate.h"
#include "surface/grid.h"
#include "tests/support/model_test.h"

namespace
{

int run_grid(const std::string &args, std::string *err = nullptr)
{
    TempFile errors("");
    std::string out;
    int status =
        run_command(std::string(cli_path()) + " grid " + args + " 2>" + errors.path(), &out);
    if (err)
        *err = read_file(errors.path());
    return status;
}

std::string water(void) { return "-mld " + test_data("psi4/h2o_pure.molden"); }

} // namespace

TEST_F(ModelTest, CliGridMacuIsTheProgramsFile)
{
    OutFile cli(".macu"), own(".macu");
    ASSERT_EQ(run_grid(water() + " --what orbital 5 --spacing 0.3 --out " + cli.path), 0);
    read_molden(test_data("psi4/h2o_pure.molden").c_str());
    ASSERT_NE(actualmol, nullptr);
    molOrb = &actualmol->alphaOrbital[5 - actualmol->firstOrbital];
    box.cubesize = 0.3f; // the box bond perception fitted
    float extent[6];
    int counts[3];
    ASSERT_TRUE(define_box(extent, counts));
    testing::internal::CaptureStdout();
    ASSERT_EQ(process_calc(own.path.c_str(), extent, counts, CALC_ORBITAL), 1);
    testing::internal::GetCapturedStdout();
    std::string a = read_file(cli.path), b = read_file(own.path);
    EXPECT_EQ(a.size(), 44u + counts[2] * (8u + 4u * counts[0] * counts[1]));
    EXPECT_TRUE(a == b);
}

TEST_F(ModelTest, CliGridPointsFixTheCounts)
{
    OutFile out(".macu");
    ASSERT_EQ(
        run_grid(water() + " --what density --box -2 2 -1 1 0 3 --points 5 3 7 --out " + out.path),
        0);
    std::string bytes = read_file(out.path);
    ASSERT_EQ(bytes.size(), 44u + 7 * (8 + 4 * 15));
    float extent[6];
    int counts[3];
    memcpy(extent, bytes.data() + 4, sizeof extent);
    memcpy(counts, bytes.data() + 28, sizeof counts);
    EXPECT_EQ(extent[0], -2.0f);
    EXPECT_EQ(extent[5], 3.0f);
    EXPECT_EQ(counts[0], 5);
    EXPECT_EQ(counts[1], 3);
    EXPECT_EQ(counts[2], 7);
}

TEST_F(ModelTest, CliGridCubeReadsBackAsTheSameGrid)
{
    OutFile macu(".macu"), cube(".cube");
    const std::string args =
        water() + " --what orbital 4 --box -1.5 1.7 -2 2 -1.2 1.3 --spacing 0.2";
    ASSERT_EQ(run_grid(args + " --out " + macu.path), 0);
    ASSERT_EQ(run_grid(args + " --out " + cube.path), 0);
    std::string text = read_file(cube.path);
    // Gaussian's layout: the counts and steps in bohr, one line per atom, rows of six values
    // in %13.5E ending at each z row (14 values: 6 + 6 + 2).
    EXPECT_NE(text.find("\n    3   -2.834589   -3.779452   -2.267671\n"), std::string::npos)
        << text.substr(0, 400);
    EXPECT_NE(text.find("\n   14    0.000000    0.000000    0.363409\n"), std::string::npos);
    EXPECT_NE(text.find("\n    8    8.000000    0.000000    0.000000    0.221665\n"),
              std::string::npos);
    size_t values = text.find("-0.886660\n", text.find("-1.430901")) + 10;
    EXPECT_EQ(text.substr(values).find('\n'), 13u * 6);
    EXPECT_EQ(text.substr(values + 79).find('\n'), 13u * 6);
    EXPECT_EQ(text.substr(values + 158).find('\n'), 13u * 2);
    read_molden(test_data("psi4/h2o_pure.molden").c_str());
    Mol *mol = actualmol;
    ASSERT_EQ(readmacu(macu.path.c_str(), GRID_LOAD), 1);
    const Box a = mol->box;
    std::vector<float> own(mol->cube_value[0][0], mol->cube_value[0][0] + a.nx * a.ny * a.nz);
    ASSERT_EQ(read_gcube(cube.path.c_str(), GRID_LOAD), 1);
    const Box b = mol->box;
    ASSERT_EQ(a.nx, b.nx);
    ASSERT_EQ(a.ny, b.ny);
    ASSERT_EQ(a.nz, b.nz);
    EXPECT_NEAR(a.x1, b.x1, 1e-5);
    EXPECT_NEAR(a.x2, b.x2, 1e-4);
    EXPECT_NEAR(a.z2, b.z2, 1e-4);
    float largest = 0;
    for (float v : own)
        largest = std::max(largest, fabsf(v));
    const float *read = mol->cube_value[0][0];
    for (size_t i = 0; i < own.size(); i++)
        ASSERT_NEAR(read[i], own[i], 5e-6f * fabsf(own[i]) + 1e-12f) << i;
    EXPECT_GT(largest, 0.1f);
}

TEST_F(ModelTest, CliGridRefusals)
{
    OutFile out(".macu");
    struct Case {
        std::string args;
        int status;
        const char *message;
    } cases[] = {
        {water() + " --what orbital 5", 2, "orvalis-cli grid: --out is needed\n"},
        {water() + " --what flux --out " + out.path, 2,
         "orvalis-cli grid: --what takes orbital N, density, spin, mep or esp\n"},
        {water() + " --what density --spacing 0.2 --points 4 4 4 --out " + out.path, 2,
         "orvalis-cli grid: --spacing and --points exclude each other\n"},
        {water() + " --what density --points 4 1 4 --out " + out.path, 2,
         "orvalis-cli grid: --points takes three node counts from 2 to 32767\n"},
        {water() + " --what density --spacing -1 --out " + out.path, 2,
         "orvalis-cli grid: --spacing takes a positive number (Angstrom)\n"},
        {water() + " --what density --threads 0 --out " + out.path, 2,
         "orvalis-cli grid: --threads takes a count from 1 to 1024\n"},
        {water() + " --what orbital 99 --out " + out.path, 1,
         "orvalis-cli grid: orbital 99 is not held; the file has 1 to 18\n"},
        {water() + " --what mep --out " + out.path, 1, "no atomic charges: the MEP is zero\n"},
        {water() + " --what density --box 1 1 0 1 0 1 --out " + out.path, 1,
         "bad box: x2 - x1 = 0\nmust be greater than 0\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args);
        std::string err;
        EXPECT_EQ(run_grid(c.args, &err), c.status);
        EXPECT_EQ(err.substr(0, strlen(c.message)), c.message);
        EXPECT_FALSE(file_present(out.path));
    }
}
