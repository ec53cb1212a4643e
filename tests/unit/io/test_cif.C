// tests/unit/io/test_cif.C: mmCIF files: the tokenizer's quoting, text fields and keywords; atom
// rows in loops and pairs, elements and backbone marks, models as steps, links as bonds, the
// cell as the box; real files written by gemmi; files that are empty, truncated, binary or
// hostile. tests/gemmi/compare.py checks the same reader against gemmi's own reading.
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "core/box.h"
#include "core/orvalis.h"
#include "io/cif.h"
#include "io/trajectory.h"
#include "tests/support/model_test.h"

namespace
{

struct Token {
    int kind;
    std::string text;
    long line;
    bool operator==(const Token &o) const
    {
        return kind == o.kind && text == o.text && line == o.line;
    }
};

std::vector<Token> tokens_of(const std::string &text)
{
    CifTokenizer t;
    start_cif_tokens(&t, text.data(), text.size());
    std::vector<Token> list;
    CifToken token;
    // Every token moves on: more tokens than bytes would be a loop that never ends.
    for (size_t n = 0; n <= text.size() + 1; n++) {
        if (next_cif_token(&t, &token) == CIF_END)
            break;
        list.push_back({token.kind, std::string(token.text, token.length), token.line});
        if (token.kind == CIF_ERROR)
            break;
    }
    return list;
}

std::string with_path(std::string message, const char *path)
{
    size_t at = message.find("%s");
    if (at != std::string::npos)
        message.replace(at, 2, path);
    return message;
}

bool logged(const std::string &line)
{
    std::vector<std::string> log = recorded('l');
    return std::find(log.begin(), log.end(), line) != log.end();
}

std::vector<const AtoM *> atoms_of(const Mol *mol)
{
    std::vector<const AtoM *> list;
    for (const AtoM *a = mol->firstatom; a; a = a->next)
        list.push_back(a);
    return list;
}

bool bonded(const Mol *mol, int a, int b)
{
    for (const Bond *bond = mol->firstbond; bond; bond = bond->next)
        if (bond->type != BOND_HYDROGEN &&
            std::min(bond->a->name, bond->b->name) == std::min(a, b) &&
            std::max(bond->a->name, bond->b->name) == std::max(a, b))
            return true;
    return false;
}

const char *ATOM_LOOP = "loop_\n"
                        "_atom_site.group_PDB\n"
                        "_atom_site.id\n"
                        "_atom_site.type_symbol\n"
                        "_atom_site.label_atom_id\n"
                        "_atom_site.label_alt_id\n"
                        "_atom_site.label_comp_id\n"
                        "_atom_site.label_asym_id\n"
                        "_atom_site.label_seq_id\n"
                        "_atom_site.Cartn_x\n"
                        "_atom_site.Cartn_y\n"
                        "_atom_site.Cartn_z\n"
                        "_atom_site.occupancy\n"
                        "_atom_site.B_iso_or_equiv\n"
                        "_atom_site.auth_seq_id\n"
                        "_atom_site.pdbx_PDB_model_num\n";

// One row of ATOM_LOOP.
std::string atom_row(int id, const char *element, const char *name, const char *alt,
                     const char *comp, int seq, float x, float y, float z, int model = 1)
{
    char line[256];
    snprintf(line, sizeof line, "ATOM %d %s %s %s %s A %d %.3f %.3f %.3f 1.00 10.0 %d %d\n", id,
             element, name, alt, comp, seq, x, y, z, seq, model);
    return line;
}

const char *CONN_LOOP = "loop_\n"
                        "_struct_conn.id\n"
                        "_struct_conn.conn_type_id\n"
                        "_struct_conn.ptnr1_label_asym_id\n"
                        "_struct_conn.ptnr1_label_comp_id\n"
                        "_struct_conn.ptnr1_label_seq_id\n"
                        "_struct_conn.ptnr1_label_atom_id\n"
                        "_struct_conn.pdbx_ptnr1_label_alt_id\n"
                        "_struct_conn.ptnr1_auth_seq_id\n"
                        "_struct_conn.ptnr1_symmetry\n"
                        "_struct_conn.ptnr2_label_asym_id\n"
                        "_struct_conn.ptnr2_label_comp_id\n"
                        "_struct_conn.ptnr2_label_seq_id\n"
                        "_struct_conn.ptnr2_label_atom_id\n"
                        "_struct_conn.pdbx_ptnr2_label_alt_id\n"
                        "_struct_conn.ptnr2_auth_seq_id\n"
                        "_struct_conn.ptnr2_symmetry\n";

} // namespace

