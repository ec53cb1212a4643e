// tests/unit/surface/test_textures.C: the GL-free half of the textures: the four contour
// images texel by texel, stepping through the list, and the visible range written into the
// alpha bytes of RGBA and luminance-alpha pixels.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "core/alloc.h"
#include "surface/texmath.h"
#include "tests/support/model_test.h"

namespace
{

class TextureMathTest : public ModelTest
{
  protected:
    void TearDown() override
    {
        reset_texture_images();
        ModelTest::TearDown();
    }
};

struct Rgb {
    int r, g, b;
};

// Bands and separators as the colour scale runs: red at s = 0, blue at the end.
struct ContourCase {
    int which;
    std::vector<int> separators;
    std::vector<Rgb> bands;
};

const ContourCase contour_cases[] = {
    {1,
     {51, 103, 154, 205, 256, 307, 358, 409, 460},
     {{255, 0, 0},
      {255, 95, 0},
      {255, 191, 0},
      {255, 255, 0},
      {159, 255, 0},
      {0, 255, 0},
      {0, 255, 159},
      {0, 255, 255},
      {0, 127, 255},
      {0, 0, 255}}},
    {2,
     {26, 51, 77, 102, 128, 153, 179, 204, 230, 255, 281, 306, 332, 357, 383, 408, 434, 459, 485},
     {{255, 0, 0},   {255, 47, 0},  {255, 95, 0},  {255, 142, 0}, {255, 191, 0},
      {255, 238, 0}, {255, 255, 0}, {207, 255, 0}, {159, 255, 0}, {111, 255, 0},
      {0, 255, 0},   {0, 255, 64},  {0, 255, 111}, {0, 255, 159}, {0, 255, 207},
      {0, 255, 255}, {0, 191, 255}, {0, 127, 255}, {0, 63, 255},  {0, 0, 255}}},
    {3,
     {47, 94, 140, 186, 232, 279, 325, 371, 417, 464},
     {{255, 0, 0},
      {255, 51, 51},
      {255, 102, 102},
      {255, 153, 153},
      {255, 204, 204},
      {255, 255, 255},
      {204, 204, 255},
      {153, 153, 255},
      {102, 102, 255},
      {51, 51, 255},
      {0, 0, 255}}},
    {4,
     {25,  50,  75,  99,  123, 147, 171, 195, 219, 243,
      268, 292, 316, 340, 364, 388, 412, 436, 460, 485},
     {{255, 0, 0},     {255, 25, 25},   {255, 50, 50},   {255, 75, 75},   {255, 100, 100},
      {255, 125, 125}, {255, 150, 150}, {255, 175, 175}, {255, 200, 200}, {255, 225, 225},
      {255, 255, 255}, {225, 225, 255}, {200, 200, 255}, {175, 175, 255}, {150, 150, 255},
      {125, 125, 255}, {100, 100, 255}, {75, 75, 255},   {50, 50, 255},   {25, 25, 255},
      {0, 0, 255}}},
};

TEST_F(TextureMathTest, ContourImagesHaveTheirBandsAndBlackSeparators)
{
    for (const ContourCase &c : contour_cases) {
        SCOPED_TRACE(c.which);
        ASSERT_EQ(c.bands.size(), c.separators.size() + 1);
        std::vector<unsigned char> image(CONTOUR_WIDTH * 4, 7);
        ASSERT_EQ(fill_contour_image(c.which, image.data()), 1);
        size_t band = 0;
        int separators_seen = 0;
        for (int j = 0; j < CONTOUR_WIDTH; j++) {
            const unsigned char *t = &image[(size_t)j * 4];
            ASSERT_EQ(t[3], 255) << "texel " << j;
            if (band < c.separators.size() && j == c.separators[band]) {
                EXPECT_EQ(t[0] + t[1] + t[2], 0) << "texel " << j;
                separators_seen++;
                band++;
                continue;
            }
            const Rgb &want = c.bands[band];
            ASSERT_EQ(t[0], want.r) << "texel " << j;
            ASSERT_EQ(t[1], want.g) << "texel " << j;
            ASSERT_EQ(t[2], want.b) << "texel " << j;
        }
        EXPECT_EQ(separators_seen, (int)c.separators.size());
        // No black texel anywhere but at a separator.
        int black = 0;
        for (int j = 0; j < CONTOUR_WIDTH; j++)
            black +=
                image[(size_t)j * 4] + image[(size_t)j * 4 + 1] + image[(size_t)j * 4 + 2] == 0;
        EXPECT_EQ(black, (int)c.separators.size());
    }
    unsigned char texel[4 * CONTOUR_WIDTH];
    EXPECT_EQ(fill_contour_image(0, texel), 0);
    EXPECT_EQ(fill_contour_image(5, texel), 0);
}

TEST_F(TextureMathTest, ContourImagesAreMadeOnceAndInOrder)
{
    EXPECT_EQ(contour_image1, nullptr);
    makeContourImage1();
    unsigned char *first = contour_image1;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(contour_image2, nullptr);
    makeContourImage1();
    EXPECT_EQ(contour_image1, first);
    makeContourImages();
    ASSERT_NE(contour_image4, nullptr);
    EXPECT_EQ(contour_image(1), contour_image1);
    EXPECT_EQ(contour_image(3), contour_image3);
    EXPECT_EQ(contour_image(5), nullptr);
    // Image 3 is white in its middle band, image 1 green there.
    EXPECT_EQ(contour_image3[4 * 256], 255);
    EXPECT_EQ(contour_image1[4 * 280], 0);
    EXPECT_EQ(contour_image1[4 * 280 + 1], 255);
}

TEST_F(TextureMathTest, AFailedImageAllocationMakesNoFurtherImages)
{
    makeContourImage1();
    // Image 2 is the first allocation: its failure stops images 3 and 4 too.
    mem_fail_after(0);
    testing::internal::CaptureStderr();
    makeContourImages();
    const std::string err = testing::internal::GetCapturedStderr();
    mem_fail_after(-1);
    EXPECT_EQ(err, "Can't allocate default texture\n");
    EXPECT_EQ(contour_image2, nullptr);
    EXPECT_EQ(contour_image3, nullptr);
    EXPECT_EQ(contour_image4, nullptr);
    EXPECT_NE(contour_image1, nullptr);
}

TEST_F(TextureMathTest, SteppingStopsAtBothEndsOfTheList)
{
    Texture t[3] = {};
    Texture *first = nullptr;
    EXPECT_EQ(texture_above(first, nullptr), nullptr);
    EXPECT_EQ(texture_below(nullptr), nullptr);
    append_texture(&first, &t[0]);
    EXPECT_EQ(first, &t[0]);
    // One texture: neither direction moves.
    EXPECT_EQ(texture_above(first, &t[0]), &t[0]);
    EXPECT_EQ(texture_below(&t[0]), &t[0]);
    append_texture(&first, &t[1]);
    append_texture(&first, &t[2]);
    EXPECT_EQ(t[0].next, &t[1]);
    EXPECT_EQ(t[1].next, &t[2]);
    EXPECT_EQ(t[2].next, nullptr);
    EXPECT_EQ(texture_below(&t[0]), &t[1]);
    EXPECT_EQ(texture_below(&t[2]), &t[2]); // at the tail nothing changes
    EXPECT_EQ(texture_above(first, &t[2]), &t[1]);
    EXPECT_EQ(texture_above(first, &t[1]), &t[0]);
    EXPECT_EQ(texture_above(first, &t[0]), &t[0]); // at the head nothing changes
}

// Columns whose alpha byte is 255 after the range is written, in every row.
std::vector<int> visible_columns(const Texture &t)
{
    const int bytes = t.idepth == 4 ? 4 : 2;
    std::vector<int> out;
    for (int j = 0; j < t.iwidth; j++) {
        int rows_visible = 0;
        for (int row = 0; row < t.iheight; row++) {
            const unsigned char a = t.image[((size_t)row * t.iwidth + j) * bytes + bytes - 1];
            EXPECT_TRUE(a == 0 || a == 255);
            rows_visible += a == 255;
        }
        EXPECT_TRUE(rows_visible == 0 || rows_visible == t.iheight) << "column " << j;
        if (rows_visible)
            out.push_back(j);
    }
    return out;
}

std::vector<int> columns(std::initializer_list<std::pair<int, int>> runs)
{
    std::vector<int> out;
    for (const auto &r : runs)
        for (int j = r.first; j <= r.second; j++)
            out.push_back(j);
    return out;
}

TEST_F(TextureMathTest, TheRangeShowsItsColumnsAndWrapsRoundWhenReversed)
{
    struct Case {
        float start, end;
        std::vector<int> visible;
    };
    const Case cases[] = {
        {0.0f, 1.0f, columns({{0, 511}})},
        {0.2f, 0.8f, columns({{102, 409}})},
        {0.8f, 0.2f, columns({{0, 102}, {409, 511}})},
        {0.5f, 0.5f, columns({{256, 256}})},
        {1.0f, 0.0f, columns({{0, 0}})},
    };
    for (int depth : {4, 2}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::to_string(depth) + " components, " + std::to_string(c.start) +
                         " .. " + std::to_string(c.end));
            const int width = 512, height = 3, bytes = depth;
            std::vector<unsigned char> pixels((size_t)width * height * bytes, 100);
            Texture t = {};
            t.image = pixels.data();
            t.idepth = depth;
            t.iwidth = width;
            t.iheight = height;
            write_texture_range(&t, c.start, c.end);
            EXPECT_EQ(visible_columns(t), c.visible);
            // Only the alpha byte changes: colour (or luminance) stays.
            for (size_t i = 0; i < pixels.size(); i++) {
                if (i % bytes != (size_t)bytes - 1) {
                    ASSERT_EQ(pixels[i], 100) << "byte " << i;
                }
            }
        }
    }
}

