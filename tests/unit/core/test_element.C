// The element table: the shipped radii against bond lengths and 1,3 contacts, atom labels,
// CONECT records, refused table lines and where the table is looked for.
#include "core/element.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "core/orvalis.h"
#include "tests/support/model_test.h"

namespace
{

const char *SHIPPED_TABLE = ORVALIS_SOURCE_DIR "/data/atoms.data";

int row_of(const char *symbol)
{
    for (int i = 0; i < N_ELEMENTS; i++)
        if (strcmp(element[i].symbol, symbol) == 0)
            return i;
    return -1;
}

std::string make_temp_dir(void)
{
    const char *tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/orvalis-element-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!mkdtemp(name.data()))
        return "";
    return name.data();
}

void write_text(const std::string &path, const std::string &text)
{
    FILE *fp = fopen(path.c_str(), "w");
    ASSERT_NE(fp, nullptr) << path;
    fputs(text.c_str(), fp);
    fclose(fp);
}

// Tests here rewrite `element`, the working directory and ORVALIS; all three come back.
class ElementTable : public ModelTest
{
  protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        ASSERT_NE(getcwd(start_dir_, sizeof start_dir_), nullptr);
        const char *env = getenv("ORVALIS");
        had_env_ = env != nullptr;
        if (env)
            old_env_ = env;
    }
    void TearDown() override
    {
        EXPECT_EQ(chdir(start_dir_), 0);
        if (had_env_)
            setenv("ORVALIS", old_env_.c_str(), 1);
        else
            unsetenv("ORVALIS");
        memset(element, 0, sizeof element);
        EXPECT_EQ(read_table_file(SHIPPED_TABLE), 1);
        ModelTest::TearDown();
    }
    char start_dir_[PATH_MAX];
    bool had_env_ = false;
    std::string old_env_;
};

} // namespace

TEST_F(ModelTest, ShippedTableFillsEveryRow)
{
    EXPECT_STREQ(element[0].symbol, "X");
    EXPECT_EQ(element[0].coval, 0.0f);
    for (int i = 1; i < N_ELEMENTS; i++) {
        SCOPED_TRACE(i);
        EXPECT_GT(strlen(element[i].symbol), 0u);
        EXPECT_GT(element[i].coval, 0.0f);
        EXPECT_GT(element[i].rvdw, 0.0f);
        EXPECT_GT(element[i].mass, element[i - 1].mass - 2.0f); // a few neighbours invert
        EXPECT_GE(element[i].col, 0);
        EXPECT_LE(element[i].col, 10);
    }
    EXPECT_STREQ(element[6].symbol, "C");
    EXPECT_STREQ(element[26].symbol, "Fe");
    EXPECT_STREQ(element[104].symbol, "Rf");
    // Water: the log line of a loaded molecule shows "total mass = 18.02".
    char text[32];
    snprintf(text, sizeof text, "%.2f", element[8].mass + element[1].mass + element[1].mass);
    EXPECT_STREQ(text, "18.02");
    struct Colour {
        const char *symbol;
        short col;
    };
    const Colour colours[] = {{"H", 0}, {"C", 7},  {"N", 3},  {"O", 1}, {"S", 4},
                              {"F", 2}, {"Cl", 2}, {"Br", 8}, {"I", 6}, {"Ne", 5}};
    for (const Colour &c : colours)
        EXPECT_EQ(element[row_of(c.symbol)].col, c.col) << c.symbol;
}

