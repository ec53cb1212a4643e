// tests/gui/test_projection_gl.C: the projection grid, the cut plane drawn as the grid plane and
// the projection's colour legend, drawn into a real GL window under a virtual X server. The
// grid holds x + 2 y over -2 .. 2 Angstrom, so its sums along z are lowest at the bottom left
// and highest at the top right of the box's back face; pixels are read from the back buffer.
#include <cmath>
#include <string>
#include <vector>

#include <GL/freeglut.h>
#include <GL/gl.h>
#include <gtest/gtest.h>

#include "core/alloc.h"
#include "core/view_hooks.h"
#include "interact/view_math.h"
#include "render/materials.h"
#include "render/scene.h"
#include "surface/colorscale.h"
#include "surface/cutplane.h"
#include "surface/surflist.h"
#include "tests/gui/gl_harness.h"
#include "tests/unit/surface/surface_test.h"

namespace
{

const int SIZE = GL_TEST_SIZE;
const int NODES = 33;
const float HALF = 2.0f;

const ::testing::Environment *const gl_env =
    ::testing::AddGlobalTestEnvironment(gl_test_environment("test_projection_gl"));

// The colour scale as a texture, the current one of the texture editor.
Texture scale;
Texture *scale_texture(void) { return &scale; }

void make_scale_texture(void)
{
    if (!scale.texname)
        glGenTextures(1, &scale.texname);
    glBindTexture(GL_TEXTURE_2D, scale.texname);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, PROPERTY_COLOURS, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 property_col);
    // No mipmaps: the object's own filters must not ask for them.
    const unsigned int props[4] = {GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, GL_NEAREST, GL_NEAREST};
    const GLenum names[4] = {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T, GL_TEXTURE_MAG_FILTER,
                             GL_TEXTURE_MIN_FILTER};
    for (int k = 0; k < 4; k++) {
        scale.texprop[k] = props[k];
        glTexParameteri(GL_TEXTURE_2D, names[k], (GLint)props[k]);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
}

class ProjectionDrawTest : public SurfaceTest
{
  protected:
    void SetUp() override
    {
        SurfaceTest::SetUp();
        surface_view_hooks.surface_mat_base = surface_mat_base;
        view_hooks.reset_view = load_view_base;
        backcolor1 = backcolor2 = 0xffffffff; // white, so the stipple's holes show
        bit.texture = 0;
        reshape(SIZE, SIZE);
    }
    void TearDown() override
    {
        free_projection();
        SurfaceTest::TearDown();
        surface_view_hooks.actual_texture = nullptr;
        reshape(SIZE, SIZE);
    }
};

Mol *linear_grid(void)
{
    Mol *mol = add_mol("linear.macu");
    float ***g = (float ***)alloc_3D(NODES, NODES, NODES, sizeof(float));
    EXPECT_NE(g, nullptr);
    if (!g)
        return mol;
    const float h = 2.0f * HALF / (float)(NODES - 1);
    mol->box = Box{-HALF, HALF, -HALF, HALF, -HALF, HALF, h, NODES, NODES, NODES, 0};
    for (int k = 0; k < NODES; k++)
        for (int j = 0; j < NODES; j++)
            for (int i = 0; i < NODES; i++)
                g[k][j][i] = (-HALF + (float)i * h) + 2.0f * (-HALF + (float)j * h);
    mol->cube_value = g;
    mol->got_macufile = 1;
    mol->cubemin = cubemin = -3.0f * HALF;
    mol->cubemax = cubemax = 3.0f * HALF;
    init_cutplane(mol);
    reset();
    sfac = 0.4f;
    return mol;
}

Pixel at(const std::vector<unsigned char> &rgb, int x, int y)
{
    const unsigned char *p = &rgb[((size_t)y * SIZE + (size_t)x) * 3];
    return {p[0], p[1], p[2]};
}

bool reddish(const Pixel &p) { return p.r > 200 && p.g < 90 && p.b < 60; }
bool bluish(const Pixel &p) { return p.b > 200 && p.r < 60 && p.g < 90; }
bool white(const Pixel &p) { return p.r + p.g + p.b > 740; }

template <class Test>
int count_near(const std::vector<unsigned char> &rgb, const float p[3], Test test)
{
    float win[2];
    window_of(p, win);
    const int cx = (int)lroundf(win[0]), cy = (int)lroundf(win[1]);
    int n = 0;
    for (int y = cy - 3; y <= cy + 3; y++)
        for (int x = cx - 3; x <= cx + 3; x++)
            n += test(at(rgb, x, y));
    return n;
}

} // namespace

