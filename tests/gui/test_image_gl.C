// tests/gui/test_image_gl.C: snapshots, tiled renderings and image series drawn into a real GL
// window under a virtual X server, the files read back with libtiff and by a PPM parse here;
// the tile context's arithmetic and the render dialog's size rules.
// The framebuffer calls of the reference drawing.
#define GL_GLEXT_PROTOTYPES 1

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include <GL/freeglut.h>
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <tiffio.h>

#include "core/alloc.h"
#include "core/bonds.h"
#include "core/codes.h"
#include "core/view_hooks.h"
#include "interact/view_math.h"
#include "io/dispatch.h"
#include "io/images.h"
#include "io/trajectory.h"
#include "platform/glui/glui.h"
#include "render/image.h"
#include "render/impostors.h"
#include "render/scene.h"
#include "render/tiles.h"
#include "tests/gui/gl_harness.h"
#include "tests/support/model_test.h"
#include "ui/dialogs.h"
#include "ui/menu.h"
#include "ui/render_dialog.h"

namespace
{

const int SIZE = GL_TEST_SIZE;

const ::testing::Environment *const gl_env =
    ::testing::AddGlobalTestEnvironment(gl_test_environment("test_image_gl"));

typedef std::vector<unsigned char> Bytes;

class ImageTest : public ModelTest
{
  protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        view_hooks.reset_view = load_view_base;
        backcolor1 = 0xff402010; // a gradient, so that a flipped image shows
        backcolor2 = 0xff103050;
        quality = 0;
        reshape(SIZE, SIZE);
    }
    void TearDown() override
    {
        release_pixels();
        ModelTest::TearDown();
        backcolor1 = backcolor2 = 0;
        reshape(SIZE, SIZE);
    }
};

void water(void)
{
    add_mol("water");
    add_atom(8, 0.0f, 0.1173f, 0.0f);
    add_atom(1, 0.7572f, -0.4692f, 0.0f);
    add_atom(1, -0.7572f, -0.4692f, 0.0f);
    create_bonds();
    find_multiplebonds();
    reset();
}

// A TIFF as a bottom-first RGB buffer (empty when it cannot be read).
Bytes read_tiff(const std::string &path, int *w, int *h)
{
    TIFF *tif = TIFFOpen(path.c_str(), "r");
    if (!tif)
        return Bytes();
    uint32_t width = 0, height = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    Bytes out((size_t)width * height * 3);
    for (uint32_t row = 0; row < height; row++)
        TIFFReadScanline(tif, &out[(size_t)(height - 1 - row) * width * 3], row, 0);
    TIFFClose(tif);
    *w = (int)width;
    *h = (int)height;
    return out;
}

// A P6 file as a bottom-first RGB buffer.
Bytes read_ppm(const std::string &path, int *w, int *h)
{
    const std::string raw = read_file(path);
    int width = 0, height = 0, max = 0, used = 0;
    if (sscanf(raw.c_str(), "P6\n# ppm-file created by ORVALIS\n%d %d\n%d\n%n", &width, &height,
               &max, &used) != 3 ||
        raw.size() != (size_t)used + (size_t)width * height * 3)
        return Bytes();
    Bytes out((size_t)width * height * 3);
    for (int row = 0; row < height; row++)
        memcpy(&out[(size_t)(height - 1 - row) * width * 3],
               raw.data() + used + (size_t)row * width * 3, (size_t)width * 3);
    *w = width;
    *h = height;
    return out;
}

// The largest difference of two images and how many bytes differ by more than one level.
void compare(const Bytes &a, const Bytes &b, int *worst, size_t *off)
{
    *worst = 0;
    *off = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); i++) {
        const int d = std::abs((int)a[i] - (int)b[i]);
        *worst = std::max(*worst, d);
        if (d > 1)
            (*off)++;
    }
}

