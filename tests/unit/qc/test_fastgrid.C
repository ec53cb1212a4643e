// The fast grid path against the point evaluators on real molecules (Gaussian and Molden
// files, Cartesian and spherical shells, SP shells, f, g and h shells, closed and open shells), and
// the same bytes whatever the number of threads.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/box.h"
#include "core/orvalis.h"
#include "io/gaussian.h"
#include "io/molden.h"
#include "qc/calc.h"
#include "qc/evaluate.h"
#include "qc/fastgrid.h"
#include "tests/support/model_test.h"

namespace
{

struct Collect {
    std::vector<float> values;
    size_t per_plane;
};

int collect_plane(void *user, int, const float *values)
{
    Collect *c = (Collect *)user;
    c->values.insert(c->values.end(), values, values + c->per_plane);
    return 1;
}

std::vector<float> grid_of(int key, int fast, int threads, int order, const float *extent,
                           const int *counts)
{
    grid_fast = fast;
    grid_threads = threads;
    Collect c;
    c.per_plane = (size_t)counts[1] * counts[order == GRID_Z_FASTEST ? 2 : 0];
    GridSink sink = {nullptr, collect_plane, &c};
    testing::internal::CaptureStdout();
    EXPECT_TRUE(evaluate_grid(extent, counts, key, order, &sink));
    testing::internal::GetCapturedStdout();
    return c.values;
}

class FastGridTest : public ModelTest
{
  protected:
};

struct Molecule {
    const char *path; // under tests/data, or (with *) the shared real files
    char reader;      // 'g' Gaussian, 'm' Molden
    float spacing;
};

std::string locate(const char *path)
{
    return path[0] == '*' ? shared_data(path + 1) : test_data(path);
}

// ORVALIS_SIMD set to `value` (nullptr: unset) while it lives, then as it was.
class SimdSetting
{
  public:
    explicit SimdSetting(const char *value)
    {
        const char *was = getenv("ORVALIS_SIMD");
        had_ = was != nullptr;
        if (had_)
            old_ = was;
        if (value)
            setenv("ORVALIS_SIMD", value, 1);
        else
            unsetenv("ORVALIS_SIMD");
    }
    ~SimdSetting()
    {
        if (had_)
            setenv("ORVALIS_SIMD", old_.c_str(), 1);
        else
            unsetenv("ORVALIS_SIMD");
    }

  private:
    bool had_ = false;
    std::string old_;
};

// Compares the fast grid (1 thread) with the point evaluators, then 1 with 4 threads, then the
// loops chosen for this CPU with the portable ones (ORVALIS_SIMD=0), byte for byte.
void check(int key, int order, const float *extent, const int *counts, const char *what)
{
    SCOPED_TRACE(what);
    std::vector<float> plain = grid_of(key, 0, 1, order, extent, counts);
    std::vector<float> fast, portable, avx2;
    {
        SimdSetting chosen(nullptr);
        fast = grid_of(key, 1, 1, order, extent, counts);
    }
    {
        SimdSetting off("0");
        portable = grid_of(key, 1, 1, order, extent, counts);
    }
    {
        SimdSetting at_most_avx2("avx2");
        avx2 = grid_of(key, 1, 1, order, extent, counts);
    }
    std::vector<float> four = grid_of(key, 1, 4, order, extent, counts);
    ASSERT_EQ(portable.size(), fast.size());
    ASSERT_EQ(avx2.size(), fast.size());
    EXPECT_EQ(memcmp(fast.data(), portable.data(), fast.size() * sizeof(float)), 0)
        << "the " << fastgrid_kernel() << " loops against the portable ones";
    EXPECT_EQ(memcmp(avx2.data(), portable.data(), fast.size() * sizeof(float)), 0)
        << "the AVX2 loops (or what ORVALIS_SIMD=avx2 left) against the portable ones";
    ASSERT_EQ(plain.size(), fast.size());
    ASSERT_EQ(four.size(), fast.size());
    float largest = 0;
    for (float v : plain)
        largest = std::max(largest, fabsf(v));
    EXPECT_GT(largest, 0.0f);
    size_t bad = 0, worst = 0;
    for (size_t i = 0; i < plain.size(); i++) {
        if (fabsf(fast[i] - plain[i]) > 1e-6f * largest)
            bad++;
        if (fabsf(fast[i] - plain[i]) > fabsf(fast[worst] - plain[worst]))
            worst = i;
    }
    EXPECT_EQ(bad, 0u) << "node " << worst << ": " << fast[worst] << " against " << plain[worst]
                       << ", largest " << largest;
    EXPECT_EQ(memcmp(fast.data(), four.data(), fast.size() * sizeof(float)), 0);
}

} // namespace

