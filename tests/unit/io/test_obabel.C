// tests/unit/io/test_obabel.C: formats read through Open Babel: the file's bond orders kept (not
// perceived), formal and partial charges, several molecules, frames as steps, the types this
// program reads itself, and files that are empty, truncated or binary. Without Open Babel in the
// build the reader says it is missing. tests/obabel/compare.py checks atoms, bonds and charges
// against Open Babel's own reading of the files in tests/data/obabel.
#include <algorithm>
#include <string>
#include <vector>

#include "core/box.h"
#include "core/orvalis.h"
#include "io/obabel.h"
#include "io/trajectory.h"
#include "tests/support/model_test.h"

namespace
{

std::string with_path(std::string message, const char *path)
{
    size_t at = message.find("%s");
    if (at != std::string::npos)
        message.replace(at, 2, path);
    return message;
}

int count_molecules(void)
{
    int n = 0;
    for (const Mol *m = firstmol; m; m = m->next)
        n++;
    return n;
}

std::vector<short> bond_types(const Mol *mol)
{
    std::vector<short> types;
    for (const Bond *b = mol->firstbond; b; b = b->next)
        if (b->type != BOND_HYDROGEN)
            types.push_back(b->type);
    return types;
}

// Ethyne drawn with a 1.20 A C-C bond given as single, and a record whose 1.54 A C-C bond is
// given as double: perception would make the first triple and leave the second single. The
// second record has a charged nitrogen (M  CHG).
const char *TWO_RECORDS = "ethyne\n"
                          "  by hand\n"
                          "\n"
                          "  4  3  0  0  0  0  0  0  0  0999 V2000\n"
                          "    0.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
                          "    1.2000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
                          "   -1.0600    0.0000    0.0000 H   0  0  0  0  0  0  0  0  0  0  0  0\n"
                          "    2.2600    0.0000    0.0000 H   0  0  0  0  0  0  0  0  0  0  0  0\n"
                          "  1  2  1  0  0  0  0\n"
                          "  1  3  1  0  0  0  0\n"
                          "  2  4  1  0  0  0  0\n"
                          "M  END\n"
                          "$$$$\n"
                          "long double\n"
                          "  by hand\n"
                          "\n"
                          "  3  2  0  0  0  0  0  0  0  0999 V2000\n"
                          "    0.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
                          "    1.5400    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
                          "    3.0000    0.0000    0.0000 N   0  3  0  0  0  0  0  0  0  0  0  0\n"
                          "  1  2  2  0  0  0  0\n"
                          "  2  3  1  0  0  0  0\n"
                          "M  CHG  1   3   1\n"
                          "M  END\n"
                          "$$$$\n";

} // namespace

TEST_F(ModelTest, ObabelReaderSaysWhenTheBuildHasNoOpenBabel)
{
    if (have_obabel())
        GTEST_SKIP() << "this build reads through Open Babel";
    TempFile file(TWO_RECORDS, ".sdf");
    read_obabel(file.path());
    EXPECT_EQ(recorded('i'), std::vector<std::string>{OBABEL_MISSING});
    EXPECT_EQ(firstmol, nullptr);
}

TEST_F(ModelTest, SdfBondOrdersAndChargesAreTheFilesOwn)
{
    if (!have_obabel())
        GTEST_SKIP() << "built without Open Babel";
    TempFile file(TWO_RECORDS, ".sdf");
    read_obabel(file.path());
    EXPECT_EQ(recorded('i'), std::vector<std::string>{});
    ASSERT_EQ(count_molecules(), 2);
    const Mol *ethyne = firstmol, *second = firstmol->next;
    EXPECT_EQ(bond_types(ethyne), (std::vector<short>{BOND_SINGLE, BOND_SINGLE, BOND_SINGLE}));
    EXPECT_EQ(bond_types(second), (std::vector<short>{BOND_DOUBLE, BOND_SINGLE}));
    // Each atom's valence count holds the orders given.
    EXPECT_EQ(ethyne->firstatom->nbonds, 2);
    EXPECT_EQ(second->firstatom->nbonds, 2);
    EXPECT_EQ(second->lastatom->ord, 7);
    EXPECT_FLOAT_EQ(second->lastatom->charge, 1.0f);
    EXPECT_FLOAT_EQ(second->charge, 1.0f);
    EXPECT_FLOAT_EQ(ethyne->firstatom->next->coord[0], 1.2f);
    EXPECT_EQ(actualmol, second);
    EXPECT_EQ(dynamics.ntotalsteps, 0);
}

