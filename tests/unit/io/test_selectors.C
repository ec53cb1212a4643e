// tests/unit/io/test_selectors.C: the lines of the orbital and frequency selectors and the
// orbital or vibration a clicked line stands for, on molecules built here and on a real
// Molden frequency file.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/alloc.h"
#include "core/orvalis.h"
#include "io/gamess.h"
#include "io/gaussian.h"
#include "io/molden.h"
#include "io/selectors.h"
#include "tests/support/model_test.h"

namespace
{

struct Orb {
    double eigenvalue;
    float occ;
    const char *type;
};

void fill(MolecularOrbital *mo, const Orb &o)
{
    mo->eigenvalue = o.eigenvalue;
    mo->occ = o.occ;
    memcpy(mo->type, o.type, strnlen(o.type, sizeof mo->type)); // may fill the field to the end
}

// A molecule with the orbitals `alpha` (and `beta` when given: separate spins), numbered from
// `first`.
Mol *orbital_mol(const std::vector<Orb> &alpha, const std::vector<Orb> &beta, int first)
{
    Mol *mol = add_mol("selector-test");
    int n = (int)alpha.size();
    mol->nMolecularOrbitals = n;
    mol->firstOrbital = first;
    mol->lastOrbital = first + n;
    mol->alphaOrbital = allocOrbital(n, 0, WF_GAUSSIAN);
    for (int i = 0; i < n; i++)
        fill(&mol->alphaOrbital[i], alpha[i]);
    if (!beta.empty()) {
        mol->alphaBeta = 1;
        mol->betaOrbital = allocOrbital(n, 0, WF_GAUSSIAN);
        for (int i = 0; i < n; i++)
            fill(&mol->betaOrbital[i], beta[i]);
    }
    return mol;
}

struct Vib {
    float frequency;
    const char *type;
};

Mol *vibration_mol(const std::vector<Vib> &vibs)
{
    Mol *mol = add_mol("selector-test");
    int n = (int)vibs.size();
    mol->vibration = (Vibration *)mem_calloc(n, sizeof(Vibration));
    mol->n_frequencies = n;
    for (int i = 0; i < n; i++) {
        mol->vibration[i].frequency = vibs[i].frequency;
        memcpy(mol->vibration[i].type, vibs[i].type,
               strnlen(vibs[i].type, sizeof mol->vibration[i].type));
    }
    return mol;
}

// The lines as strings; checks the count and the terminator, releases the list.
std::vector<std::string> take(char **lines, int nlines)
{
    std::vector<std::string> out;
    if (!lines)
        return out;
    for (int i = 0; lines[i]; i++)
        out.push_back(lines[i]);
    EXPECT_EQ((int)out.size(), nlines);
    free_lines(lines);
    return out;
}

std::vector<std::string> orbital_text(const Mol *mol)
{
    int n = -1;
    char **lines = orbital_lines(mol, &n);
    return take(lines, n);
}

std::vector<std::string> frequency_text(const Mol *mol)
{
    int n = -1;
    char **lines = frequency_lines(mol, &n);
    return take(lines, n);
}

} // namespace

using SelectorTest = ModelTest;

TEST_F(SelectorTest, ClosedShellOneLinePerOrbital)
{
    Mol *mol = orbital_mol({{-20.55128, 2.0f, "A1"},
                            {-0.4987, 2.0f, "B2"},
                            {0.2, 0.0f, ""},
                            {123.456789, 0.5f, "A1G"}},
                           {}, 1);
    std::vector<std::string> lines = orbital_text(mol);
    const std::vector<std::string> expected = {
        "      1    -20.55128          2.000  A1",
        "      2     -0.49870          2.000  B2",
        "      3      0.20000          0.000  ",
        "      4    123.45679          0.500  A1G  HOMO",
    };
    EXPECT_EQ(lines, expected);
}

TEST_F(SelectorTest, OpenShellTwoLinesPerOrbitalNumberedFromFirstOrbital)
{
    // A result whose listed orbitals start at 6 (frozen core).
    Mol *mol = orbital_mol({{-0.5, 1.0f, "A'"}, {-0.25, 1.0f, "A\""}, {0.125, 0.0f, "A'"}},
                           {{-0.45, 1.0f, "A'"}, {-0.2, 0.0f, "A\""}, {0.15, 0.0f, "A'"}}, 6);
    std::vector<std::string> lines = orbital_text(mol);
    const std::vector<std::string> expected = {
        "  6 alpha     -0.50000          1.000  A'",
        "    beta      -0.45000          1.000  A'  HOMO",
        "  7 alpha     -0.25000          1.000  A\"  HOMO",
        "    beta      -0.20000          0.000  A\"  LUMO",
        "  8 alpha      0.12500          0.000  A'  LUMO",
        "    beta       0.15000          0.000  A'",
    };
    EXPECT_EQ(lines, expected);
}

