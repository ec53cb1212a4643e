// tests/unit/io/test_semiempirical.C: MOS, ZINDO and PRDDO outputs (tests/data/mos, zindo and
// prddo, written by hand in the programs' layouts). MOS Slater functions must be normalised (each
// orbital of an atom squared integrates to 1) and match the analytic 2s and 2p functions; then axis
// orders, basis records from the AO table, eigenvalue and eigenvector blocks, occupations,
// electron counts, and broken and hostile files.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/orvalis.h"
#include "io/semiempirical.h"
#include "qc/evaluate.h"
#include "tests/support/model_test.h"

namespace
{

const double BOHR = 0.529177249; // Angstrom

int molecules(void)
{
    int n = 0;
    for (Mol *m = firstmol; m; m = m->next)
        n++;
    return n;
}

bool has(char channel, const std::string &text)
{
    for (const std::string &m : recorded(channel))
        if (m == text)
            return true;
    return false;
}

std::string mos_file(const std::string &atoms, int natoms, int norbs, const std::string &mos)
{
    return "NATOMS= " + std::to_string(natoms) + "\nNORBS= " + std::to_string(norbs) +
           "\nNELECS= 2\n END\n" + atoms + mos;
}

// The integral of the square of the current molOrb over all space about the origin.
double orbital_norm(void)
{
    const int nr = 400, nt = 40, np = 40;
    double sum = 0;
    for (int i = 0; i < nr; i++) {
        double t = (i + 0.5) / nr, r = 20 * t * t, dr = 40 * t / nr;
        for (int j = 0; j < nt; j++) {
            double theta = M_PI * (j + 0.5) / nt;
            for (int k = 0; k < np; k++) {
                double phi = 2 * M_PI * (k + 0.5) / np;
                double v = calc_prddo_point((float)(r * sin(theta) * cos(phi) * BOHR),
                                            (float)(r * sin(theta) * sin(phi) * BOHR),
                                            (float)(r * cos(theta) * BOHR));
                sum += v * v * r * r * sin(theta) * dr * (M_PI / nt) * (2 * M_PI / np);
            }
        }
    }
    return sum;
}

// An atom row of the PRDDO atom table: element at offset 14, coordinates from 18, the first
// entry's word at 49 and its exponent and coefficient from 56.
std::string prddo_row(int number, int ord, float z, const char *word, float zeta, float c)
{
    char head[64], row[160];
    snprintf(head, sizeof head, "%5d X%-2d", number, ord);
    snprintf(row, sizeof row, "%-14s%-4d%10.5f%10.5f%10.5f %-7s%6.3f%6.3f", head, ord, 0.0, 0.0,
             (double)z, word, (double)zeta, (double)c);
    return std::string(row) + "\n";
}

// A PRDDO output of `rows` (atom table), `nbasis` functions, one line of energy levels with
// `levels` and the eigenvector rows `mos` (one block), then `tail`.
std::string prddo_text(const std::string &rows, int nbasis, const std::string &levels,
                       const std::string &mos, const std::string &tail = "")
{
    char count[64];
    snprintf(count, sizeof count, "%12d BASIS FUNCTIONS\n", nbasis);
    return " ******P R D D O******\n ATOM  NAME/CHG       X         Y         Z\n\n" + rows + "\n" +
           count + " COORDINATES ABOVE ARE IN ANGSTROM\n\n EIGENVALUES (AU)......\n\n" + levels +
           "\n\n CANONICAL MOS (BY COLUMNS, OVER SLATER AOS)\n\n   heading 1\n   heading 2\n" +
           mos + "\n" + tail;
}

class SemiempiricalTest : public ModelTest
{
  protected:
    void TearDown() override
    {
        molOrb = nullptr;
        ModelTest::TearDown();
    }
};

} // namespace

