// tests/gui/test_text_gl.C: the TrueType text under a virtual X server: a label drawn through
// the text routine is shaded (grey levels between text and background), grows with the text
// size and with ORVALIS_SCALE, measurement values get their dark outline, and a second window
// (a GL context of its own) draws text from its own glyph texture.
#include <cstdlib>
#include <vector>

#include <GL/freeglut.h>
#include <GL/gl.h>
#include <gtest/gtest.h>

#include "render/annotations.h"
#include "render/text.h"
#include "tests/gui/gl_harness.h"
#include "tests/support/model_test.h"

namespace
{

const int SIZE = GL_TEST_SIZE;

const ::testing::Environment *const gl_env =
    ::testing::AddGlobalTestEnvironment(gl_test_environment("test_text_gl"));

// What a text left in the back buffer: its box and how many pixels are between dark and full.
struct Ink {
    int x0 = SIZE, y0 = SIZE, x1 = -1, y1 = -1;
    int grey = 0, full = 0, black = 0;
    int width() const { return x1 >= x0 ? x1 - x0 + 1 : 0; }
    int height() const { return y1 >= y0 ? y1 - y0 + 1 : 0; }
};

class TextGlTest : public ModelTest
{
  protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        unsetenv("ORVALIS_SCALE");
        reset_text_scale();
        text_size = 12;
        label_size = 0;
    }
    void TearDown() override
    {
        unsetenv("ORVALIS_SCALE");
        reset_text_scale();
        text_size = 12;
        label_size = 0;
        ModelTest::TearDown();
    }
    // Clears to `background` (grey level), draws `text` in white at (20, 200) of a window frame
    // in pixels, and measures the white-ish ink against the background.
    static Ink draw(const char *text, float background = 0.0f, bool outline = false)
    {
        glViewport(0, 0, SIZE, SIZE);
        glClearColor(background, background, background, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0.0, SIZE, 0.0, SIZE, -1.0, 1.0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_LIGHTING);
        glDisable(GL_DEPTH_TEST);
        glColor3f(1.0f, 1.0f, 1.0f);
        if (outline) {
            glRasterPos2f(20.0f, 200.0f);
            text_draw(text_pixels(label_size), text, true);
        } else {
            draw_string(20.0f, 200.0f, 0.0f, text);
        }
        glFinish();
        std::vector<unsigned char> px((size_t)SIZE * SIZE * 3);
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, SIZE, SIZE, GL_RGB, GL_UNSIGNED_BYTE, px.data());
        const int bg = (int)(background * 255.0f + 0.5f);
        Ink ink;
        for (int y = 0; y < SIZE; y++)
            for (int x = 0; x < SIZE; x++) {
                const int v = px[((size_t)y * SIZE + (size_t)x) * 3];
                if (v < 20 && bg > 200)
                    ink.black++;
                if (std::abs(v - bg) < 20)
                    continue;
                if (v > 235)
                    ink.full++;
                else if (v > 20)
                    ink.grey++;
                ink.x0 = x < ink.x0 ? x : ink.x0;
                ink.x1 = x > ink.x1 ? x : ink.x1;
                ink.y0 = y < ink.y0 ? y : ink.y0;
                ink.y1 = y > ink.y1 ? y : ink.y1;
            }
        return ink;
    }
};

TEST_F(TextGlTest, LabelsAreShadedAndGrowWithTheTextSize)
{
    ASSERT_TRUE(text_available()) << "DejaVuSans.ttf from fonts-dejavu-core is needed";
    const Ink small = draw("C12 H 1.094");
    // Anti-aliased: many pixels between the background and the text's colour, besides full ones.
    EXPECT_GT(small.full, 20);
    EXPECT_GT(small.grey, 20);
    // At the raster position: the baseline at y = 200, the text starting right of x = 20.
    EXPECT_GE(small.x0, 19);
    EXPECT_LE(small.x0, 24);
    EXPECT_GE(small.y0, 196); // only the descender-free "1" and "." ... reach down to the baseline
    EXPECT_LE(small.y0, 201);
    // DejaVu Sans capitals at 12 pixels are about 9 pixels high.
    EXPECT_GE(small.height(), 8);
    EXPECT_LE(small.height(), 12);
    text_size = 24;
    const Ink large = draw("C12 H 1.094");
    EXPECT_GT(large.width(), small.width() * 17 / 10);
    EXPECT_GT(large.height(), small.height() * 17 / 10);
    // The label sizes grow from the text size too.
    text_size = 12;
    label_size = 3;
    const Ink xl = draw("C12 H 1.094");
    EXPECT_GT(xl.height(), small.height() * 17 / 10);
    EXPECT_LT(xl.height(), small.height() * 23 / 10);
}

TEST_F(TextGlTest, OrvalisScaleTwoDoublesTheTextHeight)
{
    ASSERT_TRUE(text_available());
    const Ink plain = draw("Hello 109.5");
    setenv("ORVALIS_SCALE", "2", 1);
    reset_text_scale();
    EXPECT_FLOAT_EQ(text_scale(), 2.0f);
    const Ink scaled = draw("Hello 109.5");
    const float ratio = (float)scaled.height() / (float)plain.height();
    EXPECT_NEAR(ratio, 2.0f, 0.25f) << plain.height() << " " << scaled.height();
    EXPECT_NEAR((float)scaled.width() / (float)plain.width(), 2.0f, 0.2f);
    // Nonsense and out-of-range factors are ignored.
    for (const char *bad : {"0", "-2", "abc", "100"}) {
        setenv("ORVALIS_SCALE", bad, 1);
        reset_text_scale();
        EXPECT_FLOAT_EQ(text_scale(), 1.0f) << bad;
    }
}

TEST_F(TextGlTest, MeasurementValuesHaveADarkOutlineOnWhite)
{
    ASSERT_TRUE(text_available());
    // White text on a white atom: invisible without the outline, framed in black with it.
    EXPECT_EQ(draw("1.094", 1.0f, false).black, 0);
    const Ink framed = draw("1.094", 1.0f, true);
    EXPECT_GT(framed.black, 40);
    // The outline stays within a pixel or two of the glyphs.
    EXPECT_LE(framed.height(), draw("1.094").height() + 3);
}

TEST_F(TextGlTest, EveryWindowDrawsFromItsOwnGlyphTexture)
{
    ASSERT_TRUE(text_available());
    const int first = glutGetWindow();
    const Ink here = draw("Angle 120.0");
    EXPECT_GT(here.full, 20);
    glutInitWindowPosition(500, 100);
    glutInitWindowSize(SIZE, SIZE);
    const int second = glutCreateWindow("second context");
    glutDisplayFunc([]() {});
    for (int i = 0; i < 5; i++)
        glutMainLoopEvent();
    glutSetWindow(second);
    const Ink there = draw("Angle 120.0");
    EXPECT_EQ(there.width(), here.width());
    EXPECT_EQ(there.full, here.full);
    glutDestroyWindow(second);
    glutSetWindow(first);
    EXPECT_EQ(draw("Angle 120.0").full, here.full);
}

} // namespace
