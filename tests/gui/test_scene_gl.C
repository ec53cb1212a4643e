// tests/gui/test_scene_gl.C: the frame drawn into a real GL window under a virtual X server.
// Molecules are built with add_mol/add_atom and bond perception; a few pixels are read back
// from the back buffer (before any swap) where colour or position is the behaviour, and a
// screenshot of each model is saved in the build tree.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <GL/freeglut.h>
#include <GL/gl.h>
#include <gtest/gtest.h>

#include "core/bonds.h"
#include "core/vecmath.h"
#include "core/view_hooks.h"
#include "interact/manipulate.h"
#include "interact/view_math.h"
#include "render/models.h"
#include "render/scene.h"
#include "tests/gui/gl_harness.h"
#include "tests/support/model_test.h"

namespace
{

const int SIZE = GL_TEST_SIZE;

const ::testing::Environment *const gl_env =
    ::testing::AddGlobalTestEnvironment(gl_test_environment("test_scene_gl"));

class SceneTest : public ModelTest
{
  protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        plain_model_view();
    }
    void TearDown() override
    {
        ModelTest::TearDown();
        reshape(SIZE, SIZE);
    }
};

void finish_molecule(void)
{
    create_bonds();
    find_multiplebonds();
    reset();
}

void water(void)
{
    add_mol("water");
    add_atom(8, 0.0f, 0.1173f, 0.0f);
    add_atom(1, 0.7572f, -0.4692f, 0.0f);
    add_atom(1, -0.7572f, -0.4692f, 0.0f);
    finish_molecule();
}

// Formaldehyde with the C=O bond along x: the oxygen stands well off the centre of mass.
void formaldehyde(void)
{
    add_mol("formaldehyde");
    add_atom(6, 0.0f, 0.0f, 0.0f);
    add_atom(8, 1.21f, 0.0f, 0.0f);
    add_atom(1, -0.55f, 0.94f, 0.0f);
    add_atom(1, -0.55f, -0.94f, 0.0f);
    finish_molecule();
}

void set_model(int model) { choose_model(model); }

// Window pixel of an atom of the first molecule.
void window_of(const AtoM *atom, float win[2]) { ::window_of(atom->coord, win); }

Pixel probe_atom(const AtoM *atom)
{
    float win[2];
    window_of(atom, win);
    return probe(win[0], win[1]);
}

AtoM *nth_atom(int n)
{
    AtoM *a = firstmol->firstatom;
    while (a && --n > 0)
        a = a->next;
    return a;
}

TEST_F(SceneTest, BallAndStickWaterShowsARedOxygenAndWhiteHydrogens)
{
    water();
    sfac = 0.3f;
    set_model(2);
    Pixel o = probe_atom(nth_atom(1));
    EXPECT_GT(o.r, 100);
    EXPECT_GT(o.r, o.g + 60);
    EXPECT_GT(o.r, o.b + 60);
    Pixel h = probe_atom(nth_atom(2));
    EXPECT_GT(h.r, 150);
    EXPECT_GT(h.g, 150);
    EXPECT_GT(h.b, 150);
    EXPECT_LT(std::abs(h.r - h.b), 20);
}

TEST_F(SceneTest, AFrameStartsFromTheViewerOffsetWhateverWasLoadedBefore)
{
    water();
    sfac = 0.3f;
    set_model(2);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    Pixel o = probe_atom(nth_atom(1));
    EXPECT_GT(o.r, o.g + 60);
}

TEST_F(SceneTest, SpaceFillingCoversWhatSticksLeaveOpen)
{
    water();
    sfac = 0.3f;
    // Between the two hydrogens no bond runs.
    float h1[2], h2[2];
    window_of(nth_atom(2), h1);
    window_of(nth_atom(3), h2);
    const float mx = 0.5f * (h1[0] + h2[0]), my = 0.5f * (h1[1] + h2[1]);
    set_model(1);
    Pixel open = probe(mx, my);
    EXPECT_EQ(open.r + open.g + open.b, 0);
    set_model(3);
    Pixel covered = probe(mx, my);
    EXPECT_GT(covered.r + covered.g + covered.b, 150);
}

