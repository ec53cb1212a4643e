// Every writer that replaces a user's file, stopped halfway by a full disk (a file-size limit
// in this process stands in for it): the file that was there stays as it was, no temporary
// file is left beside it, and the message names the file and the reason. A complete write
// replaces the file and keeps its permissions, through a symbolic link too.
#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "core/alloc.h"
#include "core/orvalis.h"
#include "core/safewrite.h"
#include "io/images.h"
#include "io/molden.h"
#include "io/writers.h"
#include "qc/calc.h"
#include "qc/evaluate.h"
#include "surface/dotfiles.h"
#include "tests/unit/surface/surface_test.h"

namespace
{

// A directory of the test's own, removed with all it holds.
struct ScratchDir {
    std::string path;
    ScratchDir()
    {
        char name[] = "/tmp/orvalis-writes-XXXXXX";
        path = mkdtemp(name) ? name : "";
    }
    ~ScratchDir()
    {
        for (const std::string &f : entries())
            unlink((path + "/" + f).c_str());
        rmdir(path.c_str());
    }
    std::vector<std::string> entries() const
    {
        std::vector<std::string> names;
        DIR *d = opendir(path.c_str());
        for (dirent *e; d && (e = readdir(d));)
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names.push_back(e->d_name);
        if (d)
            closedir(d);
        return names;
    }
};

// Writes beyond `bytes` fail with EFBIG while it lives, as on a disk that is full.
struct FileSizeLimit {
    rlimit old;
    void (*old_handler)(int);
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &old);
        old_handler = signal(SIGXFSZ, SIG_IGN);
        rlimit small = {bytes, old.rlim_max};
        setrlimit(RLIMIT_FSIZE, &small);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &old);
        signal(SIGXFSZ, old_handler);
    }
};

void write_file(const std::string &path, const std::string &text)
{
    FILE *fp = fopen(path.c_str(), "w");
    ASSERT_NE(fp, nullptr);
    fputs(text.c_str(), fp);
    fclose(fp);
}

std::vector<unsigned char> picture(int w, int h)
{
    std::vector<unsigned char> p((size_t)w * h * 3);
    for (size_t i = 0; i < p.size(); i++)
        p[i] = (unsigned char)(i * 7919 % 251);
    return p;
}

void load_picture(int w, int h)
{
    std::vector<unsigned char> p = picture(w, h);
    release_pixels();
    pixels = (unsigned char *)mem_alloc(p.size());
    memcpy(pixels, p.data(), p.size());
}

struct Writer {
    const char *what;
    const char *suffix;
    void (*prepare)(void);
    int (*write)(const char *path); // 1 when it says it succeeded, -1 when it says nothing
    char channel;                   // where the failure shows: 'i' info box, 'e' error stream
};

Surface *sphere_with_values(void)
{
    molecule_with_grid(cube_grid(2.0f, 17),
                       [](float x, float y, float z) { return x * x + y * y + z * z; });
    cutoff = 1.0f;
    bit.addsurf = 1;
    bit.both_signs = 0;
    EXPECT_EQ(cubes(), 1);
    Surface *s = actualsurf;
    s->val = (float *)mem_calloc((size_t)s->npts, sizeof(float));
    return s;
}

void many_atoms(void)
{
    add_mol("many");
    for (int i = 0; i < 200; i++)
        add_atom(6, (float)i, 0.5f * (float)i, -1.0f);
}

void water_orbitals(void)
{
    read_molden(test_data("psi4/h2o_pure.molden").c_str());
    molOrb = &actualmol->alphaOrbital[4];
}

char *writable(const char *path) { return const_cast<char *>(path); }

const float EXTENT[6] = {-2.0f, 2.0f, -2.0f, 2.0f, -2.0f, 2.0f};
const int COUNTS[3] = {12, 12, 12};

const Writer writers[] = {
    {"xyz", ".xyz", many_atoms, [](const char *p) { return write_xyz(p, 0), -1; }, 'i'},
    {"pdb", ".pdb", many_atoms, [](const char *p) { return write_pdb(p, 1), -1; }, 'i'},
    {"sld", ".sld", [] { sphere_with_values(); },
     [](const char *p) { return write_sld(writable(p)), -1; }, 'i'},
    {"ms", ".ms", [] { sphere_with_values(); },
     [](const char *p) { return write_ms(writable(p)), -1; }, 'i'},
    {"dots with values", ".dat", [] { sphere_with_values(); },
     [](const char *p) { return write_dots_with_value(writable(p)), -1; }, 'i'},
    {"rgb", ".rgb", [] { load_picture(64, 64); },
     [](const char *p) { return writergb_rle(p, IMAGE_DESCRIPTION, 64, 64); }, 'i'},
    {"tiff", ".tif", [] { load_picture(64, 64); },
     [](const char *p) { return writetiff(p, IMAGE_DESCRIPTION, 64, 64, IMAGE_FORMAT_TIFF); }, 'i'},
    {"jpeg", ".jpg", [] { load_picture(64, 64); },
     [](const char *p) { return writejpeg(p, 64, 64, 95); }, 'i'},
    {"ppm", ".ppm", [] { load_picture(64, 64); },
     [](const char *p) {
         FILE *fp = ppm_begin(p, 64, 64);
         return fp ? ppm_end(fp, ppm_write_band(fp, pixels, 64, 64)) : 0;
     },
     'i'},
    {"macu", ".macu", water_orbitals,
     [](const char *p) { return process_calc(p, EXTENT, COUNTS, CALC_ORBITAL); }, 'e'},
};

class FailedWritesTest : public SurfaceTest
{
  protected:
    void TearDown() override
    {
        release_pixels();
        SurfaceTest::TearDown();
    }
};

} // namespace

