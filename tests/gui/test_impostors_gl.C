// tests/gui/test_impostors_gl.C: the ray-cast impostors against the display lists they replace.
// Both paths draw the same molecule at the same view; inside the silhouettes (pixels that are
// not background in either picture, away from any edge) the colours must agree within a small
// tolerance, and the silhouettes must cover about the same area.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <GL/gl.h>
#include <gtest/gtest.h>

#include "core/bonds.h"
#include "core/view_hooks.h"
#include "interact/manipulate.h"
#include "interact/view_math.h"
#include "render/impostors.h"
#include "render/models.h"
#include "render/scene.h"
#include "tests/gui/gl_harness.h"
#include "tests/support/model_test.h"

namespace
{

const int SIZE = GL_TEST_SIZE;

const ::testing::Environment *const gl_env =
    ::testing::AddGlobalTestEnvironment(gl_test_environment("test_impostors_gl"));

class ImpostorTest : public ModelTest
{
  protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        plain_model_view();
    }
    void TearDown() override
    {
        impostors_wanted = 1;
        impostor_culling = 1;
        ModelTest::TearDown();
    }
};

// Formaldehyde beside a water molecule, turned so that atoms overlap in depth: the spheres
// and sticks intersect, and the C=O bond is double.
void scene(void)
{
    add_mol("formaldehyde and water");
    add_atom(6, 0.0f, 0.0f, 0.0f);
    add_atom(8, 1.21f, 0.0f, 0.0f);
    add_atom(1, -0.55f, 0.94f, 0.0f);
    add_atom(1, -0.55f, -0.94f, 0.0f);
    add_atom(8, 0.4f, 0.3f, 2.6f);
    add_atom(1, 1.1f, 0.7f, 3.0f);
    add_atom(1, -0.3f, 0.8f, 3.0f);
    create_bonds();
    find_multiplebonds();
    reset();
    sfac = 0.25f;
    const float q[4] = {0.25f, 0.35f, 0.05f, 0.90f};
    apply_rotation(q);
}

struct Comparison {
    int inside = 0; // pixels inside both silhouettes, away from their edges
    int differ = 0; // of those, pixels whose largest channel difference exceeds the tolerance
    int covered[2] = {0, 0}; // silhouette areas: display lists, impostors
};

bool lit(const std::vector<unsigned char> &img, int x, int y)
{
    const unsigned char *p = &img[3 * (y * SIZE + x)];
    return p[0] + p[1] + p[2] > 0;
}

Comparison compare(const std::vector<unsigned char> &ref, const std::vector<unsigned char> &imp,
                   int tolerance)
{
    Comparison c;
    const int margin = 3;
    for (int y = 0; y < SIZE; y++)
        for (int x = 0; x < SIZE; x++) {
            c.covered[0] += lit(ref, x, y);
            c.covered[1] += lit(imp, x, y);
        }
    for (int y = margin; y < SIZE - margin; y++)
        for (int x = margin; x < SIZE - margin; x++) {
            bool inside = true;
            for (int dy = -margin; dy <= margin && inside; dy++)
                for (int dx = -margin; dx <= margin && inside; dx++)
                    inside = lit(ref, x + dx, y + dy) && lit(imp, x + dx, y + dy);
            if (!inside)
                continue;
            // An edge between two primitives inside the silhouette moves by a pixel or two
            // between the paths: compare with the best match in a 3 x 3 neighbourhood.
            int best = 255;
            const unsigned char *r = &ref[3 * (y * SIZE + x)];
            for (int dy = -1; dy <= 1; dy++)
                for (int dx = -1; dx <= 1; dx++) {
                    const unsigned char *p = &imp[3 * ((y + dy) * SIZE + x + dx)];
                    int d = 0;
                    for (int k = 0; k < 3; k++)
                        d = std::max(d, std::abs(p[k] - r[k]));
                    best = std::min(best, d);
                }
            c.inside++;
            c.differ += best > tolerance;
        }
    return c;
}

struct Case {
    const char *name;
    int model;   // 1 sticks, 2 ball and stick, 3 space filling
    int quality; // 0 high, 2 low
    int depthcue;
    int multiple_bonds;
    float zoom; // thin sticks need a closer view to have an inside
    // Share of inside pixels allowed to differ: the display lists' sticks are prisms of 12
    // (high) or 6 (low) sides shaded per vertex, the impostors' are round.
    double share;
};

