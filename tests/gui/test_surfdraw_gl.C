// tests/gui/test_surfdraw_gl.C: surfaces, grid planes and the colour legend drawn into a real GL
// window under a virtual X server. The isosurface is extracted by marching cubes from a
// spherical grid held by the molecule; pixels are read back from the back buffer before any
// swap, and a screenshot of each style is saved in the build tree.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <GL/freeglut.h>
#include <GL/gl.h>
#include <gtest/gtest.h>

#include "core/alloc.h"
#include "core/bonds.h"
#include "core/vecmath.h"
#include "core/view_hooks.h"
#include "interact/manipulate.h"
#include "interact/view_math.h"
#include "render/impostors.h"
#include "render/materials.h"
#include "render/models.h"
#include "render/scene.h"
#include "render/surfaces.h"
#include "surface/colorscale.h"
#include "surface/cubes.h"
#include "surface/grid.h"
#include "surface/surflist.h"
#include "tests/gui/gl_harness.h"
#include "tests/support/model_test.h"
#include "tests/unit/surface/surface_test.h"

namespace
{

const int SIZE = GL_TEST_SIZE;
const int GRID_NODES = SPHERE_GRID_NODES;
const float PEAK = SPHERE_PEAK;
const float RADIUS = SPHERE_RADIUS;
const float VIEW_SCALE = SPHERE_VIEW_SCALE;

const ::testing::Environment *const gl_env =
    ::testing::AddGlobalTestEnvironment(gl_test_environment("test_surfdraw_gl"));

// A texture made in the test: the colour scale itself, or bands with black separators.
Texture test_texture;
Texture *the_test_texture(void) { return &test_texture; }

void make_texture(const std::vector<unsigned int> &texels)
{
    if (!test_texture.texname)
        glGenTextures(1, &test_texture.texname);
    glBindTexture(GL_TEXTURE_2D, test_texture.texname);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, (GLsizei)texels.size(), 1, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 texels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    const unsigned int props[4] = {GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, GL_NEAREST, GL_NEAREST};
    for (int k = 0; k < 4; k++)
        test_texture.texprop[k] = props[k];
    test_texture.idepth = 4;
    test_texture.iwidth = (int)texels.size();
    test_texture.iheight = 1;
}

void scale_texture(void)
{
    make_texture(std::vector<unsigned int>(property_col, property_col + PROPERTY_COLOURS));
}

// 64 texels of orange with a black one every eighth: contour lines at 8 values.
void contour_texture(void)
{
    std::vector<unsigned int> texels(64, 0xff0080ffu);
    for (size_t i = 4; i < texels.size(); i += 8)
        texels[i] = 0xff000000u;
    make_texture(texels);
}

class SurfDrawTest : public SurfaceTest
{
  protected:
    void SetUp() override
    {
        SurfaceTest::SetUp();
        plain_surface_view();
    }
    void TearDown() override
    {
        SurfaceTest::TearDown();
        reshape(SIZE, SIZE);
    }
};

// The test sphere; its surface is fine enough for the probes.
Surface *fine_sphere_surface(void)
{
    Surface *sp = sphere_surface();
    EXPECT_NE(sp, nullptr);
    if (sp) {
        EXPECT_GT(sp->ntri, 1000);
    }
    return sp;
}

Pixel at(const std::vector<unsigned char> &rgb, int x, int y)
{
    const unsigned char *p = &rgb[((size_t)y * SIZE + (size_t)x) * 3];
    return {p[0], p[1], p[2]};
}

bool lit(const Pixel &p) { return p.r + p.g + p.b > 30; }
bool reddish(const Pixel &p) { return p.r > p.g + 60 && p.r > p.b + 60; }
bool bluish(const Pixel &p) { return p.b > p.r + 60 && p.b > p.g + 60; }

// Pixels of a square of side 2 half + 1 about (cx, cy) for which `test` holds.
template <class Test>
int count_in(const std::vector<unsigned char> &rgb, int cx, int cy, int half, Test test)
{
    int n = 0;
    for (int y = cy - half; y <= cy + half; y++)
        for (int x = cx - half; x <= cx + half; x++)
            if (test(at(rgb, x, y)))
                n++;
    return n;
}

int lit_pixels(const std::vector<unsigned char> &rgb)
{
    return count_in(rgb, SIZE / 2, SIZE / 2, SIZE / 2 - 1, lit);
}

// Values a function of each vertex position, with their range.
template <class F> void map_values(Surface *sp, F f)
{
    float *val = (float *)mem_alloc((size_t)sp->npts * sizeof(float));
    ASSERT_NE(val, nullptr);
    for (int i = 0; i < sp->npts; i++)
        val[i] = f(sp->dot[i].v);
    mem_free(sp->val);
    sp->val = val;
    getPropertyExtrema(sp);
}

int extreme_vertex(const Surface *sp, bool largest)
{
    int best = 0;
    for (int i = 1; i < sp->npts; i++)
        if (largest ? sp->val[i] > sp->val[best] : sp->val[i] < sp->val[best])
            best = i;
    return best;
}

struct Style {
    const char *name;
    int dots, wire, flat;
};
const Style STYLES[] = {
    {"solid", 0, 0, 0}, {"flat", 0, 0, 1}, {"mesh", 0, 1, 0}, {"dots", 1, 0, 0}};

} // namespace

