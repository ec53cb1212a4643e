// tests/support/model_test.h: what every model-side test shares: the fixture that frees every
// molecule and restores every global, fixture files, and paths to the test data.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "core/orvalis.h"
#include "core/view_hooks.h"

// Start values of every subsystem's globals; frees every molecule first.
void reset_all_globals(void);

class ModelTest : public ::testing::Test
{
  protected:
    void SetUp() override;
    void TearDown() override;
};

// A fixture string written to a file that is deleted afterwards.
class TempFile
{
  public:
    explicit TempFile(const std::string &content, const std::string &suffix = ".txt");
    ~TempFile();
    const char *path() const { return path_.c_str(); }
    TempFile(const TempFile &) = delete;
    TempFile &operator=(const TempFile &) = delete;

  private:
    std::string path_;
};

// A fresh name for a file the program under test writes; the file is removed afterwards.
struct OutFile {
    std::string path;
    explicit OutFile(const char *suffix);
    ~OutFile();
};

std::string test_data(const std::string &relative); // tests/data/...
// A real program-written file in tests/data/real (see its SOURCES.md); a missing one fails the
// test that asks for it.
std::string shared_data(const std::string &relative);
bool file_present(const std::string &path);
std::string read_file(const std::string &path);
// Runs a command, returns its exit status and fills `out` with its standard output.
int run_command(const std::string &command, std::string *out);
const char *cli_path(void);