TEST_F(SceneTest, ArrowKeysTurnTheOxygenWhereTheRotationSays)
{
    formaldehyde();
    sfac = 0.3f;
    set_model(2);
    AtoM *oxygen = nth_atom(2);
    float before[2];
    window_of(oxygen, before);
    // Twelve steps of 5 degrees about the vertical axis.
    for (int i = 0; i < 12; i++)
        spec_keyboard(GLUT_KEY_LEFT, 0, 0);
    float after[2];
    window_of(oxygen, after);
    EXPECT_GT(std::fabs(after[0] - before[0]), 10.0f);
    EXPECT_NEAR(after[1], before[1], 0.5f);
    // Turning 60 degrees keeps cos(60) of the oxygen's distance from the centre across.
    const float centre = SIZE / 2.0f;
    EXPECT_NEAR(after[0] - centre, (before[0] - centre) * 0.5f, 2.0f);
    Pixel o = probe(after[0], after[1]);
    EXPECT_GT(o.r, o.g + 60);
    EXPECT_GT(o.r, o.b + 60);
}

TEST_F(SceneTest, GradientRunsFromTheBottomColourToTheTopColour)
{
    backcolor1 = 0xff0000ff; // red at the bottom
    backcolor2 = 0xffff0000; // blue at the top
    for (int persp = 1; persp >= 0; persp--) {
        SCOPED_TRACE(persp);
        bit.persp = persp;
        for (int w : {SIZE, SIZE / 2}) {
            SCOPED_TRACE(w);
            reshape(w, SIZE);
            Pixel bottom = probe(w / 2.0f, 0.0f);
            Pixel top = probe(w / 2.0f, SIZE - 1.0f);
            EXPECT_GT(bottom.r, 200);
            EXPECT_LT(bottom.b, 55);
            EXPECT_GT(top.b, 200);
            EXPECT_LT(top.r, 55);
            Pixel corner = probe(0.0f, 0.0f);
            EXPECT_GT(corner.r, 200);
        }
    }
    backcolor2 = backcolor1 = 0xff00ff00;
    Pixel plain = probe(10.0f, 10.0f);
    EXPECT_EQ(plain.g, 255);
    EXPECT_EQ(plain.r, 0);
}

TEST_F(SceneTest, DepthCueDarkensTheFarAtomOnly)
{
    // A line of hydrogens running away from the viewer, too far apart to bond.
    add_mol("line");
    add_atom(1, -6.0f, 0.0f, 8.0f);
    add_atom(1, 0.0f, 0.0f, 0.0f);
    add_atom(1, 6.0f, 0.0f, -8.0f);
    finish_molecule();
    set_model(3);
    for (int persp = 1; persp >= 0; persp--) {
        SCOPED_TRACE(persp);
        bit.persp = persp;
        reshape(SIZE, SIZE);
        bit.depthcue = 0;
        Pixel near_plain = probe_atom(nth_atom(1));
        Pixel far_plain = probe_atom(nth_atom(3));
        bit.depthcue = 1;
        Pixel near_cued = probe_atom(nth_atom(1));
        Pixel far_cued = probe_atom(nth_atom(3));
        EXPECT_GT(near_plain.r, 100);
        EXPECT_NEAR(near_cued.r, near_plain.r, 2);
        EXPECT_NEAR(near_cued.g, near_plain.g, 2);
        EXPECT_LT(far_cued.r, far_plain.r * 0.7);
    }
}

TEST_F(SceneTest, LowQualitySticksDrawOnlyLoneAtoms)
{
    water();
    add_atom(11, 3.0f, 0.0f, 0.0f); // a sodium ion of its own
    finish_molecule();
    sfac = 0.3f;
    set_model(1);
    quality = 2;
    AtoM *ion = firstmol->lastatom;
    ASSERT_EQ(ion->nbonds, 0);
    Pixel p = probe_atom(ion);
    EXPECT_GT(p.r + p.g + p.b, 30);
}

TEST_F(SceneTest, HidingHydrogensRemovesTheirBonds)
{
    water();
    sfac = 0.3f;
    set_model(1);
    float h[2], o[2];
    window_of(nth_atom(2), h);
    window_of(nth_atom(1), o);
    // A point on the O-H stick, away from both balls.
    const float x = 0.4f * o[0] + 0.6f * h[0], y = 0.4f * o[1] + 0.6f * h[1];
    Pixel shown = probe(x, y);
    EXPECT_GT(shown.r + shown.g + shown.b, 60);
    firstmol->suppress_H = 1;
    Pixel hidden = probe(x, y);
    EXPECT_EQ(hidden.r + hidden.g + hidden.b, 0);
}

