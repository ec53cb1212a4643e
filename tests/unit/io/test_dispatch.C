// tests/unit/io/test_dispatch.C: the file-operation table, path building, the overwrite check
// and the timer step of the dispatcher.
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "core/alloc.h"
#include "core/codes.h"
#include "core/log.h"
#include "core/orvalis.h"
#include "core/view_hooks.h"
#include "io/dispatch.h"
#include "io/obabel.h"
#include "tests/support/model_test.h"

namespace
{

struct Scheduled {
    unsigned int msecs;
    int value;
};
std::vector<Scheduled> timers;
std::vector<std::string> overwrite_asked;
int browsers_shown = 0;
int jobs_started = 0;
std::vector<std::string> handled;

void record_timer(unsigned int msecs, void (*)(int), int value)
{
    timers.push_back({msecs, value});
}
void record_overwrite(int, const char *path) { overwrite_asked.push_back(path); }
void record_browser(void) { browsers_shown++; }
void record_job(void) { jobs_started++; }
void record_handler(int, const char *path) { handled.push_back(path); }

class DispatchTest : public ModelTest
{
  protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        timers.clear();
        overwrite_asked.clear();
        handled.clear();
        browsers_shown = jobs_started = 0;
        view_hooks.start_timer = record_timer;
        file_dialog_hooks = {record_browser, record_overwrite, record_job};
        copy_dir("/tmp");
    }
    void TearDown() override
    {
        actual_directory[0] = '\0';
        ModelTest::TearDown();
    }
    static void copy_dir(const char *d)
    {
        snprintf(actual_directory, sizeof actual_directory, "%s", d);
    }
    static std::vector<std::string> log_lines() { return recorded('l'); }
};

TEST(DispatchPath, OneSeparatorBetweenDirectoryAndName)
{
    struct Case {
        const char *dir, *name, *path;
    };
    const Case cases[] = {
        {"/home/a", "b.xyz", "/home/a/b.xyz"},
        {"/home/a/", "b.xyz", "/home/a/b.xyz"},
        {"/", "b.xyz", "/b.xyz"},
        {"/home/a", "sub/b.xyz", "/home/a/sub/b.xyz"},
        {"/home/a", "/abs/b.xyz", "/abs/b.xyz"},
        {"C:\\data\\", "b.xyz", "C:\\data\\b.xyz"},
        {"/home/a", "name with 'quotes' and spaces.xyz",
         "/home/a/name with 'quotes' and spaces.xyz"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.dir) + " + " + c.name);
        char out[256];
        ASSERT_EQ(build_path(out, sizeof out, c.dir, c.name), 1);
        EXPECT_STREQ(out, c.path);
    }
}

TEST(DispatchPath, TooLongForTheBufferIsRefusedAndLeftEmpty)
{
    char out[10];
    EXPECT_EQ(build_path(out, sizeof out, "/tmp", "abcd"), 1); // "/tmp/abcd" is 9 characters
    EXPECT_EQ(build_path(out, sizeof out, "/tmp", "abcde"), 0);
    EXPECT_STREQ(out, "");
}

TEST(DispatchAdjstr, LongDirectoriesKeepTheirLast47Characters)
{
    std::string d51(51, 'a');
    EXPECT_EQ(std::string(adjstr(d51.c_str())), d51);
    std::string d52 = "b" + std::string(51, 'a');
    std::string shown = adjstr(d52.c_str());
    EXPECT_EQ(shown, "....." + std::string(47, 'a'));
    std::string d4000(4000, 'c');
    d4000 += "/tail";
    shown = adjstr(d4000.c_str());
    EXPECT_EQ(shown.size(), 52u);
    EXPECT_EQ(shown.substr(shown.size() - 5), "/tail");
    EXPECT_STREQ(adjstr(""), "");
}

