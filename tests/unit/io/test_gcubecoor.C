// tests/unit/io/test_gcubecoor.C: the atoms of Gaussian cube files as a molecule: real files of
// three writers against their own numbers, the frame shared with the grid read afterwards, and
// empty, truncated, binary and hostile files that must add nothing.
#include <cmath>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/codes.h"
#include "core/orvalis.h"
#include "io/gcubecoor.h"
#include "surface/grid.h"
#include "tests/support/model_test.h"

namespace
{

const double BOHR = 0.529177249;

struct Atom {
    int ord;
    double x, y, z; // bohr, as printed in the file
};

int molecules(void)
{
    int n = 0;
    for (Mol *m = firstmol; m; m = m->next)
        n++;
    return n;
}

std::string with_path(const char *format, const std::string &path)
{
    std::string text(format);
    text.replace(text.find("%s"), 2, path);
    return text;
}

void expect_atoms(const Mol *mol, const std::vector<Atom> &atoms, double unit)
{
    ASSERT_EQ(mol->natoms, (int)atoms.size());
    const AtoM *a = mol->firstatom;
    for (size_t i = 0; i < atoms.size(); i++, a = a->next) {
        SCOPED_TRACE(i + 1);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->ord, atoms[i].ord);
        EXPECT_NEAR(a->coord[0], atoms[i].x * unit, 1e-5);
        EXPECT_NEAR(a->coord[1], atoms[i].y * unit, 1e-5);
        EXPECT_NEAR(a->coord[2], atoms[i].z * unit, 1e-5);
    }
}

} // namespace