TEST_F(FastGridTest, EqualsThePointEvaluatorsOnRealMolecules)
{
    const Molecule molecules[] = {
        {"psi4/h2o_pure.molden", 'm', 0.25f},                    // spherical d
        {"psi4/ch2_uhf.molden", 'm', 0.25f},                     // unrestricted
        {"psi4/hf_pure.molden", 'm', 0.25f},                     // spherical f
        {"psi4/hf_cart.molden", 'm', 0.25f},                     // Cartesian f
        {"psi4/h2_tz_cart.molden", 'm', 0.25f},                  // d and f on hydrogen
        {"molden/molden5.7_water_mp2.molden", 'm', 0.25f},       // Molden program
        {"gaussian/g98_water_zmatrix_nosym.log", 'g', 0.25f},    // charges only
        {"*gaussian/g03_cda_BH3_631gs_gfinput.log", 'g', 0.3f},  // Cartesian d
        {"*gaussian/g09_qp2_h2o_ccpvdz_gfprint.log", 'g', 0.3f}, // spherical d
        {"*gaussian/g16_dvb_sp_sto3g_gfinput.out", 'g', 0.5f},   // SP shells
        {"*molden/molden5.7_dvb_un_sp.molden", 'm', 0.5f},       // open shell, SP
        {"*molden/nh3_orca.molden", 'm', 0.3f},                  // spherical, ORCA
        {"psi4/hf_qz_pure.molden", 'm', 0.3f},                   // spherical g
        {"psi4/hf_qz_cart.molden", 'm', 0.3f},                   // Cartesian g
        {"psi4/oh_qz_uhf.molden", 'm', 0.3f},                    // g, unrestricted
        {"psi4/h2_6z_pure.molden", 'm', 0.3f},                   // spherical h
        {"psi4/h2_6z_cart.molden", 'm', 0.3f},                   // Cartesian h
    };
    int tried = 0;
    for (const Molecule &m : molecules) {
        std::string path = locate(m.path);
        if (!file_present(path))
            continue;
        tried++;
        SCOPED_TRACE(m.path);
        if (m.reader == 'g')
            read_gauss(path.c_str());
        else
            read_molden(path.c_str());
        Mol *mol = actualmol;
        ASSERT_NE(mol, nullptr);
        box.cubesize = m.spacing;
        float extent[6];
        int counts[3];
        ASSERT_TRUE(define_box(extent, counts));
        datasource = DS_COEFFICIENTS;
        if (mol->charges)
            check(CALC_MEP, GRID_X_FASTEST, extent, counts, "potential");
        if (mol->alphaOrbital && mol->nBasisFunctions > 0) {
            molOrb = &mol->alphaOrbital[mol->nAlpha - mol->firstOrbital];
            check(CALC_ORBITAL, GRID_X_FASTEST, extent, counts, "highest occupied orbital");
            check(CALC_ORBITAL, GRID_Z_FASTEST, extent, counts, "same, z fastest");
            check(CALC_DENSITY, GRID_X_FASTEST, extent, counts, "density");
            if (mol->alphaBeta)
                check(CALC_SPIN, GRID_X_FASTEST, extent, counts, "spin density");
        }
        reset_all_globals();
    }
    EXPECT_GE(tried, 6);
}

TEST_F(FastGridTest, RestrictedOpenShellSpinAndDensityMatrixFromTheFile)
{
    // Restricted with three singly occupied orbitals: the spin density is their squares.
    read_molden(test_data("psi4/h2o_pure.molden").c_str());
    Mol *mol = actualmol;
    ASSERT_NE(mol, nullptr);
    mol->nAlpha = 6;
    mol->nBeta = 3;
    box.cubesize = 0.25f;
    float extent[6];
    int counts[3];
    ASSERT_TRUE(define_box(extent, counts));
    check(CALC_SPIN, GRID_X_FASTEST, extent, counts, "singly occupied orbitals");
    reset_all_globals();

    std::string path = shared_data("gaussian/g09_qp2_h2o_ccpvdz_gfprint.log");
    if (!file_present(path))
        FAIL() << path << " not present";
    read_gauss(path.c_str());
    mol = actualmol;
    ASSERT_NE(mol, nullptr);
    if (!mol->alphaDensity)
        FAIL() << "no density matrix in " << path;
    datasource = DS_DENSITY_MATRIX;
    box.cubesize = 0.3f;
    ASSERT_TRUE(define_box(extent, counts));
    check(CALC_DENSITY, GRID_X_FASTEST, extent, counts, "density matrix of the file");
}

