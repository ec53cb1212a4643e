// The colour editor's arithmetic: diffuse colours packed for the background, the alpha byte a
// surface gets from a material, and colours copied with their alpha kept.
#include <cmath>

#include "core/materials_math.h"
#include "tests/support/model_test.h"

TEST(ColorEditorMath, DiffuseColourPacksRedIntoTheLowestByteWithFullAlpha)
{
    struct Case {
        float rgb[3];
        unsigned long word;
    };
    const Case cases[] = {
        {{1.0f, 0.0f, 0.0f}, 0xff0000fful},
        {{0.0f, 1.0f, 0.0f}, 0xff00ff00ul},
        {{0.0f, 0.0f, 1.0f}, 0xffff0000ul},
        {{0.0f, 0.0f, 0.0f}, 0xff000000ul},
        // (int)(255 * 0.7) truncates to 178 (0xb2); 0.5 gives 127 (0x7f).
        {{0.7f, 0.5f, 0.1f}, 0xff197fb2ul},
        // Out of range components stay in their own byte.
        {{1.5f, -0.2f, 2.0f}, 0xffff00fful},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(pack_diffuse_color(c.rgb), c.word);
    }
    const float nan_rgb[3] = {NAN, 1.0f, NAN};
    EXPECT_EQ(pack_diffuse_color(nan_rgb), 0xff00ff00ul);
}

TEST(ColorEditorMath, SurfaceAlphaByteKeepsZeroForOpaque)
{
    struct Case {
        float alpha;
        int byte;
    };
    const Case cases[] = {
        {1.0f, 0}, {0.999f, 0}, {0.9989f, 254}, {0.5f, 128},
        {0.0f, 1}, {0.25f, 64}, {-0.5f, 1},     {2.0f, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.alpha);
        EXPECT_EQ(surface_alpha_byte(c.alpha), c.byte);
    }
    EXPECT_EQ(surface_alpha_byte(NAN), 1);
}

TEST(ColorEditorMath, CopyRgbKeepsTheAlpha)
{
    float label[4] = {1.0f, 1.0f, 0.0f, 0.25f};
    const float diffuse[4] = {0.1f, 0.2f, 0.3f, 0.9f};
    copy_rgb(label, diffuse);
    EXPECT_FLOAT_EQ(label[0], 0.1f);
    EXPECT_FLOAT_EQ(label[1], 0.2f);
    EXPECT_FLOAT_EQ(label[2], 0.3f);
    EXPECT_FLOAT_EQ(label[3], 0.25f);
}