// Two atoms are bonded when their distance is at most the sum of the covalent radii.
TEST_F(ModelTest, CovalentRadiiFindBondsAndKeepContactsApart)
{
    struct Pair {
        const char *a, *b;
        float distance;
        bool bonded;
        const char *what;
    };
    const Pair pairs[] = {
        {"C", "H", 1.09f, true, "C-H"},
        {"N", "H", 1.01f, true, "N-H"},
        {"O", "H", 0.96f, true, "O-H"},
        {"H", "H", 0.74f, true, "H2"},
        {"C", "C", 1.54f, true, "C-C"},
        {"C", "O", 1.21f, true, "C=O"},
        {"C", "N", 1.47f, true, "C-N"},
        {"C", "Cl", 1.77f, true, "C-Cl"},
        {"C", "Br", 1.94f, true, "C-Br"},
        {"C", "I", 2.14f, true, "C-I"},
        {"S", "S", 2.05f, true, "S-S"},
        {"C", "S", 1.82f, true, "C-S"},
        {"P", "O", 1.60f, true, "P-O"},
        {"Si", "O", 1.63f, true, "Si-O"},
        {"S", "F", 1.56f, true, "S-F in SF6"},
        {"Fe", "N", 2.00f, true, "Fe-N"},
        {"Fe", "N", 2.20f, true, "Fe-N high spin"},
        {"Cu", "O", 1.95f, true, "Cu-O"},
        {"Zn", "Cl", 2.30f, true, "Zn-Cl"},
        {"Pt", "Cl", 2.32f, true, "Pt-Cl"},
        {"Co", "N", 1.96f, true, "Co-N"},
        {"H", "H", 1.51f, false, "H...H in water"},
        {"H", "H", 1.78f, false, "H...H in methane"},
        {"C", "C", 2.50f, false, "C...C in propane"},
        {"C", "H", 2.16f, false, "C...H across a C-C bond"},
        {"O", "O", 2.32f, false, "O...O in CO2"},
        {"O", "O", 2.43f, false, "O...O in sulfate"},
        {"F", "F", 2.21f, false, "cis F...F in SF6"},
        {"F", "F", 2.27f, false, "F...F in BF3"},
        {"Cl", "Cl", 2.89f, false, "Cl...Cl in CCl4"},
        {"N", "N", 2.83f, false, "cis N...N in an octahedral complex"},
        {"O", "H", 1.80f, false, "O...H hydrogen bond"},
        {"N", "H", 1.90f, false, "N...H hydrogen bond"},
        {"Cu", "H", 2.60f, false, "Cu...H of a water ligand"},
        {"Na", "H", 3.00f, false, "Na...H of a water ligand"},
    };
    for (const Pair &p : pairs) {
        SCOPED_TRACE(p.what);
        int a = row_of(p.a), b = row_of(p.b);
        ASSERT_GE(a, 0);
        ASSERT_GE(b, 0);
        float sum = element[a].coval + element[b].coval;
        if (p.bonded)
            EXPECT_LE(p.distance, sum);
        else
            EXPECT_GT(p.distance, sum);
    }
}

TEST_F(ModelTest, AtomLabelsGiveElementNumbers)
{
    struct Case {
        const char *label;
        int ord;
        const char *unknown; // label named in the log, or null when it is known
    };
    const Case cases[] = {
        {"cl", 17, nullptr},  {"CL", 17, nullptr},  {"C", 6, nullptr},  {"c12", 6, nullptr},
        {"CA", 20, nullptr},  {"Fe3", 26, nullptr}, {".H", 1, nullptr}, {"1H", 1, nullptr},
        {" O", 8, nullptr},   {"N", 7, nullptr},    {"X", 0, nullptr},  {"Xe", 54, nullptr},
        {"C.ar", 6, nullptr}, {"Cx", 1, "Cx"},      {"12C", 1, "2C"},   {"1HB", 1, "HB"},
        {"Q", 1, "Q"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        clear_recorded_messages();
        EXPECT_EQ(get_ordinal(c.label), c.ord);
        std::vector<std::string> log = recorded('l');
        if (c.unknown) {
            ASSERT_EQ(log.size(), 2u);
            EXPECT_EQ(log[0], std::string("Unknown atom type ") + c.unknown + ",");
            EXPECT_EQ(log[1], "   set as hydrogen!");
        } else {
            EXPECT_TRUE(log.empty());
        }
    }
}

TEST_F(ModelTest, OneCharacterLabelsMatchOnlyOneLetterSymbols)
{
    for (int i = 0; i < N_ELEMENTS; i++) {
        if (strlen(element[i].symbol) != 1)
            continue;
        char lower[2] = {(char)(element[i].symbol[0] - 'A' + 'a'), 0};
        EXPECT_EQ(get_ordinal(element[i].symbol), i);
        EXPECT_EQ(get_ordinal(lower), i);
    }
    EXPECT_TRUE(recorded('l').empty());
}

TEST_F(ModelTest, ConectRecordsJoinTheEarlierAtomToTheLaterOne)
{
    Mol *mol = add_mol("conect.pdb");
    for (int i = 0; i < 3; i++)
        add_atom(6, 1.5f * i, 0.0f, 0.0f);
    get_conect("CONECT    2    1");
    EXPECT_EQ(mol->nbonds, 0);
    EXPECT_EQ(mol->firstbond, nullptr);
    get_conect("CONECT    1    2");
    ASSERT_EQ(mol->nbonds, 1);
    EXPECT_EQ(mol->firstbond->a->name, 1);
    EXPECT_EQ(mol->firstbond->b->name, 2);
    EXPECT_EQ(mol->firstbond->type, BOND_SINGLE);
    get_conect("CONECT    2    9");
    get_conect("CONECT    7    1");
    get_conect("CONECT");
    get_conect("CONECT    2    3    1");
    EXPECT_EQ(mol->nbonds, 2);
    EXPECT_EQ(mol->lastbond->b->name, 3);
}

TEST_F(ElementTable, LinesThatDoNotFitTheTableAreSkipped)
{
    const Element oxygen = element[8], nitrogen = element[7], rf = element[104];
    std::string text = "# comment\n"
                       "105 Zz 1.00 1.00 1 1 300.0\n"
                       "-1 Zq 1.00 1.00 1 1 300.0\n"
                       "6 Abc 1.00 1.00 1 1 300.0\n"
                       "9 F\n";
    // A line longer than the reader's buffer whose tail would read as a row of its own.
    text += "7 N 9.99 9.99 9 9 99.0" + std::string(300, ' ') + "8 O 9.99 9.99 9 9 99.0\n";
    text += "1 Hq 0.42 1.10 1 0 1.5\n";
    TempFile file(text);
    testing::internal::CaptureStderr();
    ASSERT_EQ(read_table_file(file.path()), 1);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("line 2: element number 105 outside 0-104, skipped"), std::string::npos);
    EXPECT_NE(err.find("line 3: element number -1 outside 0-104, skipped"), std::string::npos);
    EXPECT_NE(err.find("line 4: symbol Abc longer than two characters, skipped"),
              std::string::npos);
    EXPECT_NE(err.find("line 5: unreadable, skipped"), std::string::npos);
    EXPECT_NE(err.find("line 6: too long, skipped"), std::string::npos);
    EXPECT_STREQ(element[6].symbol, "C");
    EXPECT_STREQ(element[9].symbol, "F");
    EXPECT_EQ(memcmp(&element[7], &nitrogen, sizeof nitrogen), 0);
    EXPECT_EQ(memcmp(&element[8], &oxygen, sizeof oxygen), 0);
    EXPECT_EQ(memcmp(&element[104], &rf, sizeof rf), 0);
    // The line after the long one is read again.
    EXPECT_STREQ(element[1].symbol, "Hq");
    EXPECT_FLOAT_EQ(element[1].coval, 0.42f);
    EXPECT_EQ(read_table_file("/nonexistent/atoms.data"), 0);
}

