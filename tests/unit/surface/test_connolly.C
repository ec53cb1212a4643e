// tests/unit/surface/test_connolly.C: the driver of the outside molecular-surface program: its
// parameter file, the conversion of its dots, and whole runs against a stand-in program
// (tests/data/connolly/ms) that puts six dots around every atom.
#include "surface/connolly.h"

#include "core/log.h"
#include "surface/dots.h"
#include "tests/support/model_test.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{

class ConnollyTest : public ModelTest
{
  protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        const char *old = getenv("ORVALIS");
        saved_ = old ? old : "";
        had_ = old != nullptr;
    }
    void TearDown() override
    {
        remove_connolly_files();
        if (had_)
            setenv("ORVALIS", saved_.c_str(), 1);
        else
            unsetenv("ORVALIS");
        ModelTest::TearDown();
    }
    Mol *water(void)
    {
        Mol *mol = add_mol("water.xyz");
        add_atom(8, 0.0f, 0.117f, 0.0f);
        add_atom(1, 0.757f, -0.467f, 0.0f);
        add_atom(1, -0.757f, -0.467f, 0.0f);
        return mol;
    }
    std::string dir_file(const char *name)
    {
        return std::string(connolly_directory()) + "/" + name;
    }
    std::string saved_;
    bool had_ = false;
};

std::vector<std::string> lines_of(const std::string &text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

TEST_F(ConnollyTest, ParameterFileOfWater)
{
    Mol *mol = water();
    radius_increment = 0.1f;
    ASSERT_EQ(connolly_params(mol), 1);
    std::vector<std::string> lines = lines_of(read_file(dir_file("fort.1")));
    ASSERT_EQ(lines.size(), 6u);
    char expect[128];
    snprintf(expect, sizeof expect, "%10.5f%10.5f%5d%5d%5d", 6.0, 1.4, 0, 2, 2);
    EXPECT_EQ(lines[0], expect); // long output off: output bit 2
    snprintf(expect, sizeof expect, "%5d%10.5f", 8, element[8].rvdw + 0.1f);
    EXPECT_EQ(lines[1], expect); // types in the order they first occur: O, then H
    snprintf(expect, sizeof expect, "%5d%10.5f", 1, element[1].rvdw + 0.1f);
    EXPECT_EQ(lines[2], expect);
    snprintf(expect, sizeof expect, "%10.5f%10.5f%10.5f%5d%5d%5d", 0.757, -0.467, 0.0, 1, 2, 1);
    EXPECT_EQ(lines[4], expect);

    conflag.lon = 1;
    conflag.bury = 1;
    ASSERT_EQ(connolly_params(mol), 1);
    lines = lines_of(read_file(dir_file("fort.1")));
    snprintf(expect, sizeof expect, "%10.5f%10.5f%5d%5d%5d", 6.0, 1.4, 1, 0, 2);
    EXPECT_EQ(lines[0], expect);
}

TEST_F(ConnollyTest, DummyAtomsAreListedWithoutATypeAndTooManyElementsAreRefused)
{
    Mol *mol = water();
    add_atom(0, 1.0f, 1.0f, 1.0f);
    ASSERT_EQ(connolly_params(mol), 1);
    std::vector<std::string> lines = lines_of(read_file(dir_file("fort.1")));
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0].substr(30, 5), "    2");
    EXPECT_EQ(lines[6].substr(30, 5), "    0");

    for (int ord = 2; ord <= 40; ord++)
        add_atom(ord, (float)ord, 0.0f, 0.0f);
    clear_recorded_messages();
    EXPECT_EQ(connolly_params(mol), 0);
    ASSERT_EQ(recorded('i').size(), 1u);
    EXPECT_NE(recorded('i')[0].find("at most 30"), std::string::npos);
}

TEST_F(ConnollyTest, ConversionMarksContactDotsAndKeepsShortLinesWithoutNormals)
{
    ASSERT_NE(connolly_directory(), nullptr);
    {
        std::ofstream out(dir_file("SURFACE"));
        out << "    1    1    1    1    1.0000    2.0000    3.0000  0.5000  1.0000  0.0000  0.0000 "
               " 0\n"
            << "    2    2    2    2   -1.0000    0.0000    0.5000  0.2500  0.0000  1.0000  0.0000 "
               " 0\n"
            << "\n"
            << "    3    3    3    2    4.0000    5.0000    6.0000  0.5000  0.0000  0.0000  "
               "1.0000\n";
    }
    {
        std::ofstream out(dir_file("fort.1"));
        out << "x\n";
    }
    ASSERT_EQ(to_molcad_format(), 1);
    std::vector<std::string> lines = lines_of(read_file(dir_file("connolly.ms")));
    ASSERT_EQ(lines.size(), 3u); // the empty line is no dot
    EXPECT_EQ(lines[0], "pff    1   H    1.000    2.000    3.000 SC  0.500  1.000  0.000  0.000");
    EXPECT_EQ(lines[1], "pff    2   H   -1.000    0.000    0.500 SR  0.250  0.000  1.000  0.000");
    EXPECT_EQ(lines[2], "pff    3   H    4.000    5.000    6.000 SR");
    EXPECT_FALSE(file_present(dir_file("SURFACE")));
    EXPECT_FALSE(file_present(dir_file("fort.1")));
    EXPECT_EQ(to_molcad_format(), 0); // no SURFACE any more
}