TEST_F(SurfDrawTest, SolidCoversTheCentreMeshLeavesGapsDotsLightLess)
{
    Surface *sp = fine_sphere_surface();
    const int c = SIZE / 2;
    int lit_by[4] = {0, 0, 0, 0};
    for (int s = 0; s < 4; s++) {
        SCOPED_TRACE(STYLES[s].name);
        set_surface_style(sp, STYLES[s].dots, STYLES[s].wire, STYLES[s].flat);
        std::vector<unsigned char> rgb = read_frame();
        lit_by[s] = lit_pixels(rgb);
        const int dark = count_in(rgb, c, c, 10, [](const Pixel &p) { return !lit(p); });
        if (s < 2) {
            EXPECT_EQ(dark, 0); // 441 pixels about the centre, every one covered
            EXPECT_TRUE(lit(at(rgb, c, c)));
        } else if (s == 2) {
            EXPECT_GT(dark, 441 / 3); // the background shows between the mesh lines
            EXPECT_LT(dark, 441);
        }
        save_screenshot(std::string("surface-") + STYLES[s].name);
    }
    EXPECT_LT(lit_by[3], lit_by[0] / 2);
    EXPECT_LT(lit_by[2], lit_by[0]);
    // A solid surface outside the sphere's disc draws nothing.
    std::vector<unsigned char> rgb = read_frame();
    EXPECT_FALSE(lit(at(rgb, 5, 5)));
}

TEST_F(SurfDrawTest, DraggingDrawsEverySurfaceAsDots)
{
    Surface *sp = fine_sphere_surface();
    set_surface_style(sp, 1, 0, 0);
    const std::vector<unsigned char> dots = read_frame();
    set_surface_style(sp, 0, 0, 0);
    rapidmove = 1;
    const std::vector<unsigned char> dragged = read_frame();
    rapidmove = 0;
    EXPECT_EQ(lit_pixels(dragged), lit_pixels(dots));
    EXPECT_EQ(dragged, dots);
    EXPECT_GT(lit_pixels(read_frame()), 2 * lit_pixels(dots)); // solid again after the drag
}

TEST_F(SurfDrawTest, TransparencyShowsTheAtomBehindThroughTheStipple)
{
    Surface *sp = fine_sphere_surface();
    add_atom(8, 0.0f, 0.0f, 0.0f); // a red oxygen ball inside the sphere
    create_bonds();                // and the element lists the models draw from
    choose_model(2);
    const int c = SIZE / 2;
    std::vector<unsigned char> opaque = read_frame();
    EXPECT_EQ(count_in(opaque, c, c, 4, reddish), 0);
    sp->surf_transp = 1;
    std::vector<unsigned char> stippled = read_frame();
    const int red = count_in(stippled, c, c, 4, reddish);
    EXPECT_GE(red, 81 / 2 - 5); // the mask lets half the pixels through
    EXPECT_LE(red, 81 / 2 + 5);
    // Within one row the mask alternates: the atom and the surface side by side.
    EXPECT_NE(reddish(at(stippled, c, c)), reddish(at(stippled, c + 1, c)));
    EXPECT_EQ(halftone_pattern, 1);
    save_screenshot("surface-transparent");
}

