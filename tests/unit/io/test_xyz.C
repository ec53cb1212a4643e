// tests/unit/io/test_xyz.C: XYZ files in the four column orders, multi-frame files as trajectory
// steps, the step convention, and files that are empty, truncated, binary or hostile.
#include <cmath>
#include <string>
#include <vector>

#include "core/alloc.h"
#include "core/log.h"
#include "core/orvalis.h"
#include "io/trajectory.h"
#include "io/xyz.h"
#include "tests/support/model_test.h"

namespace
{

int covalent_bonds(const Mol *mol) { return mol->nbonds - mol->n_h_bonds; }

std::vector<const AtoM *> atoms_of(const Mol *mol)
{
    std::vector<const AtoM *> list;
    for (const AtoM *a = mol->firstatom; a; a = a->next)
        list.push_back(a);
    return list;
}

// Every step holds as many entries as the molecule has atoms, and the molecule shows the last.
void expect_molecule_shows_last_step(const Mol *mol)
{
    ASSERT_GT(dynamics.ntotalsteps, 0);
    EXPECT_EQ(dynamics.molecule, mol);
    EXPECT_EQ(dynamics.current, dynamics.ntotalsteps - 1);
    EXPECT_EQ(trajectory_step_atoms(), mol->natoms);
    const Vector *last = dynamics.trajectory[dynamics.ntotalsteps - 1];
    int i = 0;
    for (const AtoM *a = mol->firstatom; a; a = a->next, i++) {
        EXPECT_EQ(a->coord[0], last[i].x);
        EXPECT_EQ(a->coord[1], last[i].y);
        EXPECT_EQ(a->coord[2], last[i].z);
    }
    EXPECT_EQ(i, mol->natoms);
}

// Frames of five atoms (one carbon, four hydrogens) moved by `shift` per frame.
std::string methane_frames(int frames, const std::string &between = "")
{
    std::string text;
    for (int f = 0; f < frames; f++) {
        char line[128];
        float s = 0.5f * (float)f;
        text += "5\nframe " + std::to_string(f + 1) + "\n";
        const float at[5][3] = {{0.0f, 0.0f, 0.0f},
                                {0.0f, 0.0f, 1.089f},
                                {1.02672f, 0.0f, -0.363f},
                                {-0.51336f, -0.88916f, -0.363f},
                                {-0.51336f, 0.88916f, -0.363f}};
        for (int i = 0; i < 5; i++) {
            snprintf(line, sizeof line, "%s %.5f %.5f %.5f\n", i ? "H" : "C", at[i][0] + s,
                     at[i][1], at[i][2]);
            text += line;
        }
        text += between;
    }
    return text;
}

bool log_has(const std::string &text)
{
    for (const std::string &line : recorded('l'))
        if (line == text)
            return true;
    return false;
}

} // namespace

// ---- read_xyz ----

TEST_F(ModelTest, ReadXyzTakesTheElementFromTheChosenColumn)
{
    struct Case {
        int format;
        const char *atom_line;
        int ord;
    };
    const Case cases[] = {{0, "C 0.0 0.0 0.0", 6},
                          {1, "6 0.0 0.0 0.0", 6},
                          {2, "0.0 0.0 0.0 O", 8},
                          {3, "0.0 0.0 0.0 8", 8},
                          {0, "  cl  1.5 -2.0 3.25", 17}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.atom_line);
        reset_all_globals();
        TempFile file(std::string("1\nfragment\n") + c.atom_line + "\n");
        xyzformat = c.format;
        read_xyz(file.path());
        ASSERT_TRUE(actualmol);
        ASSERT_EQ(actualmol->natoms, 1);
        EXPECT_EQ(actualmol->firstatom->ord, c.ord);
        EXPECT_TRUE(recorded('i').empty());
    }
}

TEST_F(ModelTest, ReadXyzTakesAtomicNumbersOutsideTheTableAsHydrogen)
{
    struct Case {
        int format;
        const char *atom_line;
        const char *logged;
    };
    const Case cases[] = {{1, "200 0.0 0.0 0.0", "Unknown atom type 200,"},
                          {1, "-1 0.0 0.0 0.0", "Unknown atom type -1,"},
                          {3, "0.0 0.0 0.0 105", "Unknown atom type 105,"},
                          {3, "0.0 0.0 0.0 99999999999999999999", nullptr}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.atom_line);
        reset_all_globals();
        TempFile file(std::string(c.atom_line) + "\n");
        xyzformat = c.format;
        read_xyz(file.path());
        ASSERT_TRUE(actualmol);
        ASSERT_EQ(actualmol->natoms, 1);
        EXPECT_EQ(actualmol->firstatom->ord, 1);
        if (c.logged) {
            EXPECT_TRUE(log_has(c.logged));
        }
        EXPECT_TRUE(log_has("   set as hydrogen!"));
    }
}