// A framebuffer of width x height, bound for drawing and reading while it lives.
struct Framebuffer {
    GLuint fb = 0, colour = 0, depth = 0;
    Framebuffer(int width, int height)
    {
        glGenFramebuffers(1, &fb);
        glGenRenderbuffers(1, &colour);
        glGenRenderbuffers(1, &depth);
        glBindRenderbuffer(GL_RENDERBUFFER, colour);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        glBindRenderbuffer(GL_RENDERBUFFER, depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
        glBindFramebuffer(GL_FRAMEBUFFER, fb);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                  depth);
        EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), (GLenum)GL_FRAMEBUFFER_COMPLETE);
        glDrawBuffer(GL_COLOR_ATTACHMENT0);
        glReadBuffer(GL_COLOR_ATTACHMENT0);
    }
    ~Framebuffer()
    {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &fb);
        glDeleteRenderbuffers(1, &colour);
        glDeleteRenderbuffers(1, &depth);
        glDrawBuffer(GL_BACK);
        glReadBuffer(GL_BACK);
    }
    Framebuffer(const Framebuffer &) = delete;
    Framebuffer &operator=(const Framebuffer &) = delete;
};

// The scene drawn in one piece at width x height into a framebuffer of that size.
Bytes direct_render(int width, int height)
{
    Framebuffer target(width, height);
    const int wx = xsize, wy = ysize;
    xsize = width;
    ysize = height;
    output_width = (unsigned)width;
    output_height = (unsigned)height;
    Bytes out((size_t)width * height * 3);
    TRcontext *ctx = trNew();
    trTileSize(ctx, width, height, 0);
    trImageSize(ctx, width, height);
    trImageBuffer(ctx, GL_RGB, GL_UNSIGNED_BYTE, out.data());
    tile_persp(ctx);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    trBeginTile(ctx);
    DrawScene(ctx);
    EXPECT_EQ(trEndTile(ctx), 0);
    trDelete(ctx);
    xsize = wx;
    ysize = wy;
    reshape(wx, wy);
    return out;
}

// ---- the tile context ----

TEST_F(ImageTest, TilesOfASplitImageHaveTheirSizesAndBorders)
{
    TRcontext *ctx = trNew();
    ASSERT_NE(ctx, nullptr);
    EXPECT_EQ(trGet(ctx, TR_TILE_WIDTH), 256);
    EXPECT_EQ(trGet(ctx, TR_CURRENT_ROW), -1); // fresh: no loop
    EXPECT_EQ(trGet(ctx, TR_CURRENT_COLUMN), -1);
    EXPECT_EQ(trGet(ctx, 999), 0);
    trTileSize(ctx, 500, 374, 16);
    trImageSize(ctx, 1000, 748);
    EXPECT_EQ(ctx->TileWidthNB, 468);
    EXPECT_EQ(ctx->TileHeightNB, 342);
    EXPECT_EQ(trGet(ctx, TR_COLUMNS), 3);
    EXPECT_EQ(trGet(ctx, TR_ROWS), 3);
    EXPECT_EQ(trGet(ctx, TR_CURRENT_ROW), 0); // set up
    trOrtho(ctx, -1, 1, -1, 1, 0, 1);
    std::vector<std::vector<int>> seen;
    int more = 1;
    while (more) {
        trBeginTile(ctx);
        seen.push_back({trGet(ctx, TR_CURRENT_ROW), trGet(ctx, TR_CURRENT_COLUMN),
                        trGet(ctx, TR_CURRENT_TILE_WIDTH), trGet(ctx, TR_CURRENT_TILE_HEIGHT)});
        more = trEndTile(ctx);
    }
    ASSERT_EQ(seen.size(), 9u);
    EXPECT_EQ(seen[0], (std::vector<int>{0, 0, 500, 374}));
    EXPECT_EQ(seen[2], (std::vector<int>{0, 2, 96, 374})); // last column
    EXPECT_EQ(seen[8], (std::vector<int>{2, 2, 96, 96}));  // top row
    EXPECT_EQ(trGet(ctx, TR_CURRENT_ROW), -1);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], SIZE); // put back after the last tile
    // Smaller tiles: rows and columns follow.
    trTileSize(ctx, 250, 200, 16);
    EXPECT_EQ(trGet(ctx, TR_COLUMNS), 5); // 1000 / 218
    EXPECT_EQ(trGet(ctx, TR_ROWS), 5);    // 748 / 168
    trDelete(ctx);
}

