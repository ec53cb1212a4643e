// tests/gui/test_surfbuffers_gl.C: surfaces drawn from vertex buffers against the client
// arrays and immediate mode they replace. Both paths draw the same surface at the same view
// in every style, coloured by its material, by mapped values or by a texture; the pictures must
// agree pixel by pixel within a small tolerance, also when the arrays change in place, and a
// rendering split into tiles must equal the one drawn in one piece.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include <GL/gl.h>
#include <gtest/gtest.h>

#include "core/alloc.h"
#include "core/view_hooks.h"
#include "interact/view_math.h"
#include "render/image.h"
#include "render/materials.h"
#include "render/scene.h"
#include "render/surfaces.h"
#include "render/surfbuffers.h"
#include "render/tiles.h"
#include "surface/colorscale.h"
#include "surface/surflist.h"
#include "tests/gui/gl_harness.h"
#include "tests/unit/surface/surface_test.h"

namespace
{

const int SIZE = GL_TEST_SIZE;

const ::testing::Environment *const gl_env =
    ::testing::AddGlobalTestEnvironment(gl_test_environment("test_surfbuffers_gl"));

typedef std::vector<unsigned char> Bytes;

Texture scale_texture;

// The colour scale as a texture of 65 texels.
void make_scale_texture(void)
{
    if (!scale_texture.texname)
        glGenTextures(1, &scale_texture.texname);
    glBindTexture(GL_TEXTURE_2D, scale_texture.texname);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, PROPERTY_COLOURS, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 property_col);
    // Without mipmaps the texture is complete only with a filter that does not use them.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);
    const unsigned int props[4] = {GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, GL_NEAREST, GL_NEAREST};
    for (int k = 0; k < 4; k++)
        scale_texture.texprop[k] = props[k];
    scale_texture.idepth = 4;
    scale_texture.iwidth = PROPERTY_COLOURS;
    scale_texture.iheight = 1;
}

class SurfBufferTest : public SurfaceTest
{
  protected:
    void SetUp() override
    {
        SurfaceTest::SetUp();
        plain_surface_view();
    }
    void TearDown() override
    {
        surface_buffers_wanted = 1;
        SurfaceTest::TearDown();
        reshape(SIZE, SIZE);
    }
};

// The test sphere turned so that no axis faces the viewer, with a value at every vertex that
// runs through the whole scale over the sphere.
Surface *turned_sphere(void)
{
    Surface *sp = sphere_surface();
    if (!sp)
        return nullptr;
    float *val = (float *)mem_alloc((size_t)sp->npts * sizeof(float));
    EXPECT_NE(val, nullptr);
    if (!val)
        return nullptr;
    for (int i = 0; i < sp->npts; i++) {
        const float *v = sp->dot[i].v;
        val[i] = v[0] * v[2] + 0.7f * v[1];
    }
    sp->val = val;
    getPropertyExtrema(sp);
    const float q[4] = {0.20f, 0.30f, 0.10f, 0.93f};
    apply_rotation(q);
    return sp;
}

struct Comparison {
    int covered = 0; // pixels that are not background in the reference
    int differ = 0;  // pixels whose largest channel difference exceeds the tolerance
    int worst = 0;   // the largest channel difference
};

Comparison compare(const Bytes &ref, const Bytes &vbo, int tolerance)
{
    Comparison c;
    for (size_t i = 0; i + 2 < ref.size() && i + 2 < vbo.size(); i += 3) {
        int d = 0;
        for (int k = 0; k < 3; k++)
            d = std::max(d, std::abs((int)ref[i + k] - (int)vbo[i + k]));
        c.covered += ref[i] + ref[i + 1] + ref[i + 2] > 0;
        c.differ += d > tolerance;
        c.worst = std::max(c.worst, d);
    }
    return c;
}

