// tests/unit/io/test_hondo.C: HONDO output and punch files. Water in STO-3G (tests/data/hondo,
// written from the Molden fixture by the script beside them) in C1 and in C2v, where the basis is
// listed once per element, must give the Molden file's orbital values; then the coordinate and
// charge conventions, the orbital counts of the punch file, and broken and hostile files.
#include <cmath>
#include <string>
#include <vector>

#include "core/orvalis.h"
#include "io/dispatch.h"
#include "io/hondo.h"
#include "io/molden.h"
#include "qc/evaluate.h"
#include "tests/support/model_test.h"

namespace
{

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

std::string data(const char *name) { return test_data(std::string("hondo/") + name); }

// A C1 output of `rows` (coordinate rows in bohr) with a Mulliken table of `mulliken` rows.
std::string output(const std::string &rows, const std::string &mulliken)
{
    return " HONDO run\n COORDINATES (BOHR)\n ATOM     ZNUC       X             Y             Z\n"
           " ----------\n\n" +
           rows + "\n MULLIKEN CHARGE\n" + mulliken;
}

class HondoTest : public ModelTest
{
  protected:
    void TearDown() override
    {
        free_chi();
        molOrb = nullptr;
        ModelTest::TearDown();
    }
    // The orbitals of `mol` against the Molden file's at a few points.
    void expect_molden_orbitals(Mol *mol)
    {
        read_molden(test_data("molden/molden5.7_water_mp2.molden").c_str());
        Mol *molden = actualmol;
        const float points[][3] = {
            {0.1f, 0.2f, 0.0f}, {0.5f, -0.3f, 0.4f}, {1.2f, 0.1f, -0.2f}, {-0.4f, 0.9f, 0.3f}};
        for (int k = 0; k < 7; k++)
            for (const auto &p : points) {
                SCOPED_TRACE(k);
                actualmol = molden;
                ASSERT_TRUE(alloc_chi());
                molOrb = &molden->alphaOrbital[k];
                double expected = calc_point(p[0], p[1], p[2]);
                actualmol = mol;
                ASSERT_TRUE(alloc_chi());
                molOrb = &mol->alphaOrbital[k];
                EXPECT_NEAR(calc_point(p[0], p[1], p[2]), expected, 1e-7 + 1e-6 * fabs(expected));
            }
    }
};

} // namespace

TEST_F(HondoTest, WaterOutputAndPunchGiveTheMoldenOrbitals)
{
    read_hondo(data("water_c1.out").c_str());
    Mol *mol = actualmol;
    ASSERT_NE(mol, nullptr);
    ASSERT_EQ(mol->natoms, 3);
    EXPECT_EQ(mol->nbonds, 2);
    EXPECT_EQ(mol->nBasisFunctions, 7);
    // x is printed with the opposite sign.
    EXPECT_NEAR(mol->firstatom->next->coord[0], 0.99f, 1e-6);
    EXPECT_NEAR(mol->lastatom->coord[0], -0.27288f, 1e-6);
    EXPECT_NEAR(mol->lastatom->coord[1], 0.951649f, 1e-6);
    EXPECT_EQ(mol->charges, 1);
    EXPECT_NEAR(mol->firstatom->charge, -0.33f, 1e-5);
    EXPECT_NEAR(mol->lastatom->charge, 0.165f, 1e-5);
    EXPECT_TRUE(recorded('i').empty());
    EXPECT_TRUE(has('l', "select corresponding"));
    EXPECT_TRUE(has('l', "   HONDO PUNCH file!"));
    EXPECT_EQ(file_select_key, LOAD_HONDO_PUNCH);
    EXPECT_EQ(file_select_pattern, pun_ext);

    read_hondo_punch(data("water.pun").c_str());
    EXPECT_TRUE(recorded('i').empty());
    ASSERT_EQ(actualmol, mol);
    ASSERT_NE(mol->alphaOrbital, nullptr);
    EXPECT_EQ(mol->nMolecularOrbitals, 7);
    EXPECT_EQ(mol->nAlpha, 5);
    EXPECT_EQ(mol->nBeta, 5);
    EXPECT_EQ(mol->alphaBeta, 0);
    EXPECT_DOUBLE_EQ(mol->alphaOrbital[0].eigenvalue, -20.2438);
    EXPECT_DOUBLE_EQ(mol->alphaOrbital[6].eigenvalue, 0.7086);
    for (int i = 0; i < 7; i++) {
        EXPECT_EQ(mol->alphaOrbital[i].flag, WF_HONDO);
        EXPECT_FLOAT_EQ(mol->alphaOrbital[i].occ, i < 5 ? 2.0f : 0.0f);
    }
    expect_molden_orbitals(mol);
}

