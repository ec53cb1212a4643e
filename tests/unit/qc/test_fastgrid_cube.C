// The cube text writer against printf("%13.5E") itself: every class of float (denormals,
// powers of ten, the values just below one, ties), doubles outside the range of floats,
// infinities and NaN; the row layout against the plain fprintf loop; and the cube files that
// orvalis-cli writes with one and with three threads, byte for byte.
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "qc/fastgrid.h"
#include "tests/support/model_test.h"

namespace
{

std::string printf_e13_5(double v)
{
    char text[64];
    snprintf(text, sizeof text, "%13.5E", v);
    return text;
}

std::string own_e13_5(double v)
{
    char text[13];
    format_e13_5(v, text);
    return std::string(text, 13);
}

// Counts the values whose text differs from printf's, reporting the first few.
size_t mismatches(const std::vector<double> &values)
{
    size_t bad = 0;
    for (double v : values) {
        std::string want = printf_e13_5(v), got = own_e13_5(v);
        if (want.size() == 13 && got != want && bad++ < 5)
            ADD_FAILURE() << "%13.5E of " << std::hexfloat << v << ": \"" << got << "\", printf \""
                          << want << "\"";
    }
    return bad;
}

} // namespace

TEST(CubeText, EdgeValuesAsPrintf)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<double> values = {0.0,
                                  -0.0,
                                  1.0,
                                  -1.0,
                                  9.999995e-3,
                                  9.9999949e-3,
                                  -9.999995e-3,
                                  9.9999951e-3,
                                  0.999995,
                                  0.9999949999,
                                  9.999995,
                                  99999.95,
                                  999999.5,
                                  1e-30,
                                  9.99999e-31,
                                  1e30,
                                  9.99999e29,
                                  1e-99,
                                  9.99999e-100,
                                  1e99,
                                  9.999995e98,
                                  9.9999949e98,
                                  -9.999996e-100,
                                  1e38,
                                  FLT_MAX,
                                  -FLT_MAX,
                                  FLT_MIN,
                                  FLT_TRUE_MIN,
                                  DBL_MAX,
                                  DBL_MIN,
                                  1e-300,
                                  1e-320,
                                  1e100,
                                  -1e-100,
                                  inf,
                                  -inf,
                                  nan,
                                  -nan,
                                  123456.5,
                                  123457.5,
                                  1234565.0,
                                  1234575.0,
                                  0.125,
                                  1.000005,
                                  2.5e-5,
                                  3.0517578125e-05,
                                  6.103515625e-05,
                                  (double)1.0000050f,
                                  (double)0.1f,
                                  (double)(float)9.999995e-3};
    // Every power of ten and its float neighbours.
    for (int e = -45; e <= 38; e++) {
        float p = (float)pow(10.0, e);
        values.push_back(p);
        values.push_back(nextafterf(p, 0.0f));
        values.push_back(nextafterf(p, INFINITY));
        values.push_back(-p);
        values.push_back(pow(10.0, e));
    }
    // Exact decimal ties of the sixth digit: integers and halves ending in 5.
    for (long d = 100000; d < 1000000; d += 7919) {
        values.push_back(d * 10.0 + 5.0);
        values.push_back(d + 0.5);
        values.push_back((d + 0.5) / 1024.0);
    }
    EXPECT_EQ(mismatches(values), 0u);
    for (double v : {inf, -inf, nan, -nan, 1e-320, DBL_MAX})
        EXPECT_EQ(own_e13_5(v), printf_e13_5(v)) << v;
}

TEST(CubeText, RandomFloatsAndDoublesAsPrintf)
{
    std::mt19937_64 random(20261222);
    std::vector<double> values;
    // Random bit patterns: every exponent of float, both signs, denormals, NaNs.
    for (int i = 0; i < 150000; i++) {
        uint32_t bits = (uint32_t)random();
        float f;
        memcpy(&f, &bits, 4);
        values.push_back(f);
    }
    // Values like those of a grid: a sign, a decade from 1e-12 to 10, float precision.
    std::uniform_real_distribution<double> decade(-12.0, 1.0);
    for (int i = 0; i < 150000; i++) {
        float f = (float)pow(10.0, decade(random));
        values.push_back(i % 2 ? -f : f);
    }
    // Doubles with all their bits.
    std::uniform_real_distribution<double> wide(-120.0, 120.0);
    for (int i = 0; i < 50000; i++)
        values.push_back(pow(10.0, wide(random)));
    EXPECT_EQ(mismatches(values), 0u);
}

TEST(CubeText, RowsLikeTheFprintfLoop)
{
    std::mt19937 random(7);
    std::normal_distribution<float> value(0.0f, 0.3f);
    for (int per_row : {1, 5, 6, 7, 12, 13, 100}) {
        const int rows = 3;
        std::vector<float> values((size_t)rows * per_row);
        for (float &v : values)
            v = value(random);
        values[0] = 0.0f;
        std::string want;
        char text[32];
        for (int j = 0; j < rows; j++)
            for (int k = 0; k < per_row; k++) {
                snprintf(text, sizeof text, "%13.5E", (double)values[(size_t)j * per_row + k]);
                want += text;
                if (k % 6 == 5 || k == per_row - 1)
                    want += '\n';
            }
        std::vector<char> buffer(cube_rows_bytes(rows, per_row));
        size_t bytes = format_cube_rows(values.data(), rows, per_row, buffer.data());
        EXPECT_EQ(bytes, buffer.size()) << per_row;
        EXPECT_EQ(std::string(buffer.data(), bytes), want) << per_row;
    }
}

TEST(CubeText, CliCubeFilesOfOneAndThreeThreadsAreTheSame)
{
    std::string files[2];
    for (int t = 0; t < 2; t++) {
        TempFile out("", ".cube");
        std::string out_text;
        std::string command = std::string(cli_path()) + " grid -mld " +
                              test_data("psi4/ch2_uhf.molden") + " --what density --spacing 0.2" +
                              " --threads " + (t == 0 ? "1" : "3") + " --out " + out.path();
        ASSERT_EQ(run_command(command, &out_text), 0) << command;
        files[t] = read_file(out.path());
    }
    EXPECT_GT(files[0].size(), 100000u);
    EXPECT_TRUE(files[0] == files[1]);
}
