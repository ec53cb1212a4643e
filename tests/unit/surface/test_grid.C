// Grid files: real cube files, the .macu round trip, load/add/subtract, the bookkeeping after a
// read, TAPE41 dumps, and files that are truncated, hostile or not what they claim.
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <vector>

#include "core/alloc.h"
#include "tests/unit/surface/surface_test.h"

namespace
{

const float BOHR = 0.529177249f;

// Every number of a cube file after its header: an independent reading for comparison.
std::vector<double> cube_numbers(const std::string &path, int header_lines)
{
    std::ifstream in(path);
    std::string line;
    for (int i = 0; i < header_lines && std::getline(in, line); i++)
        ;
    std::vector<double> v;
    double x;
    while (in >> x)
        v.push_back(x);
    return v;
}

struct GridSnapshot {
    float ***values;
    float first, last;
    Box box;
    std::string name;
    float cubemin, cubemax;
};

GridSnapshot snapshot(Mol *mol)
{
    long long n = (long long)mol->box.nx * mol->box.ny * mol->box.nz;
    return {mol->cube_value,
            mol->cube_value[0][0][0],
            mol->cube_value[0][0][n - 1],
            mol->box,
            macu_name,
            mol->cubemin,
            mol->cubemax};
}

void expect_unchanged(Mol *mol, const GridSnapshot &s)
{
    ASSERT_EQ(mol->cube_value, s.values);
    long long n = (long long)mol->box.nx * mol->box.ny * mol->box.nz;
    EXPECT_EQ(mol->cube_value[0][0][0], s.first);
    EXPECT_EQ(mol->cube_value[0][0][n - 1], s.last);
    EXPECT_EQ(memcmp(&mol->box, &s.box, sizeof(Box)), 0);
    EXPECT_EQ(std::string(macu_name), s.name);
    EXPECT_EQ(mol->got_macufile, 1);
    EXPECT_EQ(mol->cubemin, s.cubemin);
    EXPECT_EQ(mol->cubemax, s.cubemax);
    EXPECT_EQ(nx, mol->box.nx);
}

float ramp(float x, float y, float z) { return x + 2.0f * y + 3.0f * z; }

} // namespace

