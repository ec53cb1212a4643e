// tests/unit/io/test_semiempirical.C: MOS and ZINDO outputs (tests/data/mos, tests/data/zindo,
// written from the documented layouts). MOS Slater functions must be normalised (each orbital
// of an atom squared integrates to 1) and match the analytic 2s and 2p functions; then axis
// orders, basis records from the AO table, eigenvalue and eigenvector blocks, occupations,
// electron counts, and broken and hostile files.
#include <cmath>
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
        {"empty", "", "read_mos : MOS output only !", 0},
        {"no electrons", "NATOMS= 1\nNORBS= 1\nNELECS= 0\n", "read_mos : MOS output only !", 0},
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
        EXPECT_TRUE(has('i', c.message));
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
        EXPECT_TRUE(has('i', c.message));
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
        {"empty", "", "read_zindo : ZINDO output only !", 0},
        {"no variables", " PROGRAM DEFAULTS\n", "Can't find the USER DEFINED VARIABLES", 0},
        {"no table", " PROGRAM DEFAULTS\n USER DEFINED VARIABLES\n NEL 2 MULT 1\n",
         "can't read the atomic coordinates", 0},
        {"no vectors", no_vectors, "can't read the MO-coefficients", 1},
        {"basis letter", bad_type, "can't read the basis-set", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempFile file(c.text, ".zindo");
        read_zindo(file.path());
        EXPECT_TRUE(has('i', c.message));
        EXPECT_EQ(molecules(), c.molecules);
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
