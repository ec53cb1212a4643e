// tests/gui/test_picking_gl.C: picking against what GL really draws, in a window under a
// virtual X server: the pick ray through a pixel finds the atom drawn there, a clipped surface
// is hit exactly where its drawn part covers the pixel, and the bond frame the hit test uses
// is the one the models draw bonds with.
#include <cmath>
#include <vector>

#include <GL/freeglut.h>
#include <GL/gl.h>
#include <gtest/gtest.h>

#include "core/bonds.h"
#include "core/view_hooks.h"
#include "interact/manipulate.h"
#include "interact/pick_math.h"
#include "interact/picking.h"
#include "interact/view_math.h"
#include "render/materials.h"
#include "render/models.h"
#include "render/scene.h"
#include "surface/surflist.h"
#include "tests/gui/gl_harness.h"
#include "tests/unit/surface/surface_test.h"

namespace
{

const int SIZE = GL_TEST_SIZE;

const ::testing::Environment *const gl_env =
    ::testing::AddGlobalTestEnvironment(gl_test_environment("test_picking_gl"));

class PickingGlTest : public SurfaceTest
{
  protected:
    void SetUp() override
    {
        SurfaceTest::SetUp();
        surface_view_hooks.surface_mat_base = surface_mat_base;
        view_hooks.reset_view = load_view_base;
        backcolor1 = backcolor2 = 0;
        quality = 0;
        bit.texture = 0;
        reshape(SIZE, SIZE);
    }
    void TearDown() override
    {
        picking_mode = 0;
        SurfaceTest::TearDown();
        reshape(SIZE, SIZE);
    }
};

bool lit(const Pixel &p) { return p.r + p.g + p.b > 30; }

// my_pick takes window positions counted from the top, as GLUT gives them.
void *pick_at_gl_pixel(int key, int x, int y_from_bottom)
{
    return my_pick(key, x, SIZE - 1 - y_from_bottom);
}

TEST_F(PickingGlTest, BondFrameOfTheHitTestIsTheDrawnOne)
{
    add_mol("bonds");
    AtoM *origin = add_atom(6, 0.3f, -0.2f, 0.1f);
    const float ends[][3] = {{1.5f, 0, 0},        {0, 1.5f, 0},        {0, 0, 1.5f},
                             {-1.0f, 0, 0},       {0, -1.2f, 0},       {0, 0, -1.1f},
                             {0.8f, -0.9f, 0.4f}, {-0.5f, 0.3f, -1.2f}};
    for (const float *e : ends) {
        AtoM *other =
            add_atom(6, origin->coord[0] + e[0], origin->coord[1] + e[1], origin->coord[2] + e[2]);
        Bond *bond = add_bond(origin, other);
        Matrix drawn, hit;
        getBondMatrix(bond, drawn);
        bond_frame_matrix(bond, hit);
        for (int j = 0; j < 4; j++)
            for (int i = 0; i < 4; i++)
                EXPECT_FLOAT_EQ(hit[j][i], drawn[j][i]) << e[0] << " " << e[1] << " " << e[2];
    }
}

TEST_F(PickingGlTest, TheAtomDrawnAtAPixelIsTheOnePicked)
{
    add_mol("formaldehyde");
    add_atom(6, 0.0f, 0.0f, 0.0f);
    add_atom(8, 1.21f, 0.0f, 0.0f);
    add_atom(1, -0.55f, 0.94f, 0.0f);
    add_atom(1, -0.55f, -0.94f, 0.0f);
    create_bonds();
    find_multiplebonds();
    reset();
    sfac = 0.3f;
    for (int model : {1, 2, 3}) {
        SCOPED_TRACE(model);
        choose_model(model);
        for (AtoM *a = firstmol->firstatom; a; a = a->next) {
            float win[2];
            window_of(a->coord, win);
            const int x = (int)std::floor(win[0]), y = (int)std::floor(win[1]);
            EXPECT_TRUE(lit(probe((float)x, (float)y))) << "atom " << a->name;
            actualmol = nullptr;
            // Space filling: at a hydrogen's centre, 1.09 A from the carbon, the carbon's
            // sphere (1.70 A) stands sqrt(1.70^2 - 1.09^2) = 1.30 A towards the viewer, in front
            // of the hydrogen's own 1.20 A: the carbon is what is seen and picked there.
            AtoM *expected = model == 3 && a->ord == 1 ? firstmol->firstatom : a;
            EXPECT_EQ(pick_at_gl_pixel(PICK_KIND_ATOM, x, y), expected) << "atom " << a->name;
            EXPECT_EQ(actualmol, firstmol);
            a->picked = 0;
        }
        EXPECT_FALSE(lit(probe(10.0f, 10.0f)));
        EXPECT_EQ(pick_at_gl_pixel(PICK_KIND_ATOM, 10, 10), nullptr);
    }
}

TEST_F(PickingGlTest, AClippedSurfaceIsHitWhereItIsDrawn)
{
    Surface *sp = sphere_surface();
    ASSERT_NE(sp, nullptr);
    sfac = SPHERE_VIEW_SCALE;
    sp->surf_clip = 1;
    // Quarter turns about y stand the plane upright through the centre, keeping one half or
    // the other; unturned it keeps the back half, whose inside shows through the cut.
    const float s = std::sqrt(0.5f);
    const float turns[3][4] = {{0.0f, s, 0.0f, s}, {0.0f, -s, 0.0f, s}, {0.0f, 0.0f, 0.0f, 1.0f}};
    float centre_win[2];
    const float centre[3] = {0.0f, 0.0f, 0.0f};
    window_of(centre, centre_win);
    const int cx = (int)std::lround(centre_win[0]), cy = (int)std::lround(centre_win[1]);
    const int radius_px = (int)std::lround(SPHERE_RADIUS * SPHERE_VIEW_SCALE * SIZE / 2.0f);
    for (const float *turn : turns) {
        SCOPED_TRACE(testing::Message() << turn[1] << " " << turn[3]);
        for (int i = 0; i < 4; i++)
            sp->clipplane_rvec[i] = turn[i];
        int drawn = 0, checked = 0;
        for (int x = 15; x < SIZE - 15; x += 9) {
            // Pixels at the silhouette and at the cut may go either way.
            if (std::abs(x - cx) < 4 || std::abs(std::abs(x - cx) - radius_px) < 4)
                continue;
            const bool seen = lit(probe((float)x, (float)cy));
            const bool hit = pick_at_gl_pixel(PICK_SURFACE, x, cy) == sp;
            EXPECT_EQ(hit, seen) << "x " << x;
            drawn += seen;
            checked++;
        }
        EXPECT_GT(drawn, 5);
        EXPECT_LT(drawn, checked);
    }
}

} // namespace
