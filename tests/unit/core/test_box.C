// tests/unit/core/test_box.C: the box dialog's rules for the calculation box.
#include "core/box.h"

#include <gtest/gtest.h>

namespace
{

Box make_box(float x1, float x2, float y1, float y2, float z1, float z2)
{
    Box b = {};
    b.x1 = x1;
    b.x2 = x2;
    b.y1 = y1;
    b.y2 = y2;
    b.z1 = z1;
    b.z2 = z2;
    return b;
}

TEST(BoxDialog, MinAboveMaxMovesMaxJustAboveMin)
{
    Box b = make_box(5.0f, 2.0f, -1.0f, 1.0f, 0.0f, 0.05f);
    box_keep_open(&b);
    EXPECT_FLOAT_EQ(b.x2, 5.1f); // min above max
    EXPECT_FLOAT_EQ(b.y2, 1.0f); // wide enough: unchanged
    EXPECT_FLOAT_EQ(b.z2, 0.1f); // narrower than 0.1
    EXPECT_FLOAT_EQ(b.x1, 5.0f);
}

TEST(BoxDialog, ALargeShrinkingZoomNeverTurnsTheBoxInsideOut)
{
    struct Case {
        float step;
        float narrowest; // after the zoom
    } cases[] = {{-100.0f, 0.1f}, {-48.5f, 0.1f}, {-10.0f, 77.0f}, {-1e30f, 0.1f}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.step);
        Box b = make_box(-48.5f, 48.5f, -60.0f, 60.0f, -50.0f, 50.0f);
        box_zoom(&b, c.step);
        EXPECT_NEAR(b.x2 - b.x1, c.narrowest, 1e-3f);
        EXPECT_GT(b.y2 - b.y1, b.x2 - b.x1);
        EXPECT_GT(b.z2 - b.z1, b.x2 - b.x1);
        EXPECT_NEAR(b.x1 + b.x2, 0.0f, 1e-3f); // about the same centre
    }
}

TEST(BoxDialog, ZoomWidensAndShrinkingStopsAtATenth)
{
    Box b = make_box(0.0f, 1.0f, 0.0f, 2.0f, 0.0f, 3.0f);
    EXPECT_FLOAT_EQ(box_zoom(&b, 0.5f), 0.5f);
    EXPECT_FLOAT_EQ(b.x1, -0.5f);
    EXPECT_FLOAT_EQ(b.z2, 3.5f);
    // Shrinking goes on until the narrowest extent is 0.1 ...
    int steps = 0;
    while (box_zoom(&b, -0.2f) != 0.0f && steps < 100)
        steps++;
    // ... the last step shortened to reach it exactly, never below.
    EXPECT_NEAR(b.x2 - b.x1, 0.1f, 1e-5f);
    EXPECT_EQ(steps, 5); // x is 2.0 wide: 1.6, 1.2, 0.8, 0.4, then 0.1
    Box kept = b;
    EXPECT_EQ(box_zoom(&b, -0.2f), 0.0f);
    EXPECT_EQ(b.x1, kept.x1);
    EXPECT_FLOAT_EQ(box_zoom(&b, 0.2f), 0.2f); // widening always works
    EXPECT_EQ(box_zoom(&b, 0.0f), 0.0f);
}

} // namespace