TEST_F(ImpostorTest, EachSolidModelLooksLikeTheDisplayListsInsideTheSilhouettes)
{
    const Case cases[] = {
        {"sticks", 1, 0, 0, 0, 0.6f, 0.05},
        {"sticks low", 1, 2, 0, 0, 0.6f, 0.15},
        {"ball and stick", 2, 0, 0, 0, 0.4f, 0.03},
        {"ball and stick double", 2, 0, 0, 1, 0.4f, 0.03},
        {"ball and stick fog", 2, 0, 1, 0, 0.4f, 0.03},
        {"space filling", 3, 0, 0, 0, 0.25f, 0.03},
        {"space filling fog", 3, 0, 1, 0, 0.25f, 0.03},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        reset_all_globals();
        view_hooks.reset_view = load_view_base;
        backcolor1 = backcolor2 = 0;
        reshape(SIZE, SIZE);
        scene();
        sfac = k.zoom;
        choose_model(k.model);
        quality = k.quality;
        bit.depthcue = k.depthcue;
        firstmol->multiple_bonds = k.multiple_bonds;
        impostors_wanted = 0;
        std::vector<unsigned char> ref = read_frame();
        impostors_wanted = 1;
        std::vector<unsigned char> imp = read_frame();
        ASSERT_TRUE(impostors_available()) << "no GLSL here: the display lists were compared "
                                              "with themselves";
        Comparison c = compare(ref, imp, 24);
        // The molecule fills a good part of the window in both pictures.
        EXPECT_GT(c.covered[0], SIZE * SIZE / 50);
        EXPECT_NEAR((double)c.covered[1] / c.covered[0], 1.0, 0.06);
        EXPECT_GT(c.inside, c.covered[0] / 3);
        EXPECT_LT((double)c.differ / c.inside, k.share) << c.differ << " of " << c.inside;
    }
}

// The impostors write the surface's depth, not the quadrilateral's: a small atom inside a big
// one's outline is hidden where the big sphere is in front, the same as with display lists.
TEST_F(ImpostorTest, DepthIsTheSpheresNotTheQuadrilaterals)
{
    add_mol("two atoms");
    add_atom(6, 0.0f, 0.0f, 0.0f); // grey, behind
    add_atom(8, 0.0f, 0.0f, 1.0f); // red, in front, nearly covers the carbon
    create_bonds();
    reset();
    sfac = 0.3f;
    choose_model(3);
    impostors_wanted = 1;
    std::vector<unsigned char> img = read_frame();
    ASSERT_TRUE(impostors_available());
    // At the centre the oxygen is in front.
    const unsigned char *c = &img[3 * ((SIZE / 2) * SIZE + SIZE / 2)];
    EXPECT_GT(c[0], c[1] + 60);
    impostors_wanted = 0;
    std::vector<unsigned char> ref = read_frame();
    Comparison k = compare(ref, img, 24);
    EXPECT_LT((double)k.differ / k.inside, 0.03);
}

// Window radius in pixels of a sphere of radius r about p in the first molecule: the longest
// projection of r along the molecule's axes, a lower bound of the drawn radius.
float window_radius(const float p[3], float r)
{
    float c[2], best = 0.0f;
    window_of(p, c);
    for (int k = 0; k < 3; k++) {
        float q[3] = {p[0], p[1], p[2]}, w[2];
        q[k] += r;
        window_of(q, w);
        best = std::max(best, std::hypot(w[0] - c[0], w[1] - c[1]));
    }
    return best;
}

// A picked atom or stick is drawn over in the pick colour, a little larger; over an impostor
// sphere or stick the tessellated highlight must still cover the whole of it, near and far (few
// segments), on both paths: no pixel of the oxygen's own red shows through. Atoms in ball and
// stick and space filling, the oxygen's half of a C=O stick in the stick model.
TEST_F(ImpostorTest, APickedAtomOrStickIsCoveredByTheHighlightOnBothPaths)
{
    struct Pick {
        const char *name;
        int model;
        int bond; // the stick is picked, not the atom
        float zoom;
    };
    const Pick cases[] = {
        {"ball near", 2, 0, 0.3f},      {"ball far", 2, 0, 0.03f},  {"spacefill near", 3, 0, 0.3f},
        {"spacefill far", 3, 0, 0.03f}, {"stick near", 1, 1, 0.6f}, {"stick far", 1, 1, 0.2f},
    };
    for (const Pick &k : cases)
        for (int path : {0, 1}) {
            SCOPED_TRACE(testing::Message() << k.name << " impostors " << path);
            reset_all_globals();
            view_hooks.reset_view = load_view_base;
            backcolor1 = backcolor2 = 0;
            reshape(SIZE, SIZE);
            add_mol("oxygen and carbon");
            AtoM *o = add_atom(8, 0.0f, 0.0f, 0.0f);
            // Bonded for the stick, far enough apart for the space-filling spheres.
            AtoM *c = k.bond ? add_atom(6, 1.21f, 0.0f, 0.0f) : add_atom(6, 4.0f, 1.0f, 0.0f);
            create_bonds();
            reset();
            sfac = k.zoom;
            choose_model(k.model);
            quality = 0;
            impostors_wanted = path;
            // The oxygen's centre, or a point on its half of the stick, and the radius there.
            float at[3] = {0.0f, 0.0f, 0.0f}, r = k.model == 3 ? 1.52f : 1.52f * 0.2f;
            if (k.bond) {
                at[0] = 0.3f * c->coord[0];
                r = 0.5f * bond_factor;
            }
            float centre[2];
            window_of(at, centre);
            const float disc = 0.7f * window_radius(at, r);
            // Oxygen red: strong red, hardly any green; the pick colour is orange.
            auto red_showing = [&](const std::vector<unsigned char> &img) {
                int n = 0, all = 0;
                for (int y = (int)(centre[1] - disc); y <= (int)(centre[1] + disc); y++)
                    for (int x = (int)(centre[0] - disc); x <= (int)(centre[0] + disc); x++) {
                        if (std::hypot(x + 0.5f - centre[0], y + 0.5f - centre[1]) > disc)
                            continue;
                        const unsigned char *p = &img[3 * (y * SIZE + x)];
                        all++;
                        n += p[0] > 60 && p[1] < 30;
                    }
                return std::make_pair(n, all);
            };
            picking_mode = 1;
            const auto before = red_showing(read_frame());
            if (k.bond) {
                ASSERT_TRUE(firstmol->firstbond);
                firstmol->firstbond->picked = 1;
            } else {
                o->picked = 1;
            }
            const auto after = red_showing(read_frame());
            picking_mode = 0;
            if (path) {
                ASSERT_TRUE(impostors_available());
            }
            EXPECT_GT(before.second, 4);
            EXPECT_GT(before.first, before.second / 2); // the oxygen itself is seen
            EXPECT_EQ(after.first, 0) << "of " << after.second;
        }
}

