// tests/unit/io/test_nbo.C: NBO orbital files read in place of a molecule's orbitals: the
// closed-shell layout of five numbers a line, open-shell alpha and beta sets, the cases that
// change nothing, files that end early or turn to garbage, a real MOLBO file, and (on real
// Gaussian runs) occupied orbitals mixed as NBOs are that still give the same density.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/codes.h"
#include "core/orvalis.h"
#include "io/gaussian.h"
#include "io/nbo.h"
#include "qc/evaluate.h"
#include "tests/support/model_test.h"

namespace
{

using Set = std::vector<std::vector<double>>; // [orbital][basis function]

const char *const MISMATCH = "nbo orbitals to not macht to the actual molecule";

// What an output reader leaves: numbered orbitals with energies, occupations and marked
// coefficients (-(100 i + j) for orbital i, function j).
Mol *orbital_molecule(int norb, int nbasis, bool open_shell)
{
    Mol *mol = add_mol("water.log");
    add_atom(8, 0.0f, 0.0f, 0.0f);
    mol->nMolecularOrbitals = norb;
    mol->nBasisFunctions = nbasis;
    mol->alphaBeta = open_shell;
    mol->alphaOrbital = allocOrbital(norb, nbasis, WF_GAUSSIAN);
    if (open_shell)
        mol->betaOrbital = allocOrbital(norb, nbasis, WF_GAUSSIAN);
    for (MolecularOrbital *set : {mol->alphaOrbital, mol->betaOrbital}) {
        if (!set)
            continue;
        for (int i = 0; i < norb; i++) {
            set[i].number = i + 1;
            snprintf(set[i].type, sizeof set[i].type, "A1");
            set[i].eigenvalue = -10.0 * (i + 1);
            set[i].occ = 2.0f;
            for (int j = 0; j < nbasis; j++)
                set[i].coefficient[j] = -(100.0 * i + j);
        }
    }
    return mol;
}

bool untouched(const MolecularOrbital &mo, int i, int nbasis)
{
    if (mo.eigenvalue != -10.0 * (i + 1) || mo.occ != 2.0f)
        return false;
    for (int j = 0; j < nbasis; j++)
        if (mo.coefficient[j] != -(100.0 * i + j))
            return false;
    return true;
}

// Distinct coefficients i + j / 100 (+ 50 for beta), exact in "%.9f".
Set numbered_set(int norb, int nbasis, double offset)
{
    Set set(norb, std::vector<double>(nbasis));
    for (int i = 0; i < norb; i++)
        for (int j = 0; j < nbasis; j++)
            set[i][j] = offset + (i + 1) + (j + 1) / 100.0;
    return set;
}

// The orbitals in the NBO layout: five numbers a line, each orbital starting a line.
std::string coefficient_lines(const Set &set)
{
    std::string text;
    char number[32];
    for (const std::vector<double> &orbital : set)
        for (size_t j = 0; j < orbital.size(); j++) {
            snprintf(number, sizeof number, "%15.9f", orbital[j]);
            text += number;
            if (j % 5 == 4 || j + 1 == orbital.size())
                text += "\n";
        }
    return text;
}

const std::string HEADING = "  water HF/STO-3G                       \n"
                            " NBOs in the AO basis:                    \n"
                            " ---------------------------------------------\n";

std::string closed_file(const Set &alpha) { return HEADING + coefficient_lines(alpha); }

std::string open_file(const Set &alpha, const Set &beta)
{
    return HEADING + " ALPHA SPIN\n" + coefficient_lines(alpha) + " BETA  SPIN\n" +
           coefficient_lines(beta);
}

void expect_set(const MolecularOrbital *mo, const Set &set, int first, int count)
{
    for (int i = first; i < first + count; i++) {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(mo[i].eigenvalue, i + 1.0);
        EXPECT_EQ(mo[i].occ, 1.0f);
        EXPECT_EQ(mo[i].number, i + 1);
        EXPECT_STREQ(mo[i].type, "A1");
        EXPECT_EQ(mo[i].flag, WF_GAUSSIAN);
        for (size_t j = 0; j < set[i].size(); j++)
            EXPECT_DOUBLE_EQ(mo[i].coefficient[j], set[i][j]) << "function " << j + 1;
    }
}

bool logged(const std::string &text)
{
    for (const std::string &line : recorded('l'))
        if (line == text)
            return true;
    return false;
}

} // namespace