TEST_F(ImageTest, TopToBottomStartsAtTheTopLeftTile)
{
    TRcontext *ctx = trNew();
    trTileSize(ctx, 100, 100, 0);
    trImageSize(ctx, 300, 200);
    trRowOrder(ctx, 4711); // ignored
    EXPECT_EQ(trGet(ctx, TR_ROW_ORDER), TR_BOTTOM_TO_TOP);
    trRowOrder(ctx, TR_TOP_TO_BOTTOM);
    trOrtho(ctx, -1, 1, -1, 1, 0, 1);
    trBeginTile(ctx);
    EXPECT_EQ(trGet(ctx, TR_CURRENT_ROW), 1);
    EXPECT_EQ(trGet(ctx, TR_CURRENT_COLUMN), 0);
    for (int t = 0; t < 3; t++) {
        trEndTile(ctx);
        trBeginTile(ctx);
    }
    EXPECT_EQ(trGet(ctx, TR_CURRENT_ROW), 0); // tile Columns: the next row down
    EXPECT_EQ(trGet(ctx, TR_CURRENT_COLUMN), 0);
    trDelete(ctx);
}

TEST_F(ImageTest, OneTileProjectionIsTheWholeImagesAndPerspectiveIsThirtyDegrees)
{
    TRcontext *ctx = trNew();
    trTileSize(ctx, 400, 300, 0);
    trImageSize(ctx, 400, 300);
    trPerspective(ctx, 30.0, 4.0 / 3.0, 0.23, 20.0);
    EXPECT_NEAR(ctx->Top, 0.23 * tan(15.0 * M_PI / 180.0), 1e-9);
    EXPECT_NEAR(ctx->Right, ctx->Top * 4.0 / 3.0, 1e-9);
    trBeginTile(ctx);
    double tile[16];
    glGetDoublev(GL_PROJECTION_MATRIX, tile);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(ctx->Left, ctx->Right, ctx->Bottom, ctx->Top, 0.23, 20.0);
    double whole[16];
    glGetDoublev(GL_PROJECTION_MATRIX, whole);
    for (int i = 0; i < 16; i++)
        EXPECT_NEAR(tile[i], whole[i], 1e-6) << i;
    EXPECT_EQ(trEndTile(ctx), 0);
    trDelete(ctx);
    reshape(SIZE, SIZE);
}

TEST_F(ImageTest, NullContextAndEmptyTilesDoNothing)
{
    trTileSize(nullptr, 10, 10, 0);
    trBeginTile(nullptr);
    EXPECT_EQ(trEndTile(nullptr), 0);
    EXPECT_EQ(trGet(nullptr, TR_ROWS), 0);
    TRcontext *ctx = trNew();
    trTileSize(ctx, 32, 32, 16); // no net pixels: no tiles, no division by zero
    trImageSize(ctx, 100, 100);
    EXPECT_EQ(trGet(ctx, TR_ROWS), 0);
    trBeginTile(ctx);
    EXPECT_EQ(trEndTile(ctx), 0);
    trDelete(ctx);
}

