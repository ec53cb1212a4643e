// tests/unit/interact/test_interface_flags.C: refreshing the panels from the current molecule
// keeps a dot surface read for that molecule ready for the triangulation, and forgets it once
// another molecule is current.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/alloc.h"
#include "interact/view_math.h"
#include "surface/dotfiles.h"
#include "surface/dots.h"
#include "surface/surflist.h"
#include "surface/tridot.h"
#include "tests/support/model_test.h"

namespace
{

class InterfaceFlagsTest : public ModelTest
{
};

// A ball of radius 2.5 as a dot file with outward normals (points on a Fibonacci spiral).
std::string sphere_file(int n)
{
    const double radius = 2.5, golden = M_PI * (3.0 - std::sqrt(5.0));
    std::string text;
    for (int i = 0; i < n; i++) {
        const double z = 1.0 - 2.0 * (i + 0.5) / n, r = std::sqrt(1.0 - z * z);
        const double x = r * std::cos(golden * i), y = r * std::sin(golden * i);
        char line[128];
        snprintf(line, sizeof line, "XXX    1   H%9.3f%9.3f%9.3f SC%7.3f %7.3f %7.3f %7.3f\n",
                 radius * x, radius * y, radius * z, 4.0 * M_PI * radius * radius / n, x, y, z);
        text += line;
    }
    return text;
}

Surface *read_sphere(const TempFile &file)
{
    std::vector<char> name(file.path(), file.path() + strlen(file.path()) + 1);
    read_dots(name.data());
    return current_dot_surface();
}

void triangulate(void)
{
    testing::internal::CaptureStdout();
    tridot();
    testing::internal::GetCapturedStdout();
}

TEST_F(InterfaceFlagsTest, RefreshingThePanelsKeepsTheDotSurfaceOfTheCurrentMolecule)
{
    TempFile file(sphere_file(400), ".ms");
    add_mol("water.xyz");
    Surface *dots = read_sphere(file);
    ASSERT_NE(dots, nullptr);
    ASSERT_EQ(dots->ntri, 0);
    // What "grid value", "create surface" and every new surface do afterwards.
    update_interface_flags();
    clear_recorded_messages();
    triangulate();
    EXPECT_GT(dots->ntri, 0);
    for (const std::string &line : recorded('l'))
        EXPECT_NE(line, " load a dot-surface first");
}

TEST_F(InterfaceFlagsTest, AnotherCurrentMoleculeHasNoDotSurfaceToTriangulate)
{
    TempFile file(sphere_file(400), ".ms");
    add_mol("water.xyz");
    Surface *dots = read_sphere(file);
    ASSERT_NE(dots, nullptr);
    add_mol("other.xyz");
    update_interface_flags();
    clear_recorded_messages();
    triangulate();
    EXPECT_EQ(dots->ntri, 0);
    EXPECT_EQ(recorded('l'),
              (std::vector<std::string>{"dot triangulation :", " load a dot-surface first"}));
}

} // namespace