// The frame drawn the old way and from the buffers; fails the test when no draw came from
// buffers (the old way would be compared with itself).
void both_frames(Bytes *ref, Bytes *vbo)
{
    surface_buffers_wanted = 0;
    *ref = read_frame();
    surface_buffers_wanted = 1;
    const long before = surface_buffer_draws;
    *vbo = read_frame();
    EXPECT_GT(surface_buffer_draws, before) << "nothing was drawn from buffers";
}

struct Case {
    const char *name;
    int dots, wire, flat, transparent;
    int mapped, textured, alpha, depthcue, clip;
    int culled;   // drawn without the back faces, which the front faces hide
    double share; // of the covered pixels allowed to differ by more than the tolerance
};

TEST_F(SurfBufferTest, EveryStyleLooksTheSameFromBuffersAsFromTheOldPath)
{
    // The mesh: the old path draws every shared edge twice, in opposite directions, and in
    // the scale colours of both triangles; which one wins the depth test at a pixel depends on
    // a rounding (1.4 % of the pixels of the coloured mesh here, 0.06 % of the plain one).
    const Case cases[] = {
        {"dots", 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.002},
        {"dots mapped", 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0.002},
        {"mesh", 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0.01},
        {"mesh mapped", 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0.03},
        {"solid", 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0.002},
        {"solid mapped", 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0.002},
        {"solid mapped alpha blended", 0, 0, 0, 0, 1, 0, 128, 0, 0, 0, 0.002},
        {"solid textured", 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0.002},
        {"solid stippled", 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0.002},
        {"solid fog", 0, 0, 0, 0, 1, 0, 0, 1, 0, 1, 0.002},
        {"solid clipped", 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0.002},
        {"flat", 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0.002},
        {"flat mapped", 0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0.002},
        {"flat textured", 0, 0, 1, 0, 1, 1, 0, 0, 0, 0, 0.002},
        {"flat stippled clipped", 0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 0.002},
    };
    Surface *sp = turned_sphere();
    ASSERT_NE(sp, nullptr);
    make_scale_texture();
    float *values = sp->val;
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        set_surface_style(sp, k.dots, k.wire, k.flat);
        sp->surf_transp = k.transparent;
        sp->val = k.mapped ? values : nullptr;
        bit.texture = k.textured;
        sp->texture = k.textured ? &scale_texture : nullptr;
        sp->texenv = GL_MODULATE;
        sp->textype = TEXTYPE_OBJECT_LINEAR;
        alphablending = k.alpha > 0;
        sp->alpha = (unsigned char)k.alpha;
        bit.depthcue = k.depthcue;
        sp->surf_clip = k.clip;
        Bytes ref, vbo;
        const long culled = surface_buffer_culled;
        both_frames(&ref, &vbo);
        EXPECT_EQ(surface_buffer_culled > culled, k.culled != 0);
        const Comparison c = compare(ref, vbo, 8);
        EXPECT_GT(c.covered, SIZE * SIZE / 40); // dots cover the least
        EXPECT_LE((double)c.differ / c.covered, k.share)
            << c.differ << " of " << c.covered << " differ, by up to " << c.worst;
    }
    sp->val = values;
}

// The buffers are made again when the surface's arrays change where they are, and when a
// surface is replaced by another at the same address.
TEST_F(SurfBufferTest, ArraysChangedInPlaceAreSeen)
{
    Surface *sp = turned_sphere();
    ASSERT_NE(sp, nullptr);
    struct Change {
        const char *name;
        int wire, flat;
        void (*apply)(Surface *sp);
    };
    const Change changes[] = {
        {"values", 0, 0,
         [](Surface *s) {
             for (int i = 0; i < s->npts; i++)
                 s->val[i] = -s->val[i];
         }},
        {"range", 0, 1, [](Surface *s) { s->vmax = s->vmin + 0.5f * (s->vmax - s->vmin); }},
        {"colour scale alpha", 0, 0, [](Surface *s) { s->alpha = 100; }},
        {"vertices", 1, 0,
         [](Surface *s) {
             for (int i = 0; i < s->npts; i++)
                 for (int k = 0; k < 3; k++)
                     s->dot[i].v[k] *= 0.7f;
         }},
        {"triangles", 0, 0, [](Surface *s) { s->ntri /= 2; }},
    };
    alphablending = 1;
    for (const Change &c : changes) {
        SCOPED_TRACE(c.name);
        set_surface_style(sp, 0, c.wire, c.flat);
        surface_buffers_wanted = 1;
        const Bytes before = read_frame();
        c.apply(sp);
        Bytes ref, vbo;
        both_frames(&ref, &vbo);
        EXPECT_NE(compare(before, ref, 8).differ, 0) << "the change shows nothing";
        const Comparison k = compare(ref, vbo, 8);
        EXPECT_LE((double)k.differ / k.covered, c.wire ? 0.03 : 0.002)
            << k.differ << " of " << k.covered;
    }
}