TEST_F(TextureMathTest, TheRangeLeavesATextureWithoutPixelsAlone)
{
    Texture t = {};
    t.idepth = 4;
    t.iwidth = 512;
    t.iheight = 1;
    write_texture_range(&t, 0.2f, 0.8f); // no crash, nothing to write
    write_texture_range(nullptr, 0.2f, 0.8f);
    EXPECT_EQ(t.image, nullptr);
}

TEST_F(TextureMathTest, ACopyHasPixelsOfItsOwn)
{
    // The copy shared the array: narrowing the range of one narrowed both.
    for (int depth : {4, 2}) {
        SCOPED_TRACE(depth);
        const int width = 512, height = 2;
        std::vector<unsigned char> pixels((size_t)width * height * depth);
        for (size_t i = 0; i < pixels.size(); i++)
            pixels[i] = (unsigned char)(i * 31 % 256);
        Texture original = {};
        original.image = pixels.data();
        original.idepth = depth;
        original.iwidth = width;
        original.iheight = height;
        Texture copy = original;
        copy.image = copy_texture_image(&original);
        ASSERT_NE(copy.image, nullptr);
        ASSERT_NE(copy.image, original.image);
        EXPECT_EQ(memcmp(copy.image, pixels.data(), pixels.size()), 0);
        const std::vector<unsigned char> before = pixels;
        write_texture_range(&copy, 0.2f, 0.8f);
        EXPECT_EQ(pixels, before);
        EXPECT_NE(memcmp(copy.image, pixels.data(), pixels.size()), 0);
        mem_free(copy.image);
    }
    Texture none = {};
    EXPECT_EQ(copy_texture_image(&none), nullptr);
    EXPECT_EQ(copy_texture_image(nullptr), nullptr);
}

} // namespace