// Seven functions: each orbital takes a line of five and a line of two numbers. The second line
// carries three more numbers, which belong to no function and must not shift the next orbital.
TEST_F(ModelTest, ReadNboReplacesClosedShellOrbitalsTwoLinesEach)
{
    Mol *mol = orbital_molecule(7, 7, false);
    const Set nbo = numbered_set(7, 7, 0.0);
    std::string text = HEADING;
    for (const std::vector<double> &orbital : nbo) {
        char line[200];
        snprintf(line, sizeof line, "%15.9f%15.9f%15.9f%15.9f%15.9f\n%15.9f%15.9f  9.0 9.0 9.0\n",
                 orbital[0], orbital[1], orbital[2], orbital[3], orbital[4], orbital[5],
                 orbital[6]);
        text += line;
    }
    TempFile file(text, ".orb");
    read_nbo(file.path());
    EXPECT_TRUE(recorded('i').empty());
    expect_set(mol->alphaOrbital, nbo, 0, 7);
    EXPECT_EQ(mol->alphaOrbital[2].eigenvalue, 3.0);
    EXPECT_EQ(mol->alphaOrbital[2].occ, 1.0f);
    // The title (line 2) goes to the log without its padding.
    EXPECT_TRUE(logged(" NBOs in the AO basis:"));
    EXPECT_EQ(mol->betaOrbital, nullptr);
}

TEST_F(ModelTest, ReadNboReplacesAlphaAndBetaOrbitalsOfAnOpenShell)
{
    Mol *mol = orbital_molecule(4, 12, true);
    const Set alpha = numbered_set(4, 12, 0.0), beta = numbered_set(4, 12, 50.0);
    TempFile file(open_file(alpha, beta), ".orb");
    read_nbo(file.path());
    EXPECT_TRUE(recorded('i').empty());
    expect_set(mol->alphaOrbital, alpha, 0, 4);
    expect_set(mol->betaOrbital, beta, 0, 4);
}

TEST_F(ModelTest, ReadNboChangesNothingWhenMoleculeAndFileDoNotFit)
{
    const Set closed = numbered_set(3, 6, 0.0);
    TempFile closed_shell(closed_file(closed), ".orb");
    TempFile open_shell(open_file(closed, closed), ".orb");
    struct Case {
        const char *name;
        int molecule; // 0 none, 1 closed shell, 2 open shell, 3 no orbitals, 4 no coefficients,
                      // 5 open shell without beta orbitals
        const char *path;
        char channel;
        const char *message;
    };
    const Case cases[] = {
        {"no molecule", 0, closed_shell.path(), 'l', "No molecule loaded"},
        {"no orbitals", 3, closed_shell.path(), 'l', "Load an output-file first"},
        {"orbitals without coefficients", 4, closed_shell.path(), 'l', "Load an output-file first"},
        {"open shell without beta orbitals", 5, open_shell.path(), 'l',
         "Load an output-file first"},
        {"open-shell file, closed-shell molecule", 1, open_shell.path(), 'i',
         "orbitals do not match!\nnot an open shell system!"},
        {"closed-shell file, open-shell molecule", 2, closed_shell.path(), 'i',
         "orbitals do not match!\nnot a closed shell system!"},
        {"missing file", 1, "/nonexistent/dir/h2o.orb", 'i',
         "can't open file\n/nonexistent/dir/h2o.orb !"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        reset_all_globals();
        Mol *mol = nullptr;
        switch (c.molecule) {
            case 1:
                mol = orbital_molecule(3, 6, false);
                break;
            case 2:
                mol = orbital_molecule(3, 6, true);
                break;
            case 3:
                add_mol("water.xyz");
                add_atom(8, 0.0f, 0.0f, 0.0f);
                break;
            case 4:
                mol = add_mol("water.adf");
                mol->nMolecularOrbitals = 3;
                mol->nBasisFunctions = 6;
                mol->alphaOrbital = allocOrbital(3, 0, WF_ADF_ALPHA);
                break;
            case 5:
                mol = orbital_molecule(3, 6, false);
                mol->alphaBeta = 1;
                break;
        }
        read_nbo(c.path);
        std::vector<std::string> shown = recorded(c.channel);
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.back(), c.message);
        if (c.channel == 'l') {
            EXPECT_TRUE(recorded('i').empty());
        }
        if (!mol || !mol->alphaOrbital || !mol->alphaOrbital[0].coefficient)
            continue;
        for (int i = 0; i < 3; i++) {
            EXPECT_TRUE(untouched(mol->alphaOrbital[i], i, 6)) << "alpha " << i + 1;
            if (mol->betaOrbital) {
                EXPECT_TRUE(untouched(mol->betaOrbital[i], i, 6)) << "beta " << i + 1;
            }
        }
    }
}