TEST_F(SurfaceTest, RealCubeFilesGiveOriginExtentsCountsAndValues)
{
    struct Case {
        const char *file;
        int header_lines; // title, title, origin, axes, atoms (+ orbital line)
        double origin[3], step[3];
        int n[3];
        const char *orbital_line;
        bool shared; // a real file of tests/data/real
    };
    const Case cases[] = {
        {"cube/cubegen_h2o_5points.cube",
         9,
         {-4.959870, -4.962685, -4.976424},
         {2.485368, 2.485368, 2.485368},
         {5, 5, 5},
         nullptr,
         false},
        {"cube/cubegen_h2o_rhf_sph_mo.cube",
         10,
         {-4.970736, -4.970736, -4.732975},
         {4.970736, 4.970736, 4.970736},
         {3, 3, 3},
         " this is orbital number 5\n",
         false},
        {"cube/orca_NH3.mo4a.cube",
         11,
         {-8.455950, -8.005440, -7.127636},
         {4.263665, 4.192262, 3.679694},
         {5, 5, 5},
         " this is orbital number 4\n",
         false},
        {"cube/nwchem_cn9-homo.cube",
         26,
         {-3.779453, -14.391420, -6.596034},
         {0.151178, 0.575657, 0.266279},
         {51, 51, 51},
         nullptr,
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        std::string path = c.shared ? shared_data(c.file) : test_data(c.file);
        if (!file_present(path)) {
            ASSERT_TRUE(c.shared) << path;
            continue; // shared_data() has failed the test
        }
        reset_all_globals();
        Mol *mol = add_mol(path.c_str());
        ASSERT_EQ(read_gcube(path.c_str(), GRID_LOAD), 1);
        EXPECT_EQ(mol->box.nx, c.n[0]);
        EXPECT_EQ(mol->box.ny, c.n[1]);
        EXPECT_EQ(mol->box.nz, c.n[2]);
        const float *lo = &mol->box.x1;
        for (int a = 0; a < 3; a++) {
            EXPECT_NEAR(lo[2 * a], c.origin[a] * BOHR, 1e-5);
            EXPECT_NEAR(lo[2 * a + 1], (c.origin[a] + (c.n[a] - 1) * c.step[a]) * BOHR, 1e-4);
        }
        EXPECT_EQ(xmin, mol->box.x1);
        EXPECT_EQ(zmax, mol->box.z2);
        std::vector<double> v = cube_numbers(path, c.header_lines);
        ASSERT_EQ((long long)v.size(), (long long)c.n[0] * c.n[1] * c.n[2]);
        // z runs fastest in the file, x fastest in memory.
        double lowest = v[0], highest = v[0];
        size_t at = 0;
        for (int ix = 0; ix < c.n[0]; ix++)
            for (int iy = 0; iy < c.n[1]; iy++)
                for (int iz = 0; iz < c.n[2]; iz++, at++) {
                    ASSERT_FLOAT_EQ(mol->cube_value[iz][iy][ix], (float)v[at]);
                    lowest = std::min(lowest, v[at]);
                    highest = std::max(highest, v[at]);
                }
        EXPECT_FLOAT_EQ(mol->cubemax, (float)highest);
        EXPECT_FLOAT_EQ(mol->cubemin, std::fabs(lowest) < 1e-6 ? 0.0f : (float)lowest);
        if (c.orbital_line) {
            EXPECT_TRUE(has_line('l', c.orbital_line));
        }
        EXPECT_EQ(mol->got_macufile, 1);
        EXPECT_EQ(mol->plane_ix, c.n[0] / 2);
        EXPECT_EQ(std::string(macu_name), std::string(c.file).substr(5, 29));
    }
}

TEST_F(SurfaceTest, MacuRoundTripAndTheVolumeIntegralOfAGaussian)
{
    // exp(-r^2) with r in bohr integrates to pi^(3/2).
    const float to_bohr = 1.88972599f;
    GridSpec g = {{-3.0f, -2.5f, -3.5f}, {3.0f, 3.5f, 2.5f}, {61, 61, 61}};
    Mol *mol = molecule_with_grid(g, [&](float x, float y, float z) {
        return std::exp(-(x * x + y * y + z * z) * to_bohr * to_bohr);
    });
    EXPECT_EQ(mol->box.x1, -3.0f);
    EXPECT_EQ(mol->box.y2, 3.5f);
    EXPECT_EQ(mol->cubemin, 0.0f); // tail values below 1e-6 count as 0
    EXPECT_NEAR(mol->cubemax, 1.0f, 1e-6);
    std::vector<std::string> log = recorded('l');
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2], "sum of voxel contributions");
    double integral = atof(log.back().c_str() + strlen(" (a.u.) = "));
    EXPECT_NEAR(integral, std::pow(M_PI, 1.5), 1e-3);
    EXPECT_TRUE(has_line('l', "xmin =  ymin =  zmin ="));
    EXPECT_TRUE(has_line('l', " -3.00   -2.50   -3.50"));
    EXPECT_TRUE(has_line('l', "nx =  61  ny =  61  nz =  61"));
    EXPECT_EQ(mol->plane_iz, 30);
}

TEST_F(SurfaceTest, AddAndSubtractCombineGridsWithEqualCounts)
{
    GridSpec g = cube_grid(1.0f, 4);
    Mol *mol = molecule_with_grid(g, ramp, "first.macu");
    GridSpec shifted = {{0.0f, 0.0f, 0.0f}, {3.0f, 3.0f, 3.0f}, {4, 4, 4}};
    TempFile second(macu_bytes(shifted, [](float, float, float) { return 10.0f; }), ".macu");
    ASSERT_EQ(readmacu(second.path(), GRID_ADD), 1);
    EXPECT_FLOAT_EQ(mol->cube_value[0][0][0], ramp(-1, -1, -1) + 10.0f);
    EXPECT_FLOAT_EQ(mol->cube_value[3][3][3], ramp(1, 1, 1) + 10.0f);
    EXPECT_EQ(mol->box.x1, 0.0f); // the second file's extents
    EXPECT_EQ(mol->box.z2, 3.0f);

    TempFile same(macu_bytes(shifted,
                             [](float x, float y, float z) {
                                 return ramp(x * 2.0f / 3.0f - 1.0f, y * 2.0f / 3.0f - 1.0f,
                                             z * 2.0f / 3.0f - 1.0f) +
                                        10.0f;
                             }),
                  ".macu");
    ASSERT_EQ(readmacu(same.path(), GRID_SUBTRACT), 1);
    for (int k = 0; k < 4; k++)
        EXPECT_NEAR(mol->cube_value[k][k][k], 0.0f, 1e-5);
    EXPECT_EQ(mol->cubemax, 0.0f);
    EXPECT_EQ(mol->cubemin, 0.0f);
}