TEST_F(SceneTest, ScreenshotsOfTheFourModels)
{
    formaldehyde();
    sfac = 0.35f;
    flip("x", 0.5f);
    const char *names[] = {"model-wire", "model-sticks", "model-ball-and-stick", "model-spacefill"};
    for (int model = 0; model < 4; model++) {
        set_model(model);
        save_screenshot(names[model]);
        // Every solid model draws the oxygen red at its place (the wire model ends a line
        // there).
        if (model > 0) {
            Pixel o = probe_atom(nth_atom(2));
            EXPECT_GT(o.r, o.g + 60) << names[model];
        }
    }
}

TEST_F(SceneTest, SlowFramesDrawWireWhileDraggingUntilTheRelease)
{
    water();
    sfac = 0.3f;
    set_model(3);
    float h1[2], h2[2];
    window_of(nth_atom(2), h1);
    window_of(nth_atom(3), h2);
    const float mx = 0.5f * (h1[0] + h2[0]), my = 0.5f * (h1[1] + h2[1]);
    drawingtime = 700;
    mouse(GLUT_LEFT_BUTTON, GLUT_DOWN, 200, 200);
    motion(200, 200);
    EXPECT_EQ(rapidmove, 1);
    Pixel dragging = probe(mx, my); // the wire model leaves the gap between the hydrogens
    EXPECT_EQ(dragging.r + dragging.g + dragging.b, 0);
    mouse(GLUT_LEFT_BUTTON, GLUT_UP, 200, 200);
    EXPECT_EQ(rapidmove, 0);
    EXPECT_EQ(current_button, -1);
    Pixel released = probe(mx, my);
    EXPECT_GT(released.r + released.g + released.b, 150);
    drawingtime = 0;
}

TEST_F(SceneTest, SpinKeepsTheLastDragTurningUntilSpinIsPressedAgain)
{
    water();
    Tgl_spinning();
    mouse(GLUT_LEFT_BUTTON, GLUT_DOWN, 200, 200);
    spinmotion(215, 200);
    mouse(GLUT_LEFT_BUTTON, GLUT_UP, 215, 200);
    ASSERT_EQ(spinning, 1);
    float before[4], step[4];
    for (int k = 0; k < 4; k++)
        before[k] = firstmol->rvec[k], step[k] = spinrot[k];
    EXPECT_LT(step[3], 1.0f);
    idle_spin();
    idle_spin();
    float twice[4];
    add_eulers(step, before, twice);
    add_eulers(step, twice, twice);
    for (int k = 0; k < 4; k++)
        EXPECT_NEAR(firstmol->rvec[k], twice[k], 1e-6f);
    Tgl_spinning();
    EXPECT_EQ(spinning, 0);
    idle_spin();
    EXPECT_NEAR(firstmol->rvec[3], twice[3], 1e-6f);
    // Twice without a drag enters and leaves spin mode again.
    Tgl_spinning();
    Tgl_spinning();
    std::vector<std::string> log = recorded('l');
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log.back(), "Spinning stoped");
    EXPECT_EQ(log[log.size() - 2], "Click spin again to stop");
}

TEST_F(SceneTest, TSwitchesThroughTheMoleculesInListOrder)
{
    water();
    keyboard('t', 0, 0);
    EXPECT_EQ(recorded('l').back(), "No molecule to switch with");
    Mol *one = firstmol;
    water();
    Mol *two = actualmol;
    water();
    Mol *three = actualmol;
    actualmol = one;
    const Mol *seen[4];
    for (const Mol *&m : seen) {
        keyboard('t', 0, 0);
        m = actualmol;
    }
    EXPECT_EQ(seen[0], two);
    EXPECT_EQ(seen[1], three);
    EXPECT_EQ(seen[2], one);
    EXPECT_EQ(seen[3], two);
    EXPECT_EQ(picking_mode, 0);
    EXPECT_EQ(two->firstatom->picked, 0u);
}

} // namespace