// The orbitals read whole before the file fails are replaced; the one it fails in and all after
// it keep what the output file gave them.
TEST_F(ModelTest, ReadNboKeepsTheOrbitalsAfterTheFileFails)
{
    const int norb = 5, nbasis = 7;
    const Set alpha = numbered_set(norb, nbasis, 0.0), beta = numbered_set(norb, nbasis, 50.0);
    const std::string whole_closed = closed_file(alpha);
    const std::string whole_open = open_file(alpha, beta);
    // Line offsets: three heading lines, two lines an orbital; open shell one more before each set.
    auto cut = [](const std::string &text, int lines) {
        size_t at = 0;
        for (int i = 0; i < lines && at != std::string::npos; i++)
            at = text.find('\n', at) + 1;
        return text.substr(0, at);
    };
    auto replace_line = [](const std::string &text, int line, const std::string &with) {
        size_t at = 0;
        for (int i = 1; i < line; i++)
            at = text.find('\n', at) + 1;
        size_t end = text.find('\n', at);
        return text.substr(0, at) + with + text.substr(end);
    };
    static const char png[] = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x01\xff\xff\xff";
    const std::string binary(png, sizeof png - 1);
    struct Case {
        const char *name;
        bool open_shell;
        std::string content;
        int alpha_read, beta_read;
    };
    const Case cases[] = {
        {"empty", false, "", 0, 0},
        {"headings only", false, cut(whole_closed, 3), 0, 0},
        {"ends inside orbital 3", false, cut(whole_closed, 3 + 2 * 2 + 1), 2, 0},
        {"ends after orbital 4", false, cut(whole_closed, 3 + 2 * 4), 4, 0},
        {"binary", false, binary, 0, 0},
        {"too few numbers in orbital 2", false, replace_line(whole_closed, 3 + 2 + 1, " 1.0 2.0"),
         1, 0},
        {"words in orbital 1", false, replace_line(whole_closed, 5, " BD ( 1) O 1- H 2"), 0, 0},
        {"not finite in orbital 3", false, replace_line(whole_closed, 3 + 4 + 2, " 1.0 nan"), 2, 0},
        {"out of range in orbital 5", false,
         replace_line(whole_closed, 3 + 8 + 1, " 1e999 1 1 1 1"), 4, 0},
        // Every number sits past the 255 characters a line is read to.
        {"numbers beyond the line width", false,
         replace_line(whole_closed, 4, std::string(300, ' ') + "1 2 3 4 5"), 0, 0},
        {"ends in the beta heading", true, cut(whole_open, 4 + 2 * norb), 5, 0},
        {"ends inside beta orbital 2", true, cut(whole_open, 4 + 2 * norb + 1 + 3), 5, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        reset_all_globals();
        Mol *mol = orbital_molecule(norb, nbasis, c.open_shell);
        TempFile file(c.content, ".orb");
        read_nbo(file.path());
        ASSERT_EQ(recorded('i').size(), 1u);
        EXPECT_EQ(recorded('i')[0], MISMATCH);
        expect_set(mol->alphaOrbital, alpha, 0, c.alpha_read);
        for (int i = c.alpha_read; i < norb; i++)
            EXPECT_TRUE(untouched(mol->alphaOrbital[i], i, nbasis)) << "alpha " << i + 1;
        if (c.open_shell) {
            expect_set(mol->betaOrbital, beta, 0, c.beta_read);
            for (int i = c.beta_read; i < norb; i++)
                EXPECT_TRUE(untouched(mol->betaOrbital[i], i, nbasis)) << "beta " << i + 1;
        }
    }
}

TEST_F(ModelTest, ReadNboTakesARealMolboFileInFifteenLinesAnOrbital)
{
    // The first four of the 74 NBOs of the file (74 functions: 14 lines of five, one of four).
    Mol *mol = orbital_molecule(4, 74, false);
    read_nbo(test_data("nbo/molbo_FILE37_first4.orb").c_str());
    EXPECT_TRUE(recorded('i').empty());
    const MolecularOrbital *mo = mol->alphaOrbital;
    EXPECT_DOUBLE_EQ(mo[0].coefficient[0], 0.961860283);
    EXPECT_DOUBLE_EQ(mo[0].coefficient[14], 0.010658479);
    EXPECT_DOUBLE_EQ(mo[0].coefficient[67], 0.008519783);
    EXPECT_DOUBLE_EQ(mo[1].coefficient[0], -0.000925861);
    EXPECT_DOUBLE_EQ(mo[3].coefficient[66], -0.000377922);
    EXPECT_DOUBLE_EQ(mo[3].coefficient[67], -0.000041617);
    EXPECT_EQ(mo[3].eigenvalue, 4.0);
    EXPECT_TRUE(logged(" NBOs in the AO basis:"));

    // The whole file: orbital 74 ends on its line of four numbers.
    const std::string whole = shared_data("nbo/molbo_FILE.37");
    if (!file_present(whole))
        FAIL() << whole << " is absent";
    reset_all_globals();
    mol = orbital_molecule(74, 74, false);
    read_nbo(whole.c_str());
    EXPECT_TRUE(recorded('i').empty());
    mo = mol->alphaOrbital;
    EXPECT_DOUBLE_EQ(mo[73].coefficient[0], -1.014317420);
    EXPECT_DOUBLE_EQ(mo[73].coefficient[66], 0.051642374);
    EXPECT_DOUBLE_EQ(mo[73].coefficient[67], 0.015585090);
    EXPECT_EQ(mo[73].eigenvalue, 74.0);
}

namespace
{

// Mixes each pair of neighbours among the occupied orbitals, and among the virtual ones, by a
// plane rotation: orbitals as localised as NBOs, spanning the same spaces.
Set mixed_set(const MolecularOrbital *mo, int norb, int nbasis, int nocc)
{
    Set set(norb);
    for (int i = 0; i < norb; i++)
        set[i].assign(mo[i].coefficient, mo[i].coefficient + nbasis);
    for (int first : {0, nocc})
        for (int i = first; i + 1 < (first == 0 ? nocc : norb); i++) {
            const double angle = 0.3 + 0.07 * i, c = std::cos(angle), s = std::sin(angle);
            for (int j = 0; j < nbasis; j++) {
                double a = set[i][j], b = set[i + 1][j];
                set[i][j] = c * a - s * b;
                set[i + 1][j] = s * a + c * b;
            }
        }
    return set;
}

struct Sampled {
    std::vector<double> values;
    double sum = 0.0, largest = 0.0;
};

// The current molecule's density (or spin density, per bohr^3) on a lattice around it and its
// integral over the lattice.
Sampled sample(int key)
{
    Sampled out;
    datasource = DS_COEFFICIENTS;
    const char *why = nullptr;
    PointEvaluator f = prepare_evaluator(key, &why);
    EXPECT_NE(f, nullptr) << (why ? why : "");
    if (!f)
        return out;
    const int n = 25;
    const float lo = -3.0f, step = 0.25f; // Angstrom
    const double step_bohr = step * 1.88972599, cell_bohr3 = step_bohr * step_bohr * step_bohr;
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++)
            for (int k = 0; k < n; k++) {
                double v = f(lo + step * i, lo + step * j, lo + step * k);
                out.values.push_back(v);
                out.sum += v * cell_bohr3;
                out.largest = std::fmax(out.largest, std::fabs(v));
            }
    free_chi();
    free_density();
    return out;
}

} // namespace