TEST(DispatchTable, EveryCodeHasItsListAndMessage)
{
    struct Case {
        int code, kind;
        const char **ext;
        const char *message;
    };
    const Case cases[] = {
        {LOAD_MS, OP_READ, ms_ext, "Loading MS"},
        {SAVE_SLD, OP_WRITE, sld_ext, "Saving SLD"},
        {LOAD_GAUSSIAN, OP_READ, out_ext, "Loading GAUSSIAN LOG"},
        {CALC_MEP, OP_GRID, macu_ext, nullptr},
        {CALC_ESP, OP_GRID, macu_ext, nullptr},
        {LOAD_MOS, OP_READ, mos_ext, "Loading MOS"},
        {LOAD_GCUBE_COORDS, OP_READ, gcube_ext, "Loading GAUSSIAN CUBE"},
        {SNAPSHOT_TIFF_PACKBITS, OP_WRITE, tif_ext, "Saving TIFF packbits"},
        {LOAD_XYZ, OP_READ, xyz_ext, "Loading XYZ"},
        {SAVE_XYZ_CURRENT, OP_WRITE, xyz_ext, "Saving XYZ (current orient.)"},
        {LOAD_HONDO_PUNCH, OP_READ, pun_ext, "Loading HONDO PUNCH"},
        {SELECT_T21, OP_READ, t21_ext, "Selecting T21"},
        {LOAD_NBO, OP_READ, nboorb_ext, "Loading nbo orbitals"},
        {RENDER_PPM, OP_RENDER, ppm_ext, "Rendering image"},
        {RENDER_FREQ_JPEG, OP_SERIES, jpeg_ext, "Rendering freq images"},
        {RENDER_STRUCT_TIFF_LZW, OP_SERIES, tif_ext, "Rendering structure images"},
        {LOAD_MOLDEN_GEOM, OP_READ, molden_ext, "Loading MOLDEN GEOM FILE"},
        {SAVE_DOTS_WITH_VALUE, OP_WRITE, dotval_ext, "Saving dots with value"},
        {LOAD_FCHK, OP_READ, fchk_ext, "Loading GAUSSIAN FCHK"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        const FileOperation *op = find_file_operation(c.code);
        ASSERT_NE(op, nullptr);
        EXPECT_EQ(op->kind, c.kind);
        EXPECT_EQ(op->ext, c.ext);
        if (c.message) {
            EXPECT_STREQ(op->message, c.message);
        } else {
            EXPECT_EQ(op->message, nullptr);
        }
    }
    EXPECT_EQ(find_file_operation(BOND_SINGLE), nullptr);
}

TEST(DispatchTable, SortedWithoutDuplicatesAndEveryReaderListed)
{
    int n = 0;
    const FileOperation *ops = file_operations(&n);
    EXPECT_EQ(n, 68); // 3 grid reads, 5 grid computations, 28 renderings and the rest
    for (int i = 1; i < n; i++)
        EXPECT_LT(ops[i - 1].code, ops[i].code);
    const int readers[] = {1047, 1058, 1086, 1106, 1108, 1111, 1118, 1140, 1168, 1169, 1172,
                           1173, 1174, 1187, 1188, 1225, 1226, 1227, 1231, 1240, 1241};
    std::set<int> reader_set(std::begin(readers), std::end(readers));
    for (int i = 0; i < n; i++)
        EXPECT_EQ(is_molecule_reader(ops[i].code), reader_set.count(ops[i].code) ? 1 : 0)
            << ops[i].code;
}

TEST(DispatchTable, ExtensionListsEndWithNull)
{
    const char **lists[] = {pdb_ext,   xyz_ext,    out_ext,    mos_ext, ovl_ext, molden_ext,
                            gcube_ext, nboorb_ext, macu_ext,   t21_ext, t41_ext, pun_ext,
                            ms_ext,    sld_ext,    dotval_ext, rgb_ext, tif_ext, jpeg_ext,
                            ppm_ext,   cif_ext,    obabel_ext, fchk_ext};
    for (const char **l : lists) {
        int n = 0;
        while (l[n])
            n++;
        EXPECT_GE(n, 1);
        EXPECT_LE(n, 10); // the browser has ten filter labels
        EXPECT_EQ(l[0][0], '.');
    }
    EXPECT_STREQ(t41_ext[1], ".ft41");
    EXPECT_STREQ(pdb_ext[1], ".ent");
}

TEST_F(DispatchTest, FileSelectRemembersTheOperationAndShowsTheBrowser)
{
    file_select(LOAD_PDB, pdb_ext);
    EXPECT_EQ(file_select_key, LOAD_PDB);
    EXPECT_EQ(file_select_pattern, pdb_ext);
    EXPECT_EQ(browsers_shown, 1);
}

TEST_F(DispatchTest, LoadingLogsAndSchedulesOneMillisecondTimer)
{
    copy_dir("/data/mols/");
    file_select(LOAD_PDB, pdb_ext);
    file_action("a.pdb");
    EXPECT_STREQ(filename, "/data/mols/a.pdb");
    EXPECT_EQ(log_lines(), (std::vector<std::string>{"", "Loading PDB"}));
    ASSERT_EQ(timers.size(), 1u);
    EXPECT_EQ(timers[0].msecs, 1u);
    EXPECT_EQ(timers[0].value, LOAD_PDB);
    EXPECT_EQ(file_select_key, 0);
}

TEST_F(DispatchTest, SavingOverAnExistingFileAsksFirst)
{
    TempFile existing("old\n", ".xyz");
    std::string path = existing.path();
    std::string dir = path.substr(0, path.rfind('/'));
    std::string name = path.substr(path.rfind('/') + 1);
    copy_dir(dir.c_str());

    file_select(SAVE_XYZ_ORIG, xyz_ext);
    file_action(name.c_str());
    EXPECT_EQ(overwrite_asked, std::vector<std::string>{path});
    EXPECT_TRUE(timers.empty());
    EXPECT_TRUE(log_lines().empty());

    // "yes" logs and schedules the write; a rendering waits 500 ms.
    confirm_file_operation(SAVE_XYZ_ORIG);
    EXPECT_EQ(log_lines(), (std::vector<std::string>{"", "Saving XYZ (orig. orient.)"}));
    ASSERT_EQ(timers.size(), 1u);
    EXPECT_EQ(timers[0].msecs, 1u);
    confirm_file_operation(RENDER_TIFF);
    ASSERT_EQ(timers.size(), 2u);
    EXPECT_EQ(timers[1].msecs, 500u);
    EXPECT_EQ(read_file(path), "old\n");
}

TEST_F(DispatchTest, SavingToANewFileSchedulesAtOnce)
{
    file_select(SAVE_PDB_CURRENT, pdb_ext);
    file_action("orvalis-no-such-file-here.pdb");
    EXPECT_TRUE(overwrite_asked.empty());
    EXPECT_EQ(log_lines(), (std::vector<std::string>{"", "Saving PDB (current orient.)"}));
    ASSERT_EQ(timers.size(), 1u);
    EXPECT_EQ(timers[0].value, SAVE_PDB_CURRENT);
}

TEST_F(DispatchTest, GridComputationOnANewFileStartsTheJobWithoutALogLine)
{
    file_select(CALC_ORBITAL, macu_ext);
    file_action("orvalis-no-such-grid.macu");
    EXPECT_EQ(jobs_started, 1);
    EXPECT_TRUE(timers.empty());
    EXPECT_TRUE(log_lines().empty());
    EXPECT_STREQ(filename, "/tmp/orvalis-no-such-grid.macu");

    TempFile existing("x", ".macu");
    file_select(CALC_DENSITY, macu_ext);
    file_action(existing.path());
    EXPECT_EQ(jobs_started, 1);
    EXPECT_EQ(overwrite_asked.size(), 1u);
    confirm_file_operation(CALC_DENSITY);
    EXPECT_EQ(jobs_started, 2);
}

TEST_F(DispatchTest, UnknownCodePrintsAndSchedulesNothing)
{
    testing::internal::CaptureStdout();
    file_select(BOND_DOUBLE, nullptr);
    file_action("x");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "unknown case\n");
    EXPECT_TRUE(timers.empty());
    EXPECT_EQ(file_select_key, 0);
}