TEST_F(HondoTest, SymmetryGivesEveryAtomTheFirstBasisOfItsElement)
{
    read_hondo(data("water_c2v.out").c_str());
    Mol *mol = actualmol;
    ASSERT_NE(mol, nullptr);
    EXPECT_EQ(mol->nBasisFunctions, 7);
    const char *warning[] = {"WARNING:",
                             "   Reading only first",
                             "   occurrance of basis set.",
                             "   Assigning this same",
                             "   basis set to each atom",
                             "   of the same type!"};
    for (const char *line : warning)
        EXPECT_TRUE(has('l', line)) << line;
    const Shell *h2 = mol->firstatom->next->firstshell, *h3 = mol->lastatom->firstshell;
    ASSERT_NE(h2, nullptr);
    ASSERT_NE(h3, nullptr);
    EXPECT_NE(h2, h3); // each atom owns its copy
    EXPECT_EQ(h2->next, nullptr);
    EXPECT_EQ(h3->next, nullptr);
    EXPECT_DOUBLE_EQ(h2->firstgauss->exponent, h3->firstgauss->exponent);
    EXPECT_DOUBLE_EQ(h2->firstgauss->coeff, h3->firstgauss->coeff);
    read_hondo_punch(data("water.pun").c_str());
    expect_molden_orbitals(mol);
}

TEST_F(HondoTest, CoordinateAndChargeConventions)
{
    std::string text = output("    1 C         6.0   1.0   2.0  -3.0\n    2 H 1.0 0 0 2.0\n",
                              "    1 C  2.0 1.0 3.2  6.2\n    2 H  0.5 0.0 0.0  0.8\n");
    TempFile file(text, ".out");
    read_hondo(file.path());
    ASSERT_NE(actualmol, nullptr);
    const AtoM *c = actualmol->firstatom;
    EXPECT_EQ(c->ord, 6);
    EXPECT_FLOAT_EQ(c->coord[0], -0.529177249f);
    EXPECT_FLOAT_EQ(c->coord[1], 2 * 0.529177249f);
    EXPECT_FLOAT_EQ(c->coord[2], -3 * 0.529177249f);
    EXPECT_NEAR(c->charge, -0.2f, 1e-6);
    EXPECT_NEAR(c->next->charge, 0.2f, 1e-6);
    EXPECT_TRUE(has('i', "can't read the basis-set"));
    // The table of older versions: label, charge, x, y, z up to a rule.
    reset_all_globals();
    TempFile old(" HONDO\n ATOM   ATOMIC                COORDINATES\n ---------\n\n"
                 " O   8.0  0.0 0.0 0.0\n (a remark)\n H   1.0  -1.8 0.0 0.0\n ---------\n",
                 ".out");
    read_hondo(old.path());
    ASSERT_NE(actualmol, nullptr);
    EXPECT_EQ(actualmol->natoms, 2);
    EXPECT_NEAR(actualmol->lastatom->coord[0], 1.8 * 0.529177249, 1e-6);
    EXPECT_TRUE(has('i', "unable to read the atomic charges"));
    EXPECT_EQ(actualmol->charges, 0);
}

