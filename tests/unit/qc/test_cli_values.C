// orvalis-cli values: points from standard input, one value a line, the same values as the
// evaluators give in process; bad orbital numbers and files without a basis end with status 1.
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "core/orvalis.h"
#include "io/molden.h"
#include "qc/evaluate.h"
#include "tests/support/model_test.h"

namespace
{

const char *const POINTS = "0 0 0\n0.5 0.2 -0.3\n\n-1.0 0.7 0.4\n";
const float P[3][3] = {{0, 0, 0}, {0.5f, 0.2f, -0.3f}, {-1.0f, 0.7f, 0.4f}};

int run_values(const std::string &file, const std::string &args, const std::string &points,
               std::vector<double> *values)
{
    TempFile input(points);
    std::string out;
    int status = run_command(std::string(cli_path()) + " values -mld " + file + " " + args + " < " +
                                 input.path() + " 2>/dev/null",
                             &out);
    std::istringstream lines(out);
    double v;
    values->clear();
    while (lines >> v)
        values->push_back(v);
    return status;
}

} // namespace

TEST_F(ModelTest, CliValuesAgreeWithTheEvaluators)
{
    std::string file = test_data("molden/molden5.7_water_mp2.molden");
    read_molden(file.c_str());
    ASSERT_NE(actualmol, nullptr);
    ASSERT_TRUE(alloc_chi());
    struct Case {
        const char *args;
        int key, orbital;
    } cases[] = {{"--what orbital 5", CALC_ORBITAL, 5},
                 {"--what orbital 1", CALC_ORBITAL, 1},
                 {"--what density", CALC_DENSITY, 0},
                 {"--what spin", CALC_SPIN, 0}};
    for (const Case &c : cases) {
        std::vector<double> values;
        ASSERT_EQ(run_values(file, c.args, POINTS, &values), 0) << c.args;
        ASSERT_EQ(values.size(), 3u) << c.args;
        if (c.orbital)
            molOrb = &actualmol->alphaOrbital[c.orbital - actualmol->firstOrbital];
        PointEvaluator evaluate = prepare_evaluator(c.key, nullptr);
        ASSERT_NE(evaluate, nullptr);
        for (int i = 0; i < 3; i++) {
            double expected = evaluate(P[i][0], P[i][1], P[i][2]);
            EXPECT_NEAR(values[i], expected, 1e-9 * (1 + fabs(expected))) << c.args << " " << i;
        }
    }
    free_chi();
    free_density();
    molOrb = nullptr;
}

TEST_F(ModelTest, CliValuesErrors)
{
    std::string file = test_data("molden/molden5.7_water_mp2.molden");
    std::vector<double> values;
    // Orbitals 1 to 7 are held.
    EXPECT_EQ(run_values(file, "--what orbital 0", POINTS, &values), 1);
    EXPECT_EQ(run_values(file, "--what orbital 8", POINTS, &values), 1);
    EXPECT_EQ(run_values(file, "--what orbital 2x", POINTS, &values), 1);
    EXPECT_EQ(run_values(file, "--what orbital 2 --beta", POINTS, &values), 1);
    EXPECT_EQ(run_values(file, "--what density --datasource matrix", POINTS, &values), 1);
    EXPECT_EQ(run_values(file, "--what mep", "1 2 three\n", &values), 1);
    EXPECT_EQ(run_values(file, "--what nothing", POINTS, &values), 2);
    // Atoms only: no basis for an orbital, and no charges for the potential (refused as grid
    // refuses it, not printed as zeros).
    TempFile atoms("[Molden Format]\n[Atoms] Angs\nC 1 6 0 0 0\n");
    EXPECT_EQ(run_values(atoms.path(), "--what orbital 1", POINTS, &values), 1);
    EXPECT_EQ(run_values(atoms.path(), "--what mep", POINTS, &values), 1);
    EXPECT_EQ(values, std::vector<double>{});
}

namespace
{

// The file with one line replaced: `from` by `to` (the first time it occurs).
std::string altered(const std::string &path, const std::string &from, const std::string &to)
{
    std::string text = read_file(path);
    size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

} // namespace

TEST_F(ModelTest, CliRefusesValuesThatWouldBeMeaninglessOrNotFinite)
{
    const std::string water = test_data("psi4/h2o_pure.molden");
    TempFile huge_orbital(altered(water, "  2  2.19746277652177954e-02", "  2  1D+308"), ".molden");
    TempFile huge_contraction(
        altered(water, "5484.6717000000         0.0018311000", "5484.6717000000         1.0D+308"),
        ".molden");
    TempFile huge_exponent(altered(water, "5484.6717000000", "1.0D+300"), ".molden");
    struct Case {
        const char *what;
        std::string file, args, points, message;
    } cases[] = {
        {"MEP without charges", water, "values --what mep", "0 0 0\n",
         "orvalis-cli values: no atomic charges: the MEP is zero"},
        {"a point of NaN", water, "values --what density", "0 0 0\nnan nan nan\n",
         "orvalis-cli values: line 2 is not a finite point"},
        {"an infinite point", water, "values --what orbital 3", "inf 0 0\n",
         "orvalis-cli values: line 1 is not a finite point"},
        {"an orbital coefficient of 1D+308", huge_orbital.path(), "values --what density",
         "0 0 0\n", "orbitals have coefficients that are not finite numbers"},
        {"the same, a grid", huge_orbital.path(),
         "grid --what orbital 1 --points 3 3 3 --out /dev/null", "",
         "orbitals have coefficients that are not finite numbers"},
        {"a contraction coefficient of 1D+308", huge_contraction.path(), "values --what orbital 1",
         "0 0 0\n", "basis set has exponents or coefficients that are not finite"},
        {"an exponent of 1D+300", huge_exponent.path(), "values --what density", "0 0 0\n",
         "basis set has exponents or coefficients that are not finite"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TempFile input(c.points), errors("");
        const std::string verb = c.args.substr(0, c.args.find(' '));
        const std::string rest = c.args.substr(c.args.find(' '));
        std::string out;
        const int status = run_command(std::string(cli_path()) + " " + verb + " -mld " + c.file +
                                           rest + " <" + input.path() + " 2>" + errors.path(),
                                       &out);
        EXPECT_EQ(status, 1);
        EXPECT_EQ(out.find("nan"), std::string::npos) << out;
        EXPECT_EQ(out.find("inf"), std::string::npos) << out;
        EXPECT_NE(read_file(errors.path()).find(c.message), std::string::npos)
            << read_file(errors.path());
    }
}