TEST_F(SurfaceTest, SubtractingAFileFromItselfGivesZeros)
{
    GridSpec g = cube_grid(1.0f, 5);
    Mol *mol = molecule_with_grid(g, ramp);
    TempFile file(macu_bytes(g, ramp), ".macu");
    ASSERT_EQ(readmacu(file.path(), GRID_SUBTRACT), 1);
    EXPECT_EQ(mol->cubemin, 0.0f);
    EXPECT_EQ(mol->cubemax, 0.0f);
    EXPECT_EQ(recorded('l').back(), " (a.u.) = 0.000000");
}

TEST_F(SurfaceTest, AddAndSubtractCompareCountsWithTheCurrentMolecule)
{
    GridSpec g = cube_grid(1.0f, 4);
    Mol *first = molecule_with_grid(g, ramp, "first.macu");
    // Another molecule reads a grid of other counts; the module counts are now its.
    add_mol("second");
    molecule_with_grid(cube_grid(1.0f, 6), ramp, "second.macu");
    actualmol = first;
    GridSnapshot before = snapshot(first);
    TempFile fits(macu_bytes(g, ramp), ".macu");
    EXPECT_EQ(readmacu(fits.path(), GRID_ADD), 1);
    EXPECT_FLOAT_EQ(first->cube_value[1][2][3], 2.0f * before.values[1][2][3] / 2.0f);

    clear_recorded_messages();
    GridSnapshot now = snapshot(first);
    TempFile other(macu_bytes(cube_grid(1.0f, 6), ramp), ".macu");
    EXPECT_EQ(readmacu(other.path(), GRID_ADD), 0);
    EXPECT_EQ(recorded('i'), std::vector<std::string>{"The two macu-files don't correspond!"});
    expect_unchanged(first, now);
}

TEST_F(SurfaceTest, AddOrSubtractWithoutAGridIsRefused)
{
    Mol *mol = add_mol("empty");
    TempFile file(macu_bytes(cube_grid(1.0f, 3), ramp), ".macu");
    for (int mode : {GRID_ADD, GRID_SUBTRACT}) {
        clear_recorded_messages();
        EXPECT_EQ(readmacu(file.path(), mode), 0);
        EXPECT_EQ(read_gcube(file.path(), mode), 0);
        EXPECT_EQ(read_t41(file.path(), mode, "Density"), 0);
        EXPECT_EQ(recorded('i').size(), 3u);
        EXPECT_EQ(recorded('i')[0], "no grid to add to or subtract from:\nload one first");
        EXPECT_EQ(mol->cube_value, nullptr);
        EXPECT_EQ(mol->got_macufile, 0);
    }
}

TEST_F(SurfaceTest, ReadersWithoutAMoleculeOnlyLog)
{
    TempFile file(macu_bytes(cube_grid(1.0f, 3), ramp), ".macu");
    EXPECT_EQ(readmacu(file.path(), GRID_LOAD), 0);
    EXPECT_EQ(read_gcube(file.path(), GRID_LOAD), 0);
    EXPECT_EQ(read_t41(file.path(), GRID_LOAD, "Density"), 0);
    EXPECT_EQ(recorded('l'), (std::vector<std::string>{"readmacu : no molecule loaded",
                                                       "readgcube: no molecule loaded",
                                                       "read_t41: no molecule loaded"}));
}

