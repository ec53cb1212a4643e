// The ADF reader and the densf driver: the real outputs of 2004 and 2013 with the numbers they
// print, degenerate and unrestricted levels, optimisation steps, failures with their messages,
// truncated, empty, binary and hostile files, and the densf input run through a stand-in for
// the utility (tests/data/adf/densf) whose grid is read back as a TAPE41 dump.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/alloc.h"
#include "core/log.h"
#include "core/orvalis.h"
#include "io/adf.h"
#include "io/dispatch.h"
#include "qc/adfgrid.h"
#include "qc/calc.h"
#include "qc/evaluate.h"
#include "surface/grid.h"
#include "tests/support/model_test.h"

namespace
{

bool logged(const std::string &text)
{
    for (const std::string &line : recorded('l'))
        if (line == text)
            return true;
    return false;
}

bool boxed(const std::string &text)
{
    for (const std::string &line : recorded('i'))
        if (line == text)
            return true;
    return false;
}

AtoM *atom_number(int n)
{
    AtoM *a = actualmol ? actualmol->firstatom : nullptr;
    for (int i = 1; a && i < n; i++)
        a = a->next;
    return a;
}

// Restores an environment variable at the end of a test.
struct SavedEnv {
    std::string name, value;
    bool had;
    explicit SavedEnv(const char *n) : name(n)
    {
        const char *v = getenv(n);
        had = v != nullptr;
        value = v ? v : "";
    }
    ~SavedEnv()
    {
        if (had)
            setenv(name.c_str(), value.c_str(), 1);
        else
            unsetenv(name.c_str());
    }
};

class AdfTest : public ModelTest
{
  protected:
    SavedEnv orvalis_{"ORVALIS"}, alpha_key_{"ORVALIS_ADF_ALPHA_KEY"}, adf2x_{"ORVALIS_ADF2x"},
        tmpdir_{"TMPDIR"};
};

const char *BANNER =
    " *   Amsterdam Density Functional  (ADF)         2004.01   June 8, 2004        *\n";
const char *ATOMS = " ATOMS\n"
                    " =====                            X Y Z                    CHARGE\n"
                    "                                (Angstrom)             Nucl     +Core\n"
                    "                       --------------------------    ----------------\n"
                    "    1  N               0.0000    0.0000    0.0000      7.00      7.00\n"
                    "    2  H              -0.4752    0.8230    0.3360      1.00      1.00\n"
                    "\n";
const char *IRREPS = " Irreducible Representations, including subspecies\n"
                     " -------------------------------------------------\n"
                     " A1\n"
                     " E1:1  E1:2\n"
                     " T2:1    T2:2  T2:3\n"
                     "\n";
const char *ENERGY_HEAD = " Orbital Energies, per Irrep and Spin:\n"
                          " ======================================\n"
                          "                        Occup              E (au)              E (eV)\n"
                          "                        -----      --------------------        ------\n";
const char *LEVELS = " A1\n"
                     "               1        2.000     -0.13976128522558E+02      -380.310\n"
                     "               2        0.000     -0.61392425734378E-02        -0.167\n"
                     " E1\n"
                     "               1        4.000     -0.42420914245700E+00       -11.543\n"
                     " T2\n"
                     "               1        3.000     -0.10000000000000E+00        -2.000\n"
                     "  \n";

std::string restricted_file(void)
{
    return std::string(BANNER) + ATOMS + IRREPS + ENERGY_HEAD + LEVELS;
}

// ---- real files ----

TEST_F(AdfTest, RealOutputsGiveTheNumbersTheyPrint)
{
    struct Case {
        const char *file;
        int natoms;
        int atom; // the atom checked, from 1
        int ord;
        float x, y, z, charge;
        int charges;
        int nfreq;
        float first_freq;
        float dipole; // absolute value, Debye
        int nalpha, nbeta, electrons;
        long steps;
        int asks_for_tape21;
    };
    // Coordinates, charges, frequencies and dipoles as the files print them; the electron
    // counts are the occupations of the printed levels (NH3: "Total:   10"; the divinylbenzene
    // runs print only their valence levels).
    const Case cases[] = {
        {"adf/adf2004_NH3.adfout", 4, 2, 1, -0.4752f, 0.8230f, 0.3360f, 0.0583f, 1, 0, 0.0f,
         1.32239003f, 36, 0, 10, 0, 1},
        {"adf/adf2013_NH3.adfout", 4, 1, 7, 0.0f, 0.0f, 0.0f, -0.1749f, 1, 0, 0.0f, 1.32239019f, 36,
         0, 10, 0, 1},
        {"adf/adf2004_dvb_gopt.adfout", 20, 1, 6, -1.275568f, 0.692949f, 0.0f, -0.0054f, 1, 0, 0.0f,
         0.0f, 50, 0, 50, 7, 1},
        {"adf/adf2004_dvb_un_sp.adfout", 20, 2, 6, -1.2110f, -0.7420f, 0.0f, -0.0407f, 1, 0, 0.0f,
         0.0f, 50, 50, 49, 0, 1},
        {"adf/adf2004_dvb_ir.adfout", 20, 1, 6, -1.275568f, 0.692949f, 0.0f, 0.0f, 0, 54, -199.766f,
         0.00454624f, 0, 0, 0, 61, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        std::string path = shared_data(c.file);
        if (!file_present(path))
            FAIL() << "no real ADF files";
        reset_all_globals();
        read_adf(path.c_str());
        ASSERT_NE(actualmol, nullptr);
        Mol *mol = actualmol;
        EXPECT_EQ(mol->natoms, c.natoms);
        AtoM *a = atom_number(c.atom);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->ord, c.ord);
        EXPECT_NEAR(a->coord[0], c.x, 1e-4);
        EXPECT_NEAR(a->coord[1], c.y, 1e-4);
        EXPECT_NEAR(a->coord[2], c.z, 1e-4);
        EXPECT_EQ(mol->charges, c.charges);
        EXPECT_NEAR(a->charge, c.charge, 1e-5);
        EXPECT_EQ(mol->n_frequencies, c.nfreq);
        if (c.nfreq) {
            EXPECT_NEAR(mol->vibration[0].frequency, c.first_freq, 1e-3);
            EXPECT_TRUE(logged("frequencies present"));
        }
        ASSERT_NE(mol->dipole, nullptr);
        EXPECT_NEAR(mol->dipole->absolute, c.dipole, 1e-5);
        EXPECT_EQ(mol->nMolecularOrbitals, c.nalpha > c.nbeta ? c.nalpha : c.nbeta);
        EXPECT_EQ(mol->alphaBeta, c.nbeta > 0);
        EXPECT_EQ(mol->nElectrons, c.electrons);
        EXPECT_EQ(dynamics.ntotalsteps, c.steps);
        if (c.steps) {
            EXPECT_EQ(dynamics.molecule, mol);
            EXPECT_EQ(dynamics.current, c.steps - 1);
        }
        if (c.asks_for_tape21) {
            EXPECT_TRUE(logged(std::to_string(c.nalpha + c.nbeta) + " energy levels"));
            EXPECT_TRUE(logged(std::to_string(c.electrons) + " electrons"));
            EXPECT_TRUE(logged("select corresponding"));
            EXPECT_TRUE(logged("   ADF tape21 file!"));
            EXPECT_EQ(file_select_key, SELECT_T21);
            EXPECT_EQ(file_select_pattern, t21_ext);
            for (int i = 0; i < c.nalpha; i++)
                EXPECT_EQ(mol->alphaOrbital[i].flag, WF_ADF_ALPHA);
            for (int i = 0; i < c.nbeta; i++)
                EXPECT_EQ(mol->betaOrbital[i].flag, WF_ADF_BETA);
            for (int i = 0; i < mol->nMolecularOrbitals; i++)
                EXPECT_EQ(mol->alphaOrbital[i].coefficient, nullptr);
        } else {
            EXPECT_TRUE(boxed("can't read the energy levels"));
            EXPECT_EQ(file_select_key, 0);
            EXPECT_EQ(mol->alphaOrbital, nullptr);
        }
    }
}

TEST_F(AdfTest, AmmoniaLevelsAreSortedAndTheDegenerateOnesSplitIntoSubspecies)
{
    std::string path = shared_data("adf/adf2004_NH3.adfout");
    if (!file_present(path))
        FAIL() << "no real ADF files";
    read_adf(path.c_str());
    ASSERT_NE(actualmol, nullptr);
    const MolecularOrbital *o = actualmol->alphaOrbital;
    // The file prints 13 A1, 1 A2 and 11 E1 levels: 13 + 1 + 2 * 11 orbitals.
    ASSERT_EQ(actualmol->nMolecularOrbitals, 36);
    for (int i = 1; i < 36; i++)
        EXPECT_LE(o[i - 1].eigenvalue, o[i].eigenvalue);
    // "1  4.000  -0.42420914245700E+00  -11.543" of E1: two orbitals with two electrons each,
    // the energy taken from the eV column.
    EXPECT_STREQ(o[2].type, "E1:1");
    EXPECT_STREQ(o[3].type, "E1:2");
    for (int i : {2, 3}) {
        EXPECT_EQ(o[i].number, 1);
        EXPECT_FLOAT_EQ(o[i].occ, 2.0f);
        EXPECT_DOUBLE_EQ(o[i].eigenvalue, -11.543);
    }
    EXPECT_STREQ(o[0].type, "A1");
    EXPECT_DOUBLE_EQ(o[0].eigenvalue, -380.310);
    EXPECT_STREQ(o[17].type, "A2");
}

TEST_F(AdfTest, UnrestrictedRunReadsTheEnergyTablesOfBothSpins)
{
    std::string path = shared_data("adf/adf2004_dvb_un_sp.adfout");
    if (!file_present(path))
        FAIL() << "no real ADF files";
    read_adf(path.c_str());
    ASSERT_NE(actualmol, nullptr);
    Mol *mol = actualmol;
    ASSERT_EQ(mol->alphaBeta, 1);
    ASSERT_NE(mol->betaOrbital, nullptr);
    // The first levels of A.g under "***** SPIN 1" and "***** SPIN 2" (6: -25.213 and
    // -25.094 eV) are the lowest printed; the population tables under the same banners later
    // in the file are no energy tables.
    EXPECT_DOUBLE_EQ(mol->alphaOrbital[0].eigenvalue, -25.213);
    EXPECT_DOUBLE_EQ(mol->betaOrbital[0].eigenvalue, -25.094);
    EXPECT_STREQ(mol->alphaOrbital[0].type, "A.g");
    EXPECT_EQ(mol->alphaOrbital[0].number, 6);
    EXPECT_FLOAT_EQ(mol->alphaOrbital[0].occ, 1.0f);
}

TEST_F(AdfTest, OptimisationStepsAreTheCartesianBlocks)
{
    std::string path = shared_data("adf/adf2004_dvb_gopt.adfout");
    if (!file_present(path))
        FAIL() << "no real ADF files";
    read_adf(path.c_str());
    ASSERT_NE(actualmol, nullptr);
    ASSERT_EQ(dynamics.ntotalsteps, 7);
    // First block, atom 1: "1 C  -2.337148 1.351265 0.000000  -1.236765 0.715058 0.000000".
    EXPECT_NEAR(dynamics.trajectory[0][0].x, -1.236765f, 1e-6);
    EXPECT_NEAR(dynamics.trajectory[0][0].y, 0.715058f, 1e-6);
    // The last block is the geometry shown.
    EXPECT_NEAR(dynamics.trajectory[6][0].x, actualmol->firstatom->coord[0], 1e-6);
}

// ---- inline files ----

TEST_F(AdfTest, LevelsOfDegenerateRepresentationsShareTheirOccupation)
{
    TempFile file(restricted_file());
    read_adf(file.path());
    ASSERT_NE(actualmol, nullptr);
    Mol *mol = actualmol;
    ASSERT_EQ(mol->nMolecularOrbitals, 7); // 2 A1, 2 E1, 3 T2 (a wider gap counts once)
    const MolecularOrbital *o = mol->alphaOrbital;
    struct Expect {
        const char *type;
        float occ;
        double energy;
    };
    const Expect expect[] = {{"A1", 2.0f, -380.310},  {"E1:1", 2.0f, -11.543},
                             {"E1:2", 2.0f, -11.543}, {"T2:1", 1.0f, -2.0},
                             {"T2:2", 1.0f, -2.0},    {"T2:3", 1.0f, -2.0},
                             {"A1", 0.0f, -0.167}};
    for (int i = 0; i < 7; i++) {
        SCOPED_TRACE(i);
        EXPECT_STREQ(o[i].type, expect[i].type);
        EXPECT_FLOAT_EQ(o[i].occ, expect[i].occ);
        EXPECT_DOUBLE_EQ(o[i].eigenvalue, expect[i].energy);
    }
    EXPECT_EQ(mol->nElectrons, 9);
    EXPECT_EQ(mol->alphaBeta, 0);
    EXPECT_EQ(mol->betaOrbital, nullptr);
    // No charge table: the read goes on.
    EXPECT_TRUE(boxed("can't read the atomic charges"));
    EXPECT_EQ(mol->charges, 0);
}

TEST_F(AdfTest, UnequalSpinCountsKeepBothArraysAsLongAsTheCount)
{
    std::string beta_levels = " A1\n"
                              "               1        1.000     -0.1E+02      -300.000\n"
                              "  \n";
    std::string text = std::string(BANNER) + ATOMS + IRREPS +
                       "                                   ***** SPIN 1 *****\n\n" + ENERGY_HEAD +
                       LEVELS + "                                   ***** SPIN 2 *****\n\n" +
                       ENERGY_HEAD + beta_levels;
    TempFile file(text);
    read_adf(file.path());
    ASSERT_NE(actualmol, nullptr);
    Mol *mol = actualmol;
    ASSERT_EQ(mol->alphaBeta, 1);
    EXPECT_EQ(mol->nMolecularOrbitals, 7);
    EXPECT_DOUBLE_EQ(mol->betaOrbital[0].eigenvalue, -300.0);
    EXPECT_EQ(mol->betaOrbital[0].flag, WF_ADF_BETA);
    EXPECT_TRUE(logged("spin 1"));
    EXPECT_TRUE(logged("8 energy levels"));
    // Freeing the molecule walks both arrays over the one count (ASan checks the rest).
    free_mol(mol);
    EXPECT_EQ(actualmol, nullptr);
}

TEST_F(AdfTest, FailuresReportAndLeaveNoHalfMolecule)
{
    std::string bohr = std::string(BANNER) + ATOMS;
    bohr.replace(bohr.find("(Angstrom)"), 10, "(Bohr)    ");
    std::string no_rows = std::string(BANNER) + " =====                            X Y Z\n" +
                          "     (Angstrom)\n ----\n\n";
    std::string no_geometry = std::string(BANNER) + IRREPS;
    std::string no_levels = std::string(BANNER) + ATOMS + IRREPS;
    std::string unknown_irrep = std::string(BANNER) + ATOMS + IRREPS + ENERGY_HEAD +
                                " B7\n               1  2.000  -0.1E+00   -2.000    \n\n";
    struct Case {
        const char *name;
        std::string text;
        std::vector<std::string> boxes;
        bool molecule;
    };
    const Case cases[] = {
        {"empty", "", {"%s is not an ADF output file"}, false},
        {"other program", " Entering Gaussian System\n", {"%s is not an ADF output file"}, false},
        {"bohr",
         bohr,
         {"only Angstroms are supported now\n", "can't read the atomic coordinates",
          "can't read the atomic parameters"},
         false},
        {"no rows", no_rows, {"@ No atoms in %s!", "can't read the atomic parameters"}, false},
        {"no geometry",
         no_geometry,
         {"can't read the atomic coordinates", "can't read the atomic parameters"},
         false},
        {"no levels", no_levels, {"can't read the energy levels"}, true},
        {"unknown representation", unknown_irrep, {"can't read the energy levels"}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        reset_all_globals();
        file_select_key = 0;
        clear_recorded_messages();
        TempFile file(c.text);
        read_adf(file.path());
        std::vector<std::string> boxes = recorded('i');
        std::vector<std::string> expect;
        for (const std::string &b : c.boxes)
            expect.push_back(b[0] == '@' ? " No atoms in " + std::string(file.path()) + "!"
                             : b.find("%s") != std::string::npos
                                 ? std::string(file.path()) + b.substr(b.find("%s") + 2)
                                 : b);
        if (c.molecule) {
            // The charge table is missing too; that box comes first.
            ASSERT_FALSE(boxes.empty());
            EXPECT_EQ(boxes.back(), expect.back());
        } else {
            EXPECT_EQ(boxes, expect);
        }
        EXPECT_EQ(actualmol != nullptr, c.molecule);
        EXPECT_EQ(firstmol != nullptr, c.molecule);
        EXPECT_EQ(file_select_key, 0);
        if (c.molecule) {
            EXPECT_EQ(actualmol->alphaOrbital, nullptr);
            EXPECT_EQ(actualmol->nMolecularOrbitals, 0);
        }
    }
    reset_all_globals();
    file_select_key = 0;
    clear_recorded_messages();
    read_adf("/nonexistent/dir/x.adfout");
    EXPECT_EQ(recorded('i'),
              std::vector<std::string>{"can't open file\n/nonexistent/dir/x.adfout !"});
    EXPECT_EQ(firstmol, nullptr);
}

TEST_F(AdfTest, ChargesOfOtherAtomsAreRefused)
{
    std::string table = " Atom              Charge    Spin density\n"
                        " ----              ------    ------------\n"
                        " 1 N              -0.1749\n"
                        " 2 C               0.0583\n"
                        "\n";
    TempFile file(restricted_file() + table);
    read_adf(file.path());
    ASSERT_NE(actualmol, nullptr);
    EXPECT_TRUE(boxed("the atomic charges are numbered\nunlike the atoms: not read"));
    EXPECT_TRUE(logged("can't read the atomic charges"));
    EXPECT_EQ(actualmol->charges, 0);
    EXPECT_EQ(actualmol->firstatom->charge, 0.0f); // the first row is not kept either
    // The levels are read all the same.
    EXPECT_EQ(actualmol->nMolecularOrbitals, 7);
}

TEST_F(AdfTest, TruncatedBinaryAndHostileFilesEndInAMessage)
{
    std::string whole = restricted_file() +
                        " Atom              Charge    Spin density\n"
                        " ----              ------    ------------\n"
                        " 1 N              -0.1749\n"
                        " 2 H               0.0583\n\n"
                        " Vibrations and Normal Modes  ***\n ===\n\n text\n text\n\n\n"
                        "                      -199.766\n"
                        "              ------------------------\n"
                        "    1.N          0.000   0.000   0.062\n"
                        "    2.H          0.000   0.000   0.121\n\n\n\n\n"
                        " Dipole Moment  ***  (Debye)  ***\n =====\n\n"
                        " Vector   :         0.00000000      0.00000000      1.32239003\n";
    std::vector<std::string> texts;
    for (size_t cut = 0; cut < whole.size(); cut += 7)
        texts.push_back(whole.substr(0, cut));
    std::string binary(BANNER);
    for (int i = 0; i < 3000; i++)
        binary += (char)((i * 37 + 11) % 256);
    texts.push_back(binary);
    // Not-a-number values, an over-long line, a representation line of many subspecies, and
    // occupations too large for an electron count.
    std::string hostile = restricted_file();
    hostile.replace(hostile.find("-0.4752"), 7, "    nan");
    texts.push_back(hostile);
    std::string long_line = restricted_file();
    long_line.insert(long_line.find(" A1\n"), " " + std::string(5000, 'x') + "\n");
    texts.push_back(long_line);
    std::string many = restricted_file();
    std::string subspecies;
    for (int i = 0; i < 120; i++)
        subspecies += " T2";
    many.replace(many.find(" T2:1    T2:2  T2:3"), 19, subspecies);
    texts.push_back(many);
    std::string huge = restricted_file();
    huge.replace(huge.find("2.000     -0.139"), 5, "9e+30");
    texts.push_back(huge);
    std::string nan_energy = restricted_file();
    nan_energy.replace(nan_energy.find("-380.310"), 8, "     nan");
    texts.push_back(nan_energy);
    for (size_t i = 0; i < texts.size(); i++) {
        SCOPED_TRACE(i);
        reset_all_globals();
        file_select_key = 0;
        clear_recorded_messages();
        TempFile file(texts[i]);
        read_adf(file.path());
        if (actualmol) {
            EXPECT_GT(actualmol->natoms, 0);
            for (int k = 0; k < actualmol->nMolecularOrbitals; k++)
                EXPECT_TRUE(std::isfinite(actualmol->alphaOrbital[k].eigenvalue));
            for (int k = 0; k < actualmol->n_frequencies; k++)
                EXPECT_NE(actualmol->vibration[k].coord, nullptr);
            for (AtoM *a = actualmol->firstatom; a; a = a->next)
                EXPECT_TRUE(std::isfinite(a->coord[0]));
        } else {
            EXPECT_FALSE(recorded('i').empty());
        }
    }
    // The whole file reads everything.
    reset_all_globals();
    file_select_key = 0;
    TempFile file(whole);
    read_adf(file.path());
    ASSERT_NE(actualmol, nullptr);
    EXPECT_EQ(actualmol->charges, 1);
    EXPECT_EQ(actualmol->n_frequencies, 1);
    EXPECT_NE(actualmol->dipole, nullptr);
    EXPECT_FLOAT_EQ(actualmol->vibration[0].coord[1].z, 0.121f);
}

TEST_F(AdfTest, AllocationFailureOfTheOrbitalsKeepsTheMolecule)
{
    TempFile file(restricted_file());
    // Count the allocations of a good read: what is left of a large allowance afterwards.
    const long allowance = 100000;
    mem_fail_after(allowance);
    read_adf(file.path());
    long left = 0;
    for (void *p; (p = mem_alloc(1)) != nullptr; left++)
        mem_free(p);
    mem_fail_after(-1);
    const long used = allowance - left;
    ASSERT_GT(used, 5);
    // The orbitals and the representations are the last allocations of the read, after the
    // molecule's own records, whose failure would end the program.
    bool shown = false;
    for (long n = used - 1; n >= used - 6 && !shown; n--) {
        reset_all_globals();
        file_select_key = 0;
        clear_recorded_messages();
        mem_fail_after(n);
        read_adf(file.path());
        mem_fail_after(-1);
        ASSERT_NE(actualmol, nullptr);
        EXPECT_EQ(actualmol->alphaOrbital, nullptr);
        EXPECT_EQ(actualmol->nMolecularOrbitals, 0);
        EXPECT_TRUE(boxed("can't read the energy levels"));
        EXPECT_EQ(file_select_key, 0);
        shown = logged("can't allocate the MO-structu") && logged("res");
    }
    EXPECT_TRUE(shown);
}

TEST_F(AdfTest, SelectingTheTape21FileLogsItsName)
{
    select_t21_file("/data/runs/nh3/TAPE21.t21");
    EXPECT_STREQ(tape21file, "/data/runs/nh3/TAPE21.t21");
    EXPECT_EQ(recorded('l'),
              (std::vector<std::string>{"", "TAPE21.t21", "   as tape21 file selected"}));
    clear_recorded_messages();
    std::string too_long = "/" + std::string(300, 'a');
    select_t21_file(too_long.c_str());
    EXPECT_STREQ(tape21file, "/data/runs/nh3/TAPE21.t21");
    EXPECT_FALSE(recorded('i').empty());
}

// ---- the densf input and run ----

// A molecule whose orbitals come from the ADF utilities, current.
void load_adf_molecule(void)
{
    static TempFile file(restricted_file());
    read_adf(file.path());
    ASSERT_NE(actualmol, nullptr);
}

const float EXTENT[6] = {-1.0f, 1.0f, -2.0f, 0.5f, 0.0f, 3.0f};
const int COUNTS[3] = {5, 6, 7};

std::string grid_block(const char *task)
{
    char text[512];
    // Start point and edges in bohr: x1 * 1.88972599, (x2 - x1) * 1.88972599, ...
    snprintf(text, sizeof text,
             "GRID\n-1.889726, -3.779452, 0.000000\n5, 6, 7\n1.0, 0.0, 0.0, 3.779452\n"
             "0.0, 1.0, 0.0, 4.724315\n0.0, 0.0, 1.0, 5.669178\nEND\n%s\nEND INPUT\n",
             task);
    return text;
}

TEST_F(AdfTest, DensfInputNamesTheTaskAndTheGridInBohr)
{
    load_adf_molecule();
    setenv("ORVALIS", "/nonexistent-orvalis-dir", 1);
    struct Case {
        const char *name;
        int key;
        int orbital; // index into the alpha orbitals, -1 for none
        int beta;
        const char *alpha_key;
        bool adf2x;
        std::string expect;
    };
    const std::string units = "UNITS\nLENGTH Bohr\nEND\n";
    const Case cases[] = {
        {"density", CALC_DENSITY, -1, 0, nullptr, false, units + grid_block("DENSITY scf")},
        {"spin", CALC_SPIN, -1, 0, nullptr, true, grid_block("DENSITY scf")},
        // The orbital 0.167 eV below zero is the second level of A1.
        {"orbital", CALC_ORBITAL, 6, 0, nullptr, false,
         units + grid_block("ORBITALS SCF\nALPHA\nA1 2\nEND")},
        {"beta orbital", CALC_ORBITAL, 1, 1, nullptr, false,
         units + grid_block("ORBITALS SCF\nBETA\nE1:1 1\nEND")},
        {"alpha keyword", CALC_ORBITAL, 3, 0, "A\nEND INPUT", false,
         units + grid_block("ORBITALS SCF\nA\nT2:1 1\nEND")},
        {"potential", CALC_MEP, -1, 0, nullptr, false, units + grid_block("POTENTIAL coul scf")},
    };
    MolecularOrbital beta_copy;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        clear_recorded_messages();
        if (c.alpha_key)
            setenv("ORVALIS_ADF_ALPHA_KEY", c.alpha_key, 1);
        else
            unsetenv("ORVALIS_ADF_ALPHA_KEY");
        if (c.adf2x)
            setenv("ORVALIS_ADF2x", "1", 1);
        else
            unsetenv("ORVALIS_ADF2x");
        molOrb = nullptr;
        if (c.orbital >= 0) {
            beta_copy = actualmol->alphaOrbital[c.orbital];
            if (c.beta)
                beta_copy.flag = WF_ADF_BETA;
            molOrb = &beta_copy;
        }
        OutFile grid(".macu");
        TempFile kept("old grid", ".macu");
        EXPECT_EQ(executeAdfUtilities(kept.path(), EXTENT, COUNTS, c.key), 0);
        // No utility: the grid file the user chose is left as it was.
        EXPECT_EQ(read_file(kept.path()), "old grid");
        ASSERT_STRNE(adf_input_path(), "");
        EXPECT_EQ(read_file(adf_input_path()), c.expect);
        EXPECT_TRUE(logged("the input has been saved in"));
        EXPECT_TRUE(logged("run densf on it"));
        EXPECT_STREQ(adf_result_path(), "");
    }
}

TEST_F(AdfTest, DensfInputLivesInAPrivateDirectoryAndGoesAtTheEnd)
{
    load_adf_molecule();
    setenv("ORVALIS", "/nonexistent-orvalis-dir", 1);
    executeAdfUtilities(nullptr, EXTENT, COUNTS, CALC_DENSITY);
    std::string input = adf_input_path();
    ASSERT_FALSE(input.empty());
    std::string dir = input.substr(0, input.rfind('/'));
    EXPECT_NE(dir, "/tmp");
    EXPECT_NE(dir.find("orvalis-adf-"), std::string::npos);
    remove_adf_files();
    EXPECT_FALSE(file_present(input));
    // No directory to be had: the error stream, no input.
    setenv("TMPDIR", "/nonexistent-tmp-dir", 1);
    executeAdfUtilities(nullptr, EXTENT, COUNTS, CALC_DENSITY);
    EXPECT_STREQ(adf_input_path(), "");
    EXPECT_FALSE(logged("densf grid saved in"));
}

TEST_F(AdfTest, ACalculationOnAnAdfMoleculeWritesTheDensfInput)
{
    load_adf_molecule();
    setenv("ORVALIS", "/nonexistent-orvalis-dir", 1);
    OutFile grid(".macu");
    EXPECT_EQ(process_calc(grid.path.c_str(), EXTENT, COUNTS, CALC_DENSITY), 1);
    ASSERT_STRNE(adf_input_path(), "");
    EXPECT_NE(read_file(adf_input_path()).find("DENSITY scf"), std::string::npos);
    EXPECT_FALSE(file_present(grid.path));
}

TEST_F(AdfTest, DensfRunsOnTheSelectedTape21AndItsGridReadsBack)
{
    std::string program = test_data("adf/densf");
    if (!file_present(program))
        FAIL() << "no stand-in program";
    load_adf_molecule();
    setenv("ORVALIS", program.substr(0, program.rfind('/')).c_str(), 1);
    OutFile grid(".macu");
    // The grid goes where the user chose, not beside it as NAME.t41.
    const std::string result = grid.path;
    const std::string beside = grid.path.substr(0, grid.path.size() - 5) + ".t41";
    {
        FILE *fp = fopen(result.c_str(), "w");
        ASSERT_NE(fp, nullptr);
        fputs("old grid", fp);
        fclose(fp);
    }
    // Without a TAPE21 file the utility is not run, and the file stays.
    EXPECT_EQ(executeAdfUtilities(grid.path.c_str(), EXTENT, COUNTS, CALC_DENSITY), 0);
    EXPECT_TRUE(logged("no tape21 file selected:"));
    EXPECT_STREQ(adf_result_path(), "");
    EXPECT_EQ(read_file(result), "old grid");

    TempFile tape21("binary result", ".t21");
    select_t21_file(tape21.path());
    clear_recorded_messages();
    EXPECT_EQ(executeAdfUtilities(grid.path.c_str(), EXTENT, COUNTS, CALC_DENSITY), 1);
    EXPECT_TRUE(logged("densf grid saved in"));
    ASSERT_EQ(std::string(adf_result_path()), result);
    ASSERT_TRUE(file_present(result));
    EXPECT_NE(read_file(result), "old grid");
    EXPECT_FALSE(file_present(beside));
    // The utility saw the input on its standard input, in its own directory.
    std::string input = adf_input_path();
    std::string seen = input.substr(0, input.rfind('/')) + "/input.seen";
    EXPECT_EQ(read_file(seen), read_file(input));
    unlink(seen.c_str());

    ASSERT_EQ(read_t41(result.c_str(), GRID_LOAD, "Density"), 1);
    EXPECT_EQ(nx, COUNTS[0]);
    EXPECT_EQ(ny, COUNTS[1]);
    EXPECT_EQ(nz, COUNTS[2]);
    Box &b = actualmol->box;
    const float got[6] = {b.x1, b.x2, b.y1, b.y2, b.z1, b.z2};
    for (int i = 0; i < 6; i++)
        EXPECT_NEAR(got[i], EXTENT[i], 2e-5) << i;
    float ***v = actualmol->cube_value;
    EXPECT_FLOAT_EQ(v[0][0][1], 1.0f);
    EXPECT_FLOAT_EQ(v[0][1][0], 10.0f);
    EXPECT_FLOAT_EQ(v[6][5][4], 654.0f);
    unlink(result.c_str());

    // A utility that fails leaves no grid.
    TempFile gone("x", ".t21");
    select_t21_file(gone.path());
    unlink(gone.path());
    clear_recorded_messages();
    executeAdfUtilities(grid.path.c_str(), EXTENT, COUNTS, CALC_DENSITY);
    EXPECT_TRUE(logged("no tape21 file selected:"));
    EXPECT_FALSE(file_present(result));
}

} // namespace
