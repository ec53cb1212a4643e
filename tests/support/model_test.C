// tests/support/model_test.C: the shared fixture and helpers.
#include "tests/support/model_test.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "interact/state.h"
#include "interact/view_math.h"

void reset_all_globals(void) { reset_model_state(); }

// Files the program keeps for the user (the recent-files list) go to a directory of this test
// process, removed at its exit, never to the home directory of whoever runs the tests.
static std::string config_dir;

static void remove_config_dir(void)
{
    if (config_dir.empty())
        return;
    remove((config_dir + "/orvalis/recent").c_str());
    remove((config_dir + "/orvalis/recent.new").c_str());
    rmdir((config_dir + "/orvalis").c_str());
    rmdir(config_dir.c_str());
}

static void use_test_config_dir(void)
{
    if (!config_dir.empty())
        return;
    const char *dir = getenv("TMPDIR");
    config_dir = std::string(dir && *dir ? dir : "/tmp") + "/orvalis-test-config-" +
                 std::to_string((long)getpid());
    setenv("XDG_CONFIG_HOME", config_dir.c_str(), 1);
    atexit(remove_config_dir);
}

void ModelTest::SetUp()
{
    use_test_config_dir();
    reset_all_globals();
}
void ModelTest::TearDown() { reset_all_globals(); }

TempFile::TempFile(const std::string &content, const std::string &suffix)
{
    const char *dir = getenv("TMPDIR");
    std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/orvalis-test-XXXXXX" + suffix;
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = mkstemps(name.data(), (int)suffix.size());
    if (fd < 0) {
        ADD_FAILURE() << "cannot create a temporary file";
        return;
    }
    path_ = name.data();
    size_t done = 0;
    while (done < content.size()) {
        ssize_t n = write(fd, content.data() + done, content.size() - done);
        if (n <= 0)
            break;
        done += (size_t)n;
    }
    close(fd);
}

TempFile::~TempFile()
{
    if (!path_.empty())
        unlink(path_.c_str());
}

OutFile::OutFile(const char *suffix)
{
    TempFile t("", suffix);
    path = t.path();
}

OutFile::~OutFile() { remove(path.c_str()); }

std::string test_data(const std::string &relative)
{
    return std::string(ORVALIS_TEST_DATA) + "/" + relative;
}

std::string shared_data(const std::string &relative)
{
    std::string path = std::string(ORVALIS_REAL_DATA) + "/" + relative;
    if (access(path.c_str(), R_OK) != 0)
        ADD_FAILURE() << "missing fixture " << path;
    return path;
}

bool file_present(const std::string &path) { return access(path.c_str(), R_OK) == 0; }

std::string read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

int run_command(const std::string &command, std::string *out)
{
    FILE *p = popen(command.c_str(), "r");
    if (!p)
        return -1;
    std::string text;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        text.append(buf, n);
    int status = pclose(p);
    if (out)
        *out = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

const char *cli_path(void) { return ORVALIS_CLI_PATH; }