// A bar in the 2-D frame of the colour legend (736 units high), drawn tile by tile through
// tile_frame or in one piece, read into a bottom-first buffer.
Bytes legend_bar(int width, int height, int tile_w, int tile_h, int border)
{
    Framebuffer target(tile_w, tile_h);
    Bytes out((size_t)width * height * 3);
    TRcontext *ctx = trNew();
    trTileSize(ctx, tile_w, tile_h, border);
    trImageSize(ctx, width, height);
    trImageBuffer(ctx, GL_RGB, GL_UNSIGNED_BYTE, out.data());
    trOrtho(ctx, -1, 1, -1, 1, -1, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    int more = 1;
    while (more) {
        trBeginTile(ctx);
        double frame[4];
        tile_frame(ctx, (unsigned)width, (unsigned)height, 736, frame);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(frame[0], frame[1], frame[2], frame[3], -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glColor3f(1, 1, 1);
        glRectf(10.0f, 10.0f, 30.0f, 370.0f);
        more = trEndTile(ctx);
    }
    trDelete(ctx);
    glEnable(GL_LIGHTING);
    glEnable(GL_DEPTH_TEST);
    reshape(SIZE, SIZE);
    return out;
}

TEST_F(ImageTest, TheLegendFrameLandsWhereItWouldInOnePiece)
{
    // 1496 pixels high: two pixels a unit, so a frame in whole units would jump between rows.
    const Bytes whole = legend_bar(200, 1496, 200, 1496, 0);
    const Bytes tiled = legend_bar(200, 1496, 200, 374, 16);
    size_t lit = 0;
    for (unsigned char v : whole)
        lit += v > 128;
    EXPECT_GT(lit, 1000u);
    int worst = 0;
    size_t off = 0;
    compare(tiled, whole, &worst, &off);
    EXPECT_EQ(off, 0u);
}

// ---- snapshots and renderings ----

TEST_F(ImageTest, SnapshotHoldsTheFramesPixelsAndItsTiffIsUpright)
{
    water();
    const Bytes frame = read_frame();
    snapshot();
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(memcmp(pixels, frame.data(), frame.size()), 0);
    imgx = imgy = SIZE;
    OutFile out(".tif");
    write_snapshot(SNAPSHOT_TIFF, out.path.c_str());
    EXPECT_EQ(pixels, nullptr);
    int w = 0, h = 0;
    EXPECT_EQ(read_tiff(out.path, &w, &h), frame);
    EXPECT_EQ(w, SIZE);
    EXPECT_EQ(h, SIZE);
}

TEST_F(ImageTest, ASplitRenderingEqualsTheImageDrawnInOnePiece)
{
    water();
    const int W = 1000, H = 748;
    const Bytes direct = direct_render(W, H);
    OutFile tif(".tif"), ppm(".ppm");
    copy_text(filename, sizeof filename, tif.path.c_str());
    output_width = 1002; // rounded down to 1000 x 748
    output_height = 750;
    render(IMAGE_FORMAT_TIFF);
    EXPECT_EQ(output_width, (unsigned)SIZE); // the window's size again
    const std::vector<std::string> log = recorded('l');
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2], "9 tiles [500x374] drawn\n");
    EXPECT_EQ(log.back(), "image [1000x748] written");
    int w = 0, h = 0;
    const Bytes tiled = read_tiff(tif.path, &w, &h);
    ASSERT_EQ(w, W);
    ASSERT_EQ(h, H);
    int worst = 0;
    size_t off = 0;
    compare(tiled, direct, &worst, &off);
    EXPECT_LE(worst, 1);
    // The PPM path streams the same picture by bands.
    copy_text(filename, sizeof filename, ppm.path.c_str());
    output_width = W;
    output_height = H;
    render(PPM_FORMAT);
    const Bytes streamed = read_ppm(ppm.path, &w, &h);
    ASSERT_EQ(streamed.size(), tiled.size());
    compare(streamed, tiled, &worst, &off);
    EXPECT_EQ(worst, 0);
    EXPECT_EQ(pixels, nullptr);
}