TEST_F(ModelTest, ReadGcubecoorTakesTheAtomsOfRealCubesInAngstrom)
{
    struct Case {
        const char *file;
        std::vector<Atom> atoms; // copied from the file's atom lines
        int bonds;
    };
    const Case cases[] = {
        // Negative count -3 with the extra column on the count line and the orbital line.
        {"cube/cubegen_h2o_rhf_sph_mo.cube",
         {{1, -0.0, 1.682119, -0.951044}, {8, 0.0, 0.0, 0.237761}, {1, -0.0, -1.682119, -0.951044}},
         2},
        {"cube/cubegen_h2o_5points.cube",
         {{8, 0.010866, 0.008050, -0.005688},
          {1, 0.521338, 1.674524, 0.476041},
          {1, 1.138692, -0.445560, -1.344351}},
         2},
        {"cube/orca_NH3.mo4a.cube",
         {{7, 0.0, -0.0, -0.127636},
          {1, 1.598711, -0.758169, 0.591141},
          {1, -0.142762, 1.763609, 0.591141},
          {1, -1.455950, -1.005440, 0.591141}},
         3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        reset_all_globals();
        const std::string path = test_data(c.file);
        read_gcubecoor(path.c_str());
        ASSERT_EQ(molecules(), 1);
        ASSERT_EQ(actualmol, firstmol);
        EXPECT_STREQ(actualmol->filename, path.c_str());
        expect_atoms(actualmol, c.atoms, BOHR);
        EXPECT_EQ(actualmol->nbonds, c.bonds);
        EXPECT_TRUE(recorded('i').empty());
        std::vector<std::string> log = recorded('l');
        ASSERT_GE(log.size(), 2u);
        EXPECT_EQ(log[log.size() - 2], "only coordinates read");
        EXPECT_EQ(log.back(), "read grid using \"Surface\"");
    }
}

TEST_F(ModelTest, ReadGcubecoorReadsTheTwentyAtomsOfALargeCube)
{
    const std::string path = shared_data("cube/nwchem_cn9-homo.cube");
    if (!file_present(path))
        FAIL() << path << " is absent";
    read_gcubecoor(path.c_str());
    ASSERT_EQ(molecules(), 1);
    ASSERT_EQ(actualmol->natoms, 20);
    // First and last atom lines of the file.
    EXPECT_EQ(actualmol->firstatom->ord, 6);
    EXPECT_NEAR(actualmol->firstatom->coord[1], 6.787573 * BOHR, 1e-5);
    EXPECT_NEAR(actualmol->firstatom->coord[2], -0.781016 * BOHR, 1e-5);
    int carbons = 0, nitrogens = 0, hydrogens = 0;
    for (const AtoM *a = actualmol->firstatom; a; a = a->next) {
        carbons += a->ord == 6;
        nitrogens += a->ord == 7;
        hydrogens += a->ord == 1;
    }
    EXPECT_EQ(carbons + nitrogens + hydrogens, 20);
    EXPECT_GT(actualmol->nbonds, 18); // one connected molecule at least
}

TEST_F(ModelTest, ReadGcubecoorTakesANegativeCountByItsAbsoluteValue)
{
    TempFile file("two oxygens\ncomment\n"
                  "   -2    0.000000    0.000000    0.000000\n"
                  "    2    1.000000    0.000000    0.000000\n"
                  "    2    0.000000    1.000000    0.000000\n"
                  "    2    0.000000    0.000000    1.000000\n"
                  "    8    8.0    0.0    0.0    1.0\n"
                  "    8    8.0    0.0    0.0    3.3\n"
                  "    1    1\n"
                  "  1.0 2.0 3.0 4.0 5.0 6.0 7.0 8.0\n",
                  ".cube");
    read_gcubecoor(file.path());
    ASSERT_EQ(molecules(), 1);
    ASSERT_EQ(actualmol->natoms, 2);
    const AtoM *o = actualmol->firstatom;
    EXPECT_EQ(o->ord, 8);
    EXPECT_FLOAT_EQ(o->coord[0], 0.0f);
    EXPECT_FLOAT_EQ(o->coord[1], 0.0f);
    EXPECT_FLOAT_EQ(o->coord[2], 0.529177249f);
    EXPECT_FLOAT_EQ(o->next->coord[2], 3.3f * 0.529177249f);
}

// A cube of several orbitals ("3 4 5 6" after the atoms) still gives its atoms; the grid reader
// then refuses the values and the molecule stays as it is.
TEST_F(ModelTest, ReadGcubecoorReadsTheAtomsOfACubeOfSeveralOrbitals)
{
    TempFile file("three orbitals\ncomment\n"
                  "   -1   -1.0   -1.0   -1.0\n"
                  "    2    2.0    0.0    0.0\n"
                  "    2    0.0    2.0    0.0\n"
                  "    2    0.0    0.0    2.0\n"
                  "    7    7.0    0.5   -0.5    0.25\n"
                  "    3    4    5    6\n"
                  "  1 2 3   1 2 3   1 2 3   1 2 3   1 2 3   1 2 3   1 2 3   1 2 3\n",
                  ".cube");
    read_gcubecoor(file.path());
    ASSERT_EQ(molecules(), 1);
    expect_atoms(actualmol, {{7, 0.5, -0.5, 0.25}}, BOHR);
    EXPECT_EQ(read_gcube(file.path(), GRID_LOAD), 0);
    EXPECT_EQ(recorded('i').back(), "Can do only one orbital at a time");
    EXPECT_EQ(actualmol->cube_value, nullptr);
    EXPECT_EQ(actualmol->natoms, 1);
}

// The grid read from the same file afterwards lies in the molecule's frame: the oxygen of the
// cubegen water orbital sits on node (1, 1, 1) of its 3 x 3 x 3 grid, and a cube in Angstrom
// (negative axis counts) keeps its atom on its node too.
TEST_F(ModelTest, ReadGcubecoorAndTheGridOfTheSameFileShareOneFrame)
{
    TempFile angstrom("cube in Angstrom\ncomment\n"
                      "    1   -1.000000   -2.000000    0.500000\n"
                      "   -3    1.000000    0.000000    0.000000\n"
                      "   -3    0.000000    2.000000    0.000000\n"
                      "   -3    0.000000    0.000000    0.250000\n"
                      "    6    6.000000    0.000000    2.000000    0.750000\n"
                      "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27\n",
                      ".cube");
    struct Case {
        std::string path;
        int atom; // 1-based index of the atom on the node
        int node[3];
    };
    const Case cases[] = {{test_data("cube/cubegen_h2o_rhf_sph_mo.cube"), 2, {1, 1, 1}},
                          {angstrom.path(), 1, {1, 2, 1}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        reset_all_globals();
        read_gcubecoor(c.path.c_str());
        ASSERT_EQ(molecules(), 1);
        Mol *mol = actualmol;
        ASSERT_EQ(read_gcube(c.path.c_str(), GRID_LOAD), 1);
        ASSERT_EQ(actualmol, mol);
        ASSERT_EQ(mol->box.nx, 3);
        const AtoM *a = mol->firstatom;
        for (int i = 1; i < c.atom; i++)
            a = a->next;
        const float lo[3] = {mol->box.x1, mol->box.y1, mol->box.z1};
        const float hi[3] = {mol->box.x2, mol->box.y2, mol->box.z2};
        const int n[3] = {mol->box.nx, mol->box.ny, mol->box.nz};
        for (int k = 0; k < 3; k++) {
            SCOPED_TRACE(k);
            float node = lo[k] + (float)c.node[k] * (hi[k] - lo[k]) / (float)(n[k] - 1);
            EXPECT_NEAR(a->coord[k], node, 1e-5);
        }
    }
}

TEST_F(ModelTest, ReadGcubecoorLogsAnUnknownElementAndTakesHydrogen)
{
    TempFile file("c\nc\n 1 0 0 0\n 2 1 0 0\n 2 0 1 0\n 2 0 0 1\n 200 0.0 1.0 2.0 3.0\n", ".cube");
    read_gcubecoor(file.path());
    ASSERT_EQ(molecules(), 1);
    EXPECT_EQ(actualmol->firstatom->ord, 1);
    std::vector<std::string> log = recorded('l');
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[0], "Unknown atom type 200,");
    EXPECT_EQ(log[1], "   set as hydrogen!");
}

TEST_F(ModelTest, ReadGcubecoorAddsNothingFromBrokenFiles)
{
    const std::string axes = " 3 1 0 0\n 3 0 1 0\n 3 0 0 1\n";
    const std::string long_blank(200, ' ');
    static const char elf[] = "\x7f"
                              "ELF\x02\x01\x01\0\0\0\n\xff\xfe\n\x03\0\0";
    struct Case {
        const char *name;
        std::string content;
        const char *message; // "%s" stands for the path
    };
    const Case cases[] = {
        {"empty", "", "No atoms in\n%s !"},
        {"two comment lines only", "a\nb\n", "No atoms in\n%s !"},
        {"count zero", "a\nb\n 0 0 0 0\n" + axes, "No atoms in\n%s !"},
        {"count not a number", "a\nb\n x 0 0 0\n" + axes + " 8 8 0 0 0\n", "No atoms in\n%s !"},
        {"binary", std::string(elf, sizeof elf - 1), "No atoms in\n%s !"},
        {"ends before its atoms", "a\nb\n 3 0 0 0\n" + axes + " 8 8 0 0 0\n",
         "can't read atom 2 of 3 in\n%s !"},
        {"ends in the axes", "a\nb\n 2 0 0 0\n 3 1 0 0\n", "can't read atom 1 of 2 in\n%s !"},
        {"hostile count", "a\nb\n 2147483647 0 0 0\n" + axes + " 8 8 0 0 0\n",
         "can't read atom 2 of 2147483647 in\n%s !"},
        {"count beyond int", "a\nb\n -99999999999999999999 0 0 0\n" + axes + " 8 8 0 0 0\n",
         "can't read atom 2 of 2147483647 in\n%s !"},
        {"atom line short", "a\nb\n 1 0 0 0\n" + axes + " 8 8 0 0\n",
         "can't read atom 1 of 1 in\n%s !"},
        {"not finite", "a\nb\n 1 0 0 0\n" + axes + " 8 8 nan 0 0\n",
         "can't read atom 1 of 1 in\n%s !"},
        // The numbers sit past the 131 characters a line is read to.
        {"numbers beyond the line width", "a\nb\n 1 0 0 0\n" + axes + long_blank + " 8 8 0 0 0\n",
         "can't read atom 1 of 1 in\n%s !"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        reset_all_globals();
        TempFile file(c.content, ".cube");
        read_gcubecoor(file.path());
        EXPECT_EQ(firstmol, nullptr);
        EXPECT_EQ(actualmol, nullptr);
        ASSERT_EQ(recorded('i').size(), 1u);
        EXPECT_EQ(recorded('i')[0], with_path(c.message, file.path()));
    }
    reset_all_globals();
    read_gcubecoor("/nonexistent/dir/water.cube");
    EXPECT_EQ(firstmol, nullptr);
    ASSERT_EQ(recorded('i').size(), 1u);
    EXPECT_EQ(recorded('i')[0], "Can't open file\n/nonexistent/dir/water.cube !");
}

TEST_F(ModelTest, ReadGcubecoorAddsAMoleculeBesideTheOnesLoaded)
{
    const std::string path = test_data("cube/orca_NH3.mo4a.cube");
    read_gcubecoor(path.c_str());
    Mol *first = actualmol;
    read_gcubecoor(path.c_str());
    ASSERT_EQ(molecules(), 2);
    EXPECT_EQ(firstmol, first);
    EXPECT_EQ(actualmol, first->next);
    EXPECT_EQ(actualmol->natoms, 4);
}

TEST(CliInfo, GaussianCubeOptionReadsTheCubesAtoms)
{
    std::string out;
    const std::string path = test_data("cube/cubegen_h2o_rhf_sph_mo.cube");
    int status =
        run_command(std::string(cli_path()) + " info -gcb '" + path + "' 2>/dev/null", &out);
    ASSERT_EQ(status, 0) << out;
    nlohmann::json doc = nlohmann::json::parse(out, nullptr, false);
    ASSERT_FALSE(doc.is_discarded()) << out;
    ASSERT_EQ(doc["molecules"].size(), 1u);
    const nlohmann::json &mol = doc["molecules"][0];
    EXPECT_EQ(mol["natoms"], 3);
    EXPECT_EQ(mol["atoms"][1]["symbol"], "O");
    EXPECT_NEAR(mol["atoms"][1]["z"].get<double>(), 0.237761 * BOHR, 1e-5);
}