TEST_F(ModelTest, ReadXyzSkipsCountTitleAndBlankLines)
{
    // A title of a word and three numbers is an atom line: that is how the format is read.
    TempFile file("3\nwater\n\nO 0.0 0.0 0.0\nH 0.9572 0.0 0.0\nH -0.2400 0.9266 0.0\n\n"
                  "title 1 2 3\n");
    read_xyz(file.path());
    ASSERT_TRUE(actualmol);
    EXPECT_EQ(actualmol->natoms, 4);
    EXPECT_STREQ(actualmol->filename, file.path());
    EXPECT_EQ(actualmol->firstatom->ord, 8);
    EXPECT_EQ(actualmol->firstatom->next->coord[0], 0.9572f);
    EXPECT_EQ(dynamics.ntotalsteps, 0);
}

TEST_F(ModelTest, ReadXyzOfAMultiFrameFileReadsTheFirstAndSaysHowMany)
{
    // -xyz on a trajectory: the first structure, not every frame's atoms in one molecule.
    TempFile file(methane_frames(3, "\n"));
    read_xyz(file.path());
    ASSERT_TRUE(actualmol);
    EXPECT_EQ(actualmol->natoms, 5);
    EXPECT_EQ(actualmol->firstatom->coord[0], 0.0f); // frame 1, not frame 3 (1.0)
    EXPECT_EQ(dynamics.ntotalsteps, 0);
    const std::string base =
        std::string(file.path()).substr(std::string(file.path()).rfind('/') + 1);
    // The log window breaks long lines: its pieces joined.
    std::string log;
    for (const std::string &l : recorded('l'))
        log += l;
    EXPECT_NE(log.find(base + "holds 3 structures:the first is read;use -mxyz for all"),
              std::string::npos);
}

TEST_F(ModelTest, ReadXyzOfRealFilesAsOtherProgramsWriteThem)
{
    // vmd_water_3.xyz: the first three frames of VMD's 297-atom water box; the methane file
    // has atomic numbers in the symbol column (read as carbon and hydrogen, not five
    // hydrogens); the extended XYZ files give their species and positions by Properties=.
    struct Case {
        const char *file;
        int natoms;
        int first_ord;
        float first_x;
        const char *said; // "" when the file holds one structure
    };
    const Case cases[] = {
        {"xyz/vmd_water_3.xyz", 297, 8, 0.417219f,
         "vmd_water_3.xyzholds 3 structures:the first is read;use -mxyz for all"},
        {"xyz/avogadro_methane-num.xyz", 5, 6, 0.0f, ""},
        {"xyz/iodata_s66_4114_02WaterMeOH.xyz", 9, 8, -0.525329794f, ""},
        {"xyz/extended_pos_first.xyz", 3, 8, 0.0f, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        reset_all_globals();
        xyzformat = 0;
        read_xyz(test_data(c.file).c_str());
        ASSERT_TRUE(actualmol);
        EXPECT_EQ(actualmol->natoms, c.natoms);
        EXPECT_EQ(actualmol->firstatom->ord, c.first_ord);
        EXPECT_FLOAT_EQ(actualmol->firstatom->coord[0], c.first_x);
        std::string log;
        for (const std::string &l : recorded('l'))
            log += l;
        EXPECT_EQ(log.find("structures:the first is read") != std::string::npos, c.said[0] != 0);
        if (c.said[0]) {
            EXPECT_NE(log.find(c.said), std::string::npos);
        }
        EXPECT_TRUE(recorded('i').empty());
    }
    // The hydrogens of the methane file stay hydrogens under -xyz.
    int hydrogens = 0;
    reset_all_globals();
    xyzformat = 0;
    read_xyz(test_data("xyz/avogadro_methane-num.xyz").c_str());
    ASSERT_TRUE(actualmol);
    for (const AtoM *a = actualmol->firstatom; a; a = a->next)
        hydrogens += a->ord == 1;
    EXPECT_EQ(hydrogens, 4);
}

TEST_F(ModelTest, ReadXyzOfARealFileWithAtomicNumbers)
{
    // Written by another program: count, title, then atomic numbers in column 1.
    xyzformat = 1;
    read_xyz(test_data("xyz/avogadro_methane-num.xyz").c_str());
    Mol *mol = actualmol;
    ASSERT_TRUE(mol);
    ASSERT_EQ(mol->natoms, 5);
    std::vector<const AtoM *> atoms = atoms_of(mol);
    EXPECT_EQ(atoms[0]->ord, 6);
    for (int i = 1; i < 5; i++)
        EXPECT_EQ(atoms[i]->ord, 1);
    EXPECT_EQ(atoms[4]->coord[1], 0.88916f);
    EXPECT_EQ(covalent_bonds(mol), 4);
    EXPECT_NEAR(mol->mass, 12.011 + 4 * 1.008, 0.01);
    std::vector<std::string> log = recorded('l');
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log[log.size() - 3], "avogadro_methane-num.xyz");
    EXPECT_EQ(log[log.size() - 2], "5 atoms and 4 bonds");
    EXPECT_EQ(log[log.size() - 1], "total mass = 16.04");
}