TEST_F(ConnollyTest, RunWithTheStandInGivesADotSurfaceAroundEveryAtom)
{
    Mol *mol = water();
    std::string program = test_data("connolly/ms");
    ASSERT_TRUE(file_present(program));
    setenv("ORVALIS", program.substr(0, program.rfind('/')).c_str(), 1);
    char cwd_before[4096];
    ASSERT_NE(getcwd(cwd_before, sizeof cwd_before), nullptr);
    connolly();
    char cwd_after[4096];
    ASSERT_NE(getcwd(cwd_after, sizeof cwd_after), nullptr);
    EXPECT_STREQ(cwd_before, cwd_after); // the program ran in its own directory
    ASSERT_NE(mol->firstsurf, nullptr);
    Surface *s = mol->lastsurf;
    ASSERT_EQ(s->npts, 18);
    EXPECT_EQ(s->ntri, 0);
    EXPECT_EQ(dotstate.nonormals, 1); // the stand-in's last line carries no normal
    // The first dot: the oxygen's van der Waals radius plus the probe along +x.
    float r = element[8].rvdw + probe_radius;
    float found = 1e9f;
    for (int i = 0; i < s->npts; i++) {
        float d = std::fabs(s->dot[i].v[0] - r) + std::fabs(s->dot[i].v[1] - 0.117f) +
                  std::fabs(s->dot[i].v[2]);
        if (d < found)
            found = d;
    }
    EXPECT_LT(found, 0.002f); // three decimals in the dot file, plus the reader's jitter
    std::vector<std::string> log = recorded('l');
    EXPECT_NE(std::find(log.begin(), log.end(), "generating connolly surface"), log.end());
}

TEST_F(ConnollyTest, FarCoordinatesKeepTheirTenCharacterFieldsAndBadSettingsAreRefused)
{
    // Beyond 1000 A "%10.5f" took eleven characters and shifted every later field the program
    // reads by column.
    struct Case {
        float x;
        const char *field;
    } cases[] = {{0.757f, "   0.75700"},    {-999.5f, "-999.50000"},   {-1234.567f, "-1234.5670"},
                 {98765.43f, "98765.4297"}, {-99999.9f, "-99999.898"}, {-1234567890.0f, nullptr}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.x);
        reset_all_globals();
        Mol *mol = add_mol("far");
        add_atom(6, c.x, 1.0f, -2.0f);
        clear_recorded_messages();
        if (!c.field) {
            EXPECT_EQ(connolly_params(mol), 0);
            EXPECT_EQ(recorded('i'),
                      std::vector<std::string>{"Coordinates too large\nfor the surface program"});
            continue;
        }
        ASSERT_EQ(connolly_params(mol), 1);
        std::vector<std::string> lines = lines_of(read_file(dir_file("fort.1")));
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[2], std::string(c.field) + "   1.00000  -2.00000    6    2    1");
        EXPECT_NEAR(std::stof(lines[2].substr(0, 10)), c.x, 1e-3f * std::max(1.0f, std::fabs(c.x)));
    }
    struct Setting {
        float density, probe;
        bool ok;
    } settings[] = {{6.0f, 1.4f, true},     {0.1f, 0.0f, true},  {100.0f, 10.0f, true},
                    {0.0f, 1.4f, false},    {1e6f, 1.4f, false}, {6.0f, -0.5f, false},
                    {6.0f, 1000.0f, false}, {NAN, 1.4f, false}};
    for (const Setting &c : settings) {
        SCOPED_TRACE(testing::Message() << c.density << " " << c.probe);
        reset_all_globals();
        Mol *mol = water();
        dot_density = c.density;
        probe_radius = c.probe;
        EXPECT_EQ(connolly_params(mol), c.ok ? 1 : 0);
    }
}

TEST_F(ConnollyTest, AFailingProgramKeepsTheSurfacesThereWere)
{
    // The stand-in's dots, then programs that end with a failing status: one after writing its
    // dots, one without; the first was installed as a surface, the second said only "No
    // surface points".
    Mol *mol = water();
    const std::string standin = test_data("connolly/ms");
    char dir[] = "/tmp/orvalis-failing-ms-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string program = std::string(dir) + "/ms";
    setenv("ORVALIS", standin.substr(0, standin.rfind('/')).c_str(), 1);
    connolly();
    ASSERT_NE(mol->firstsurf, nullptr);
    Surface *kept = mol->lastsurf;
    setenv("ORVALIS", dir, 1);
    struct Case {
        std::string script;
        const char *message;
    } cases[] = {{"sh '" + standin + "'; exit 3", "the surface program failed (exit 3)"},
                 {"exit 3", "the surface program failed (exit 3)"},
                 {"kill -9 $$", "the surface program failed (exit 137)"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.script);
        std::ofstream(program) << "#!/bin/sh\n" << c.script << "\n";
        ASSERT_EQ(chmod(program.c_str(), 0700), 0);
        clear_recorded_messages();
        connolly();
        ASSERT_EQ(recorded('i').size(), 1u);
        EXPECT_EQ(recorded('i')[0], c.message);
        EXPECT_EQ(mol->lastsurf, kept);
        EXPECT_EQ(mol->firstsurf, kept);
    }
    unlink(program.c_str());
    rmdir(dir);
}

TEST_F(ConnollyTest, RefusalsChangeNothing)
{
    connolly();
    EXPECT_EQ(recorded('l'), std::vector<std::string>{"load a molecule first"});

    Mol *mol = water();
    setenv("ORVALIS", "/nonexistent-orvalis-dir", 1);
    clear_recorded_messages();
    connolly();
    ASSERT_EQ(recorded('i').size(), 1u);
    EXPECT_EQ(recorded('i')[0], "Can't run /nonexistent-orvalis-dir/ms");
    EXPECT_EQ(mol->firstsurf, nullptr);
}

} // namespace