TEST_F(FailedWritesTest, AFullDiskLeavesTheOldFileAndSaysWhy)
{
    for (const Writer &w : writers) {
        SCOPED_TRACE(w.what);
        reset_all_globals();
        w.prepare();
        ScratchDir dir;
        const std::string target = dir.path + "/old" + w.suffix;
        write_file(target, "the good file\n");
        clear_recorded_messages();
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        int said;
        {
            FileSizeLimit limit(200);
            said = w.write(target.c_str());
        }
        const std::string err = testing::internal::GetCapturedStderr();
        testing::internal::GetCapturedStdout();
        EXPECT_NE(said, 1);
        EXPECT_EQ(read_file(target), "the good file\n");
        EXPECT_EQ(dir.entries(), std::vector<std::string>{std::string("old") + w.suffix});
        const std::string reason = target + ": File too large";
        if (w.channel == 'i') {
            ASSERT_FALSE(recorded('i').empty());
            EXPECT_EQ(recorded('i').back().rfind("Can't write " + reason, 0), 0u)
                << recorded('i').back();
        } else {
            EXPECT_NE(err.find(reason), std::string::npos) << err;
        }
    }
}

TEST_F(FailedWritesTest, ACompleteWriteReplacesTheFileAndKeepsItsMode)
{
    for (const Writer &w : writers) {
        SCOPED_TRACE(w.what);
        reset_all_globals();
        w.prepare();
        ScratchDir dir;
        const std::string real = dir.path + "/real" + w.suffix;
        const std::string link = dir.path + "/link" + w.suffix;
        write_file(real, "old\n");
        chmod(real.c_str(), 0640);
        ASSERT_EQ(symlink(real.c_str(), link.c_str()), 0);
        testing::internal::CaptureStdout();
        const int said = w.write(link.c_str());
        testing::internal::GetCapturedStdout();
        EXPECT_NE(said, 0);
        EXPECT_GT(read_file(real).size(), 200u);
        struct stat st;
        ASSERT_EQ(lstat(link.c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode));
        ASSERT_EQ(stat(real.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0640u);
        EXPECT_EQ(dir.entries().size(), 2u);
    }
}

TEST_F(FailedWritesTest, FilesThatAreNotRegularAreWrittenInPlace)
{
    // A device keeps its node: the failure of /dev/full is reported, /dev/null takes all.
    SafeFile f;
    ASSERT_EQ(safe_open(&f, "/dev/null", "w"), 1);
    EXPECT_EQ(f.temp[0], '\0');
    fputs("anything", f.fp);
    EXPECT_EQ(safe_close(&f), 1);
    if (file_present("/dev/full")) {
        ASSERT_EQ(safe_open(&f, "/dev/full", "w"), 1);
        fputs("anything", f.fp);
        EXPECT_EQ(safe_close(&f), 0);
        char text[200];
        safe_message(&f, text, sizeof text);
        EXPECT_STREQ(text, "Can't write /dev/full: No space left on device");
    }
}

namespace
{

// orvalis-cli with a file-size limit of `blocks` kB (0: none); standard error into *err.
int run_cli(const std::string &args, int blocks, std::string *err)
{
    TempFile errors("");
    std::string limit = blocks ? "trap '' XFSZ; ulimit -f " + std::to_string(blocks) + "; " : "";
    std::string out;
    const int status = run_command(
        "sh -c \"" + limit + "exec " + cli_path() + " " + args + "\" 2>" + errors.path(), &out);
    *err = read_file(errors.path());
    return status;
}

} // namespace

TEST_F(FailedWritesTest, TheCommandLineSaysWhichWriteFailedAndWhy)
{
    const std::string water = "-mld " + test_data("psi4/h2o_pure.molden");
    const std::string xyz = "-xyz " + test_data("xyz/avogadro_methane-num.xyz");
    ScratchDir dir;
    TempFile points("0 0 0\n0.5 0 0\n");
    std::string err;
    const std::string grid = dir.path + "/grid.macu";
    ASSERT_EQ(run_cli("grid " + water + " --what density --points 9 9 9 --out " + grid, 0, &err),
              0);
    struct Case {
        const char *what;
        std::string args; // the output file, if any, is dir/out.<suffix>
        const char *suffix;
        int blocks;
        const char *message;
    } cases[] = {
        {"cube on a full disk", "grid " + water + " --what density --points 30 30 30 --out ",
         "cube", 4, "orvalis-cli grid: can't write "},
        {"macu on a full disk", "grid " + water + " --what density --points 30 30 30 --out ",
         "macu", 4, "can't write the .macu file "},
        {"info into /dev/full", "info " + xyz + " >/dev/full", nullptr, 0,
         "orvalis-cli: can't write the standard output: No space left on device\n"},
        {"values into /dev/full",
         "values " + water + " --what density <" + points.path() + " >/dev/full", nullptr, 0,
         "orvalis-cli: can't write the standard output: No space left on device\n"},
        {"iso into /dev/full", "iso " + grid + " --cutoff 0.1 >/dev/full", nullptr, 0,
         "orvalis-cli: can't write the standard output: No space left on device\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string out = c.suffix ? dir.path + "/out." + c.suffix : "";
        if (c.suffix)
            write_file(out, "the good file\n");
        EXPECT_EQ(run_cli(c.args + out, c.blocks, &err), 1);
        if (c.suffix) {
            EXPECT_EQ(read_file(out), "the good file\n");
            EXPECT_EQ(dir.entries().size(), 2u);
            EXPECT_NE(err.find(std::string(c.message) + out + ": File too large\n"),
                      std::string::npos)
                << err;
            unlink(out.c_str());
        } else {
            EXPECT_NE(err.find(c.message), std::string::npos) << err;
        }
    }
}