TEST_F(SurfDrawTest, AlphaBlendingMixesAValueColouredSurfaceWithTheAtomBehind)
{
    Surface *sp = fine_sphere_surface();
    add_atom(8, 0.0f, 0.0f, 0.0f);
    create_bonds();
    choose_model(2);
    map_values(sp, [](const float *v) { return v[2]; }); // the front is the high, blue end
    const int c = SIZE / 2;
    Pixel opaque = probe((float)c, (float)c);
    EXPECT_TRUE(bluish(opaque));
    EXPECT_LT(opaque.r, 60); // the highlight of the lights only
    sp->alpha = 128;
    alphablending = 1;
    Pixel blended = probe((float)c, (float)c);
    EXPECT_GT(blended.r, opaque.r + 40); // the red ball behind shows through
    EXPECT_GT(blended.b, 50);
    alphablending = 0;
    // Without blending the alpha only reaches the scale while the surface is drawn.
    Pixel unblended = probe((float)c, (float)c);
    EXPECT_EQ(unblended.r, opaque.r);
    EXPECT_EQ(property_col[0] >> 24, 255u);
}

TEST_F(SurfDrawTest, AMappedSurfaceShowsTheEndsOfTheScaleAtItsExtremeVertices)
{
    Surface *sp = fine_sphere_surface();
    // x (z + 2) has its minimum at the front left and its maximum at the front right.
    map_values(sp, [](const float *v) { return v[0] * (v[2] + 2.0f); });
    float low[2], high[2];
    window_of(sp->dot[extreme_vertex(sp, false)].v, low);
    window_of(sp->dot[extreme_vertex(sp, true)].v, high);
    EXPECT_LT(low[0], SIZE / 2.0f - 40.0f);
    EXPECT_GT(high[0], SIZE / 2.0f + 40.0f);
    EXPECT_GT(sp->dot[extreme_vertex(sp, false)].v[2], 0.5f);
    EXPECT_GT(sp->dot[extreme_vertex(sp, true)].v[2], 0.5f);
    for (int s = 0; s < 3; s++) {
        SCOPED_TRACE(STYLES[s].name);
        set_surface_style(sp, STYLES[s].dots, STYLES[s].wire, STYLES[s].flat);
        std::vector<unsigned char> rgb = read_frame();
        if (s < 2) {
            EXPECT_TRUE(reddish(at(rgb, (int)lroundf(low[0]), (int)lroundf(low[1]))));
            EXPECT_TRUE(bluish(at(rgb, (int)lroundf(high[0]), (int)lroundf(high[1]))));
        } else {
            // The mesh lines meet at the vertex; a pixel beside it may fall between them.
            EXPECT_GT(count_in(rgb, (int)lroundf(low[0]), (int)lroundf(low[1]), 2, reddish), 0);
            EXPECT_GT(count_in(rgb, (int)lroundf(high[0]), (int)lroundf(high[1]), 2, bluish), 0);
            EXPECT_EQ(count_in(rgb, (int)lroundf(low[0]), (int)lroundf(low[1]), 2, bluish), 0);
        }
    }
    set_surface_style(sp, 0, 0, 0);
    save_screenshot("surface-mapped");
}

TEST_F(SurfDrawTest, AConstantPropertyIsDrawnInTheFirstColour)
{
    Surface *sp = fine_sphere_surface();
    map_values(sp, [](const float *) { return 0.25f; });
    EXPECT_EQ(sp->vmin, sp->vmax);
    for (int s = 0; s < 4; s++) {
        SCOPED_TRACE(STYLES[s].name);
        set_surface_style(sp, STYLES[s].dots, STYLES[s].wire, STYLES[s].flat);
        std::vector<unsigned char> rgb = read_frame();
        EXPECT_EQ(count_in(rgb, SIZE / 2, SIZE / 2, 60, bluish), 0);
        EXPECT_GT(count_in(rgb, SIZE / 2, SIZE / 2, 60, reddish), 0);
    }
}

