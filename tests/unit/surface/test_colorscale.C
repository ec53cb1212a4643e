// tests/unit/surface/test_colorscale.C: the colour scale of mapped properties, the value to
// index and texture-coordinate rule with its empty-range guard, the grid-plane colours and the
// triangle normals of flat shading.
#include <cmath>
#include <limits>

#include "core/alloc.h"
#include "surface/colorscale.h"
#include "surface/trinorm.h"
#include "tests/support/model_test.h"

namespace
{

int red(unsigned int c) { return (int)(c & 0xff); }
int green(unsigned int c) { return (int)((c >> 8) & 0xff); }
int blue(unsigned int c) { return (int)((c >> 16) & 0xff); }
int alpha(unsigned int c) { return (int)(c >> 24); }

} // namespace

TEST(ColourScale, RunsFromRedThroughYellowGreenAndCyanToBlue)
{
    EXPECT_EQ(property_col[0], 0xff0000ffu);
    EXPECT_EQ(property_col[16], 0xff00ffffu);
    EXPECT_EQ(property_col[32], 0xff00ff00u);
    EXPECT_EQ(property_col[48], 0xffffff00u);
    EXPECT_EQ(property_col[64], 0xffff0000u);
    // Each quarter changes one component by 16 a step.
    for (int i = 1; i <= 64; i++) {
        SCOPED_TRACE(i);
        const unsigned int c = property_col[i];
        EXPECT_EQ(alpha(c), 255);
        if (i <= 16) {
            EXPECT_EQ(red(c), 255);
            EXPECT_EQ(green(c), 16 * i - 1);
            EXPECT_EQ(blue(c), 0);
        } else if (i <= 32) {
            EXPECT_EQ(red(c), std::max(0, 255 - 16 * (i - 16)));
            EXPECT_EQ(green(c), 255);
        } else if (i <= 48) {
            EXPECT_EQ(green(c), 255);
            EXPECT_EQ(blue(c), 16 * (i - 32) - 1);
        } else {
            EXPECT_EQ(green(c), std::max(0, 255 - 16 * (i - 48)));
            EXPECT_EQ(blue(c), 255);
        }
    }
}

TEST(ColourScale, ValuesGiveTheirIndexAtTheEndsAndInTheMiddle)
{
    const float lo = -2.0f, hi = 3.0f;
    const float factor = property_factor(lo, hi, SURFACE_SCALE_SPAN);
    EXPECT_FLOAT_EQ(factor, 64.99f / 5.0f);
    struct Case {
        float v, bias;
        int index;
    };
    const Case cases[] = {
        {lo, 0.0f, 0},
        {hi, 0.0f, 64},
        {hi, WIRE_INDEX_BIAS, 64},
        {0.5f, 0.0f, 32},
        {0.5f, 0.01f, 32},
        {lo - 1.0f, 0.0f, 0},
        {hi + 1.0f, 0.0f, 64},
        {lo + 0.999f * 5.0f / 64.99f, 0.0f, 0}, // just under one step
        {lo + 1.0001f * 5.0f / 64.99f, 0.0f, 1},
        {-1e30f, 0.0f, 0},
        {1e30f, 0.01f, 64},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.v);
        EXPECT_EQ(property_index(c.v, lo, hi, factor, c.bias), c.index);
    }
    // The wire and dot bias lifts a value lying a hair under a step onto it.
    const float under = lo + 10.0f * 5.0f / 64.99f - 1e-5f;
    EXPECT_EQ(property_index(under, lo, hi, factor, 0.0f), 9);
    EXPECT_EQ(property_index(under, lo, hi, factor, WIRE_INDEX_BIAS), 10);
    EXPECT_EQ(property_colour(hi, lo, hi, factor, 0.0f), property_col[64]);
}

TEST(ColourScale, AnEmptyOrBrokenRangeGivesTheFirstColourAndCoordinateZero)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // A constant grid or property: vmin == vmax.
    EXPECT_EQ(property_factor(0.7f, 0.7f, SURFACE_SCALE_SPAN), 0.0f);
    EXPECT_EQ(property_reciprocal(0.7f, 0.7f), 0.0f);
    for (float v : {0.7f, 0.0f, 5.0f, nan}) {
        SCOPED_TRACE(v);
        EXPECT_EQ(property_index(v, 0.7f, 0.7f, 0.0f, 0.0f), 0);
        EXPECT_EQ(property_index(v, 0.7f, 0.7f, 0.0f, WIRE_INDEX_BIAS), 0);
        EXPECT_EQ(property_texcoord(v, 0.7f, 0.0f), 0.0f);
        EXPECT_EQ(grid_value_colour(v, 0.7f, 0.7f), property_col[0]);
    }
    EXPECT_EQ(property_factor(0.0f, inf, SURFACE_SCALE_SPAN), 0.0f);
    EXPECT_EQ(property_factor(nan, 1.0f, SURFACE_SCALE_SPAN), 0.0f);
    // A range so narrow that the factor overflows a float.
    EXPECT_EQ(property_factor(1.0f, std::nextafter(1.0f, 2.0f), 1e38f), 0.0f);
    // A NaN value on a sound range stays inside the table.
    const float factor = property_factor(0.0f, 1.0f, SURFACE_SCALE_SPAN);
    EXPECT_EQ(property_index(nan, 0.0f, 1.0f, factor, 0.0f), 0);
    EXPECT_EQ(property_texcoord(nan, 0.0f, 1.0f), 0.0f);
}