TEST_F(FastGridTest, MacuFilesOfOneAndFourThreadsAreTheSame)
{
    read_molden(test_data("psi4/ch2_uhf.molden").c_str());
    ASSERT_NE(actualmol, nullptr);
    box.cubesize = 0.2f;
    float extent[6];
    int counts[3];
    ASSERT_TRUE(define_box(extent, counts));
    std::string files[2];
    for (int t = 0; t < 2; t++) {
        TempFile out("", ".macu");
        grid_threads = t == 0 ? 1 : 4;
        testing::internal::CaptureStdout();
        ASSERT_EQ(process_calc(out.path(), extent, counts, CALC_DENSITY), 1);
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "density matrix generated...\n" + std::string(counts[2], '.') + "\n");
        files[t] = read_file(out.path());
    }
    EXPECT_EQ(files[0].size(), 44u + counts[2] * (8u + 4u * counts[0] * counts[1]));
    EXPECT_TRUE(files[0] == files[1]);
    std::vector<std::string> notes = recorded('g');
    ASSERT_EQ(notes.size(), 2u * counts[2]);
    EXPECT_EQ(notes.back(), "calculating 100%");
}

TEST_F(FastGridTest, NoWeightedOrbitalGivesAZeroGrid)
{
    // A closed shell's spin (no singly occupied orbital) and a density with every occupation
    // zero can leave the fast path without a column: the plane set-up bound references into
    // empty arrays (the sanitizer build sees it); the values are the point evaluators'.
    const float extent[6] = {-2.0f, 2.0f, -2.0f, 2.0f, -2.0f, 2.0f};
    const int counts[3] = {5, 5, 5};
    struct Case {
        const char *what;
        int key;
        bool empty_occupations;
    } cases[] = {{"closed-shell spin", CALC_SPIN, false},
                 {"density, all occupations zero", CALC_DENSITY, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        reset_all_globals();
        read_molden(test_data("molden/molden5.7_water_mp2.molden").c_str());
        ASSERT_NE(actualmol, nullptr);
        if (c.empty_occupations)
            for (int i = 0; i < actualmol->nMolecularOrbitals; i++)
                actualmol->alphaOrbital[i].occ = 0.0f;
        std::vector<float> fast = grid_of(c.key, 1, 1, GRID_X_FASTEST, extent, counts);
        std::vector<float> plain = grid_of(c.key, 0, 1, GRID_X_FASTEST, extent, counts);
        ASSERT_EQ(fast.size(), 125u);
        ASSERT_EQ(plain.size(), 125u);
        for (size_t i = 0; i < fast.size(); i++) {
            EXPECT_TRUE(std::isfinite(fast[i]));
            EXPECT_NEAR(fast[i], plain[i], 1e-6f);
            if (c.key == CALC_SPIN) {
                EXPECT_EQ(fast[i], 0.0f);
            }
        }
    }
}

// The loops of the CPU where it has AVX-512 or AVX2 and FMA, the portable ones where it has not
// or when ORVALIS_SIMD is 0; and the normalisation check (whose overlap products take the same two
// builds) gives the same figures to the bit either way.
TEST_F(FastGridTest, KernelsFollowTheCpuAndGiveTheSameCheck)
{
    {
        SimdSetting chosen(nullptr);
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
        const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
        const bool avx512 =
            __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
            __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl");
        EXPECT_STREQ(fastgrid_kernel(), avx512 ? "avx512" : avx2 ? "avx2" : "portable");
        SimdSetting at_most_avx2("avx2");
        EXPECT_STREQ(fastgrid_kernel(), avx2 ? "avx2" : "portable");
#endif
    }
    {
        SimdSetting off("0");
        EXPECT_STREQ(fastgrid_kernel(), "portable");
    }
    const char *files[] = {"psi4/h2o_pure.molden", "psi4/hf_cart.molden", "psi4/oh_qz_uhf.molden",
                           "psi4/h2_6z_cart.molden", "*molden/molden5.7_dvb_un_sp.molden"};
    int tried = 0;
    for (const char *file : files) {
        std::string path = locate(file);
        if (!file_present(path))
            continue;
        tried++;
        SCOPED_TRACE(file);
        double deviation[2];
        std::string convention[2];
        for (int portable = 0; portable < 2; portable++) {
            SimdSetting setting(portable ? "0" : nullptr);
            read_molden(path.c_str());
            ASSERT_NE(actualmol, nullptr);
            deviation[portable] = actualmol->norm_deviation;
            convention[portable] = actualmol->norm_convention;
            reset_all_globals();
        }
        EXPECT_GT(deviation[0], 0.0);
        EXPECT_EQ(memcmp(&deviation[0], &deviation[1], sizeof(double)), 0)
            << deviation[0] << " against " << deviation[1];
        EXPECT_EQ(convention[0], convention[1]);
    }
    EXPECT_GE(tried, 4);
}