TEST_F(SurfaceTest, BadMacuFilesLeaveThePreviousGrid)
{
    GridSpec g = cube_grid(1.0f, 4);
    std::string good = macu_bytes(g, ramp);
    auto with_counts = [&](int32_t a, int32_t b, int32_t c) {
        std::string s = good;
        memcpy(&s[28], &a, 4);
        memcpy(&s[32], &b, 4);
        memcpy(&s[36], &c, 4);
        return s;
    };
    std::string big_endian = good;
    std::swap(big_endian[0], big_endian[3]);
    struct Case {
        const char *what;
        std::string bytes;
        const char *message;
    };
    const Case cases[] = {
        {"empty", "", "wrong magic number!"},
        {"big-endian", big_endian, "wrong magic number!"},
        {"header cut", good.substr(0, 30), "macu-file too short for its header"},
        {"one plane missing", good.substr(0, good.size() - (8 + 4 * 16)),
         "macu-file of wrong size:\n332 bytes expected"},
        {"one byte more", good + "x", "macu-file of wrong size:\n332 bytes expected"},
        {"count 0", with_counts(0, 4, 4), "bad grid size 0 x 4 x 4\n(2 to 32767 nodes per axis)"},
        {"count 1", with_counts(4, 1, 4), "bad grid size 4 x 1 x 4\n(2 to 32767 nodes per axis)"},
        {"count 2^31", with_counts(4, 4, INT32_MIN),
         "bad grid size 4 x 4 x -2147483648\n(2 to 32767 nodes per axis)"},
        {"count 32768", with_counts(32768, 4, 4),
         "bad grid size 32768 x 4 x 4\n(2 to 32767 nodes per axis)"},
        // Would need 140 TB: refused by the size check before anything is allocated.
        {"huge counts", with_counts(32767, 32767, 32767),
         "macu-file of wrong size:\n140724604108832 bytes expected"},
    };
    Mol *mol = molecule_with_grid(
        cube_grid(2.0f, 3), [](float x, float, float) { return x; }, "kept.macu");
    GridSnapshot before = snapshot(mol);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        clear_recorded_messages();
        TempFile file(c.bytes, ".macu");
        EXPECT_EQ(readmacu(file.path(), GRID_LOAD), 0);
        EXPECT_EQ(recorded('i'), std::vector<std::string>{c.message});
        expect_unchanged(mol, before);
    }
    clear_recorded_messages();
    EXPECT_EQ(readmacu("/nonexistent/grid.macu", GRID_LOAD), 0);
    EXPECT_EQ(recorded('i'), std::vector<std::string>{"can't open /nonexistent/grid.macu \n"});
    expect_unchanged(mol, before);
}

TEST_F(SurfaceTest, OutOfMemoryForTheValuesKeepsTheOldGrid)
{
    Mol *mol = molecule_with_grid(cube_grid(2.0f, 3), ramp, "kept.macu");
    GridSnapshot before = snapshot(mol);
    clear_recorded_messages();
    TempFile file(macu_bytes(cube_grid(1.0f, 4), ramp), ".macu");
    mem_fail_after(0);
    EXPECT_EQ(readmacu(file.path(), GRID_LOAD), 0);
    mem_fail_after(-1);
    EXPECT_EQ(recorded('i'),
              std::vector<std::string>{" can't allocate enough memory for the cube-values\n"});
    expect_unchanged(mol, before);
}

TEST_F(SurfaceTest, ALoadReleasesTheOldGridAndNamesTheNewOne)
{
    Mol *mol = molecule_with_grid(cube_grid(2.0f, 3), ramp, "old.macu");
    free_cutplane(mol->plane); // the read gave the old grid its cut plane
    mol->plane = (Cutplane *)mem_calloc(1, sizeof(Cutplane)); // freed with the old grid
    TempFile file(
        macu_bytes(cube_grid(1.0f, 5),
                   [](float x, float y, float z) { return 1.0f - (x * x + y * y + z * z); }),
        ".macu");
    ASSERT_EQ(readmacu(file.path(), GRID_LOAD), 1);
    std::string base = std::string(file.path()).substr(std::string(file.path()).rfind('/') + 1);
    EXPECT_EQ(std::string(macu_name), base);
    EXPECT_EQ(mol->box.nx, 5);
    cutoff = 0.5f;
    ASSERT_EQ(cubes(), 1);
    EXPECT_EQ(std::string(actualsurf->name), base);
}

TEST_F(SurfaceTest, Free3DReleasesTheGridAndItsState)
{
    Mol *mol = molecule_with_grid(cube_grid(1.0f, 4), ramp);
    cutoff = mol->cutoff = 0.5f;
    free_3D(mol);
    EXPECT_EQ(mol->cube_value, nullptr);
    EXPECT_EQ(mol->got_macufile, 0);
    EXPECT_EQ(mol->plane, nullptr);
    EXPECT_EQ(mol->cubemax, 0.0f);
    EXPECT_EQ(mol->cutoff, 0.0f);
    EXPECT_EQ(cutoff, 0.0f);
    EXPECT_EQ(cubemax, 0.0f);
    EXPECT_EQ(macu_name[0], '\0');
    free_3D(nullptr);
}