TEST_F(SemiempiricalTest, MosOxygenOrbitalsAreNormalisedSlaterFunctions)
{
    read_mos(test_data("mos/oxygen_atom.mos").c_str());
    Mol *mol = actualmol;
    ASSERT_NE(mol, nullptr);
    EXPECT_TRUE(recorded('i').empty());
    EXPECT_TRUE(has('l', "1 atoms"));
    EXPECT_TRUE(has('l', "4 orbitals"));
    EXPECT_TRUE(has('l', "6 electons"));
    ASSERT_EQ(mol->nMolecularOrbitals, 4);
    EXPECT_EQ(mol->nBasisFunctions, 4);
    EXPECT_EQ(mol->nAlpha, 3);
    EXPECT_EQ(mol->nBeta, 3);
    EXPECT_EQ(mol->alphaOrbital[0].flag, WF_MOS);
    EXPECT_DOUBLE_EQ(mol->alphaOrbital[1].eigenvalue, -15.2);
    EXPECT_FLOAT_EQ(mol->alphaOrbital[2].occ, 2.0f);
    EXPECT_FLOAT_EQ(mol->alphaOrbital[3].occ, 0.0f);
    const Slater *s = mol->firstatom->firstslater;
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->next, nullptr);
    EXPECT_EQ(s->n, 2);
    EXPECT_STREQ(s->type, "S");
    EXPECT_FLOAT_EQ(s->exponent, 3.796544f);
    EXPECT_STREQ(s->next->type, "P");
    EXPECT_FLOAT_EQ(s->next->exponent, 2.389402f);
    for (int k = 0; k < 4; k++) {
        SCOPED_TRACE(k);
        molOrb = &mol->alphaOrbital[k];
        EXPECT_NEAR(orbital_norm(), 1.0, 2e-3);
    }
    // 2s: sqrt(zeta^5/(3 pi)) r exp(-zeta r); 2p: sqrt(zeta^5/pi) z exp(-zeta r), the first p
    // coefficient being z's.
    double r = 0.8, zs = 3.796544, zp = 2.389402;
    molOrb = &mol->alphaOrbital[0];
    EXPECT_NEAR(calc_prddo_point(0, 0, (float)(r * BOHR)),
                sqrt(pow(zs, 5) / (3 * M_PI)) * r * exp(-zs * r), 1e-5);
    molOrb = &mol->alphaOrbital[1];
    EXPECT_NEAR(calc_prddo_point(0, 0, (float)(r * BOHR)),
                sqrt(pow(zp, 5) / M_PI) * r * exp(-zp * r), 1e-5);
    EXPECT_NEAR(calc_prddo_point((float)(r * BOHR), 0, 0), 0.0, 1e-7);
}

TEST_F(SemiempiricalTest, MosAxesAndTheExponentTable)
{
    TempFile file(mos_file("6 1.0 2.0 3.0\n3 0 0 1.5\n", 2, 1, "1 -0.5\n1\n"), ".mos");
    read_mos(file.path());
    Mol *mol = actualmol;
    ASSERT_NE(mol, nullptr);
    EXPECT_FLOAT_EQ(mol->firstatom->coord[0], 2.0f);
    EXPECT_FLOAT_EQ(mol->firstatom->coord[1], 3.0f);
    EXPECT_FLOAT_EQ(mol->firstatom->coord[2], 1.0f);
    // Lithium has no exponents: an S and a P record of exponent 0.
    const Slater *li = mol->lastatom->firstslater;
    ASSERT_NE(li, nullptr);
    ASSERT_NE(li->next, nullptr);
    EXPECT_FLOAT_EQ(li->exponent, 0.0f);
    EXPECT_FLOAT_EQ(li->next->exponent, 0.0f);

    reset_all_globals();
    TempFile heavy(mos_file("1 0 0 0\n55 0 0 2\n", 2, 2, "1 -0.5\n1 0\n2 0.5\n0 1\n"), ".mos");
    read_mos(heavy.path());
    ASSERT_NE(actualmol, nullptr);
    EXPECT_EQ(recorded('i'),
              (std::vector<std::string>{"atoms heavier than Xenon are not supported\n",
                                        "can't read the basis-set"}));
    EXPECT_NE(actualmol->firstatom->firstslater, nullptr);
    ASSERT_NE(actualmol->alphaOrbital, nullptr);
    EXPECT_DOUBLE_EQ(actualmol->alphaOrbital[1].coefficient[1], 1.0);
}