// No NBO file comes with its Gaussian run, so the test makes one: the run's own orbitals mixed
// within the occupied and within the virtual space, written in the NBO layout. Read in their
// place, they must give the density (and spin density) of the canonical orbitals point by point.
TEST_F(ModelTest, ReadNboOfMixedOrbitalsKeepsTheDensityOfARealRun)
{
    struct Case {
        const char *log;
        bool open_shell;
    };
    const Case cases[] = {{"gaussian-pairs/orbkit_g09_h2o_rhf_sph.inp.log", false},
                          {"gaussian-pairs/orbkit_g09_h2o_uhf_sph.inp.log", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.log);
        const std::string log = shared_data(c.log);
        if (!file_present(log))
            FAIL() << log << " is absent";
        reset_all_globals();
        read_gauss(log.c_str());
        Mol *mol = actualmol;
        ASSERT_NE(mol, nullptr);
        ASSERT_NE(mol->alphaOrbital, nullptr);
        ASSERT_EQ(mol->alphaBeta != 0, c.open_shell);
        ASSERT_EQ(mol->firstOrbital, 1);
        ASSERT_EQ(mol->nAlpha, 5);
        const int norb = mol->nMolecularOrbitals, nbasis = mol->nBasisFunctions;
        Sampled canonical_density = sample(CALC_DENSITY);
        Sampled spin;
        if (c.open_shell)
            spin = sample(CALC_SPIN);

        const std::vector<double> canonical(mol->alphaOrbital[1].coefficient,
                                            mol->alphaOrbital[1].coefficient + nbasis);
        Set alpha = mixed_set(mol->alphaOrbital, norb, nbasis, mol->nAlpha);
        std::string text;
        if (c.open_shell) {
            Set beta = mixed_set(mol->betaOrbital, norb, nbasis, mol->nBeta);
            text = open_file(alpha, beta);
        } else {
            text = closed_file(alpha);
        }
        TempFile file(text, ".orb");
        read_nbo(file.path());
        ASSERT_TRUE(recorded('i').empty());
        // The orbitals did change ...
        double moved = 0.0;
        for (int j = 0; j < nbasis; j++)
            moved = std::fmax(moved, std::fabs(mol->alphaOrbital[1].coefficient[j] - canonical[j]));
        EXPECT_GT(moved, 0.05);
        EXPECT_EQ(mol->alphaOrbital[1].eigenvalue, 2.0);

        // ... the density they give did not.
        Sampled after = sample(CALC_DENSITY);
        ASSERT_EQ(after.values.size(), canonical_density.values.size());
        double worst = 0.0;
        for (size_t p = 0; p < after.values.size(); p++)
            worst = std::fmax(worst, std::fabs(after.values[p] - canonical_density.values[p]));
        EXPECT_LE(worst, 1e-6 * canonical_density.largest)
            << "largest " << canonical_density.largest;
        EXPECT_NEAR(after.sum, canonical_density.sum, 1e-6 * canonical_density.sum);
        // Ten electrons, less what the lattice's corners and cusps miss.
        EXPECT_NEAR(canonical_density.sum, 10.0, 0.5);
        if (c.open_shell) {
            Sampled spin_after = sample(CALC_SPIN);
            double spin_worst = 0.0;
            for (size_t p = 0; p < spin_after.values.size(); p++)
                spin_worst =
                    std::fmax(spin_worst, std::fabs(spin_after.values[p] - spin.values[p]));
            EXPECT_LE(spin_worst, 1e-6 * canonical_density.largest);
        }
    }
}

TEST_F(ModelTest, ReadNboRefusesOrbitalsOfAnotherBasis)
{
    // The real file's orbitals have 74 functions (fourteen lines of five, one of four).
    struct Case {
        int norb, nbasis;
        const char *message;
    } cases[] = {{4, 24, "24 in the molecule"},
                 {4, 73, "73 in the molecule"},
                 {2, 75, "75 in the molecule"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.nbasis);
        reset_all_globals();
        Mol *mol = orbital_molecule(c.norb, c.nbasis, false);
        read_nbo(test_data("nbo/molbo_FILE37_first4.orb").c_str());
        ASSERT_EQ(recorded('i').size(), 1u);
        EXPECT_EQ(recorded('i')[0],
                  std::string(MISMATCH) + ":\n74 basis functions in the file, " + c.message);
        for (int i = 0; i < c.norb; i++)
            EXPECT_TRUE(untouched(mol->alphaOrbital[i], i, c.nbasis)) << "orbital " << i + 1;
    }
}