TEST_F(SurfDrawTest, TheLegendBarRunsFromTheLowColourAtTheBottomToTheHighAtTheTop)
{
    Surface *sp = fine_sphere_surface();
    map_values(sp, [](const float *v) { return v[1]; });
    scale_texture();
    sp->texture = &test_texture;
    sp->texenv = GL_MODULATE;
    sp->textype = TEXTYPE_OBJECT_LINEAR;
    bit.texture = 1;
    maplegend = 1;
    // The bar spans x 10 .. 30 and y 10 .. 370 of a frame 736 units high.
    const float unit = SIZE / 736.0f;
    std::vector<unsigned char> rgb = read_frame();
    const int x = (int)lroundf(20 * unit);
    EXPECT_TRUE(reddish(at(rgb, x, (int)lroundf(14 * unit))));
    EXPECT_TRUE(bluish(at(rgb, x, (int)lroundf(366 * unit))));
    Pixel middle = at(rgb, x, (int)lroundf(190 * unit));
    EXPECT_GT(middle.g, 200);
    EXPECT_LT(middle.r + middle.b, 100);
    EXPECT_FALSE(lit(at(rgb, (int)lroundf(5 * unit), (int)lroundf(190 * unit))));
    EXPECT_FALSE(lit(at(rgb, x, (int)lroundf(380 * unit)))); // above the bar
    save_screenshot("surface-legend");
    // A wider window keeps the bar at the same height and distance from the left edge.
    reshape(SIZE * 2, SIZE);
    Pixel wide = probe(20 * unit, 366 * unit);
    EXPECT_TRUE(bluish(wide));
    reshape(SIZE, SIZE);
    // Nothing when the first surface has no values, textures are off, or the molecule is not
    // the current one.
    struct Case {
        const char *what;
        void (*change)(Surface *sp);
        void (*undo)(Surface *sp);
    };
    const Case cases[] = {
        {"no values", [](Surface *s) { std::swap(s->val, s->val1); },
         [](Surface *s) { std::swap(s->val, s->val1); }},
        {"textures off", [](Surface *) { bit.texture = 0; }, [](Surface *) { bit.texture = 1; }},
        {"no legend", [](Surface *) { maplegend = 0; }, [](Surface *) { maplegend = 1; }},
        {"another molecule", [](Surface *) { actualmol = nullptr; },
         [](Surface *) { actualmol = firstmol; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.change(sp);
        EXPECT_FALSE(lit(probe(20 * unit, 366 * unit)));
        c.undo(sp);
    }
    EXPECT_TRUE(bluish(probe(20 * unit, 366 * unit)));
}

TEST_F(SurfDrawTest, TheGridPlaneIsStippledAndColouredByTheGridValues)
{
    Mol *mol = spherical_grid();
    backcolor1 = backcolor2 = 0xffffffff; // white, so the stipple's holes show
    mol->cubeplanes = 1;
    cubeplane_axis = 2;
    const int c = SIZE / 2;
    // The centre holds the grid's highest value: the blue end of the scale.
    auto blue = [](const Pixel &p) { return p.b > 200 && p.r < 60 && p.g < 60; };
    auto white = [](const Pixel &p) { return p.r + p.g + p.b > 700; };
    std::vector<unsigned char> rgb = read_frame();
    const int coloured = count_in(rgb, c, c, 3, blue);
    // A one-pixel checkerboard over 7 x 7 pixels: 24 or 25 of them blue, the rest white.
    EXPECT_GE(coloured, 24);
    EXPECT_LE(coloured, 25);
    EXPECT_EQ(coloured + count_in(rgb, c, c, 3, white), 49);
    // Near the corners the plane's values are the lowest, 4 - 7.22 of the range -8 .. 4:
    // index 25, between yellow and green.
    float corner_p[3] = {-1.9f, -1.9f, 0.0f}, corner[2];
    window_of(corner_p, corner);
    EXPECT_GT(
        count_in(rgb, (int)lroundf(corner[0]), (int)lroundf(corner[1]), 2,
                 [](const Pixel &p) { return p.g > 200 && p.r > 60 && p.r < 160 && p.b < 60; }),
        5);
    save_screenshot("surface-gridplane");
    // Values above the range given for the grid are pale blue.
    cubemax = PEAK - 0.5f;
    rgb = read_frame();
    const int pale = count_in(rgb, c, c, 3, [](const Pixel &p) {
        return p.b > 240 && std::abs(p.g - 127) < 10 && std::abs(p.r - 127) < 10;
    });
    EXPECT_EQ(pale, coloured);
    cubemax = PEAK;
    // The plane x = 0 seen from the side after a quarter turn.
    cubeplane_axis = 0;
    flip("y", (float)M_PI / 2);
    rgb = read_frame();
    EXPECT_GT(count_in(rgb, c, c, 3, blue), 20);
    // A plane index outside the grid draws nothing.
    mol->plane_ix = GRID_NODES;
    rgb = read_frame();
    EXPECT_EQ(count_in(rgb, c, c, 20, [](const Pixel &p) { return p.r + p.g + p.b < 700; }), 0);
}

TEST_F(SurfDrawTest, AContourTextureDrawsLinesOnTheGridPlane)
{
    Mol *mol = spherical_grid();
    backcolor1 = backcolor2 = 0xffffffff;
    mol->cubeplanes = 1;
    cubeplane_axis = 2;
    contour_texture();
    surface_view_hooks.actual_texture = the_test_texture;
    auto black = [](const Pixel &p) { return p.r + p.g + p.b < 60; };
    std::vector<unsigned char> plain = read_frame();
    EXPECT_EQ(count_in(plain, SIZE / 2, SIZE / 2, 150, black), 0);
    bit.texture = 1;
    std::vector<unsigned char> contoured = read_frame();
    EXPECT_GT(count_in(contoured, SIZE / 2, SIZE / 2, 150, black), 200);
    // The innermost line is texel 60 of 64: s = (v - cubemin) / 12 = 60.5 / 64 in its middle.
    float ring[3] = {std::sqrt(12.0f * (1.0f - 60.5f / 64.0f)), 0.0f, 0.0f}, win[2];
    window_of(ring, win);
    EXPECT_GT(count_in(contoured, (int)lroundf(win[0]), (int)lroundf(win[1]), 3, black), 0);
    EXPECT_EQ(count_in(contoured, SIZE / 2, SIZE / 2, 3, black), 0);
    save_screenshot("surface-gridplane-contours");
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
}

TEST_F(SurfDrawTest, TheClipPlaneCutsAwayOneSideOfTheSurface)
{
    Surface *sp = fine_sphere_surface();
    float left_p[3] = {-0.9f, 0.0f, 1.2f}, right_p[3] = {0.9f, 0.0f, 1.2f};
    float left[2], right[2];
    window_of(left_p, left);
    window_of(right_p, right);
    auto seen = [&](const float w[2]) { return lit(probe(w[0], w[1])); };
    EXPECT_TRUE(seen(left));
    EXPECT_TRUE(seen(right));
    // Without a turn the plane keeps z <= 0: the front half goes and the inside shows.
    sp->surf_clip = 1;
    const std::vector<unsigned char> cut = read_frame();
    const std::vector<unsigned char> whole = (sp->surf_clip = 0, read_frame());
    EXPECT_NE(cut, whole);
    sp->surf_clip = 1;
    // A quarter turn about y stands the plane upright: one half stays, the other goes.
    const float s = std::sqrt(0.5f);
    const float turns[2][4] = {{0.0f, s, 0.0f, s}, {0.0f, -s, 0.0f, s}};
    bool left_seen[2], right_seen[2];
    for (int k = 0; k < 2; k++) {
        for (int i = 0; i < 4; i++)
            sp->clipplane_rvec[i] = turns[k][i];
        left_seen[k] = seen(left);
        right_seen[k] = seen(right);
        EXPECT_NE(left_seen[k], right_seen[k]);
    }
    EXPECT_NE(left_seen[0], left_seen[1]); // the opposite turn keeps the other half
    save_screenshot("surface-clipped");
    EXPECT_FALSE(glIsEnabled(GL_CLIP_PLANE0));
}

// The clip plane cuts the surface only: a space-filling atom inside the clipped sphere is
// whole on both paths (the impostors honour any enabled clip plane, so one left on would cut
// the atom's front away), and the middle of the picture is the atom's, as without the surface.
TEST_F(SurfDrawTest, TheClipPlaneLeavesTheModelWhole)
{
    Surface *sp = fine_sphere_surface();
    ASSERT_TRUE(sp);
    add_atom(1, 0.0f, 0.0f, 0.0f); // radius 1.2 inside the surface's 1.5
    create_bonds();                // the per-element lists the display lists draw from
    actualmol->spacefill = 1;
    actualmol->wire_model = actualmol->sticks = actualmol->ball_and_stick = 0;
    sp->surf_clip = 1; // the front half goes
    const int ntri = sp->ntri;
    for (int path : {1, 0}) {
        SCOPED_TRACE(testing::Message() << "impostors " << path);
        impostors_wanted = path;
        const std::vector<unsigned char> clipped = read_frame();
        save_screenshot(path ? "clip-model-impostors" : "clip-model-lists");
        if (path) {
            ASSERT_TRUE(impostors_available());
        }
        sp->ntri = 0;
        const std::vector<unsigned char> alone = read_frame();
        sp->ntri = ntri;
        // A square well inside the atom's outline.
        float c[2], e[2], edge[3] = {0.8f, 0.0f, 0.0f};
        window_of(edge, e);
        const float origin[3] = {0.0f, 0.0f, 0.0f};
        window_of(origin, c);
        const int half = (int)(0.6f * std::fabs(e[0] - c[0]));
        ASSERT_GT(half, 10);
        int differ = 0;
        for (int y = (int)c[1] - half; y <= (int)c[1] + half; y++)
            for (int x = (int)c[0] - half; x <= (int)c[0] + half; x++) {
                const Pixel a = at(clipped, x, y), b = at(alone, x, y);
                differ += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 6;
            }
        EXPECT_EQ(differ, 0);
        EXPECT_TRUE(lit(at(clipped, (int)c[0], (int)c[1])));
    }
    impostors_wanted = 1;
    EXPECT_FALSE(glIsEnabled(GL_CLIP_PLANE0));
}

TEST_F(SurfDrawTest, MovingTheClipPlaneKeepsItWithTheMolecule)
{
    Surface *sp = fine_sphere_surface();
    // A plane moved 1 Angstrom along x in world space, then the molecule turned: the plane's
    // placement relative to the molecule does not change when the molecule moves.
    float no_turn[4] = {0.0f, 0.0f, 0.0f, 1.0f}, shift[3] = {1.0f, 0.0f, 0.0f};
    set_clipplane_matrix(sp, actualmol, no_turn, shift);
    EXPECT_NEAR(sp->clipplane_tvec[0], 1.0f, 1e-5f);
    EXPECT_NEAR(sp->clipplane_tvec[1], 0.0f, 1e-5f);
    EXPECT_NEAR(sp->clipplane_rvec[3], 1.0f, 1e-5f);
    // With the molecule turned a quarter about z, a world shift along x is a shift along -y
    // in the molecule's own frame.
    const float s = std::sqrt(0.5f);
    const float quarter[4] = {0.0f, 0.0f, s, s};
    for (int i = 0; i < 4; i++)
        actualmol->rvec[i] = quarter[i];
    float tv_before[3] = {sp->clipplane_tvec[0], sp->clipplane_tvec[1], sp->clipplane_tvec[2]};
    set_clipplane_matrix(sp, actualmol, no_turn, shift);
    Matrix r;
    build_rotmatrix(r, quarter);
    float moved[3], world[4];
    for (int i = 0; i < 3; i++)
        moved[i] = sp->clipplane_tvec[i] - tv_before[i];
    mat_apply(r, moved, world);
    EXPECT_NEAR(world[0] - r[3][0], 1.0f, 1e-4f);
    EXPECT_NEAR(world[1] - r[3][1], 0.0f, 1e-4f);
}

TEST_F(SurfDrawTest, EveryStyleHandsTheStateBack)
{
    Surface *sp = fine_sphere_surface();
    map_values(sp, [](const float *v) { return v[0]; });
    scale_texture();
    sp->texture = &test_texture;
    sp->texenv = GL_MODULATE;
    sp->alpha = 100;
    alphablending = 1;
    sp->surf_transp = 1;
    sp->surf_clip = 1;
    bit.smoothline = 1;
    firstmol->cubeplanes = 1;
    surface_view_hooks.actual_texture = the_test_texture;
    for (int textures = 0; textures < 2; textures++) {
        bit.texture = textures;
        for (int with_values = 0; with_values < 2; with_values++) {
            if (!with_values)
                std::swap(sp->val, sp->val1);
            for (int type : {TEXTYPE_OBJECT_LINEAR, 1100, 1101}) {
                sp->textype = type;
                for (const Style &st : STYLES) {
                    SCOPED_TRACE(std::string(st.name) + " textures " + std::to_string(textures) +
                                 " values " + std::to_string(with_values) + " type " +
                                 std::to_string(type));
                    set_surface_style(sp, st.dots, st.wire, st.flat);
                    draw_frame();
                    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
                    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
                    EXPECT_FALSE(glIsEnabled(GL_BLEND));
                    EXPECT_FALSE(glIsEnabled(GL_POLYGON_STIPPLE));
                    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
                    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_S));
                    EXPECT_FALSE(glIsEnabled(GL_CLIP_PLANE0));
                    EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
                    EXPECT_FALSE(glIsEnabled(GL_COLOR_MATERIAL));
                    EXPECT_FALSE(glIsEnabled(GL_LINE_SMOOTH));
                    GLint src = 0, dst = 0, shade = 0;
                    glGetIntegerv(GL_BLEND_SRC, &src);
                    glGetIntegerv(GL_BLEND_DST, &dst);
                    glGetIntegerv(GL_SHADE_MODEL, &shade);
                    EXPECT_EQ(src, GL_ONE);
                    EXPECT_EQ(dst, GL_ZERO);
                    EXPECT_EQ(shade, GL_SMOOTH);
                    GLint polygon_mode[2] = {0, 0};
                    glGetIntegerv(GL_POLYGON_MODE, polygon_mode);
                    EXPECT_EQ(polygon_mode[0], GL_FILL);
                    GLfloat point = 0.0f;
                    glGetFloatv(GL_POINT_SIZE, &point);
                    EXPECT_EQ(point, 1.0f);
                    EXPECT_EQ(property_col[10] >> 24, 255u);
                    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
                }
            }
            if (!with_values)
                std::swap(sp->val, sp->val1);
        }
    }
}

