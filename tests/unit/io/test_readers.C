// tests/unit/io/test_readers.C: the table of file types: the lookups the command lines use,
// the help lines, and that every row is complete (browser list, dispatcher row, fuzz target).
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "core/codes.h"
#include "io/dispatch.h"
#include "io/linereader.h"
#include "io/obabel.h"
#include "io/readers.h"
#include "tests/support/model_test.h"

namespace
{

TEST(FileTypes, OptionsGiveTheirCodeAndColumnOrder)
{
    struct Case {
        const char *option;
        int code, xyz_format;
    };
    const Case cases[] = {
        {"-xyz", LOAD_XYZ, 0},           {"-sxyz", LOAD_XYZ, 0},
        {"-dxyz", LOAD_XYZ, 1},          {"-xyzs", LOAD_XYZ, 2},
        {"-xyzd", LOAD_XYZ, 3},          {"-mxyz", LOAD_MULTI_XYZ, -1},
        {"-pdb", LOAD_PDB, -1},          {"-mpdb", LOAD_MULTI_PDB, -1},
        {"-gau", LOAD_GAUSSIAN, -1},     {"-gcb", LOAD_GCUBE_COORDS, -1},
        {"-gam", LOAD_GAMESS, -1},       {"-hon", LOAD_HONDO, -1},
        {"-adf", LOAD_ADF, -1},          {"-mos", LOAD_MOS, -1},
        {"-prd", LOAD_PRDDO, -1},        {"-zin", LOAD_ZINDO, -1},
        {"-mld", LOAD_MOLDEN, -1},       {"-mldf", LOAD_MOLDEN_FREQ, -1},
        {"-mldg", LOAD_MOLDEN_GEOM, -1}, {"-ovl", LOAD_OVL, -1},
        {"-fchk", LOAD_FCHK, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.option);
        int format = 99;
        EXPECT_EQ(load_code_for_option(c.option, &format), c.code);
        EXPECT_EQ(format, c.xyz_format);
    }
    // Neither a part of an alias list nor a prefix of an option is an option.
    for (const char *wrong : {"-xyz, -sxyz", "-xy", "-xyzz", ", -sxyz", "", "-nbo", "-"}) {
        SCOPED_TRACE(wrong);
        int format = 99;
        EXPECT_EQ(load_code_for_option(wrong, &format), 0);
        EXPECT_EQ(format, 99);
    }
}

TEST(FileTypes, HelpListsEveryOptionLineInColumns)
{
    char *text = nullptr;
    size_t size = 0;
    FILE *out = open_memstream(&text, &size);
    ASSERT_NE(out, nullptr);
    print_file_type_help(out);
    fclose(out);
    std::string help(text, size);
    free(text);
    const std::string first = "  -xyz, -sxyz   xyz coordinate file (symbol x y z)\n"
                              "  -dxyz         xyz coordinate file (ordinal x y z)\n";
    EXPECT_EQ(help.substr(0, first.size()), first);
    EXPECT_NE(help.find("\n  -mldg         molden geometry file\n"), std::string::npos);
    const std::string last = "\n  -ovl          orvalis format file\n"
                             "  -cif          mmCIF (PDBx) file, its models as steps\n"
                             "  -obabel       " OBABEL_OPTION_HELP "\n";
    EXPECT_EQ(help.substr(help.size() - last.size()), last);
}

TEST(FileTypes, EveryRowIsCompleteAndKnownToTheDispatcher)
{
    int n = 0;
    const FileType *types = file_types(&n);
    ASSERT_GT(n, 0);
    std::set<int> codes;
    std::set<std::string> labels, options, targets;
    for (int i = 0; i < n; i++) {
        const FileType &t = types[i];
        SCOPED_TRACE(t.code);
        EXPECT_TRUE(codes.insert(t.code).second) << "code twice";
        EXPECT_EQ(find_file_type(t.code), &t);
        ASSERT_NE(t.read, nullptr);
        ASSERT_NE(t.ext, nullptr);
        ASSERT_NE(t.message, nullptr);
        EXPECT_EQ(is_molecule_reader(t.code), t.molecule);
        const FileOperation *op = find_file_operation(t.code);
        ASSERT_NE(op, nullptr);
        EXPECT_EQ(op->kind, OP_READ);
        EXPECT_EQ(op->ext, t.ext);
        EXPECT_STREQ(op->message, t.message);
        if (t.menu_label) {
            EXPECT_TRUE(labels.insert(t.menu_label).second) << t.menu_label;
            EXPECT_GT(t.menu_group, 0);
        }
        for (const FileTypeOption &o : t.options)
            if (o.names) {
                EXPECT_TRUE(options.insert(o.names).second) << o.names;
                EXPECT_NE(o.help, nullptr);
            }
        if (t.fuzz) {
            targets.insert(t.fuzz);
            EXPECT_TRUE(file_present(std::string(ORVALIS_SOURCE_DIR) + "/fuzz/" + t.fuzz + ".C"))
                << t.fuzz;
        }
    }
    EXPECT_EQ(find_file_type(GRID_LOAD), nullptr);
    EXPECT_EQ(run_molecule_reader(SAVE_XYZ_ORIG, "/nonexistent"), 0);
    // The Load menu's groups stand together, so each separator falls between two groups.
    std::set<int> closed;
    int group = 0;
    for (int i = 0; i < n; i++) {
        if (!types[i].menu_label || types[i].menu_group == group)
            continue;
        EXPECT_EQ(closed.count(types[i].menu_group), 0u) << types[i].menu_label;
        closed.insert(group);
        group = types[i].menu_group;
    }
}

TEST(FileTypes, LoadMenuKeepsItsEntriesAndOrder)
{
    int n = 0;
    const FileType *types = file_types(&n);
    std::string menu;
    int group = 0;
    for (int i = 0; i < n; i++) {
        if (!types[i].menu_label)
            continue;
        if (group && types[i].menu_group != group)
            menu += "|";
        group = types[i].menu_group;
        menu += std::string(types[i].menu_label) + ";";
    }
    EXPECT_EQ(menu, "xyz;multiple structure xyz;pdb;multiple structure pdb;|gaussian log;"
                    "gaussian cube;fchk;nbo orb;|gamess (us) log;hondo;adf;|mos;prddo;zindo;|"
                    "molden format;molden freq format;molden geom format;|ovl;|"
                    "mmcif;" OBABEL_MENU_LABEL ";");
}

} // namespace

namespace
{

TEST_F(ModelTest, ATableReaderReadsBytesServedFromMemory)
{
    const char text[] = "2\nwater fragment\nO 0.0 0.0 0.0\nH 0.0 0.0 0.96\n";
    serve_from_memory("served.xyz", text, sizeof text - 1);
    int format = -1;
    int code = load_code_for_option("-xyz", &format);
    xyzformat = format;
    ASSERT_EQ(run_molecule_reader(code, "served.xyz"), 1);
    serve_from_memory(nullptr, nullptr, 0);
    ASSERT_NE(actualmol, nullptr);
    EXPECT_EQ(actualmol->natoms, 2);
    EXPECT_EQ(actualmol->firstatom->ord, 8);
}

} // namespace