TEST_F(SelectorTest, LabelsFillingTheirFieldAreCutAtItsEnd)
{
    // Readers copy labels into fixed fields that may hold no terminator: the line shows the
    // whole field and no byte beyond it.
    Mol *mol = orbital_mol({{-1.0, 2.0f, "ABCDEFGH"}}, {}, 1);
    EXPECT_EQ(orbital_text(mol),
              std::vector<std::string>{"      1     -1.00000          2.000  ABCDEFGH  HOMO"});
    Mol *vib = vibration_mol({{1000.0f, "E2GUX"}});
    EXPECT_EQ(frequency_text(vib), std::vector<std::string>{"      1        1000.00   E2GUX"});
}

TEST_F(SelectorTest, WideValuesAreNotCut)
{
    Mol *mol = orbital_mol({{-12345678.123456, 2.0f, "A"}}, {}, 1000);
    EXPECT_EQ(orbital_text(mol),
              std::vector<std::string>{"    1000   -12345678.12346          2.000  A  HOMO"});
    Mol *vib = vibration_mol({{1.0e12f, "A"}});
    EXPECT_EQ(frequency_text(vib), std::vector<std::string>{"      1   999999995904.00   A"});
}

TEST_F(SelectorTest, FrequencyLinesIncludeImaginaryModes)
{
    // Imaginary modes are stored as negative wave numbers.
    Mol *mol = vibration_mol(
        {{-1523.4567f, "A1"}, {-0.004f, "B1"}, {0.0f, ""}, {1595.1234f, "A1"}, {3657.05f, "B2"}});
    const std::vector<std::string> expected = {
        "      1       -1523.46   A1", "      2          -0.00   B1", "      3           0.00   ",
        "      4        1595.12   A1", "      5        3657.05   B2",
    };
    EXPECT_EQ(frequency_text(mol), expected);
}

TEST_F(SelectorTest, NothingToListGivesNoLines)
{
    int n = -1;
    EXPECT_EQ(orbital_lines(nullptr, &n), nullptr);
    EXPECT_EQ(n, 0);
    Mol *mol = add_mol("empty");
    n = -1;
    EXPECT_EQ(orbital_lines(mol, &n), nullptr);
    EXPECT_EQ(n, 0);
    n = -1;
    EXPECT_EQ(frequency_lines(mol, &n), nullptr);
    EXPECT_EQ(n, 0);
    n = -1;
    EXPECT_EQ(frequency_lines(nullptr, &n), nullptr);
    EXPECT_EQ(n, 0);
    // A count without orbitals (a reader that failed half way) lists nothing and maps nothing.
    mol->nMolecularOrbitals = 4;
    mol->n_frequencies = 3;
    EXPECT_EQ(orbital_lines(mol, &n), nullptr);
    EXPECT_EQ(frequency_lines(mol, &n), nullptr);
    int beta = 1;
    EXPECT_EQ(orbital_of_line(mol, 0, &beta), -1);
    EXPECT_EQ(beta, 0);
    EXPECT_EQ(vibration_of_line(mol, 0), -1);
    EXPECT_TRUE(recorded('i').empty());
    free_lines(nullptr);
}

TEST_F(SelectorTest, ClickedLineToOrbital)
{
    std::vector<Orb> ten(10, Orb{-1.0, 1.0f, "A"});
    Mol *open = orbital_mol(ten, ten, 1);
    Mol *closed = orbital_mol(ten, {}, 1);
    struct Case {
        const Mol *mol;
        int line, index, beta;
    };
    const Case cases[] = {
        {open, 0, 0, 0},   {open, 1, 0, 1},     {open, 5, 2, 1}, // line 5: beta orbital 2
        {open, 4, 2, 0},   {open, 19, 9, 1},    {open, 20, -1, 0},
        {open, -1, -1, 0}, {closed, 0, 0, 0},   {closed, 5, 5, 0},
        {closed, 9, 9, 0}, {closed, 10, -1, 0}, {closed, -3, -1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.mol == open ? "open shell, line " : "closed shell, line ") +
                     std::to_string(c.line));
        int beta = -1;
        EXPECT_EQ(orbital_of_line(c.mol, c.line, &beta), c.index);
        EXPECT_EQ(beta, c.beta);
    }
    EXPECT_EQ(orbital_of_line(open, 3, nullptr), 1);
    EXPECT_EQ(orbital_text(open).size(), 20u);
    EXPECT_EQ(orbital_text(closed).size(), 10u);
    // Beta orbitals without the open-shell flag are not listed as pairs.
    closed->betaOrbital = allocOrbital(10, 0, WF_GAUSSIAN);
    EXPECT_EQ(orbital_text(closed).size(), 10u);
    int beta = -1;
    EXPECT_EQ(orbital_of_line(closed, 5, &beta), 5);
    EXPECT_EQ(beta, 0);
}