// A cube of 5 x 5 x 5 overlapping carbon atoms with an oxygen at its centre: in space filling
// most atoms are hidden behind the outer ones, the oxygen among them.
void block(void)
{
    add_mol("block");
    for (int i = 0; i < 125; i++)
        add_atom(i == 62 ? 8 : 6, 1.5f * (float)(i % 5 - 2), 1.5f * (float)(i / 5 % 5 - 2),
                 1.5f * (float)(i / 25 - 2));
    reset();
    sfac = 0.25f;
    const float q[4] = {0.2f, 0.3f, 0.1f, 0.93f};
    apply_rotation(q);
    choose_model(3);
}

int count_differing(const std::vector<unsigned char> &a, const std::vector<unsigned char> &b)
{
    int n = 0;
    for (size_t i = 0; i < a.size(); i += 3)
        n += a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2];
    return n;
}

// A frame of the impostors with the hidden spheres left out or not.
std::vector<unsigned char> impostor_frame(int culling)
{
    impostors_wanted = 1;
    impostor_culling = culling;
    return read_frame();
}

// Leaving out the hidden spheres changes no pixel, in perspective and in parallel projection.
TEST_F(ImpostorTest, HiddenSpheresLeftOutChangeNothing)
{
    for (int persp : {1, 0}) {
        SCOPED_TRACE(persp ? "perspective" : "parallel");
        reset_all_globals();
        view_hooks.reset_view = load_view_base;
        backcolor1 = backcolor2 = 0;
        bit.persp = persp;
        reshape(SIZE, SIZE);
        block();
        std::vector<unsigned char> all = impostor_frame(0);
        ASSERT_TRUE(impostors_available());
        EXPECT_EQ(impostor_spheres_culled, 0);
        // One band, and the rows split between threads: the same spheres left out.
        int culled_in_one = -1;
        for (int bands : {1, 2, 5}) {
            SCOPED_TRACE(bands);
            impostor_cull_bands = bands;
            std::vector<unsigned char> culled = impostor_frame(1);
            impostor_cull_bands = 0;
            // The inner 27 are hidden at least; the outer layer is partly hidden too.
            EXPECT_GE(impostor_spheres_culled, 27);
            EXPECT_LT(impostor_spheres_culled, 125);
            if (culled_in_one < 0)
                culled_in_one = impostor_spheres_culled;
            EXPECT_EQ(impostor_spheres_culled, culled_in_one);
            EXPECT_EQ(count_differing(all, culled), 0);
        }
    }
}

// A clip plane through the block uncovers atoms the outer ones hid: then every sphere is drawn
// and the picture is the one drawn without leaving anything out.
TEST_F(ImpostorTest, AClipPlaneUncoversWhatWouldBeLeftOut)
{
    block();
    std::vector<unsigned char> whole = impostor_frame(1);
    ASSERT_TRUE(impostors_available());
    ASSERT_GT(impostor_spheres_culled, 0);
    // In the eye's frame: keep what lies behind the block's centre. (The labels' pass turns
    // the plane off after each frame.)
    auto clipped_frame = [](int culling) {
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        const double plane[4] = {0.0, 0.0, -1.0, -VIEWER_DISTANCE};
        glClipPlane(GL_CLIP_PLANE0, plane);
        glPopMatrix();
        glEnable(GL_CLIP_PLANE0);
        std::vector<unsigned char> img = impostor_frame(culling);
        glDisable(GL_CLIP_PLANE0);
        return img;
    };
    std::vector<unsigned char> cut = clipped_frame(1);
    EXPECT_EQ(impostor_spheres_culled, 0);
    std::vector<unsigned char> all = clipped_frame(0);
    EXPECT_GT(count_differing(whole, cut), SIZE * SIZE / 50) << "the plane cut nothing";
    EXPECT_EQ(count_differing(cut, all), 0);
}

} // namespace