TEST_F(ModelTest, ReadXyzWithoutAtomsReleasesTheMolecule)
{
    Mol *before = add_mol("kept.xyz");
    add_atom(6, 0.0f, 0.0f, 0.0f);
    TempFile file("2\nnothing here\n");
    read_xyz(file.path());
    EXPECT_EQ(recorded('i'),
              std::vector<std::string>{std::string("No atoms in ") + file.path() + " !"});
    EXPECT_EQ(firstmol, before);
    EXPECT_EQ(before->next, nullptr);
    EXPECT_EQ(actualmol, before);
}

TEST_F(ModelTest, ReadersReportAFileThatDoesNotOpen)
{
    const char *path = "/nonexistent/dir/none.xyz";
    read_xyz(path);
    readmultixyz(path);
    std::string expected = std::string("Can't open file\n") + path + " !";
    EXPECT_EQ(recorded('i'), (std::vector<std::string>{expected, expected}));
    EXPECT_EQ(firstmol, nullptr);
}

// ---- readmultixyz ----

TEST_F(ModelTest, MultiXyzFramesBecomeStepsAndTheMoleculeShowsTheLast)
{
    TempFile file(methane_frames(3));
    readmultixyz(file.path());
    Mol *mol = actualmol;
    ASSERT_TRUE(mol);
    EXPECT_EQ(mol->natoms, 5);
    EXPECT_EQ(dynamics.ntotalsteps, 3);
    EXPECT_EQ(dynamics.current, 2);
    EXPECT_STREQ(mol->filename, file.path());
    expect_molecule_shows_last_step(mol);
    EXPECT_EQ(mol->firstatom->coord[0], 1.0f); // third frame: shifted by 2 x 0.5
    EXPECT_EQ(dynamics.trajectory[0][0].x, 0.0f);
    EXPECT_EQ(dynamics.trajectory[1][2].x, 1.52672f);
    EXPECT_EQ(covalent_bonds(mol), 4);
    EXPECT_TRUE(recorded('i').empty());
}

TEST_F(ModelTest, MultiXyzSkipsEmptyLinesBetweenFrames)
{
    TempFile file(methane_frames(2, "\n\n"));
    readmultixyz(file.path());
    ASSERT_TRUE(actualmol);
    EXPECT_EQ(dynamics.ntotalsteps, 2);
    expect_molecule_shows_last_step(actualmol);
}