// The back faces are left out only where nothing can show them: not when the surface is open,
// nor when the viewer is inside it.
TEST_F(SurfBufferTest, BackFacesStayWhereTheyCanBeSeen)
{
    Surface *sp = turned_sphere();
    ASSERT_NE(sp, nullptr);
    const int all = sp->ntri;
    struct View {
        const char *name;
        int ntri;
        float zoom;
        int culled;
    };
    const View views[] = {
        {"closed, from outside", all, SPHERE_VIEW_SCALE, 1},
        {"half the triangles: open", all / 2, SPHERE_VIEW_SCALE, 0},
        {"the viewer inside", all, 3.0f, 0},
    };
    for (const View &v : views) {
        SCOPED_TRACE(v.name);
        sp->ntri = v.ntri;
        sfac = v.zoom;
        Bytes ref, vbo;
        const long culled = surface_buffer_culled;
        both_frames(&ref, &vbo);
        EXPECT_EQ(surface_buffer_culled > culled, v.culled != 0);
        const Comparison c = compare(ref, vbo, 8);
        EXPECT_GT(c.covered, SIZE * SIZE / 10);
        EXPECT_EQ(c.differ, 0) << "worst " << c.worst;
    }
    sp->ntri = all;
}

// A rendering of tiles with borders: each tile from the buffers is the part of the picture
// drawn in one piece, and the same as the old path's.
Bytes tiled(int tile, int border)
{
    Bytes out((size_t)SIZE * SIZE * 3);
    output_width = output_height = (unsigned)SIZE;
    TRcontext *ctx = trNew();
    trTileSize(ctx, tile, tile, border);
    trImageSize(ctx, SIZE, SIZE);
    trImageBuffer(ctx, GL_RGB, GL_UNSIGNED_BYTE, out.data());
    tile_persp(ctx);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    do {
        trBeginTile(ctx);
        DrawScene(ctx);
    } while (trEndTile(ctx));
    trDelete(ctx);
    reshape(SIZE, SIZE);
    return out;
}

TEST_F(SurfBufferTest, TilesFromBuffersMakeThePictureDrawnInOnePiece)
{
    Surface *sp = turned_sphere();
    ASSERT_NE(sp, nullptr);
    for (int flat = 0; flat < 2; flat++) {
        SCOPED_TRACE(flat ? "flat" : "solid");
        set_surface_style(sp, 0, 0, flat);
        surface_buffers_wanted = 1;
        const long before = surface_buffer_draws;
        const Bytes whole = tiled(SIZE, 0);
        const Bytes split = tiled(150, 10);
        EXPECT_GE(surface_buffer_draws, before + 10); // one piece, then 3 x 3 tiles
        Comparison c = compare(whole, split, 1);
        EXPECT_GT(c.covered, SIZE * SIZE / 5);
        EXPECT_LE(c.differ, c.covered / 1000) << "worst " << c.worst;
        surface_buffers_wanted = 0;
        c = compare(tiled(150, 10), split, 8);
        EXPECT_LE(c.differ, c.covered / 500) << "worst " << c.worst;
    }
}

} // namespace