TEST_F(SelectorTest, ClickedLineToVibration)
{
    Mol *mol = vibration_mol({{100.0f, "A"}, {200.0f, "B"}, {300.0f, "C"}});
    const int lines[] = {-1, 0, 1, 2, 3, 100};
    const int index[] = {-1, 0, 1, 2, -1, -1};
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(vibration_of_line(mol, lines[i]), index[i]) << "line " << lines[i];
    EXPECT_EQ(vibration_of_line(nullptr, 0), -1);
}

TEST_F(SelectorTest, OutOfMemoryShowsTheMessageAndLeavesNoList)
{
    struct Case {
        long fail_after;
        const char *message;
    };
    // The list first, then one text per line.
    const Case cases[] = {{0, "Can't allocate string-pointer"},
                          {1, "Can't allocate selector-string"},
                          {3, "Can't allocate selector-string"}};
    Mol *orb = orbital_mol({{-1.0, 2.0f, "A"}, {-0.5, 2.0f, "B"}, {0.5, 0.0f, "A"}}, {}, 1);
    Mol *vib = vibration_mol({{100.0f, "A"}, {200.0f, "B"}, {300.0f, "C"}});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fail_after);
        for (int which = 0; which < 2; which++) {
            clear_recorded_messages();
            int n = -1;
            mem_fail_after(c.fail_after);
            char **lines = which == 0 ? orbital_lines(orb, &n) : frequency_lines(vib, &n);
            mem_fail_after(-1);
            EXPECT_EQ(lines, nullptr);
            EXPECT_EQ(n, 0);
            EXPECT_EQ(recorded('i'), std::vector<std::string>{c.message});
        }
    }
    // The lines come back once memory does.
    EXPECT_EQ(orbital_text(orb).size(), 3u);
    EXPECT_EQ(frequency_text(vib).size(), 3u);
}

TEST_F(SelectorTest, RealMoldenFrequencyFile)
{
    std::string path = shared_data("molden/molden5.7_dvb_ir.molden");
    if (!file_present(path))
        FAIL() << path << " not present";
    read_molden_freq(path.c_str());
    ASSERT_NE(actualmol, nullptr);
    std::vector<std::string> lines = frequency_text(actualmol);
    // 20 atoms, 54 modes; the file's [FREQ] section and the mode numbers of [FR-NORM-COORD].
    ASSERT_EQ(lines.size(), 54u);
    EXPECT_EQ(lines[0], "      1          47.87   1");
    EXPECT_EQ(lines[1], "      2          81.18   2");
    EXPECT_EQ(lines[11], "     12         656.61   12");
    EXPECT_EQ(lines[52], "     53        3546.78   53");
    EXPECT_EQ(lines[53], "     54        3546.79   54");
    EXPECT_EQ(vibration_of_line(actualmol, 53), 53);
    EXPECT_EQ(vibration_of_line(actualmol, 54), -1);
    int n = -1;
    EXPECT_EQ(orbital_lines(actualmol, &n), nullptr); // a frequency file holds no orbitals
}

TEST_F(SelectorTest, InfoSummarisesARealResult)
{
    // cclib 1.7 on the same files: scfenergies[-1] (converted to hartree), moments[1].
    struct Case {
        const char *file;
        void (*reader)(const char *);
        const char *formula;
        double energy;
        const char *dipole; // the line's start, "" when the file gives none
    };
    const Case cases[] = {
        {"gaussian/g09_qp2_h2o_ccpvdz_gfprint.log", read_gauss, "H2O", -76.0270185,
         "dipole: 2.0504 D"},
        {"gaussian/g98_NIST_CCCBDB_1himidaz_m21b0.out", read_gauss, "C3H4N2", -224.8892947,
         "dipole: "},
        {"gamess/gamess2004_exam01.out", read_gamess, "CH2", -37.2322662, "dipole: 1.5158 D"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        reset_all_globals();
        c.reader(test_data(c.file).c_str());
        ASSERT_NE(actualmol, nullptr);
        EXPECT_EQ(hill_formula(actualmol), c.formula);
        ASSERT_TRUE(actualmol->has_energy);
        // cclib keeps eV: its hartree-to-eV factor differs from CODATA's in the 8th digit.
        EXPECT_NEAR(actualmol->scf_energy, c.energy, 1e-7 * std::fabs(c.energy));
        const std::vector<std::string> lines = molecule_info_lines(actualmol);
        ASSERT_GE(lines.size(), 5u);
        EXPECT_EQ(lines[1], std::string("formula: ") + c.formula);
        int dipole = 0;
        for (const std::string &l : lines)
            dipole += l.rfind(c.dipole, 0) == 0;
        EXPECT_EQ(dipole, 1);
    }
    EXPECT_EQ(molecule_info_lines(nullptr), std::vector<std::string>{"No molecule loaded"});
}