TEST_F(DispatchTest, PathOf200CharactersIsRefusedWithAMessage)
{
    // "/tmp/" + 194 = 199 characters fit; one more does not.
    std::string fits(194, 'n');
    file_select(LOAD_XYZ, xyz_ext);
    file_action(fits.c_str());
    EXPECT_EQ(strlen(filename), 199u);
    EXPECT_EQ(timers.size(), 1u);

    filename[0] = '\0';
    std::string too_long(195, 'n');
    file_select(LOAD_XYZ, xyz_ext);
    file_action(too_long.c_str());
    EXPECT_EQ(timers.size(), 1u);
    EXPECT_STREQ(filename, "");
    EXPECT_EQ(recorded('i'),
              std::vector<std::string>{"File path too long:\n199 characters at most !"});

    // A directory longer than `filename` itself.
    std::string deep = "/" + std::string(300, 'd');
    copy_dir(deep.c_str());
    file_select(LOAD_XYZ, xyz_ext);
    file_action("a.xyz");
    EXPECT_EQ(timers.size(), 1u);
    EXPECT_EQ(recorded('i').size(), 2u);
}

TEST_F(DispatchTest, TimerStepWithoutReaderOrWriterSaysSo)
{
    // Images and textures belong to the view side, which registers them; headless, nobody has.
    const int codes[] = {SNAPSHOT_JPEG, RENDER_RGB, LOAD_TEXTURE};
    for (int code : codes) {
        SCOPED_TRACE(code);
        clear_recorded_messages();
        timer_cb(code);
        EXPECT_EQ(recorded('g'), std::vector<std::string>{"reading/writing"});
        EXPECT_EQ(recorded('i'), std::vector<std::string>{"not available in this version"});
    }
}