TEST_F(SurfaceTest, TinyValuesCountAsZeroInTheRange)
{
    Mol *mol = molecule_with_grid(cube_grid(1.0f, 3),
                                  [](float x, float, float) { return x > 0.5f ? 5e-7f : 1e-7f; });
    EXPECT_EQ(mol->cubemax, 0.0f);
    EXPECT_EQ(mol->cubemin, 0.0f);
}

// ---- Gaussian cube files ----

namespace
{

std::string cube_text(const std::string &counts_and_axes, const std::string &values,
                      const std::string &atoms = "    1   -1.0 -1.0 -1.0\n",
                      const std::string &atom_lines = "    1 1.0 0.0 0.0 0.0\n")
{
    return " title\n comment\n" + atoms + counts_and_axes + atom_lines + values;
}

const char *AXES_2 = "    2 1.0 0.0 0.0\n    2 0.0 1.0 0.0\n    2 0.0 0.0 1.0\n";

} // namespace

TEST_F(SurfaceTest, CubeValuesRunZFastestAndSurplusLandsOnTheLastNode)
{
    Mol *mol = add_mol("cube");
    TempFile file(cube_text(AXES_2, "1 2 3 4\n5 6\n7 8 9 10\n"), ".cube");
    ASSERT_EQ(read_gcube(file.path(), GRID_LOAD), 1);
    float ***v = mol->cube_value;
    EXPECT_EQ(v[0][0][0], 1.0f);
    EXPECT_EQ(v[1][0][0], 2.0f);  // z next
    EXPECT_EQ(v[0][1][0], 3.0f);  // then y
    EXPECT_EQ(v[0][0][1], 5.0f);  // then x
    EXPECT_EQ(v[1][1][1], 10.0f); // 8, 9, 10 all land on the last node
    EXPECT_EQ(v[0][1][1], 7.0f);
    EXPECT_NEAR(mol->box.x1, -BOHR, 1e-6);
    EXPECT_NEAR(mol->box.x2, 0.0f, 1e-6);
}

TEST_F(SurfaceTest, NegativeCubeCountsGiveAngstromAxes)
{
    Mol *mol = add_mol("cube");
    TempFile file(
        cube_text("   -2 0.5 0.0 0.0\n   -2 0.0 0.5 0.0\n   -2 0.0 0.0 0.5\n", "1 2 3 4 5 6 7 8\n"),
        ".cube");
    ASSERT_EQ(read_gcube(file.path(), GRID_LOAD), 1);
    EXPECT_EQ(mol->box.nx, 2);
    EXPECT_FLOAT_EQ(mol->box.x1, -1.0f);
    EXPECT_FLOAT_EQ(mol->box.x2, -0.5f);
}