// ---- tokens ----

TEST(CifTokens, QuotesTextFieldsCommentsAndKeywords)
{
    struct Case {
        const char *what;
        std::string text;
        std::vector<Token> tokens;
    };
    const Case cases[] = {
        {"a loop",
         "data_1ABC\nloop_\n_a.b\n_a.c\n1 'x y'\n",
         {{CIF_DATA, "1ABC", 1},
          {CIF_LOOP, "loop_", 2},
          {CIF_TAG, "_a.b", 3},
          {CIF_TAG, "_a.c", 4},
          {CIF_VALUE, "1", 5},
          {CIF_QUOTED, "x y", 5}}},
        // A quote ends a value only before a blank: atom names such as O5' keep theirs.
        {"quotes inside quotes",
         "'it's' \"a\"b\" 'O5''\n",
         {{CIF_QUOTED, "it's", 1}, {CIF_QUOTED, "a\"b", 1}, {CIF_QUOTED, "O5'", 1}}},
        {"a quote at the end of the file", "'end'", {{CIF_QUOTED, "end", 1}}},
        {"an unquoted value holding quotes",
         "O5' a\"b\n",
         {{CIF_VALUE, "O5'", 1}, {CIF_VALUE, "a\"b", 1}}},
        {"a text field",
         "_x\n;line 1\n  line 2\n;\n_y 2\n",
         {{CIF_TAG, "_x", 1},
          {CIF_TEXT, "line 1\n  line 2", 2},
          {CIF_TAG, "_y", 5},
          {CIF_VALUE, "2", 5}}},
        {"a ';' inside a line is no text field",
         "_x ;a\n ;b\n",
         {{CIF_TAG, "_x", 1}, {CIF_VALUE, ";a", 1}, {CIF_VALUE, ";b", 2}}},
        {"comments", "# head\n_a 1 # tail\n#\n", {{CIF_TAG, "_a", 2}, {CIF_VALUE, "1", 2}}},
        {"keywords in any case",
         "LOOP_ Data_x SAVE_f save_ global_ STOP_ loop_x",
         {{CIF_LOOP, "LOOP_", 1},
          {CIF_DATA, "x", 1},
          {CIF_SAVE, "f", 1},
          {CIF_SAVE, "", 1},
          {CIF_GLOBAL, "global_", 1},
          {CIF_GLOBAL, "STOP_", 1},
          {CIF_VALUE, "loop_x", 1}}},
        {"unknown and not applicable",
         "? . '?'",
         {{CIF_VALUE, "?", 1}, {CIF_VALUE, ".", 1}, {CIF_QUOTED, "?", 1}}},
        {"CR LF line ends",
         "_a\r\n1\r\n;t\r\n;\r\n",
         {{CIF_TAG, "_a", 1}, {CIF_VALUE, "1", 2}, {CIF_TEXT, "t\r", 3}}},
        {"a NUL byte inside a value",
         std::string("a\0b c", 5),
         {{CIF_VALUE, std::string("a\0b", 3), 1}, {CIF_VALUE, "c", 1}}},
        {"nothing", "", {}},
        {"blanks and comments only", " \t\n# x\n\n", {}},
        {"a quote without its end",
         "_a 'abc",
         {{CIF_TAG, "_a", 1}, {CIF_ERROR, "quote without its end", 1}}},
        {"a quote ended only on the next line",
         "'abc\n' x",
         {{CIF_ERROR, "quote without its end", 1}}},
        {"a text field without its end",
         "_a\n;abc\ndef\n",
         {{CIF_TAG, "_a", 1}, {CIF_ERROR, "text field without its end", 2}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(tokens_of(c.text), c.tokens);
    }
}

// ---- atoms ----

TEST_F(ModelTest, AtomRowsGiveElementsPositionsAndBackboneMarks)
{
    TempFile file(std::string("data_t\n") + ATOM_LOOP +
                      atom_row(1, "N", "N", ".", "CYS", 1, 0.0f, 0.0f, 0.0f) +
                      atom_row(2, "C", "CA", ".", "CYS", 1, 1.458f, 0.0f, 0.0f) +
                      atom_row(3, "C", "C", ".", "CYS", 1, 2.009f, 1.420f, 0.0f) +
                      atom_row(4, "C", "CB", ".", "CYS", 1, 1.986f, -0.760f, -1.220f) +
                      atom_row(5, "S", "SG", ".", "CYS", 1, 3.800f, -0.800f, -1.300f) +
                      atom_row(6, "CA", "CA", ".", "CA", 2, 20.0f, 0.0f, 0.0f) +
                      atom_row(7, "Fe", "FE", ".", "HEM", 3, 30.0f, 0.0f, 0.0f) +
                      atom_row(8, "se", "SE", ".", "MSE", 4, 40.0f, 0.0f, 0.0f) +
                      atom_row(9, "?", "OXT", ".", "CYS", 1, 50.0f, 0.0f, 0.0f),
                  ".cif");
    read_cif(file.path());
    ASSERT_TRUE(actualmol);
    std::vector<const AtoM *> atoms = atoms_of(actualmol);
    ASSERT_EQ(atoms.size(), 9u);
    // Calcium is read as calcium (type_symbol), not as an alpha carbon; a row without a type
    // takes the first letter of its name.
    const int ords[] = {7, 6, 6, 6, 16, 20, 26, 34, 8};
    const int mains[] = {1, 1, 1, 0, 1, 0, 0, 0, 0};
    for (size_t i = 0; i < atoms.size(); i++) {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(atoms[i]->ord, ords[i]);
        EXPECT_EQ(atoms[i]->main, (unsigned)mains[i]);
        EXPECT_EQ(atoms[i]->name, (int)i + 1);
    }
    EXPECT_FLOAT_EQ(atoms[2]->coord[0], 2.009f);
    EXPECT_FLOAT_EQ(atoms[3]->coord[2], -1.220f);
    EXPECT_TRUE(bonded(actualmol, 1, 2));
    EXPECT_TRUE(bonded(actualmol, 4, 5));
    EXPECT_EQ(dynamics.ntotalsteps, 0);
}

TEST_F(ModelTest, OneAtomGivenAsPairsAndRowsWithoutAPosition)
{
    TempFile pairs("data_x\n_atom_site.id 1\n_atom_site.type_symbol O\n"
                   "_atom_site.Cartn_x 1.5\n_atom_site.Cartn_y -2\n_atom_site.Cartn_z +3e0\n",
                   ".cif");
    read_cif(pairs.path());
    ASSERT_TRUE(actualmol);
    ASSERT_EQ(actualmol->natoms, 1);
    EXPECT_EQ(actualmol->firstatom->ord, 8);
    EXPECT_FLOAT_EQ(actualmol->firstatom->coord[0], 1.5f);
    EXPECT_FLOAT_EQ(actualmol->firstatom->coord[1], -2.0f);
    EXPECT_FLOAT_EQ(actualmol->firstatom->coord[2], 3.0f);

    reset_all_globals();
    TempFile holes(std::string("data_x\n") + ATOM_LOOP +
                       atom_row(1, "C", "C1", ".", "LIG", 1, 0.0f, 0.0f, 0.0f) +
                       "ATOM 2 C C2 . LIG A 1 ? 0 0 1 1 1 1\n"
                       "ATOM 3 C C3 . LIG A 1 nan 0 0 1 1 1 1\n"
                       "ATOM 4 C C4 . LIG A 1 1e99 0 0 1 1 1 1\n"
                       "ATOM 5 C C5 . LIG A 1 1.0x 0 0 1 1 1 1\n" +
                       atom_row(6, "Xx", "X", ".", "LIG", 1, 1.5f, 0.0f, 0.0f),
                   ".cif");
    read_cif(holes.path());
    ASSERT_TRUE(actualmol);
    EXPECT_EQ(actualmol->natoms, 2);
    EXPECT_TRUE(logged("4 atom rows without x y z"));
    EXPECT_TRUE(logged("1 atoms of unknown type,"));
    EXPECT_EQ(actualmol->lastatom->ord, 1);
}

// ---- models ----

TEST_F(ModelTest, CifModelsBecomeStepsAndTheMoleculeShowsTheLast)
{
    std::string text = std::string("data_m\n") + ATOM_LOOP;
    for (int m = 1; m <= 3; m++)
        for (int i = 0; i < 2; i++)
            text +=
                atom_row(2 * m + i, "C", "C1", ".", "LIG", 1, 1.5f * (float)i, (float)m, 0.0f, m);
    TempFile file(text, ".cif");
    read_cif(file.path());
    ASSERT_TRUE(actualmol);
    EXPECT_EQ(actualmol->natoms, 2);
    EXPECT_EQ(dynamics.ntotalsteps, 3);
    EXPECT_EQ(dynamics.molecule, actualmol);
    EXPECT_EQ(dynamics.current, 2);
    for (int m = 0; m < 3; m++)
        EXPECT_FLOAT_EQ(dynamics.trajectory[m][1].y, (float)(m + 1));
    EXPECT_FLOAT_EQ(actualmol->firstatom->coord[1], 3.0f);

    // A model of another atom count ends the steps; the molecule shows the last one kept.
    reset_all_globals();
    std::string uneven = std::string("data_m\n") + ATOM_LOOP;
    for (int m = 1; m <= 4; m++)
        for (int i = 0; i < (m == 3 ? 1 : 2); i++)
            uneven +=
                atom_row(2 * m + i, "C", "C1", ".", "LIG", 1, 1.5f * (float)i, (float)m, 0.0f, m);
    TempFile bad(uneven, ".cif");
    read_cif(bad.path());
    ASSERT_TRUE(actualmol);
    EXPECT_EQ(dynamics.ntotalsteps, 2);
    EXPECT_FLOAT_EQ(actualmol->firstatom->coord[1], 2.0f);
    EXPECT_TRUE(logged("model 3:"));
    EXPECT_TRUE(logged("fewer atoms than model 1"));
}

TEST_F(ModelTest, RealCifModelsKeepTheirOwnCoordinates)
{
    std::string path = test_data("cif/2hkb_cut.cif");
    read_cif(path.c_str());
    ASSERT_TRUE(actualmol);
    EXPECT_EQ(recorded('i'), std::vector<std::string>{});
    EXPECT_EQ(actualmol->natoms, 59);
    ASSERT_EQ(dynamics.ntotalsteps, 10);
    // The first atom of models 1 and 10 as the file gives them (NMR models differ).
    EXPECT_FLOAT_EQ(dynamics.trajectory[0][0].x, 7.018f);
    EXPECT_NE(dynamics.trajectory[0][0].x, dynamics.trajectory[9][0].x);
    EXPECT_EQ(actualmol->firstatom->coord[0], dynamics.trajectory[9][0].x);
}

// ---- links and the cell ----

TEST_F(ModelTest, CovalentLinksJoinAtomsBeyondBondingDistance)
{
    // Four carbons 4 A apart: only links can join them. Atom 3 has two locations (A, B).
    std::string text = std::string("data_l\n") + ATOM_LOOP +
                       atom_row(1, "C", "C1", ".", "LIG", 1, 0.0f, 0.0f, 0.0f) +
                       atom_row(2, "C", "C1", ".", "LIH", 2, 4.0f, 0.0f, 0.0f) +
                       atom_row(3, "C", "C1", "A", "LIJ", 3, 8.0f, 0.0f, 0.0f) +
                       atom_row(4, "C", "C1", "B", "LIJ", 3, 8.0f, 4.0f, 0.0f) +
                       atom_row(5, "C", "C1", ".", "LIK", 4, 12.0f, 0.0f, 0.0f) + CONN_LOOP +
                       "covale1 covale A LIG 1 C1 ? 1 1_555 A LIH 2 C1 ? 2 1_555\n"
                       "c2 covale A LIH 2 C1 . 2 1_555 A LIJ 3 C1 B 3 1_555\n"
                       "h1 hydrog A LIG 1 C1 . 1 1_555 A LIK 4 C1 . 4 1_555\n"
                       "s1 covale A LIJ 3 C1 . 3 1_555 A LIK 4 C1 . 4 2_655\n"
                       "d1 disulf A LIK 4 C1 . 4 1_555 A LIG 1 C1 . 1 1_555\n"
                       "x1 covale A LIK 4 C2 . 4 1_555 A LIG 1 C1 . 1 1_555\n";
    TempFile file(text, ".cif");
    read_cif(file.path());
    ASSERT_TRUE(actualmol);
    EXPECT_TRUE(bonded(actualmol, 1, 2)); // covale
    EXPECT_TRUE(bonded(actualmol, 2, 4)); // to the B location, not the first of the name
    EXPECT_FALSE(bonded(actualmol, 2, 3));
    EXPECT_FALSE(bonded(actualmol, 3, 5)); // to a neighbouring cell
    EXPECT_TRUE(bonded(actualmol, 1, 5));  // disulf; the hydrogen bond link adds nothing
    EXPECT_EQ(actualmol->nbonds - actualmol->n_h_bonds, 3);
    EXPECT_TRUE(logged("1 links to no atom"));
}

TEST_F(ModelTest, RealCifLinksAndCellBox)
{
    std::string path = test_data("cif/4oz7.cif");
    read_cif(path.c_str());
    ASSERT_TRUE(actualmol);
    EXPECT_EQ(actualmol->natoms, 181);
    // The cell 36.72 x 39.42 x 40.24, right angles, becomes the calculation box.
    EXPECT_FLOAT_EQ(box.x1, 0.0f);
    EXPECT_FLOAT_EQ(box.x2, 36.72f);
    EXPECT_FLOAT_EQ(box.y2, 39.42f);
    EXPECT_NEAR(box.z2, 40.24f, 1e-4f);
    EXPECT_TRUE(logged("cell 36.72 39.42 40.24"));
}

TEST_F(ModelTest, ObliqueCellsGiveTheBoundingBoxAndPlaceholderCellsNone)
{
    const std::string atoms =
        std::string(ATOM_LOOP) + atom_row(1, "O", "O", ".", "HOH", 1, 2.0f, 3.0f, 4.0f);
    TempFile oblique("data_c\n_cell.length_a 10\n_cell.length_b 10\n_cell.length_c 10(2)\n"
                     "_cell.angle_alpha 90\n_cell.angle_beta 90\n_cell.angle_gamma 120\n" +
                         atoms,
                     ".cif");
    read_cif(oblique.path());
    ASSERT_TRUE(actualmol);
    EXPECT_NEAR(box.x1, -5.0f, 1e-4f);
    EXPECT_NEAR(box.x2, 10.0f, 1e-4f);
    EXPECT_NEAR(box.y1, 0.0f, 1e-4f);
    EXPECT_NEAR(box.y2, 8.66025f, 1e-4f);
    EXPECT_NEAR(box.z2, 10.0f, 1e-4f);

    // NMR entries carry a cell of 1 A edges: the box stays fitted to the atoms.
    reset_all_globals();
    TempFile placeholder("data_c\n_cell.length_a 1\n_cell.length_b 1\n_cell.length_c 1\n"
                         "_cell.angle_alpha 90\n_cell.angle_beta 90\n_cell.angle_gamma 90\n" +
                             atoms,
                         ".cif");
    read_cif(placeholder.path());
    ASSERT_TRUE(actualmol);
    EXPECT_FLOAT_EQ(box.x1, 2.0f - 1.5f);
    EXPECT_FLOAT_EQ(box.x2, 2.0f + 1.5f);
}

// ---- hostile files ----

TEST_F(ModelTest, BadCifFilesAreRefusedWithoutLeavingAMolecule)
{
    struct Case {
        const char *what;
        std::string content;
        const char *message;    // %s: the path
        const char *log_reason; // the log line after "line N:", or null
    };
    const char binary[] = "\x7f"
                          "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\xff\xfe\n\x01";
    const std::string whole = std::string("data_t\n") + ATOM_LOOP +
                              atom_row(1, "C", "C1", ".", "LIG", 1, 0.0f, 0.0f, 0.0f) +
                              atom_row(2, "C", "C2", ".", "LIG", 1, 1.5f, 0.0f, 0.0f);
    const char *no_atoms = "No atoms in\n%s !", *error = "Error in:\n%s !";
    const Case cases[] = {
        {"empty file", "", no_atoms, nullptr},
        {"no atom rows", "data_x\n_cell.length_a 5\nloop_\n_a.b\n1\n2\n", no_atoms, nullptr},
        {"an atom loop without rows", std::string("data_t\n") + ATOM_LOOP, no_atoms, nullptr},
        {"binary", std::string(binary, sizeof binary - 1), error, "value without a tag"},
        {"truncated inside a row", whole.substr(0, whole.size() - 12), error,
         "loop ends inside a row"},
        {"truncated inside a quote", whole + "_x 'abc", error, "quote without its end"},
        {"truncated inside a text field", whole + "_x\n;abc\n", error,
         "text field without its end"},
        {"a tag without its value", whole + "_cell.length_a\n", error, "tag without a value"},
        {"a loop without tags", "data_x\nloop_\n1 2\n", error, "loop without tags"},
        {"a PDB file", "ATOM      1  C   UNK A   1       1.000   2.000   3.000\n", error,
         "value without a tag"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        reset_all_globals();
        Mol *before = add_mol("kept.pdb");
        add_atom(8, 0.0f, 0.0f, 0.0f);
        TempFile file(c.content, ".cif");
        read_cif(file.path());
        EXPECT_EQ(recorded('i'), std::vector<std::string>{with_path(c.message, file.path())});
        if (c.log_reason) {
            EXPECT_TRUE(logged(c.log_reason));
        }
        EXPECT_EQ(firstmol, before);
        EXPECT_EQ(before->next, nullptr);
        EXPECT_EQ(actualmol, before);
        EXPECT_EQ(dynamics.ntotalsteps, 0);
    }
}

TEST_F(ModelTest, CifOfASecondDataBlockIsNotRead)
{
    TempFile file(std::string("data_a\n") + ATOM_LOOP +
                      atom_row(1, "O", "O", ".", "HOH", 1, 0.0f, 0.0f, 0.0f) + "data_b\n" +
                      ATOM_LOOP + atom_row(1, "N", "N", ".", "HOH", 1, 5.0f, 0.0f, 0.0f) +
                      "'unterminated\n",
                  ".cif");
    read_cif(file.path());
    ASSERT_TRUE(actualmol);
    EXPECT_EQ(actualmol->natoms, 1);
    EXPECT_EQ(actualmol->firstatom->ord, 8);
}

TEST_F(ModelTest, ReadCifReportsAFileThatDoesNotOpen)
{
    read_cif("/nonexistent/dir/none.cif");
    EXPECT_EQ(recorded('i'),
              std::vector<std::string>{"Can't open file\n/nonexistent/dir/none.cif !"});
    EXPECT_EQ(firstmol, nullptr);
}