TEST_F(ModelTest, RealFilesThroughOpenBabel)
{
    if (!have_obabel())
        GTEST_SKIP() << "built without Open Babel";
    struct Case {
        const char *file;
        int molecules, natoms, doubles;
        long steps;
        float first_x; // of the molecule shown, 0 where not checked
    };
    // Positions and charges as the files give them (GRO in nm, read in Angstrom).
    const Case cases[] = {
        {"obabel/HEM.sdf", 1, 75, 15, 0, -2.1610f},
        {"obabel/uracil_two.sdf", 2, 12, 3, 0, 0.0f},
        {"obabel/test3d.mol2", 1, 25, 0, 0, 0.0f},
        {"obabel/indomethacin-dimer.mol2", 1, 82, 18, 0, 0.0f},
        {"obabel/water_trajectory.gro", 1, 3, 0, 5, 0.0f},
        {"obabel/WaterMeOH.cml", 1, 9, 0, 0, 0.0f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        reset_all_globals();
        std::string path = test_data(c.file);
        read_obabel(path.c_str());
        EXPECT_EQ(recorded('i'), std::vector<std::string>{});
        ASSERT_TRUE(actualmol);
        EXPECT_EQ(count_molecules(), c.molecules);
        EXPECT_EQ(actualmol->natoms, c.natoms);
        std::vector<short> types = bond_types(actualmol);
        EXPECT_EQ(std::count(types.begin(), types.end(), (short)BOND_DOUBLE), c.doubles);
        EXPECT_EQ(dynamics.ntotalsteps, c.steps);
        if (c.first_x != 0.0f) {
            EXPECT_FLOAT_EQ(actualmol->firstatom->coord[0], c.first_x);
        }
    }
}

TEST_F(ModelTest, GroFramesBecomeStepsInAngstrom)
{
    if (!have_obabel())
        GTEST_SKIP() << "built without Open Babel";
    std::string path = test_data("obabel/water_trajectory.gro");
    read_obabel(path.c_str());
    ASSERT_TRUE(actualmol);
    ASSERT_EQ(dynamics.ntotalsteps, 5);
    EXPECT_EQ(dynamics.molecule, actualmol);
    // Frame 1 starts "    1HOH      O    1   0.334   0.026   0.254" (nm).
    EXPECT_NEAR(dynamics.trajectory[0][0].x, 3.34f, 1e-4f);
    EXPECT_NEAR(dynamics.trajectory[0][0].z, 2.54f, 1e-4f);
    EXPECT_EQ(actualmol->firstatom->coord[0], dynamics.trajectory[4][0].x);
    // No bonds in the file: this program's perception joins the water.
    EXPECT_EQ(actualmol->nbonds - actualmol->n_h_bonds, 2);
}

TEST_F(ModelTest, AGroBoxBecomesTheCalculationBox)
{
    if (!have_obabel())
        GTEST_SKIP() << "built without Open Babel";
    // One water in a box of 3 x 4 x 5 nm.
    TempFile file("water\n3\n"
                  "    1HOH      O    1   0.334   0.026   0.254\n"
                  "    1HOH     H1    2   0.339  -0.063   0.217\n"
                  "    1HOH     H2    3   0.286   0.011   0.336\n"
                  "   3.00000   4.00000   5.00000\n",
                  ".gro");
    read_obabel(file.path());
    ASSERT_TRUE(actualmol);
    EXPECT_EQ(actualmol->natoms, 3);
    EXPECT_NEAR(box.x1, 0.0f, 1e-4f);
    EXPECT_NEAR(box.x2, 30.0f, 1e-4f);
    EXPECT_NEAR(box.y2, 40.0f, 1e-4f);
    EXPECT_NEAR(box.z2, 50.0f, 1e-4f);
    std::vector<std::string> log = recorded('l');
    EXPECT_NE(std::find(log.begin(), log.end(), "cell 30.00 40.00 50.00"), log.end());
}

TEST_F(ModelTest, Mol2PartialChargesComeFromTheFile)
{
    if (!have_obabel())
        GTEST_SKIP() << "built without Open Babel";
    std::string path = test_data("obabel/test3d.mol2");
    read_obabel(path.c_str());
    ASSERT_TRUE(actualmol);
    // Atom 1: "      1 C           1.5032   -0.1227    1.0675 C.3     1  UNL1       -0.0494"
    std::string text = read_file(path);
    size_t at = text.find("@<TRIPOS>ATOM\n");
    ASSERT_NE(at, std::string::npos);
    std::string line = text.substr(at + 14, text.find('\n', at + 14) - at - 14);
    float charge = std::stof(line.substr(line.find_last_of(' ') + 1));
    EXPECT_FLOAT_EQ(actualmol->firstatom->charge, charge);
    EXPECT_NE(charge, 0.0f);
}

TEST_F(ModelTest, ObabelLeavesOwnTypesToTheirReaders)
{
    // An XYZ file goes to the XYZ reader whatever Open Babel would do with it.
    TempFile xyz("1\nhelium\nHe 1.0 2.0 3.0\n", ".xyz");
    read_obabel(xyz.path());
    ASSERT_TRUE(actualmol);
    EXPECT_EQ(actualmol->firstatom->ord, 2);
    reset_all_globals();
    TempFile pdb("HETATM    1  O   HOH     1       1.000   2.000   3.000\n", ".pdb");
    read_obabel(pdb.path());
    ASSERT_TRUE(actualmol);
    EXPECT_EQ(actualmol->firstatom->ord, 8);
}

TEST_F(ModelTest, BadFilesThroughOpenBabelLeaveTheListAsItWas)
{
    if (!have_obabel())
        GTEST_SKIP() << "built without Open Babel";
    const char binary[] = "\x7f"
                          "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\xff\xfe\n\x01";
    const std::string sdf = TWO_RECORDS;
    struct Case {
        const char *what;
        std::string content;
        const char *suffix, *message;
    };
    const char *no_atoms = "No atoms in\n%s !";
    const Case cases[] = {
        {"empty SDF", "", ".sdf", no_atoms},
        {"binary SDF", std::string(binary, sizeof binary - 1), ".sdf", no_atoms},
        {"SDF cut in its first atom block", sdf.substr(0, 150), ".sdf", no_atoms},
        {"empty MOL2", "", ".mol2", no_atoms},
        {"binary GRO", std::string(binary, sizeof binary - 1), ".gro", no_atoms},
        {"no such type", "x", ".notaformat", "Open Babel reads no such type:\n%s !"},
        {"no extension", "x", "", "No file type (extension) in\n%s !"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        reset_all_globals();
        Mol *before = add_mol("kept.xyz");
        add_atom(8, 0.0f, 0.0f, 0.0f);
        TempFile file(c.content, c.suffix);
        read_obabel(file.path());
        EXPECT_EQ(recorded('i'), std::vector<std::string>{with_path(c.message, file.path())});
        EXPECT_EQ(firstmol, before);
        EXPECT_EQ(before->next, nullptr);
        EXPECT_EQ(actualmol, before);
    }
    reset_all_globals();
    read_obabel("/nonexistent/dir/none.sdf");
    EXPECT_EQ(recorded('i'),
              std::vector<std::string>{"Can't open file\n/nonexistent/dir/none.sdf !"});
}

TEST(ObabelExtensions, ListTheFormatsOpenBabelReadsButNotOurOwn)
{
    const char **list = obabel_extensions();
    ASSERT_TRUE(list[0]);
    EXPECT_STREQ(list[0], ".sdf");
    std::vector<std::string> all;
    for (int i = 0; list[i]; i++)
        all.push_back(list[i]);
    for (const char *ext : {".mol2", ".gro", ".cml", ".mol"})
        EXPECT_NE(std::find(all.begin(), all.end(), ext), all.end()) << ext;
    for (const char *own : {".xyz", ".pdb", ".mmcif"})
        EXPECT_EQ(std::find(all.begin(), all.end(), own), all.end()) << own;
    if (have_obabel()) {
        EXPECT_GT(all.size(), 50u);
    }
}
