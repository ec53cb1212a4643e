// tests/unit/io/test_recent.C: the recent-files list: the newest first, at most ten, a file
// read again moves to the top, the XYZ column order survives, entries of unknown file types
// and a list that cannot be written change nothing, and a file read through the dispatcher
// is remembered only when its reader built a molecule.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "core/codes.h"
#include "core/orvalis.h"
#include "io/dispatch.h"
#include "io/recent.h"
#include "tests/support/model_test.h"

namespace
{

class RecentTest : public ModelTest
{
  protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        remove(recent_list_path().c_str());
    }
    void TearDown() override
    {
        remove(recent_list_path().c_str());
        ModelTest::TearDown();
    }
};

const char WATER[] = "3\nwater\nO 0.0 0.0 0.117\nH 0.0 0.757 -0.467\nH 0.0 -0.757 -0.467\n";

} // namespace

TEST_F(RecentTest, NewestFirstAtMostTenNoDuplicates)
{
    std::vector<TempFile *> files;
    for (int i = 0; i < 12; i++)
        files.push_back(new TempFile(WATER, ".xyz"));
    for (int i = 0; i < 12; i++)
        ASSERT_EQ(remember_recent_file(LOAD_XYZ, 0, files[(size_t)i]->path()), 1);
    ASSERT_EQ(remember_recent_file(LOAD_GAUSSIAN, -1, files[5]->path()), 1); // read again
    std::vector<RecentFile> list = recent_files();
    ASSERT_EQ(list.size(), 10u);
    EXPECT_EQ(list[0].path, files[5]->path());
    EXPECT_EQ(list[0].option, "-gau");
    EXPECT_EQ(list[1].path, files[11]->path());
    EXPECT_EQ(list[9].path, files[2]->path()); // files 0 and 1 fell off, 5 moved up
    for (size_t i = 1; i < list.size(); i++)
        EXPECT_NE(list[i].path, files[5]->path());
    // The column order of -dxyz comes back with the entry.
    ASSERT_EQ(remember_recent_file(LOAD_XYZ, 1, files[0]->path()), 1);
    int format = -1;
    EXPECT_EQ(recent_file_code(recent_files()[0], &format), LOAD_XYZ);
    EXPECT_EQ(format, 1);
    EXPECT_EQ(recent_files()[0].option, "-dxyz");
    for (TempFile *f : files)
        delete f;
}

TEST_F(RecentTest, BadEntriesAndUnwritableListsChangeNothing)
{
    TempFile water(WATER, ".xyz");
    // A hand-edited list: an unknown option, a relative path and a line without a tab.
    ASSERT_EQ(remember_recent_file(LOAD_XYZ, 0, water.path()), 1); // makes the directory
    {
        FILE *f = fopen(recent_list_path().c_str(), "w");
        ASSERT_NE(f, nullptr);
        fprintf(f, "-bogus\t/tmp/x.xyz\n-xyz\trelative.xyz\nno tab here\n-pdb\t%s\n", water.path());
        fclose(f);
    }
    std::vector<RecentFile> list = recent_files();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].option, "-pdb");
    EXPECT_EQ(remember_recent_file(LOAD_XYZ, 0, "/nonexistent/dir/x.xyz"), 0);
    EXPECT_EQ(remember_recent_file(999999, 0, water.path()), 0);
    // A list that cannot be written (its temporary name is taken by a directory, which stops
    // root as well): 0, and the old list stays whole.
    const std::string temporary = recent_list_path() + ".new";
    ASSERT_EQ(mkdir(temporary.c_str(), 0700), 0);
    EXPECT_EQ(remember_recent_file(LOAD_XYZ, 0, water.path()), 0);
    EXPECT_EQ(recent_files().size(), 1u);
    rmdir(temporary.c_str());
}

TEST_F(RecentTest, TheDispatcherRemembersFilesThatGaveAMolecule)
{
    TempFile water(WATER, ".xyz"), empty("", ".xyz");
    snprintf(filename, sizeof filename, "%s", empty.path());
    timer_cb(LOAD_MULTI_XYZ);
    EXPECT_TRUE(recent_files().empty());
    snprintf(filename, sizeof filename, "%s", water.path());
    xyzformat = 0;
    timer_cb(LOAD_XYZ);
    ASSERT_NE(actualmol, nullptr);
    std::vector<RecentFile> list = recent_files();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].option, "-xyz");
    EXPECT_EQ(list[0].path, water.path());
}