TEST_F(SurfaceTest, BadCubeFilesLeaveThePreviousGrid)
{
    struct Case {
        const char *what;
        std::string text;
        const char *message;
    };
    const Case cases[] = {
        {"empty", "", "can't read the cube-file:\nno atom count and origin"},
        {"binary", std::string("\x01\x02\x00\xff\n\n\n\n", 8),
         "can't read the cube-file:\nno atom count and origin"},
        {"missing values", cube_text(AXES_2, "1 2 3 4 5\n"),
         "can't read the cube-file:\n5 values of 8"},
        {"garbage", cube_text(AXES_2, "1 2 3 x 4 5 6 7 8\nabc\n"),
         "can't read the cube-file:\n3 values of 8"},
        {"axis line missing", cube_text("    2 1.0 0.0 0.0\n", ""),
         "can't read the cube-file:\nno axis line"},
        {"count 1", cube_text("    1 1.0 0.0 0.0\n    2 0.0 1.0 0.0\n    2 0.0 0.0 1.0\n", "1 2\n"),
         "bad grid size 1 x 2 x 2\n(2 to 32767 nodes per axis)"},
        {"count -1", cube_text("   -1 1.0 0.0 0.0\n    2 0.0 1.0 0.0\n    2 0.0 0.0 1.0\n", "1\n"),
         "bad grid size 1 x 2 x 2\n(2 to 32767 nodes per axis)"},
        {"count 2^31",
         cube_text("    2147483648 1.0 0.0 0.0\n    2 0.0 1.0 0.0\n    2 0.0 0.0 1.0\n", "1\n"),
         "bad grid size 2147483648 x 2 x 2\n(2 to 32767 nodes per axis)"},
        {"huge atom count", cube_text(AXES_2, "1 2 3 4 5 6 7 8\n", "  2000000000 0 0 0\n"),
         "can't read the cube-file:\nfewer atoms than announced"},
        // Counts below the range of long long, whose negation would overflow.
        {"atom count -10^20",
         cube_text(AXES_2, "1 2 3 4 5 6 7 8\n", "  -100000000000000000000 0 0 0\n"),
         "can't read the cube-file:\nno atom count and origin"},
        {"axis count -10^20",
         cube_text("   -100000000000000000000 1.0 0.0 0.0\n    2 0.0 1.0 0.0\n    2 0.0 0.0 1.0\n",
                   "1 2 3 4 5 6 7 8\n"),
         "can't read the cube-file:\nno axis line"},
        {"skewed axes",
         cube_text("    2 1.0 0.1 0.0\n    2 0.0 1.0 0.0\n    2 0.0 0.0 1.0\n",
                   "1 2 3 4 5 6 7 8\n"),
         "cube-file axes not along x, y and z:\nonly axis-aligned grids can be read"},
        {"zero step",
         cube_text("    2 0.0 0.0 0.0\n    2 0.0 1.0 0.0\n    2 0.0 0.0 1.0\n",
                   "1 2 3 4 5 6 7 8\n"),
         "bad grid extent:\nthe lattice spacing is 0 or not a number"},
        {"two orbitals", cube_text(AXES_2, "    2 4 5\n1 2 3 4 5 6 7 8\n", "   -1 -1 -1 -1\n"),
         "Can do only one orbital at a time"},
        {"orbital line missing", cube_text(AXES_2, "", "   -1 -1 -1 -1\n"),
         "can't read the cube-file:\nno orbital line"},
        // A gradient cube (four values per node, as orbkit writes) is no scalar grid.
        {"four values per node",
         cube_text(AXES_2, std::string(32, '1').replace(1, 30, 30, ' ') + "\n",
                   "    1   -1.0 -1.0 -1.0    4\n"),
         "cube-file with several values per point:\nonly one value per point can be read"},
    };
    Mol *mol = molecule_with_grid(cube_grid(2.0f, 3), ramp, "kept.macu");
    GridSnapshot before = snapshot(mol);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        clear_recorded_messages();
        TempFile file(c.text, ".cube");
        EXPECT_EQ(read_gcube(file.path(), GRID_LOAD), 0);
        EXPECT_EQ(recorded('i'), std::vector<std::string>{c.message});
        expect_unchanged(mol, before);
    }
}

TEST_F(SurfaceTest, CubeAddComparesCounts)
{
    Mol *mol = add_mol("cube");
    TempFile file(cube_text(AXES_2, "1 2 3 4 5 6 7 8\n"), ".cube");
    ASSERT_EQ(read_gcube(file.path(), GRID_LOAD), 1);
    ASSERT_EQ(read_gcube(file.path(), GRID_ADD), 1);
    EXPECT_EQ(mol->cube_value[1][1][1], 16.0f);
    TempFile other(cube_text("    3 1.0 0.0 0.0\n    2 0.0 1.0 0.0\n    2 0.0 0.0 1.0\n",
                             "1 2 3 4 5 6 7 8 9 10 11 12\n"),
                   ".cube");
    EXPECT_EQ(read_gcube(other.path(), GRID_SUBTRACT), 0);
    EXPECT_EQ(recorded('i').back(), "The two gcube-files don't correspond!");
    EXPECT_EQ(mol->cube_value[1][1][1], 16.0f);
}

// ---- ADF TAPE41 dumps ----

namespace
{

// A dump of a 2 x 2 x 2 grid with the fields the reader looks for; `fields` follows the grid.
std::string t41_text(const std::string &fields)
{
    return "Grid\nStart_point\n 3 2 2\n -1.0 -2.0 -3.0\n"
           "Grid\nnr of points x\n 1 1 1\n 2\n"
           "Grid\nnr of points y\n 1 1 1\n 2\n"
           "Grid\nnr of points z\n 1 1 1\n 2\n"
           "Grid\nx-vector\n 3 2 2\n 0.5 0.0 0.0\n"
           "Grid\ny-vector\n 3 2 2\n 0.0 1.0 0.0\n"
           "Grid\nz-vector\n 3 2 2\n 0.0 0.0 2.0\n" +
           fields;
}

} // namespace