TEST_F(SemiempiricalTest, BadMosFilesEndInTheirMessage)
{
    struct Case {
        const char *name;
        std::string text;
        const char *message;
        int molecules;
    } cases[] = {
        {"empty", "", "%s is not a MOS output file", 0},
        {"no electrons", "NATOMS= 1\nNORBS= 1\nNELECS= 0\n", "%s is not a MOS output file", 0},
        {"no END", "NATOMS= 1\nNORBS= 1\nNELECS= 2\n1 0 0 0\n", "can't read the atomic coordinates",
         0},
        {"short geometry", mos_file("1 0 0 0\n", 2, 1, ""), "can't read the atomic coordinates", 0},
        {"orbital number", mos_file("1 0 0 0\n", 1, 1, "2 -0.5\n1\n"),
         "can't read the MO-coefficients", 1},
        {"cut coefficients", mos_file("1 0 0 0\n1 0 0 1\n", 2, 2, "1 -0.5\n1\n"),
         "can't read the MO-coefficients", 1},
        {"huge count", mos_file("1 0 0 0\n", 1, 2000000000, "1 -0.5\n1\n"),
         "can't read the MO-coefficients", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempFile file(c.text, ".mos");
        testing::internal::CaptureStderr();
        read_mos(file.path());
        testing::internal::GetCapturedStderr();
        std::string message = c.message;
        if (message.find("%s") != std::string::npos)
            message.replace(message.find("%s"), 2, file.path());
        EXPECT_TRUE(has('i', message.c_str()));
        EXPECT_EQ(molecules(), c.molecules);
        reset_all_globals();
    }
    read_mos("/nonexistent/x.mos");
    EXPECT_TRUE(has('i', "can't open file\n/nonexistent/x.mos !"));
}

TEST_F(SemiempiricalTest, ZindoWater)
{
    read_zindo(test_data("zindo/water.zindo").c_str());
    Mol *mol = actualmol;
    ASSERT_NE(mol, nullptr);
    EXPECT_TRUE(recorded('i').empty());
    ASSERT_EQ(mol->natoms, 3);
    EXPECT_EQ(mol->nbonds, 2);
    // (X, Y, Z) of the file is (z, x, y).
    EXPECT_FLOAT_EQ(mol->lastatom->coord[0], -0.2729f);
    EXPECT_FLOAT_EQ(mol->lastatom->coord[1], 0.0f);
    EXPECT_FLOAT_EQ(mol->lastatom->coord[2], 0.9516f);
    // The charge table without coordinates replaces the formal charges.
    EXPECT_EQ(mol->charges, 1);
    EXPECT_FLOAT_EQ(mol->firstatom->charge, -0.34f);
    EXPECT_EQ(mol->nElectrons, 8);
    EXPECT_EQ(mol->multiplicity, 1);
    // S, PX, PY, PZ on oxygen: an S and a P record; one S on each hydrogen.
    const Slater *o = mol->firstatom->firstslater;
    ASSERT_NE(o, nullptr);
    ASSERT_NE(o->next, nullptr);
    EXPECT_STREQ(o->type, "S");
    EXPECT_STREQ(o->next->type, "P");
    EXPECT_EQ(o->next->next, nullptr);
    EXPECT_FLOAT_EQ(o->next->norm[1], 1.0f);
    EXPECT_EQ(mol->lastatom->firstslater->n, 1);
    EXPECT_EQ(mol->nBasisFunctions, 6);
    ASSERT_EQ(mol->nMolecularOrbitals, 6);
    EXPECT_EQ(mol->firstOrbital, 1);
    EXPECT_EQ(mol->lastOrbital, 6);
    EXPECT_EQ(mol->alphaOrbital[0].flag, WF_ZINDO);
    EXPECT_DOUBLE_EQ(mol->alphaOrbital[5].eigenvalue, 0.33);
    EXPECT_DOUBLE_EQ(mol->alphaOrbital[2].coefficient[4], 0.35);
    EXPECT_DOUBLE_EQ(mol->alphaOrbital[5].coefficient[5], 0.66);
    EXPECT_TRUE(has('l', "Reading occupations of"));
    for (int i = 0; i < 6; i++)
        EXPECT_FLOAT_EQ(mol->alphaOrbital[i].occ, i < 4 ? 2.0f : 0.0f);
}

TEST_F(SemiempiricalTest, ZindoOccupationsFallBackToTheElectronCount)
{
    std::string text = read_file(test_data("zindo/water.zindo"));
    struct Case {
        const char *name;
        std::string from, to;
        std::string message;
        std::vector<float> occ;
    } cases[] = {
        {"no STATe, 7 electrons",
         "STATe",
         "STATE",
         "No occupations specified to read in output",
         {2, 2, 2, 1, 0, 0}},
        {"short list",
         "\n    6  0.000 A1\n",
         "\n",
         "No. of MO's does not match",
         {2, 2, 2, 1, 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string t = text;
        t.replace(t.find(c.from), c.from.size(), c.to);
        t.replace(t.find("NEL    8"), 8, "NEL    7");
        t.replace(t.find("MULT    1"), 9, "MULT    2");
        TempFile file(t, ".zindo");
        read_zindo(file.path());
        ASSERT_NE(actualmol, nullptr);
        std::string message = c.message;
        if (message.find("%s") != std::string::npos)
            message.replace(message.find("%s"), 2, file.path());
        EXPECT_TRUE(has('i', message.c_str()));
        EXPECT_TRUE(has('l', "No occupations read"));
        EXPECT_TRUE(has('l', "Calculated occupations used"));
        for (int i = 0; i < 6; i++)
            EXPECT_FLOAT_EQ(actualmol->alphaOrbital[i].occ, c.occ[i]) << i;
        reset_all_globals();
    }
}

TEST_F(SemiempiricalTest, BadZindoFilesEndInTheirMessage)
{
    std::string text = read_file(test_data("zindo/water.zindo"));
    std::string no_vectors = text.substr(0, text.find("0EIGENVECTOR"));
    std::string bad_type = text;
    bad_type.replace(bad_type.find("   S      1        1"), 4, "   F ");
    struct Case {
        const char *name;
        std::string text;
        const char *message;
        int molecules;
    } cases[] = {
        {"empty", "", "%s is not a ZINDO output file", 0},
        {"no variables", " PROGRAM DEFAULTS\n", "Can't find the USER DEFINED VARIABLES", 0},
        {"no table", " PROGRAM DEFAULTS\n USER DEFINED VARIABLES\n NEL 2 MULT 1\n",
         "can't read the atomic coordinates", 0},
        {"no vectors", no_vectors, "can't read the MO-coefficients", 1},
        {"basis letter", bad_type, "can't read the basis-set", 1},
    };
    // Six AOs but five listed orbitals: the evaluation may take no more coefficients than an
    // orbital holds.
    std::string five = text;
    five.replace(five.find("         6\n"), 11, "\n");
    TempFile fewer(five, ".zindo");
    read_zindo(fewer.path());
    ASSERT_NE(actualmol, nullptr);
    EXPECT_EQ(actualmol->nMolecularOrbitals, 5);
    EXPECT_EQ(actualmol->nBasisFunctions, 5);
    reset_all_globals();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempFile file(c.text, ".zindo");
        read_zindo(file.path());
        std::string message = c.message;
        if (message.find("%s") != std::string::npos)
            message.replace(message.find("%s"), 2, file.path());
        EXPECT_TRUE(has('i', message.c_str()));
        EXPECT_EQ(molecules(), c.molecules);
        reset_all_globals();
    }
}

TEST_F(SemiempiricalTest, ZindoBlocksNumberedBeyondTheOrbitalsPlaceNothing)
{
    // Block heads numbered past any orbital (and past an int) leave the values of their block
    // unplaced; the other block is still read.
    std::string text = read_file(test_data("zindo/water.zindo"));
    struct Case {
        const char *name;
        std::string from, to;
        bool eigenvalues, vectors;
    } cases[] = {
        {"eigenvalues from 1111111111111", "NO.           1", "NO. 1111111111111", false, true},
        {"vectors from 2147483647", "M.O.      1", "M.O.      2147483647", true, false},
        {"vectors from -2147483648", "M.O.      1", "M.O.      -2147483648", true, false},
        {"vectors from nan", "M.O.      1", "M.O.      nan", true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string t = text;
        t.replace(t.find(c.from), c.from.size(), c.to);
        TempFile file(t, ".zindo");
        read_zindo(file.path());
        ASSERT_NE(actualmol, nullptr);
        ASSERT_EQ(actualmol->nMolecularOrbitals, 6);
        EXPECT_DOUBLE_EQ(actualmol->alphaOrbital[5].eigenvalue, c.eigenvalues ? 0.33 : 0.0);
        EXPECT_DOUBLE_EQ(actualmol->alphaOrbital[2].coefficient[4], c.vectors ? 0.35 : 0.0);
        reset_all_globals();
    }
}

TEST_F(SemiempiricalTest, TruncatedAndBinaryFilesNeverCrash)
{
    std::string binary;
    for (int i = 0; i < 4096; i++)
        binary += (char)((i * 131 + 7) % 256);
    const std::string files[] = {read_file(test_data("zindo/water.zindo")),
                                 read_file(test_data("mos/oxygen_atom.mos"))};
    for (int f = 0; f < 2; f++) {
        const std::string &text = files[f];
        for (size_t n = 0; n < text.size(); n += 9) {
            SCOPED_TRACE(n);
            TempFile file(text.substr(0, n));
            testing::internal::CaptureStderr();
            f == 0 ? read_zindo(file.path()) : read_mos(file.path());
            testing::internal::GetCapturedStderr();
            for (Mol *m = firstmol; m; m = m->next) {
                EXPECT_GT(m->natoms, 0);
                EXPECT_LE(m->nBasisFunctions, m->alphaOrbital ? m->nMolecularOrbitals : 1 << 20);
            }
            reset_all_globals();
        }
        TempFile file(text.substr(0, text.size() / 2) + binary);
        testing::internal::CaptureStderr();
        f == 0 ? read_zindo(file.path()) : read_mos(file.path());
        testing::internal::GetCapturedStderr();
        reset_all_globals();
    }
}

TEST_F(SemiempiricalTest, CliInfoReadsMosAndZindoFiles)
{
    struct Case {
        const char *option, *file;
    } cases[] = {{"-mos", "mos/oxygen_atom.mos"}, {"-zin", "zindo/water.zindo"}};
    for (const Case &c : cases) {
        std::string out;
        ASSERT_EQ(run_command(std::string(cli_path()) + " info " + c.option + " " +
                                  test_data(c.file) + " 2>/dev/null",
                              &out),
                  0);
        EXPECT_NE(out.find("\"nMolecularOrbitals\""), std::string::npos) << out;
        EXPECT_EQ(out.find("\"nMolecularOrbitals\": 0"), std::string::npos) << out;
    }
}

TEST_F(SemiempiricalTest, PrddoHydrogenMoleculeOrbitalsAreNormalised)
{
    read_prddo(test_data("prddo/h2.prddo").c_str());
    Mol *mol = actualmol;
    ASSERT_NE(mol, nullptr);
    EXPECT_TRUE(recorded('i').empty());
    ASSERT_EQ(mol->natoms, 2);
    EXPECT_EQ(mol->nbonds, 1);
    EXPECT_NEAR(mol->lastatom->coord[2], 0.7 * BOHR, 1e-6);
    EXPECT_EQ(mol->nBasisFunctions, 2);
    ASSERT_EQ(mol->nMolecularOrbitals, 2);
    EXPECT_EQ(mol->nElectrons, 2);
    EXPECT_EQ(mol->alphaOrbital[0].flag, WF_PRDDO);
    EXPECT_DOUBLE_EQ(mol->alphaOrbital[1].eigenvalue, 0.67);
    EXPECT_FLOAT_EQ(mol->alphaOrbital[0].occ, 2.0f);
    EXPECT_FLOAT_EQ(mol->alphaOrbital[1].occ, 0.0f);
    EXPECT_EQ(mol->charges, 1);
    EXPECT_TRUE(has('l', "2 PRDDO wavefunctions"));
    const Slater *s = mol->firstatom->firstslater;
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->n, 1);
    EXPECT_STREQ(s->type, "S");
    EXPECT_FLOAT_EQ(s->norm[0], (float)sqrt(pow(1.2, 3) / M_PI));
    // sigma_g at the midpoint: 2 c N exp(-0.7 zeta).
    molOrb = &mol->alphaOrbital[0];
    EXPECT_NEAR(calc_prddo_point(0, 0, 0),
                2 * mol->alphaOrbital[0].coefficient[0] * sqrt(pow(1.2, 3) / M_PI) * exp(-0.84),
                1e-6);
    for (int k = 0; k < 2; k++) {
        SCOPED_TRACE(k);
        molOrb = &mol->alphaOrbital[k];
        EXPECT_NEAR(orbital_norm(), 1.0, 5e-3);
    }
}

TEST_F(SemiempiricalTest, PrddoDoubleZetaDFunctions)
{
    const std::string mos = "    1 1.0\n";
    // Two numbers on the next line: one merged d exponent between the two; else the next row
    // is an atom of its own.
    TempFile merged(prddo_text(prddo_row(1, 22, 0, "3D", 2.0f, 0.6f) + "   0.90000   0.40000\n", 5,
                               "  E( 1)= -0.5,2.0", mos),
                    ".prddo");
    read_prddo(merged.path());
    ASSERT_NE(actualmol, nullptr);
    EXPECT_EQ(actualmol->natoms, 1);
    const Slater *d = actualmol->firstatom->firstslater;
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->type, "D");
    EXPECT_EQ(d->next, nullptr);
    EXPECT_GT(d->exponent, 0.9f);
    EXPECT_LT(d->exponent, 2.0f);
    reset_all_globals();
    TempFile single(
        prddo_text(prddo_row(1, 22, 0, "3D", 2.0f, 0.6f) + prddo_row(2, 1, 1.8f, "1S", 1.2f, 1.0f),
                   6, "  E( 1)= -0.5,2.0", mos),
        ".prddo");
    read_prddo(single.path());
    ASSERT_NE(actualmol, nullptr);
    EXPECT_EQ(actualmol->natoms, 2);
    EXPECT_FLOAT_EQ(actualmol->firstatom->firstslater->exponent, 2.0f);
}

TEST_F(SemiempiricalTest, PrddoRowsOutOfSyncLeaveTheOrbitalsUnnormalised)
{
    std::string rows =
        prddo_row(1, 1, 0, "1S", 1.2f, 1.0f) + prddo_row(2, 1, 0.74f, "1S", 1.2f, 1.0f);
    TempFile file(
        prddo_text(rows, 2, "  E( 1)= -0.5,2.0  E( 2)= 0.6,0.0", "    1 0.5 1.2\n    3 0.5 -1.2\n"),
        ".prddo");
    testing::internal::CaptureStderr();
    read_prddo(file.path());
    // The information box also writes to the error stream here, after it.
    EXPECT_EQ(testing::internal::GetCapturedStderr().rfind("out of sync 1\n", 0), 0u);
    ASSERT_NE(actualmol, nullptr);
    EXPECT_TRUE(has('i', "can't read the wave_functions"));
    EXPECT_FLOAT_EQ(actualmol->firstatom->firstslater->norm[0], 1.0f);
}

TEST_F(SemiempiricalTest, PrddoOccupationLineAndPageBreaks)
{
    // Oxygen 2s 2p and a hydrogen 1s: five orbitals, no occupations with the levels.
    std::string rows = prddo_row(1, 8, 0, "2S", 2.2f, 1.0f) + prddo_row(0, 0, 0, "2P", 2.2f, 1.0f) +
                       prddo_row(2, 1, 0.97f, "1S", 1.2f, 1.0f);
    // The continuation row has no coordinates: blank them out.
    std::string cont = prddo_row(0, 0, 0, "2P", 2.2f, 1.0f);
    rows.replace(rows.find(cont), 49, std::string(49, ' '));
    std::string mos;
    for (int k = 1; k <= 5; k++) {
        if (k == 3)
            mos += "1 PAGE 2\n   PRDDO header\n   heading 1\n   heading 2\n";
        mos += "    " + std::to_string(k);
        for (int j = 1; j <= 5; j++)
            mos += " " + std::to_string(k == j ? 1.0 : 0.0);
        mos += "\n";
    }
    TempFile file(prddo_text(rows, 5,
                             "  E( 1)= -1,0.0 E( 2)= -0.6,0.0 E( 3)= -0.5,0.0 E( 4)= -0.4,0.0 "
                             "E( 5)= 0.3,0.0",
                             mos, " OCCUPATIONS  2 2 2 1 0\n"),
                  ".prddo");
    read_prddo(file.path());
    Mol *mol = actualmol;
    ASSERT_NE(mol, nullptr);
    EXPECT_EQ(mol->natoms, 2);
    const Slater *o = mol->firstatom->firstslater;
    ASSERT_NE(o, nullptr);
    ASSERT_NE(o->next, nullptr);
    EXPECT_STREQ(o->next->type, "P");
    ASSERT_EQ(mol->nMolecularOrbitals, 5);
    EXPECT_EQ(recorded('i'), std::vector<std::string>{"can't read the atomic charges"});
    EXPECT_DOUBLE_EQ(mol->alphaOrbital[3].coefficient[3], 1.0);
    EXPECT_DOUBLE_EQ(mol->alphaOrbital[4].coefficient[4], 1.0);
    const float expected[] = {2, 2, 2, 1, 0};
    for (int i = 0; i < 5; i++)
        EXPECT_FLOAT_EQ(mol->alphaOrbital[i].occ, expected[i]) << i;
    EXPECT_EQ(mol->nElectrons, 7);
    EXPECT_EQ(mol->nAlpha, 7);
}

TEST_F(SemiempiricalTest, PrddoEnergyLevelLayouts)
{
    std::string h2 = read_file(test_data("prddo/h2.prddo"));
    size_t from = h2.find(" ORBITAL EIGENVALUES"), to = h2.find(" CANONICAL");
    struct Case {
        const char *name, *levels;
        int unrestricted, electrons;
        float occ0;
    } cases[] = {
        {"one orbital a line",
         " EIGENVALUES (AU)\n\n  MO 1 = -0.57800 ( 2.0 )\n  MO 2 =  0.67000 ( 0.0 )\n\n", 0, 2,
         2.0f},
        {"alpha and beta",
         " EIGENVALUES (AU)\n\n  MO       ALPHA SPIN    BETA SPIN\n  --\n    1  -0.578  -0.570\n"
         "    2   0.670   0.680\n\n NUMBER OF DOUBLY OCCUPIED ORBITALS   1   IONIC CHARGE   0\n\n",
         1, 2, 2.0f},
        {"occupation digits",
         " ALPHA OCCUPATIONS\n10\n BETA OCCUPATIONS\n10\n EIGENVALUES IN AU FOR ALPHA SPIN\n\n"
         "  = -0.578  = 0.670\n\n EIGENVALUES IN AU FOR BETA SPIN\n\n  = -0.570  = 0.680\n\n",
         1, 2, 1.0f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempFile file(h2.substr(0, from) + c.levels + h2.substr(to), ".prddo");
        read_prddo(file.path());
        Mol *mol = actualmol;
        ASSERT_NE(mol, nullptr);
        EXPECT_TRUE(recorded('i').empty());
        ASSERT_NE(mol->alphaOrbital, nullptr);
        EXPECT_EQ(mol->betaOrbital != nullptr, c.unrestricted == 1);
        EXPECT_DOUBLE_EQ(mol->alphaOrbital[0].eigenvalue, -0.578);
        EXPECT_DOUBLE_EQ(mol->alphaOrbital[1].eigenvalue, 0.67);
        if (mol->betaOrbital) {
            EXPECT_DOUBLE_EQ(mol->betaOrbital[1].eigenvalue, 0.68);
        }
        EXPECT_EQ(mol->nElectrons, c.electrons);
        EXPECT_FLOAT_EQ(mol->alphaOrbital[0].occ, c.occ0);
        EXPECT_FLOAT_EQ(mol->alphaOrbital[1].occ, 0.0f);
        EXPECT_NE(mol->alphaOrbital[0].coefficient, nullptr);
        reset_all_globals();
    }
}

TEST_F(SemiempiricalTest, PrddoOccupationsOfNoSizeCountNoElectrons)
{
    // An occupation of 3e30 makes a sum that is no electron count: none is taken from the
    // energy levels, in either layout that reads occupations there.
    std::string h2 = read_file(test_data("prddo/h2.prddo"));
    size_t from = h2.find(" ORBITAL EIGENVALUES"), to = h2.find(" CANONICAL");
    const char *layouts[] = {
        " ORBITAL EIGENVALUES (AU)......  AND OCCUPATIONS\n\n"
        "   E( 1)= -0.57800,3e30  E( 2)=  0.67000,0.0\n\n",
        " EIGENVALUES (AU)\n\n  MO 1 = -0.57800 ( 3e30 )\n  MO 2 =  0.67000 ( 0.0 )\n\n",
    };
    for (const char *levels : layouts) {
        SCOPED_TRACE(levels);
        TempFile file(h2.substr(0, from) + levels + h2.substr(to), ".prddo");
        read_prddo(file.path());
        ASSERT_NE(actualmol, nullptr);
        ASSERT_NE(actualmol->alphaOrbital, nullptr);
        EXPECT_DOUBLE_EQ(actualmol->alphaOrbital[1].eigenvalue, 0.67);
        EXPECT_EQ(actualmol->nElectrons, 0);
        reset_all_globals();
    }
}

TEST_F(SemiempiricalTest, BadPrddoFilesEndInTheirMessage)
{
    std::string h2 = read_file(test_data("prddo/h2.prddo"));
    std::string bad_word = h2;
    bad_word.replace(bad_word.find("1S"), 2, "1X");
    std::string no_levels = h2;
    no_levels.replace(no_levels.find("EIGENVALUES"), 11, "EIGENVECTOR");
    struct Case {
        const char *name;
        std::string text;
        const char *message;
        int molecules;
    } cases[] = {
        {"empty", "", "%s is not a PRDDO output file", 0},
        {"no table", " ******P R D D O******\n", "can't read the atomic parameters", 0},
        {"entry word", bad_word, "can't read the atomic parameters", 0},
        {"no atoms",
         " ******P R D D O******\n ATOM  NAME/CHG       X         Y         Z\n\n\n"
         "           2 BASIS FUNCTIONS\n COORDINATES ABOVE ARE IN ANGSTROM\n",
         "No atoms in %s!", 0},
        {"no levels", no_levels, "can't read the energy levels", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempFile file(c.text, ".prddo");
        read_prddo(file.path());
        std::string message = c.message;
        if (message.find("%s") != std::string::npos)
            message.replace(message.find("%s"), 2, file.path());
        EXPECT_TRUE(has('i', message));
        EXPECT_EQ(molecules(), c.molecules);
        reset_all_globals();
    }
    std::string binary;
    for (int i = 0; i < 4096; i++)
        binary += (char)((i * 131 + 7) % 256);
    for (size_t n = 0; n < h2.size(); n += 7) {
        SCOPED_TRACE(n);
        TempFile file(h2.substr(0, n) + (n % 2 ? binary : ""));
        testing::internal::CaptureStderr();
        read_prddo(file.path());
        testing::internal::GetCapturedStderr();
        for (Mol *m = firstmol; m; m = m->next)
            EXPECT_GT(m->natoms, 0);
        reset_all_globals();
    }
}

TEST_F(SemiempiricalTest, CliInfoReadsPrddoFiles)
{
    std::string out;
    ASSERT_EQ(run_command(std::string(cli_path()) + " info -prd " + test_data("prddo/h2.prddo") +
                              " 2>/dev/null",
                          &out),
              0);
    EXPECT_NE(out.find("\"nMolecularOrbitals\": 2"), std::string::npos) << out;
}