TEST_F(ElementTable, TheWorkingDirectoryComesBeforeOrvalis)
{
    std::string here = make_temp_dir(), there = make_temp_dir();
    ASSERT_FALSE(here.empty());
    ASSERT_FALSE(there.empty());
    write_text(here + "/atoms.data", "1 H 0.11 1.0 1 0 1.0\n");
    write_text(there + "/atoms.data", "1 H 0.22 1.0 1 0 1.0\n");
    setenv("ORVALIS", there.c_str(), 1);
    ASSERT_EQ(chdir(here.c_str()), 0);
    char tried[PATH_MAX];
    ASSERT_EQ(load_element_table(tried, sizeof tried), 1);
    EXPECT_FLOAT_EQ(element[1].coval, 0.11f);
    EXPECT_EQ(std::string(tried), there + "/atoms.data");
    EXPECT_EQ(element[6].symbol[0], '\0'); // rows the file does not name are empty

    unlink((here + "/atoms.data").c_str());
    ASSERT_EQ(load_element_table(tried, sizeof tried), 1);
    EXPECT_FLOAT_EQ(element[1].coval, 0.22f);

    unlink((there + "/atoms.data").c_str());
    EXPECT_EQ(load_element_table(tried, sizeof tried), 0);
    EXPECT_EQ(chdir(start_dir_), 0);
    rmdir(here.c_str());
    rmdir(there.c_str());
}

TEST_F(ElementTable, LongWorkingDirectoryIsRecordedWhole)
{
    std::string base = make_temp_dir();
    ASSERT_FALSE(base.empty());
    std::string deep = base;
    std::vector<std::string> made;
    while (deep.size() < 300) {
        deep += "/" + std::string(40, 'd');
        ASSERT_EQ(mkdir(deep.c_str(), 0700), 0);
        made.push_back(deep);
    }
    ASSERT_EQ(chdir(deep.c_str()), 0);
    char cwd[PATH_MAX];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    write_text(deep + "/atoms.data", "6 C 0.96 1.70 4 7 12.0107\n");
    ASSERT_EQ(load_element_table(nullptr, 0), 1);
    EXPECT_STREQ(starting_directory, cwd);
    EXPECT_EQ(std::string(actual_directory), std::string(cwd) + "/");
    EXPECT_STREQ(element[6].symbol, "C");
    EXPECT_EQ(chdir(start_dir_), 0);
    unlink((deep + "/atoms.data").c_str());
    for (auto it = made.rbegin(); it != made.rend(); ++it)
        rmdir(it->c_str());
    rmdir(base.c_str());
}
