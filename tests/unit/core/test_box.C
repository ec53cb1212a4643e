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

TEST(BoxDialog, ZoomWidensAndShrinkingStopsBelowATenth)
{
    Box b = make_box(0.0f, 1.0f, 0.0f, 2.0f, 0.0f, 3.0f);
    EXPECT_FLOAT_EQ(box_zoom(&b, 0.5f), 0.5f);
    EXPECT_FLOAT_EQ(b.x1, -0.5f);
    EXPECT_FLOAT_EQ(b.z2, 3.5f);
    // Shrinking goes on while every extent is at least 0.1 ...
    int steps = 0;
    while (box_zoom(&b, -0.2f) != 0.0f && steps < 100)
        steps++;
    // ... and the last step taken left the narrowest axis below 0.1.
    EXPECT_LT(b.x2 - b.x1, 0.1f);
    EXPECT_EQ(steps, 5); // x is 2.0 wide: 2.0, 1.6, 1.2, 0.8, 0.4 still shrink, 0.0 stops
    Box kept = b;
    EXPECT_EQ(box_zoom(&b, -0.2f), 0.0f);
    EXPECT_EQ(b.x1, kept.x1);
    EXPECT_FLOAT_EQ(box_zoom(&b, 0.2f), 0.2f); // widening always works
    EXPECT_EQ(box_zoom(&b, 0.0f), 0.0f);
}

} // namespace