// Each solid model, drawn by the ray-cast impostors and by the display lists (whose level of
// detail follows the pixel size, the same in a tile as in the whole image), with labels on:
// the nine tiles of a split rendering make the picture drawn in one piece. The formaldehyde
// fills the middle of the image, so spheres and sticks cross the tiles' seams.
TEST_F(ImageTest, SplitRenderingsOfEachSolidModelOnBothPathsEqualTheWholeImage)
{
    for (int model : {1, 2, 3})
        for (int path : {1, 0}) {
            SCOPED_TRACE(testing::Message() << "model " << model << " impostors " << path);
            reset_all_globals();
            view_hooks.reset_view = load_view_base;
            quality = 0;
            reshape(SIZE, SIZE);
            add_mol("formaldehyde");
            add_atom(6, 0.0f, 0.0f, 0.0f);
            add_atom(8, 1.21f, 0.0f, 0.0f);
            add_atom(1, -0.55f, 0.94f, 0.0f);
            add_atom(1, -0.55f, -0.94f, 0.0f);
            create_bonds();
            find_multiplebonds();
            reset();
            sfac = 0.35f;
            const float q[4] = {0.25f, 0.35f, 0.05f, 0.90f};
            apply_rotation(q);
            choose_model(model);
            firstmol->labels = 1;
            impostors_wanted = path;
            const int W = 1000, H = 748;
            const Bytes direct = direct_render(W, H);
            if (path) {
                ASSERT_TRUE(impostors_available());
            }
            OutFile ppm(".ppm");
            copy_text(filename, sizeof filename, ppm.path.c_str());
            output_width = W;
            output_height = H;
            render(PPM_FORMAT);
            int w = 0, h = 0;
            const Bytes tiled = read_ppm(ppm.path, &w, &h);
            ASSERT_EQ(w, W);
            ASSERT_EQ(h, H);
            int worst = 0;
            size_t off = 0;
            compare(tiled, direct, &worst, &off);
            // A glyph's shaded edge or a sphere's rim may round one way in a tile and the
            // other in the whole image: a handful of pixels, never a part of the picture.
            EXPECT_LT(off, 40u) << "worst " << worst;
            int lit = 0;
            for (size_t k = 0; k + 2 < direct.size(); k += 3)
                lit += direct[k] + direct[k + 1] + direct[k + 2] > 200;
            EXPECT_GT(lit, W * H / 300); // the molecule is there
        }
    impostors_wanted = 1;
}

TEST_F(ImageTest, ASmallRenderingIsOneTileWithoutBorder)
{
    water();
    const Bytes direct = direct_render(400, 300);
    OutFile out(".tif");
    copy_text(filename, sizeof filename, out.path.c_str());
    output_width = 400;
    output_height = 300;
    render(IMAGE_FORMAT_TIFF_LZW);
    EXPECT_EQ(recorded('l').front(), "1 tiles [400x300] drawn\n");
    int w = 0, h = 0;
    int worst = 0;
    size_t off = 0;
    compare(read_tiff(out.path, &w, &h), direct, &worst, &off);
    EXPECT_LE(worst, 1);
}

TEST_F(ImageTest, ARenderingOfTheWindowsSizeShowsWhatTheWindowShows)
{
    water();
    for (int persp : {0, 1}) {
        SCOPED_TRACE(persp);
        bit.persp = persp;
        reshape(SIZE, SIZE);
        const Bytes frame = read_frame();
        OutFile out(".tif");
        copy_text(filename, sizeof filename, out.path.c_str());
        render(IMAGE_FORMAT_TIFF);
        int w = 0, h = 0;
        int worst = 0;
        size_t off = 0;
        const Bytes rendered = read_tiff(out.path, &w, &h);
        ASSERT_EQ(rendered.size(), frame.size());
        compare(rendered, frame, &worst, &off);
        EXPECT_LE(worst, 1);
    }
    bit.persp = 0;
}