TEST(ColourScale, TextureCoordinatesRunFromZeroAtVminToOneAtVmax)
{
    const float r = property_reciprocal(-1.0f, 3.0f);
    EXPECT_FLOAT_EQ(r, 0.25f);
    EXPECT_FLOAT_EQ(property_texcoord(-1.0f, -1.0f, r), 0.0f);
    EXPECT_FLOAT_EQ(property_texcoord(1.0f, -1.0f, r), 0.5f);
    EXPECT_FLOAT_EQ(property_texcoord(3.0f, -1.0f, r), 1.0f);
    EXPECT_FLOAT_EQ(property_texcoord(5.0f, -1.0f, r), 1.5f); // the texture's wrap decides
}

TEST(ColourScale, GridPlaneValuesOutsideTheRangeArePale)
{
    struct Case {
        float v;
        unsigned int colour;
    };
    const Case cases[] = {
        {0.0f, property_col[0]},     {10.0f, property_col[64]}, {5.0f, property_col[32]},
        {-0.001f, GRID_BELOW_RANGE}, {-5.0f, GRID_BELOW_RANGE}, {10.001f, GRID_ABOVE_RANGE},
        {1e30f, GRID_ABOVE_RANGE},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.v);
        EXPECT_EQ(grid_value_colour(c.v, 0.0f, 10.0f), c.colour);
    }
    // (255, 127, 127) below, (127, 127, 255) above.
    EXPECT_EQ(red(GRID_BELOW_RANGE), 255);
    EXPECT_EQ(blue(GRID_BELOW_RANGE), 127);
    EXPECT_EQ(red(GRID_ABOVE_RANGE), 127);
    EXPECT_EQ(blue(GRID_ABOVE_RANGE), 255);
}

TEST(ColourScale, ASurfaceAlphaReplacesEveryAlphaByteUntilRestored)
{
    set_property_alpha(100);
    for (unsigned int c : property_col)
        EXPECT_EQ(alpha(c), 100);
    EXPECT_EQ(property_col[0] & 0xffffffu, 0x0000ffu);
    set_property_alpha(PROPERTY_ALPHA_OPAQUE);
    EXPECT_EQ(property_col[0], 0xff0000ffu);
    EXPECT_EQ(property_col[64], 0xffff0000u);
}

TEST(ColourScale, NormalsFacingTheViewerMapToTheTextureCentre)
{
    float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float st[2];
    const float towards[3] = {0.0f, 0.0f, 1.0f};
    normal_texcoord(identity, towards, st);
    EXPECT_FLOAT_EQ(st[0], 0.5f);
    EXPECT_FLOAT_EQ(st[1], 0.5f);
    const float right[3] = {2.0f, 0.0f, 0.0f}; // not of unit length
    normal_texcoord(identity, right, st);
    EXPECT_FLOAT_EQ(st[0], 1.0f);
    // A quarter turn about z (column order) sends x to y.
    float turn[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    normal_texcoord(turn, right, st);
    EXPECT_NEAR(st[0], 0.5f, 1e-6f);
    EXPECT_FLOAT_EQ(st[1], 1.0f);
    const float zero[3] = {0.0f, 0.0f, 0.0f};
    normal_texcoord(identity, zero, st);
    EXPECT_FLOAT_EQ(st[0], 0.5f);
}

TEST_F(ModelTest, TriangleNormalsAreUnitAndZeroForADegenerateTriangle)
{
    Surfdot dots[4] = {{{0, 0, 0}, {0, 0, 1}},
                       {{2, 0, 0}, {0, 0, 1}},
                       {{0, 3, 0}, {0, 0, 1}},
                       {{4, 0, 0}, {0, 0, 1}}};
    Triangle tris[3] = {{0, 1, 2}, {0, 2, 1}, {0, 1, 3}}; // the last lies on one line
    Surface s = {};
    s.dot = dots;
    s.tri = tris;
    s.npts = 4;
    s.ntri = 3;
    ASSERT_EQ(make_trinorm(&s), 1);
    ASSERT_NE(s.trinorm, nullptr);
    EXPECT_FLOAT_EQ(s.trinorm[0].z, 1.0f);
    EXPECT_FLOAT_EQ(s.trinorm[1].z, -1.0f); // wound the other way
    EXPECT_EQ(s.trinorm[2].x, 0.0f);
    EXPECT_EQ(s.trinorm[2].y, 0.0f);
    EXPECT_EQ(s.trinorm[2].z, 0.0f);
    mem_free(s.trinorm);
}

TEST_F(ModelTest, TriangleNormalsReportWhenMemoryRunsOut)
{
    Surfdot dots[3] = {{{0, 0, 0}, {0, 0, 1}}, {{1, 0, 0}, {0, 0, 1}}, {{0, 1, 0}, {0, 0, 1}}};
    Triangle tri = {0, 1, 2};
    Surface s = {};
    s.dot = dots;
    s.tri = &tri;
    s.npts = 3;
    s.ntri = 1;
    mem_fail_after(0);
    EXPECT_EQ(make_trinorm(&s), 0);
    mem_fail_after(-1);
    EXPECT_EQ(s.trinorm, nullptr);
    ASSERT_FALSE(recorded('i').empty());
    EXPECT_EQ(recorded('i').back(), "can't allocate triangle normals");
    // The next frame tries again.
    EXPECT_EQ(make_trinorm(&s), 1);
    mem_free(s.trinorm);
    Surface none = {};
    EXPECT_EQ(make_trinorm(&none), 0); // a dot surface has no triangles to shade
}
