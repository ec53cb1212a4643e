// orvalis-cli iso: a grid file in, the isosurfaces as JSON out.
#include <cstdlib>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "tests/unit/surface/surface_test.h"

TEST_F(SurfaceTest, CliIsoPrintsTheSurfacesOfACube)
{
    std::string path = shared_data("cube/orca_hexazine.mo20a.cube");
    if (!file_present(path))
        FAIL() << path << " is missing";
    std::string out;
    ASSERT_EQ(
        run_command(std::string(cli_path()) + " iso " + path + " --cutoff 0.05 --both-signs", &out),
        0);
    nlohmann::json j = nlohmann::json::parse(out);
    ASSERT_EQ(j["surfaces"].size(), 2u);
    for (const auto &s : j["surfaces"]) {
        EXPECT_GT(s["triangles"].get<int>(), 100);
        EXPECT_EQ(s["open_edges"].get<int>(), 0);
        EXPECT_GT(s["volume"].get<double>(), 0.0);
    }
    EXPECT_FLOAT_EQ(j["surfaces"][0]["cutoff"].get<float>(), 0.05f);
    EXPECT_FLOAT_EQ(j["surfaces"][1]["cutoff"].get<float>(), -0.05f);
    std::vector<std::string> log = j["log"];
    EXPECT_NE(std::find(log.begin(), log.end(), "surface at -0.050000:"), log.end());
}

TEST_F(SurfaceTest, CliIsoReadsMacuFilesAndRefusesBadInput)
{
    TempFile grid(
        macu_bytes(cube_grid(1.5f, 31),
                   [](float x, float y, float z) { return std::sqrt(x * x + y * y + z * z); }),
        ".macu");
    std::string out;
    ASSERT_EQ(run_command(std::string(cli_path()) + " iso " + grid.path() + " --cutoff 1", &out),
              0);
    nlohmann::json j = nlohmann::json::parse(out);
    ASSERT_EQ(j["surfaces"].size(), 1u);
    EXPECT_NEAR(-j["surfaces"][0]["volume"].get<double>(), 4.0 / 3.0 * M_PI,
                0.02 * 4.0 / 3.0 * M_PI);
    EXPECT_EQ(
        run_command(std::string(cli_path()) + " iso " + grid.path() + " --cutoff 7 2>/dev/null",
                    &out),
        1);
    EXPECT_EQ(run_command(std::string(cli_path()) + " iso /nonexistent.macu --cutoff 1 2>/dev/null",
                          &out),
              1);
    EXPECT_EQ(run_command(std::string(cli_path()) + " iso " + grid.path() + " 2>/dev/null", &out),
              2);
}

TEST_F(SurfaceTest, VolumesAgreeWithVtkMarchingCubes)
{
    // vtk_compare.py exits 77 when /usr/bin/python3 has no VTK (Debian python3-vtk9).
    const std::string script =
        std::string(ORVALIS_SOURCE_DIR) + "/tests/unit/surface/vtk_compare.py";
    const char *tmp = getenv("TMPDIR");
    const std::string work =
        std::string(tmp && *tmp ? tmp : "/tmp") + "/orvalis-vtk-" + std::to_string(getpid());
    if (!file_present("/usr/bin/python3"))
        GTEST_SKIP() << "no /usr/bin/python3";
    std::string out;
    int status = run_command("/usr/bin/python3 " + script + " " + cli_path() + " " + work, &out);
    rmdir(work.c_str());
    if (status == 77)
        GTEST_SKIP() << out;
    EXPECT_EQ(status, 0) << out;
}

TEST_F(SurfaceTest, CliIsoGivesTheSameSurfacesOnAnyThreadCount)
{
    TempFile grid(macu_bytes(GridSpec{{0, 0, 0}, {12.6f, 12.6f, 12.6f}, {60, 50, 70}},
                             [](float x, float y, float z) {
                                 return std::sin(x) * std::cos(y) + std::sin(y) * std::cos(z) +
                                        std::sin(z) * std::cos(x);
                             }),
                  ".macu");
    const std::string iso = std::string(cli_path()) + " iso " + grid.path() + " --cutoff 0.2";
    std::string one, three;
    ASSERT_EQ(run_command(iso + " --both-signs --threads 1", &one), 0);
    ASSERT_EQ(run_command(iso + " --both-signs --threads 3", &three), 0);
    nlohmann::json a = nlohmann::json::parse(one), b = nlohmann::json::parse(three);
    ASSERT_EQ(a["surfaces"].size(), 2u);
    EXPECT_GT(a["surfaces"][0]["triangles"].get<int>(), 1000);
    EXPECT_GT(a["surfaces"][0]["open_edges"].get<int>(), 0); // cut off by the grid's faces
    EXPECT_EQ(a, b);
    std::string out;
    for (const char *bad : {"0", "-2", "two", "257"})
        EXPECT_EQ(run_command(iso + " --threads " + bad + " 2>/dev/null", &out), 2) << bad;
}