TEST_F(HondoTest, PunchCountsAndVectorLines)
{
    // 2 5 10: 5 beta, 7 alpha and 17 orbitals; 12 functions take lines of 5, 5 and 2.
    std::string pun = " $EIG\n    2    5   10\n";
    for (int i = 0; i < 17; i++)
        pun += " " + std::to_string(i + 1) + " " + std::to_string(-1.0 + 0.1 * i) +
               (i % 4 == 3 ? "\n" : "");
    pun += "\n $END\n $VEC\n";
    for (int i = 0; i < 17; i++)
        for (int line = 0; line < 3; line++) {
            pun += " " + std::to_string(i + 1) + " " + std::to_string(line + 1);
            for (int k = 0; k < (line < 2 ? 5 : 2); k++)
                pun += " " + std::to_string(100 * i + 5 * line + k);
            pun += "\n";
        }
    pun += " $END\n";
    TempFile file(pun, ".pun");
    Mol *mol = add_mol("fragment");
    add_atom(6, 0, 0, 0);
    mol->nBasisFunctions = 12;
    read_hondo_punch(file.path());
    EXPECT_TRUE(recorded('i').empty());
    ASSERT_NE(mol->alphaOrbital, nullptr);
    EXPECT_EQ(mol->nBeta, 5);
    EXPECT_EQ(mol->nAlpha, 7);
    EXPECT_EQ(mol->nMolecularOrbitals, 17);
    EXPECT_NEAR(mol->alphaOrbital[16].eigenvalue, 0.6, 1e-6);
    EXPECT_DOUBLE_EQ(mol->alphaOrbital[16].coefficient[11], 1611.0);
    EXPECT_DOUBLE_EQ(mol->alphaOrbital[3].coefficient[5], 305.0);
    EXPECT_FLOAT_EQ(mol->alphaOrbital[4].occ, 2.0f);
    EXPECT_FLOAT_EQ(mol->alphaOrbital[6].occ, 1.0f);
    EXPECT_FLOAT_EQ(mol->alphaOrbital[7].occ, 0.0f);
}