TEST_F(SurfDrawTest, FlatShadingMakesTheTriangleNormalsOnceAndKeepsThem)
{
    Surface *sp = fine_sphere_surface();
    EXPECT_EQ(sp->trinorm, nullptr);
    set_surface_style(sp, 0, 0, 1);
    draw_frame();
    ASSERT_NE(sp->trinorm, nullptr);
    const Vector *made = sp->trinorm;
    draw_frame();
    EXPECT_EQ(sp->trinorm, made);
    // Each normal points away from the centre, like the vertex normals of the sphere.
    int outward = 0;
    for (int i = 0; i < sp->ntri; i++) {
        const float *p = sp->dot[sp->tri[i].p1].v;
        if (p[0] * made[i].x + p[1] * made[i].y + p[2] * made[i].z > 0.0f)
            outward++;
    }
    EXPECT_EQ(outward, sp->ntri);
}

TEST_F(SurfDrawTest, FiveTransparentSurfacesCycleTheFourMasksAndTheFrameStartsAgain)
{
    fine_sphere_surface();
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(cubes(), 1);
    int n = 0;
    for (Surface *sp = firstmol->firstsurf; sp; sp = sp->next, n++)
        sp->surf_transp = 1;
    ASSERT_EQ(n, 5);
    draw_frame();
    EXPECT_EQ(halftone_pattern, 1);
    draw_frame();
    EXPECT_EQ(halftone_pattern, 1);
    // Two surfaces over each other with different masks cover more than either alone.
    Surface *first = firstmol->firstsurf;
    // The others become dot surfaces without dots, which draw nothing.
    const int npts = first->npts;
    for (Surface *sp = first->next; sp; sp = sp->next)
        sp->surf_transp = 0, sp->dot_surf = 1, sp->npts = 0;
    const int one = count_in(read_frame(), SIZE / 2, SIZE / 2, 8, lit);
    first->next->dot_surf = 0;
    first->next->surf_transp = 1;
    first->next->npts = npts;
    const int two = count_in(read_frame(), SIZE / 2, SIZE / 2, 8, lit);
    EXPECT_GT(two, one);
}