TEST_F(DispatchTest, GridReadLogsTheFileKindThenRunsItsReader)
{
    struct Case {
        int type;
        const char *kind;
    } cases[] = {{0, " it is a macu file"},
                 {1, " it is a gaussian cube file"},
                 {2, " it is a adf tape41 file"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        clear_recorded_messages();
        grid_file_type = c.type;
        timer_cb(GRID_ADD);
        std::vector<std::string> lines = log_lines();
        ASSERT_GE(lines.size(), 2u); // the reader ran: without a molecule it refuses
        EXPECT_EQ(lines[0], c.kind);
        EXPECT_TRUE(recorded('i').empty() || recorded('i')[0] != "not available in this version");
    }
}

TEST_F(DispatchTest, RegisteredHandlerRunsOnTheFileName)
{
    set_file_operation_handler(SNAPSHOT_RGB, record_handler);
    copy_text(filename, sizeof filename, "/tmp/x.rgb");
    timer_cb(SNAPSHOT_RGB);
    EXPECT_EQ(handled, std::vector<std::string>{"/tmp/x.rgb"});
    EXPECT_TRUE(recorded('i').empty());
}

TEST_F(DispatchTest, FileExists)
{
    TempFile f("x");
    EXPECT_EQ(file_exists(f.path()), 1);
    EXPECT_EQ(file_exists("/tmp/orvalis-surely-absent/none"), 0);
    EXPECT_EQ(file_exists(nullptr), 0);
}

} // namespace

namespace
{
int trajectories_read = 0;
void count_trajectory(void) { trajectories_read++; }
} // namespace

TEST_F(ModelTest, OnlyTrajectoryFilesOpenReadyToPlay)
{
    // A reaction path read with -mxyz asks the view to show its first structure with the
    // player; a Gaussian optimisation (16 steps) keeps its result shown.
    struct Case {
        int code;
        const char *file;
        int asked;
    };
    // The models of an NMR entry and the frames of a GRO file play as well.
    const Case cases[] = {{LOAD_MULTI_XYZ, "xyz/orca_example_MEP_trj.xyz", 1},
                          {LOAD_GAUSSIAN, "gaussian/g98_NIST_CCCBDB_1himidaz_m21b0.out", 0},
                          {LOAD_CIF, "cif/2hkb_cut.cif", 1},
                          {LOAD_OBABEL, "obabel/water_trajectory.gro", 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        if (c.code == LOAD_OBABEL && !have_obabel())
            continue;
        reset_all_globals();
        trajectories_read = 0;
        view_hooks.trajectory_read = count_trajectory;
        snprintf(filename, sizeof filename, "%s", test_data(c.file).c_str());
        timer_cb(c.code);
        ASSERT_NE(actualmol, nullptr);
        EXPECT_GT(dynamics.ntotalsteps, 1);
        EXPECT_EQ(trajectories_read, c.asked);
    }
}