TEST_F(HondoTest, UnrestrictedPunchAndABrokenLastGroup)
{
    std::string pun = read_file(data("water.pun"));
    std::string vec = pun.substr(pun.find(" $VEC"));
    std::string eig = pun.substr(pun.find(" $EIG"));
    eig = eig.substr(0, eig.find(" $VEC"));
    std::string eiga = eig, eigb = eig, veca = vec, vecb = vec;
    eiga.replace(0, 5, " $EIGA");
    eigb.replace(0, 5, " $EIGB");
    veca.replace(0, 5, " $VECA");
    vecb.replace(0, 5, " $VECB");
    TempFile uhf(eiga + eigb + veca + vecb, ".pun");
    // A second $VEC group cut short: the first one is read instead.
    TempFile cut(pun + vec.substr(0, 200), ".pun");
    struct Case {
        const char *name;
        const char *path;
        int unrestricted;
    } cases[] = {{"unrestricted", uhf.path(), 1}, {"cut last group", cut.path(), 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        read_hondo(data("water_c1.out").c_str());
        Mol *mol = actualmol;
        read_hondo_punch(c.path);
        EXPECT_TRUE(recorded('i').empty());
        EXPECT_EQ(mol->alphaBeta, c.unrestricted);
        ASSERT_NE(mol->alphaOrbital, nullptr);
        EXPECT_DOUBLE_EQ(mol->alphaOrbital[6].coefficient[6], 0.808916);
        if (c.unrestricted) {
            ASSERT_NE(mol->betaOrbital, nullptr);
            EXPECT_DOUBLE_EQ(mol->betaOrbital[6].coefficient[6], 0.808916);
            EXPECT_FLOAT_EQ(mol->betaOrbital[4].occ, 1.0f);
        }
        reset_all_globals();
    }
}

TEST_F(HondoTest, BadOutputsEndInTheirMessage)
{
    std::string c1 = read_file(data("water_c1.out"));
    std::string incoherent = c1;
    incoherent.replace(incoherent.find("\n H\n"), 4, "\n N\n");
    std::string wrong_count = c1;
    wrong_count.replace(wrong_count.find("    7\n"), 6, "    9\n");
    std::string bad_primitive = c1;
    bad_primitive.replace(bad_primitive.find("   P    7"), 9, "   G    7");
    struct Case {
        const char *name;
        std::string text;
        const char *message;
        int molecules;
    } cases[] = {
        {"empty", "", "%s is not a HONDO output file", 0},
        {"other program", "Gaussian, Inc.\n", "%s is not a HONDO output file", 0},
        {"no coordinates", " HONDO\n", "can't read the atomic coordinates", 0},
        {"no atoms", output("", ""), "No atoms in %s!", 0},
        {"element", output("  1 X 300.0 0 0 0\n", ""), "can't read the atomic coordinates", 0},
        {"incoherent", incoherent, "read HONDO : incoherent output-file", 1},
        {"function count", wrong_count, "can't read the basis-set", 1},
        {"primitive", bad_primitive, "can't read gaussian primitives", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempFile file(c.text, ".out");
        read_hondo(file.path());
        std::string message = c.message;
        if (message.find("%s") != std::string::npos)
            message.replace(message.find("%s"), 2, file.path());
        EXPECT_TRUE(has('i', message));
        EXPECT_EQ(molecules(), c.molecules);
        if (actualmol) {
            EXPECT_EQ(actualmol->nBasisFunctions, 0);
            EXPECT_EQ(actualmol->firstatom->firstshell, nullptr);
        }
        reset_all_globals();
    }
    read_hondo("/nonexistent/water.out");
    read_hondo_punch("/nonexistent/water.pun");
    EXPECT_EQ(recorded('i'),
              (std::vector<std::string>{"can't open file\n/nonexistent/water.out !",
                                        "can't open file\n/nonexistent/water.pun !"}));
}

TEST_F(HondoTest, BadPunchFilesLeaveNoOrbitals)
{
    std::string pun = read_file(data("water.pun"));
    struct Case {
        const char *name;
        std::string text;
        const char *message;
    } cases[] = {
        {"empty", "", "can't read the eigenvalues"},
        {"no counts", " $EIG\n $END\n", "can't read the eigenvalues"},
        {"huge counts", " $EIG\n 0 2000000000 2000000000\n $END\n", "can't read the eigenvalues"},
        {"no vectors", pun.substr(0, pun.find(" $VEC")), "can't read the MO-coefficients"},
        {"short vectors", pun.substr(0, pun.find(" 7  1")) + " $END\n",
         "can't read the MO-coefficients"},
        {"unrestricted without $EIGB", " $EIGA\n 0 5 2\n $END\n", "can't read the eigenvalues"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        read_hondo(data("water_c1.out").c_str());
        clear_recorded_messages();
        TempFile file(c.text, ".pun");
        read_hondo_punch(file.path());
        EXPECT_EQ(recorded('i'), std::vector<std::string>{c.message});
        EXPECT_EQ(actualmol->alphaOrbital, nullptr);
        EXPECT_EQ(actualmol->nMolecularOrbitals, 0);
        reset_all_globals();
    }
}

TEST_F(HondoTest, TruncatedBinaryAndLongLinesNeverCrash)
{
    std::string out = read_file(data("water_c1.out")), pun = read_file(data("water.pun"));
    for (size_t n = 0; n < out.size(); n += 11) {
        SCOPED_TRACE(n);
        TempFile file(out.substr(0, n), ".out");
        read_hondo(file.path());
        for (Mol *m = firstmol; m; m = m->next)
            EXPECT_GT(m->natoms, 0);
        reset_all_globals();
    }
    for (size_t n = 0; n < pun.size(); n += 13) {
        SCOPED_TRACE(n);
        read_hondo(data("water_c1.out").c_str());
        TempFile file(pun.substr(0, n), ".pun");
        read_hondo_punch(file.path());
        if (actualmol->alphaOrbital) {
            EXPECT_EQ(actualmol->nMolecularOrbitals, 7);
        }
        reset_all_globals();
    }
    std::string binary;
    for (int i = 0; i < 4096; i++)
        binary += (char)((i * 131 + 7) % 256);
    std::string long_lines = out;
    long_lines.replace(long_lines.find(" O\n"), 3, " O" + std::string(700, ' ') + "\n");
    const std::string cases[] = {"HONDO\n" + binary, long_lines};
    for (const std::string &c : cases) {
        TempFile file(c, ".out");
        read_hondo(file.path());
        TempFile punch(binary, ".pun");
        read_hondo_punch(punch.path());
        reset_all_globals();
    }
    // No molecule to take the orbitals.
    TempFile file(pun, ".pun");
    read_hondo_punch(file.path());
    EXPECT_EQ(molecules(), 0);
}

TEST_F(HondoTest, CliInfoReadsHondoOutputs)
{
    std::string text;
    ASSERT_EQ(
        run_command(std::string(cli_path()) + " info -hon " + data("water_c1.out") + " 2>/dev/null",
                    &text),
        0);
    EXPECT_NE(text.find("\"nBasisFunctions\": 7"), std::string::npos) << text;
    EXPECT_NE(text.find("\"natoms\": 3"), std::string::npos) << text;
}