TEST_F(SurfaceTest, Tape41DensitiesRestrictedAndUnrestricted)
{
    Mol *mol = add_mol("adf");
    TempFile restricted(t41_text("SCF\nDensity \n 8 2 2\n 1 2 3 4\n 5 6 7 8\n"), ".t41");
    ASSERT_EQ(read_t41(restricted.path(), GRID_LOAD, "Density"), 1);
    EXPECT_EQ(mol->cube_value[0][0][1], 2.0f); // x fastest
    EXPECT_EQ(mol->cube_value[1][1][1], 8.0f);
    EXPECT_NEAR(mol->box.x1, -BOHR, 1e-6);
    EXPECT_NEAR(mol->box.x2, -0.5f * BOHR, 1e-6);
    EXPECT_NEAR(mol->box.z2, -1.0f * BOHR, 1e-6);
    EXPECT_TRUE(has_line('l', "reading"));

    TempFile unrestricted(t41_text("SCF\nDensity_A\n 8 2 2\n 1 2 3 4 5 6 7 8\n"
                                   "SCF\nDensity_B\n 8 2 2\n 0.5 0.5 0.5 0.5 1 1 1 1\n"),
                          ".t41");
    copy_text(t41cont, sizeof t41cont, "Spin");
    ASSERT_EQ(read_t41(unrestricted.path(), GRID_LOAD, t41cont), 1);
    EXPECT_EQ(mol->cube_value[0][0][0], 0.5f);
    EXPECT_EQ(mol->cube_value[1][1][1], 7.0f);
    EXPECT_STREQ(t41cont, "Spin");
    ASSERT_EQ(read_t41(unrestricted.path(), GRID_LOAD, "Density"), 1);
    EXPECT_EQ(mol->cube_value[0][0][0], 1.5f);
    EXPECT_EQ(mol->cube_value[1][1][1], 9.0f);
}

TEST_F(SurfaceTest, Tape41OtherFieldsUseTheirLastOccurrence)
{
    // An orbital field: the section line, the orbital's line and the count line precede the
    // values; the last section of that name is read.
    Mol *mol = add_mol("adf");
    TempFile file(t41_text("SCF_A \n 1\n 8 2 2\n 9 9 9 9 9 9 9 9\n"
                           "SCF_A \n 2\n 8 2 2\n 1 2 3 4 5 6 7 8\n"),
                  ".t41");
    ASSERT_EQ(read_t41(file.path(), GRID_LOAD, "SCF_A"), 1);
    EXPECT_EQ(mol->cube_value[0][0][0], 1.0f);
    EXPECT_EQ(mol->cube_value[1][1][1], 8.0f);
}

TEST_F(SurfaceTest, BadTape41DumpsLeaveThePreviousGrid)
{
    struct Case {
        const char *what;
        std::string text;
        const char *message;
    };
    std::string grid = t41_text("");
    const Case cases[] = {
        {"empty", "", "can't find start-point\n"},
        {"no x-vector", grid.substr(0, grid.find("Grid\nx-vector")), "can't find x-vector\n"},
        {"no density", grid, "can't find Density\n"},
        {"missing value", t41_text("SCF\nDensity \n 8 2 2\n 1 2 3 4 5\n"),
         "can't read value 0 in plane 1\n"},
        {"no beta", t41_text("SCF\nDensity_A\n 8 2 2\n 1 2 3 4 5 6 7 8\n"), "can't find Density\n"},
    };
    Mol *mol = molecule_with_grid(cube_grid(2.0f, 3), ramp, "kept.macu");
    GridSnapshot before = snapshot(mol);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        clear_recorded_messages();
        TempFile file(c.text, ".t41");
        EXPECT_EQ(read_t41(file.path(), GRID_LOAD, "Density"), 0);
        EXPECT_EQ(recorded('i'), std::vector<std::string>{c.message});
        expect_unchanged(mol, before);
    }
}