TEST_F(ModelTest, MultiXyzKeepsTheFramesBeforeAnIncompleteOne)
{
    struct Case {
        const char *what;
        std::string tail;
        const char *logged;
    };
    const Case cases[] = {
        {"cut in the atom lines", "5\nframe 3\nC 0 0 0\nH 0 0 1\n", "frame 3 is incomplete"},
        {"cut after the count", "5\n", "frame 3 is incomplete"},
        // Read whole, an empty line would be taken as an atom at an unknown place.
        {"empty line among the atoms", "5\nframe 3\nC 0 0 0\n\nH 0 0 1\nH 1 0 0\nH 0 1 0\n",
         "frame 3 is incomplete"},
        {"unreadable atom line", "5\nframe 3\nC 0 0 0\nH 0 0 one\nH 1 0 0\nH 0 1 0\nH 0 0 1\n",
         "frame 3 is incomplete"},
        {"non-finite coordinate", "5\nframe 3\nC 0 0 0\nH 0 0 nan\nH 1 0 0\nH 0 1 0\nH 0 0 1\n",
         "frame 3 is incomplete"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        reset_all_globals();
        TempFile file(methane_frames(2) + c.tail);
        readmultixyz(file.path());
        ASSERT_TRUE(actualmol);
        EXPECT_EQ(dynamics.ntotalsteps, 2);
        expect_molecule_shows_last_step(actualmol);
        EXPECT_EQ(actualmol->firstatom->coord[0], 0.5f); // second frame
        EXPECT_TRUE(log_has(c.logged));
        EXPECT_TRUE(recorded('i').empty());
    }
}

TEST_F(ModelTest, MultiXyzRejectsAFrameWithAnotherAtomCount)
{
    std::string six = methane_frames(2);
    six.replace(six.find("5\nframe 2"), 1, "6");
    TempFile file(six + "H 9 9 9\n");
    readmultixyz(file.path());
    EXPECT_EQ(recorded('i'),
              std::vector<std::string>{std::string("Error in:\n") + file.path() + " !"});
    EXPECT_EQ(firstmol, nullptr);
    EXPECT_EQ(dynamics.ntotalsteps, 0);
    EXPECT_EQ(dynamics.trajectory, nullptr);
}

TEST_F(ModelTest, MultiXyzReplacesTheTrajectoryOfAnEarlierFile)
{
    TempFile first(methane_frames(3)), second(methane_frames(2));
    readmultixyz(first.path());
    Mol *old = actualmol;
    readmultixyz(second.path());
    ASSERT_TRUE(actualmol);
    EXPECT_NE(actualmol, old);
    EXPECT_EQ(dynamics.ntotalsteps, 2);
    expect_molecule_shows_last_step(actualmol);
    // Releasing the molecule that owns the steps releases them.
    free_mol(actualmol);
    EXPECT_EQ(dynamics.ntotalsteps, 0);
    EXPECT_EQ(dynamics.molecule, nullptr);
}

TEST_F(ModelTest, MultiXyzOfRealFiles)
{
    struct Case {
        std::string path;
        int natoms, frames, covalent;
        float last_x; // x of the last atom of the last frame, as the file writes it
    };
    // A reaction path (10 frames: methyl acetate and water ending as acetic acid and methanol,
    // 12 bonds) and a box of 99 waters (100 frames). The box is wrapped atom by atom: in the last
    // frame 80 waters are whole, 14 have one hydrogen and 5 both across the box, which leaves
    // 174 O-H bonds and no other (counted by the radii of the table, pair by pair).
    const Case cases[] = {{test_data("xyz/orca_example_MEP_trj.xyz"), 14, 10, 12, -0.550535f},
                          {shared_data("xyz/vmd_water.xyz"), 297, 100, 174, 7.089802f}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        if (!file_present(c.path)) {
            FAIL() << "not present: " << c.path;
        }
        reset_all_globals();
        readmultixyz(c.path.c_str());
        Mol *mol = actualmol;
        ASSERT_TRUE(mol);
        EXPECT_EQ(mol->natoms, c.natoms);
        EXPECT_EQ(dynamics.ntotalsteps, c.frames);
        expect_molecule_shows_last_step(mol);
        EXPECT_EQ(mol->lastatom->coord[0], c.last_x);
        EXPECT_EQ(covalent_bonds(mol), c.covalent);
        EXPECT_TRUE(recorded('i').empty());
    }
}

// ---- the step convention ----

TEST_F(ModelTest, StepAllocationFailuresAreReportedAndLeaveNoSteps)
{
    struct Case {
        long succeed; // allocations that succeed before one fails
        const char *message;
        long steps_kept;
    };
    // Step 1 allocates the pointer array and its coordinates, step 2 grows the array first.
    const Case cases[] = {{0, "can't allocate dyna pointer\n", 0},
                          {1, "can't allocate timestep dyna[0]\n", 0},
                          {2, "can't reallocate dyna pointer\n", 0},
                          {3, "can't allocate timestep dyna[1]\n", 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        reset_all_globals();
        begin_trajectory();
        mem_fail_after(c.succeed);
        Vector *first = add_trajectory_step(4);
        Vector *second = first ? add_trajectory_step(4) : nullptr;
        mem_fail_after(-1);
        EXPECT_FALSE(first && second);
        EXPECT_EQ(recorded('i'), std::vector<std::string>{c.message});
        EXPECT_EQ(dynamics.ntotalsteps, c.steps_kept);
        EXPECT_EQ(dynamics.trajectory, nullptr);
    }
}

TEST_F(ModelTest, MultiXyzBuildsTheMoleculeWhenTheStepsCannotBeStored)
{
    TempFile file(methane_frames(2));
    mem_fail_after(2); // the array for the second step
    readmultixyz(file.path());
    mem_fail_after(-1);
    EXPECT_EQ(recorded('i'), std::vector<std::string>{"can't reallocate dyna pointer\n"});
    ASSERT_TRUE(actualmol);
    EXPECT_EQ(actualmol->natoms, 5);
    EXPECT_EQ(actualmol->firstatom->coord[0], 0.0f); // the last frame read whole
    EXPECT_EQ(dynamics.ntotalsteps, 0);
    EXPECT_EQ(dynamics.molecule, nullptr);
}

TEST_F(ModelTest, StepsKeepTheAtomCountOfTheFirst)
{
    begin_trajectory();
    ASSERT_TRUE(add_trajectory_step(3));
    EXPECT_EQ(add_trajectory_step(2), nullptr);
    EXPECT_EQ(add_trajectory_step(0), nullptr);
    ASSERT_TRUE(add_trajectory_step(3));
    EXPECT_EQ(dynamics.ntotalsteps, 2);
    drop_trajectory_step();
    EXPECT_EQ(dynamics.ntotalsteps, 1);
    // A molecule of another atom count cannot own the steps.
    Mol *mol = add_mol(nullptr);
    add_atom(1, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(attach_trajectory(mol), 0);
    EXPECT_EQ(dynamics.ntotalsteps, 0);
    EXPECT_EQ(dynamics.molecule, nullptr);
}

// ---- hostile files ----

TEST_F(ModelTest, BadXyzFilesAreRefusedWithoutLeavingAMolecule)
{
    enum Reader { SINGLE, MULTI };
    struct Case {
        const char *what;
        Reader reader;
        std::string content;
        std::vector<std::string> messages; // "%s" stands for the path
    };
    // A NUL byte, then an atom past the end of the buffer: it must not come back as a line.
    const std::string nul_line = std::string("\0", 1) + std::string(300, ' ') + "H 1 2 3\n";
    const char binary[] = "\x7f"
                          "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\xff\xfe\n\x01";
    const Case cases[] = {
        {"empty file", SINGLE, "", {"No atoms in %s !"}},
        {"empty file", MULTI, "", {"number of atoms expexted in first line!", "Error in:\n%s !"}},
        {"no count",
         MULTI,
         "water\nO 0 0 0\n",
         {"number of atoms expexted in first line!", "Error in:\n%s !"}},
        {"count larger than the lines present",
         MULTI,
         "40\ntitle\nC 0 0 0\nH 0 0 1\n",
         {"Error in:\n%s !"}},
        {"count larger than the file could hold",
         MULTI,
         "2147483647\ntitle\nC 0 0 0\n",
         {"Error in:\n%s !"}},
        {"count of 10^9", MULTI, "1000000000\ntitle\nC 0 0 0\n", {"Error in:\n%s !"}},
        {"count beyond int", MULTI, "99999999999999999999\ntitle\nC 0 0 0\n", {"Error in:\n%s !"}},
        {"count of zero", MULTI, "0\ntitle\n", {"Error in:\n%s !"}},
        {"negative count", MULTI, "-3\ntitle\nC 0 0 0\n", {"Error in:\n%s !"}},
        {"non-numeric fields", SINGLE, "2\ntitle\nC zero 0 0\nH 0 0 one\n", {"No atoms in %s !"}},
        {"non-numeric fields", MULTI, "2\ntitle\nC zero 0 0\nH 0 0 one\n", {"No atoms in\n%s !"}},
        {"infinite coordinates", SINGLE, "C inf 0 0\nH 0 1e999 0\n", {"No atoms in %s !"}},
        {"count of the first frame only",
         MULTI,
         "3\ntitle\nC 0 0 0\nH 0 0 1\n",
         {"No atoms in\n%s !"}},
        {"frame with fewer atoms than the first",
         MULTI,
         "2\nA\nC 0 0 0\nH 0 0 1\n1\nB\nC 0 0 0\n",
         {"Error in:\n%s !"}},
        {"binary", SINGLE, std::string(binary, sizeof binary - 1), {"No atoms in %s !"}},
        {"NUL bytes", SINGLE, nul_line + std::string("\0 1 2 3\n", 8), {"No atoms in %s !"}},
        {"NUL bytes", MULTI, std::string("1\0\n", 3) + "t\n" + nul_line, {"No atoms in\n%s !"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.what) + (c.reader == SINGLE ? " (single)" : " (multi)"));
        reset_all_globals();
        Mol *before = add_mol("kept.xyz");
        add_atom(8, 0.0f, 0.0f, 0.0f);
        TempFile file(c.content);
        if (c.reader == SINGLE)
            read_xyz(file.path());
        else
            readmultixyz(file.path());
        std::vector<std::string> expected;
        for (std::string m : c.messages) {
            size_t at = m.find("%s");
            if (at != std::string::npos)
                m.replace(at, 2, file.path());
            expected.push_back(m);
        }
        EXPECT_EQ(recorded('i'), expected);
        EXPECT_EQ(firstmol, before);
        EXPECT_EQ(before->next, nullptr);
        EXPECT_EQ(actualmol, before);
        EXPECT_EQ(dynamics.ntotalsteps, 0);
        EXPECT_EQ(dynamics.trajectory, nullptr);
    }
}

TEST_F(ModelTest, OverLongLinesGiveNoPhantomAtoms)
{
    // Extended XYZ: extra columns after the position, and a long title. Read past the buffer,
    // the rest of such a line would scan as another atom.
    std::string extra;
    while (extra.size() < 400)
        extra += " H 1.0 2.0 3.0";
    std::string title = "Properties=species:S:1:pos:R:3 Lattice=\"10 0 0 0 10 0 0 0 10\"" + extra;
    std::string frame =
        "2\n" + title + "\nO 0.0 0.0 0.0" + extra + "\nH 0.9572 0.0 0.0" + extra + "\n";
    for (int multi = 0; multi < 2; multi++) {
        SCOPED_TRACE(multi ? "multi" : "single");
        reset_all_globals();
        TempFile file(frame + frame);
        if (multi)
            readmultixyz(file.path());
        else
            read_xyz(file.path());
        ASSERT_TRUE(actualmol);
        EXPECT_EQ(actualmol->natoms, 2); // -xyz reads the first of the two frames
        EXPECT_EQ(actualmol->firstatom->ord, 8);
        if (multi) {
            EXPECT_EQ(dynamics.ntotalsteps, 2);
            expect_molecule_shows_last_step(actualmol);
        }
        EXPECT_TRUE(recorded('i').empty());
    }
}

TEST_F(ModelTest, LongSymbolsAreCutNotOverrun)
{
    std::string symbol(5000, 'C');
    TempFile file(symbol + " 0 0 0\n0 0 0 " + symbol + "\n");
    xyzformat = 0;
    read_xyz(file.path());
    // The symbol first: what the buffer keeps of the line holds no position.
    EXPECT_EQ(firstmol, nullptr);
    xyzformat = 2;
    read_xyz(file.path());
    // The symbol last: cut to what the scan keeps, an unknown label.
    ASSERT_TRUE(actualmol);
    EXPECT_EQ(actualmol->natoms, 1);
    EXPECT_EQ(actualmol->firstatom->ord, 1);
    EXPECT_TRUE(log_has("   set as hydrogen!"));
}

TEST_F(ModelTest, ReadXyzStopsCountingFramesAtACountNoFileHolds)
{
    // A count line of LONG_MAX after the first frame made the frame count overflow (found by
    // fuzz_read_xyz under the sanitizers).
    for (const char *count : {"9223372036854775807", "99999999999999999999", "1000000"}) {
        SCOPED_TRACE(count);
        reset_all_globals();
        TempFile file(methane_frames(2) + count + "\nnext\nC 0 0 0\n");
        read_xyz(file.path());
        ASSERT_TRUE(actualmol);
        EXPECT_EQ(actualmol->natoms, 5);
        std::string log;
        for (const std::string &l : recorded('l'))
            log += l;
        EXPECT_NE(log.find("holds 2 structures"), std::string::npos) << log;
    }
}