TEST_F(ImageTest, APpmOfAnyHeightNeedsOnlyOneBand)
{
    water();
    OutFile out(".ppm");
    copy_text(filename, sizeof filename, out.path.c_str());
    output_width = 64;
    output_height = 4000;
    render(PPM_FORMAT);
    int w = 0, h = 0;
    EXPECT_EQ(read_ppm(out.path, &w, &h).size(), (size_t)64 * 4000 * 3);
    EXPECT_TRUE(recorded('i').empty());
}

TEST_F(ImageTest, AThinImageIsTiledWithoutBorder)
{
    water();
    OutFile out(".ppm");
    copy_text(filename, sizeof filename, out.path.c_str());
    output_width = 20;
    output_height = 1200;
    render(PPM_FORMAT);
    int w = 0, h = 0;
    EXPECT_EQ(read_ppm(out.path, &w, &h).size(), (size_t)20 * 1200 * 3);
    EXPECT_EQ(recorded('l').front(), "4 tiles [20x300] drawn\n");
}

TEST_F(ImageTest, ARenderingThatCannotBeWrittenIsNotLoggedAsWritten)
{
    // "image ... written" came whatever the writer met, and an RGB failure said nothing.
    water();
    struct Case {
        int format;
        const char *name;
    } cases[] = {
        {IMAGE_FORMAT_RGB, "rgb"}, {IMAGE_FORMAT_TIFF, "tiff"}, {95, "jpeg"}, {PPM_FORMAT, "ppm"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        clear_recorded_messages();
        copy_text(filename, sizeof filename, "/nonexistent-dir/picture.img");
        output_width = output_height = 64;
        render(c.format);
        for (const std::string &line : recorded('l'))
            EXPECT_EQ(line.find("written"), std::string::npos) << line;
        ASSERT_FALSE(recorded('i').empty());
        EXPECT_EQ(recorded('i').back().rfind(
                      "Can't open /nonexistent-dir/picture.img: No such file or directory", 0),
                  0u)
            << recorded('i').back();
        EXPECT_EQ(pixels, nullptr);
    }
}

TEST_F(ImageTest, RenderingWithoutMemoryWritesNothing)
{
    water();
    OutFile out(".tif");
    copy_text(filename, sizeof filename, out.path.c_str());
    output_width = output_height = 600;
    mem_fail_after(0);
    render(IMAGE_FORMAT_TIFF);
    mem_fail_after(-1);
    EXPECT_EQ(recorded('i'), std::vector<std::string>{"Can't allocate memory for image"});
    EXPECT_FALSE(file_present(out.path));
    EXPECT_EQ(bit.render, 0);
}

// ---- series ----

TEST_F(ImageTest, SeriesNamesGetTheirNumberBeforeTheExtension)
{
    struct Case {
        const char *name;
        int nbr;
        const char *result; // null: refused
    };
    const Case cases[] = {
        {"movie.jpeg", 12, "movie.012.jpeg"},
        {"movie.tif", 7, "movie.007.tif"},
        {"/tmp/a.b/movie.rgb", 1234, "/tmp/a.b/movie.1234.rgb"},
        {"movie", 1, nullptr},
        {"movie.abcdef", 1, nullptr},   // 7 characters with the dot
        {"/tmp/a.b/movie", 1, nullptr}, // the dot is a directory's
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        copy_text(filename, sizeof filename, c.name);
        EXPECT_EQ(gen_img_filename(c.nbr), c.result ? 1 : 0);
        EXPECT_STREQ(filename, c.result ? c.result : c.name);
    }
}

TEST_F(ImageTest, VibrationSeriesWritesTwentyOneImagesAndRestoresTheGeometry)
{
    water();
    Mol *mol = actualmol;
    static Vector displacement[3] = {{0.0f, 0.3f, 0.0f}, {0.0f, -0.2f, 0.0f}, {0.0f, -0.2f, 0.0f}};
    Vibration vib{};
    vib.coord = displacement;
    actualvib = &vib;
    std::vector<float> before;
    for (AtoM *a = mol->firstatom; a; a = a->next)
        before.insert(before.end(), a->coord, a->coord + 3);
    char dir[] = "/tmp/orvalis-series-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string base = std::string(dir) + "/vib.ppm";
    copy_text(filename, sizeof filename, base.c_str());
    frame_nbr = 5;
    output_width = output_height = 64;
    render_operation(RENDER_FREQ_PPM, filename);
    int count = 0;
    for (int n = 5; n <= 25; n++) {
        char name[300];
        snprintf(name, sizeof name, "%s/vib.%03d.ppm", dir, n);
        int w = 0, h = 0;
        if (read_ppm(name, &w, &h).size() == 64u * 64u * 3u)
            count++;
        remove(name);
    }
    rmdir(dir);
    EXPECT_EQ(count, 21);
    EXPECT_STREQ(filename, base.c_str());
    EXPECT_EQ(freq_pos, 0.0f);
    std::vector<float> after;
    for (AtoM *a = mol->firstatom; a; a = a->next)
        after.insert(after.end(), a->coord, a->coord + 3);
    EXPECT_EQ(after, before);
    actualvib = nullptr;
}

TEST_F(ImageTest, SeriesRefusalsHaveTheirMessages)
{
    generate_freq_imgs(PPM_FORMAT);
    EXPECT_EQ(recorded('i'), std::vector<std::string>{"No vibration selected!"});
    EXPECT_EQ(recorded('l'),
              (std::vector<std::string>{"No vibration selected", "   choose a vibration first"}));
    clear_recorded_messages();
    generate_struct_imgs(PPM_FORMAT);
    water();
    static Vector steps[2][3];
    static Vector *trajectory[2] = {steps[0], steps[1]};
    dynamics.trajectory = trajectory;
    dynamics.ntotalsteps = 2;
    dynamics.molecule = nullptr; // another molecule's steps
    generate_struct_imgs(PPM_FORMAT);
    dynamics.molecule = actualmol;
    copy_text(filename, sizeof filename, "/tmp/noextension");
    generate_struct_imgs(PPM_FORMAT);
    dynamics.trajectory = nullptr;
    dynamics.ntotalsteps = 0;
    dynamics.molecule = nullptr;
    EXPECT_EQ(recorded('i'),
              (std::vector<std::string>{"no structures to animate!", "wrong molecule!",
                                        "no valid filename extension!"}));
}

TEST_F(ImageTest, StructureSeriesShowsEveryStep)
{
    water();
    // Three steps through the readers' path, the molecule moved along x by 0.1 a step.
    begin_trajectory();
    for (int s = 0; s < 3; s++) {
        Vector *step = add_trajectory_step(actualmol->natoms);
        ASSERT_NE(step, nullptr);
        int i = 0;
        for (AtoM *a = actualmol->firstatom; a; a = a->next, i++)
            step[i] = {a->coord[0] + 0.1f * (float)s, a->coord[1], a->coord[2]};
    }
    const float last_x = actualmol->firstatom->coord[0] + 0.2f;
    ASSERT_EQ(attach_trajectory(actualmol), 1);
    dynamics.start = dynamics.end = 0;
    char dir[] = "/tmp/orvalis-series-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    copy_text(filename, sizeof filename, (std::string(dir) + "/s.ppm").c_str());
    frame_nbr = 1;
    output_width = output_height = 32;
    render_operation(RENDER_STRUCT_PPM, filename);
    int count = 0;
    for (int n = 1; n <= 3; n++) {
        char name[300];
        snprintf(name, sizeof name, "%s/s.%03d.ppm", dir, n);
        count += file_present(name);
        remove(name);
    }
    rmdir(dir);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(dynamics.end, 2);
    EXPECT_EQ(dynamics.current, 2);
    EXPECT_FLOAT_EQ(actualmol->firstatom->coord[0], last_x);
}

// ---- the render dialog ----

GLUI_Control *control_named(GLUI *glui, const char *name)
{
    std::vector<GLUI_Control *> all;
    glui->all_controls(&all);
    for (GLUI_Control *c : all)
        if (c->name == name)
            return c;
    return nullptr;
}

TEST_F(ImageTest, RenderDialogKeepsTheWindowRatioInMultiplesOfFour)
{
    xsize = 736;
    ysize = 552;
    keep_ratio = 1;
    render_interf();
    ASSERT_NE(renderglui, nullptr);
    GLUI_Control *width = control_named(renderglui, "image width ");
    GLUI_Control *height = control_named(renderglui, "image height");
    ASSERT_NE(width, nullptr);
    ASSERT_NE(height, nullptr);
    width->user_set_int(1001);
    EXPECT_EQ(output_width, 1000u);
    EXPECT_EQ(output_height, 748u);
    height->user_set_int(301);
    EXPECT_EQ(output_height, 300u);
    EXPECT_EQ(output_width, 400u);
    width->user_set_int(40000); // clamped by the spinner
    EXPECT_EQ(output_width, 32000u);
    EXPECT_EQ(output_height, 24000u);
    keep_ratio = 0;
    width->user_set_int(999);
    EXPECT_EQ(output_width, 996u);
    EXPECT_EQ(output_height, 24000u);
    control_named(renderglui, "reset")->user_press();
    EXPECT_EQ(output_width, 736u);
    EXPECT_EQ(output_height, 552u);
    render_cb(DIALOG_CANCEL);
    EXPECT_EQ(renderglui, nullptr);
    xsize = ysize = SIZE;
}

TEST_F(ImageTest, RenderDialogEnablesItsSpinnersAndOkChoosesTheOperation)
{
    img_ff_live_var = 0;
    render_action_live_var = 0;
    render_interf();
    ASSERT_NE(renderglui, nullptr);
    EXPECT_FALSE(framenbr_spinner->is_enabled());
    EXPECT_FALSE(jpegqual_spinner->is_enabled());
    std::vector<GLUI_Control *> all;
    renderglui->all_controls(&all);
    std::vector<GLUI_Control *> groups;
    for (GLUI_Control *c : all)
        if (c->kind == GLUI_KIND_RADIOGROUP)
            groups.push_back(c);
    ASSERT_EQ(groups.size(), 2u);
    groups[0]->user_set_int(4); // jpeg
    groups[1]->user_set_int(2); // structure series
    EXPECT_TRUE(framenbr_spinner->is_enabled());
    EXPECT_TRUE(jpegqual_spinner->is_enabled());
    render_cb(DIALOG_OK);
    EXPECT_EQ(renderglui, nullptr);
    EXPECT_EQ(action_key, RENDER_STRUCT_JPEG);
    EXPECT_EQ(file_select_key, RENDER_STRUCT_JPEG);
    EXPECT_EQ(file_select_pattern, jpeg_ext);
    action_key = 0;
    EXPECT_EQ(render_action_code(5, 0), RENDER_PPM);
    EXPECT_EQ(render_action_code(1, 1), RENDER_FREQ_TIFF);
    EXPECT_EQ(render_action_code(6, 2), RENDER_STRUCT_PNG);
    EXPECT_EQ(render_action_code(7, 0), 0);
}

TEST_F(ImageTest, InstalledOperationsSnapshotAndReleaseThroughTheHooks)
{
    MenuHooks saved = menu_hooks;
    install_image_output();
    install_image_output(); // twice: the render hook does not chain to itself
    ASSERT_NE(menu_hooks.snapshot, nullptr);
    water();
    menu_hooks.snapshot();
    EXPECT_NE(pixels, nullptr);
    release_snapshot_pixels();
    EXPECT_EQ(pixels, nullptr);
    menu_hooks.open_dialog(MENU_RENDER);
    EXPECT_NE(renderglui, nullptr);
    render_cb(DIALOG_CANCEL);
    menu_hooks = saved;
}

} // namespace