TEST_F(ProjectionDrawTest, TheProjectionIsAStippledRectangleOnTheBackFaceColouredByItsSums)
{
    Mol *mol = linear_grid();
    project_macu(2);
    ASSERT_EQ(project_mol, mol);
    const float low[3] = {-1.85f, -1.85f, -HALF}, high[3] = {1.85f, 1.85f, -HALF};
    const float beside[3] = {0.0f, HALF + 0.4f, -HALF};
    for (int textured = 0; textured < 2; textured++) {
        SCOPED_TRACE(textured ? "textured" : "coloured");
        if (textured) {
            make_scale_texture();
            surface_view_hooks.actual_texture = scale_texture;
            bit.texture = 1;
        }
        std::vector<unsigned char> rgb = read_frame();
        // A one-pixel checkerboard over 7 x 7 pixels: 24 or 25 coloured, the rest white.
        const int red = count_near(rgb, low, reddish), blue = count_near(rgb, high, bluish);
        EXPECT_GE(red, 24);
        EXPECT_LE(red, 25);
        EXPECT_EQ(red + count_near(rgb, low, white), 49);
        EXPECT_GE(blue, 24);
        EXPECT_LE(blue, 25);
        EXPECT_EQ(count_near(rgb, beside, white), 49);
        save_screenshot(textured ? "projection-textured" : "projection");
    }
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_FALSE(glIsEnabled(GL_POLYGON_STIPPLE));
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    // "del projection" takes it off the screen.
    free_projection();
    std::vector<unsigned char> rgb = read_frame();
    EXPECT_EQ(count_near(rgb, low, white), 49);
    EXPECT_EQ(count_near(rgb, high, white), 49);
}

TEST_F(ProjectionDrawTest, TheCutPlaneIsDrawnWhereItIsTurned)
{
    Mol *mol = linear_grid();
    ASSERT_NE(mol->plane, nullptr);
    mol->cubeplanes = 1;
    cubeplane_axis = 3;
    // Unturned, the plane z = 0 faces the viewer: x + 2 y runs from red to blue.
    const float low[3] = {-1.85f, -1.85f, 0.0f}, high[3] = {1.85f, 1.85f, 0.0f};
    std::vector<unsigned char> rgb = read_frame();
    EXPECT_GE(count_near(rgb, low, reddish), 24);
    EXPECT_GE(count_near(rgb, high, bluish), 24);
    save_screenshot("cutplane");
    // Turned a quarter about y it is the plane x = 0, seen edge on.
    mol->plane->alpha = 90.0f;
    set_cutplane(mol);
    rgb = read_frame();
    EXPECT_EQ(count_near(rgb, low, white), 49);
    EXPECT_EQ(count_near(rgb, high, white), 49);
    // Turned by 10 degrees it faces the viewer again, its right side pushed back:
    // z = -x tan 10.
    mol->plane->alpha = 10.0f;
    set_cutplane(mol);
    rgb = read_frame();
    const float tilted_high[3] = {1.85f, 1.85f, -1.85f * std::tan(10.0f * (float)M_PI / 180.0f)};
    EXPECT_GE(count_near(rgb, tilted_high, bluish), 20);
}

TEST_F(ProjectionDrawTest, ThePlaneLegendShowsTheProjectionOfItsMolecule)
{
    Mol *mol = linear_grid();
    make_scale_texture();
    surface_view_hooks.actual_texture = scale_texture;
    maplegend = 2;
    backcolor1 = backcolor2 = 0; // the legend's labels are drawn, the bar is what is probed
    const float unit = SIZE / 736.0f;
    const int x = (int)lroundf(20 * unit);
    auto lit = [](const Pixel &p) { return p.r + p.g + p.b > 30; };
    // Without a projection and without the grid plane switched on there is no legend.
    EXPECT_FALSE(lit(probe((float)x, 366 * unit)));
    project_macu(2);
    ASSERT_EQ(project_mol, mol);
    std::vector<unsigned char> rgb = read_frame();
    EXPECT_TRUE(reddish(at(rgb, x, (int)lroundf(14 * unit))));
    EXPECT_TRUE(bluish(at(rgb, x, (int)lroundf(366 * unit))));
    save_screenshot("projection-legend");
    free_projection();
    EXPECT_FALSE(lit(probe((float)x, 366 * unit)));
}