TEST_F(SurfaceTest, ShortTextGridsClaimingHugeCountsAllocateNothing)
{
    // A few bytes announcing 1000 x 1000 x 1000 nodes (4 GB of values) are found too short
    // before the grid is allocated: with every allocation failing the message is still the one
    // about the values, and a long enough file of the same counts would be read.
    const std::string huge = "    1000 0.1 0.0 0.0\n    1000 0.0 0.1 0.0\n    1000 0.0 0.0 0.1\n";
    std::string t41 = t41_text("SCF\nDensity \n 8 2 2\n 1 2 3\n");
    for (const char *axis : {"x", "y", "z"}) {
        const std::string count = std::string("nr of points ") + axis + "\n 1 1 1\n";
        t41.replace(t41.find(count + " 2\n"), count.size() + 3, count + " 1000\n");
    }
    Mol *mol = molecule_with_grid(cube_grid(2.0f, 3), ramp, "kept.macu");
    GridSnapshot before = snapshot(mol);
    TempFile cube(cube_text(huge, "1 2 3\n"), ".cube"), dump(t41, ".t41");
    clear_recorded_messages();
    mem_fail_after(0);
    EXPECT_EQ(read_gcube(cube.path(), GRID_LOAD), 0);
    mem_fail_after(0);
    EXPECT_EQ(read_t41(dump.path(), GRID_LOAD, "Density"), 0);
    mem_fail_after(-1);
    EXPECT_EQ(recorded('i'), (std::vector<std::string>{"can't read the cube-file:\n3 values of "
                                                       "1000000000",
                                                       "can't read value 0 in plane 0\n"}));
    expect_unchanged(mol, before);
}

TEST_F(SurfaceTest, Tape41CountsBeyondAnyGridAreRefused)
{
    // strtoll's range error and counts whose n - 1 overflows were taken as they came.
    const char *counts[] = {"99999999999999999999", "-9223372036854775808", "0", "-5",
                            "2147483648"};
    for (const char *count : counts) {
        SCOPED_TRACE(count);
        reset_all_globals();
        Mol *mol = molecule_with_grid(cube_grid(2.0f, 3), ramp, "kept.macu");
        GridSnapshot before = snapshot(mol);
        std::string t41 = t41_text("SCF\nDensity \n 8 2 2\n 1 2 3 4\n 5 6 7 8\n");
        const std::string field = "nr of points y\n 1 1 1\n";
        t41.replace(t41.find(field + " 2\n"), field.size() + 3, field + " " + count + "\n");
        TempFile dump(t41, ".t41");
        testing::internal::CaptureStderr();
        EXPECT_EQ(read_t41(dump.path(), GRID_LOAD, "Density"), 0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "nr of points y out of range\n");
        expect_unchanged(mol, before);
    }
}

TEST_F(SurfaceTest, GridsBeyondTheNodeLimitAreRefused)
{
    // A sparse .macu file whose header matches its 8.6 GB was read into memory.
    const int n = 1290; // 1290^3 = 2.15e9 nodes
    std::string header;
    put_word(header, MACU_MAGIC);
    for (float e : {0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f})
        put_float(header, e);
    for (int k = 0; k < 3; k++)
        put_word(header, n);
    put_word(header, MACU_MAGIC);
    TempFile sparse(header, ".macu");
    const long long plane = 8 + 4LL * n * n;
    ASSERT_EQ(truncate(sparse.path(), (off_t)(header.size() + plane * n)), 0);
    Mol *mol = molecule_with_grid(cube_grid(2.0f, 3), ramp, "kept.macu");
    GridSnapshot before = snapshot(mol);
    clear_recorded_messages();
    EXPECT_EQ(readmacu(sparse.path(), GRID_LOAD), 0);
    EXPECT_EQ(recorded('i'),
              std::vector<std::string>{"grid of 2146689000 nodes:\nat most 268435456 are taken"});
    expect_unchanged(mol, before);

    // The command line: 10^10 nodes, some 40 GB of output, were accepted.
    OutFile out(".macu");
    std::string stdout_text;
    const int status =
        run_command(std::string(cli_path()) + " grid -mld " + test_data("psi4/h2o_pure.molden") +
                        " --what density --points 2155 2155 2155 --out " + out.path + " 2>&1",
                    &stdout_text);
    EXPECT_EQ(status, 1);
    EXPECT_NE(stdout_text.find("at most 268435456 are taken"), std::string::npos) << stdout_text;
    EXPECT_FALSE(file_present(out.path));
}
