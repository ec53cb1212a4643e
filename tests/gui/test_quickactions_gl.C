// tests/gui/test_quickactions_gl.C: the four surface drawing switches of the quick actions, called
// as the surface panel calls them (after it changed the switch in `bit`), first on the flags of
// `bit` and of the surfaces, then on a surface drawn into a real GL window under a virtual X
// server: an isosurface of a spherical grid made by marching cubes, with pixels read back.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/alloc.h"
#include "interact/view_math.h"
#include "render/materials.h"
#include "render/scene.h"
#include "surface/cubes.h"
#include "surface/surflist.h"
#include "tests/gui/gl_harness.h"
#include "tests/unit/surface/surface_test.h"
#include "ui/menu.h"

namespace
{

const int SIZE = GL_TEST_SIZE;

const ::testing::Environment *const gl_env =
    ::testing::AddGlobalTestEnvironment(gl_test_environment("test_quickactions_gl"));

// The four drawing switches, as bits of a mask.
enum { TRANSP = 1, WIRE = 2, DOTS = 4, FLAT = 8 };

struct Flag {
    int mask;
    const char *name;
    int Bit::*in_bit;
    int Surface::*on_surface;
};
const Flag FLAGS[] = {
    {TRANSP, "surf_transp", &Bit::surf_transp, &Surface::surf_transp},
    {WIRE, "chickenwire", &Bit::chickenwire, &Surface::chickenwire},
    {DOTS, "dot_surf", &Bit::dot_surf, &Surface::dot_surf},
    {FLAT, "flatshade", &Bit::flatshade, &Surface::flatshade},
};

struct Action {
    const char *name;
    void (*act)(void);
    int copies; // the switch copied from `bit` to the current surface
    int clears; // the switches it clears when it was switched on
};
const Action ACTIONS[] = {
    {"Set_surf_transp", Set_surf_transp, TRANSP, DOTS | WIRE},
    {"Set_chickenwire", Set_chickenwire, WIRE, FLAT | DOTS | TRANSP},
    {"Set_dot_surface", Set_dot_surface, DOTS, FLAT | WIRE | TRANSP},
    {"Set_flatshade", Set_flatshade, FLAT, DOTS | WIRE},
};

const Flag &flag_of(int mask)
{
    for (const Flag &f : FLAGS)
        if (f.mask == mask)
            return f;
    return FLAGS[0];
}

// Every switch, in `bit` and on the surface, to `on`, and the clip switch on as a bystander.
void all_switches(Surface *sp, int on)
{
    for (const Flag &f : FLAGS) {
        bit.*f.in_bit = on;
        sp->*f.on_surface = on;
    }
    sp->surf_clip = 1;
}

int bit_switches(void)
{
    int m = 0;
    for (const Flag &f : FLAGS)
        if (bit.*f.in_bit)
            m |= f.mask;
    return m;
}

int surface_switches(const Surface *sp)
{
    int m = 0;
    for (const Flag &f : FLAGS)
        if (sp->*f.on_surface)
            m |= f.mask;
    return m;
}

const int ALL = TRANSP | WIRE | DOTS | FLAT;

class QuickActionTest : public SurfaceTest
{
  protected:
    void SetUp() override
    {
        SurfaceTest::SetUp();
        plain_surface_view();
    }
};

// Two surfaces without points on one molecule; the second is the current one.
Surface *two_surfaces(Surface **other)
{
    add_mol("flags.xyz");
    *other = add_surface(0, nullptr, nullptr, 0.0f, nullptr, 0, 0, 0, "first");
    return add_surface(0, nullptr, nullptr, 0.0f, nullptr, 0, 0, 0, "second");
}

} // namespace

TEST_F(QuickActionTest, SwitchingOnSetsTheCurrentSurfaceAndClearsWhatExcludesIt)
{
    for (const Action &a : ACTIONS) {
        SCOPED_TRACE(a.name);
        reset_all_globals();
        Surface *other = nullptr;
        Surface *sp = two_surfaces(&other);
        ASSERT_EQ(actualsurf, sp);
        all_switches(other, 1);
        all_switches(sp, 1);
        sp->*flag_of(a.copies).on_surface = 0; // the panel has just switched it on in `bit`
        a.act();
        EXPECT_EQ(bit_switches(), ALL & ~a.clears);
        EXPECT_EQ(surface_switches(sp), ALL & ~a.clears);
        EXPECT_EQ(bit_switches() & a.copies, a.copies);
        EXPECT_EQ(sp->surf_clip, 1);
        EXPECT_EQ(surface_switches(other), ALL); // only the current surface follows
    }
}

TEST_F(QuickActionTest, SwitchingOffCopiesTheSwitchAndClearsNothing)
{
    for (const Action &a : ACTIONS) {
        SCOPED_TRACE(a.name);
        reset_all_globals();
        Surface *other = nullptr;
        Surface *sp = two_surfaces(&other);
        all_switches(other, 1);
        all_switches(sp, 1);
        bit.*flag_of(a.copies).in_bit = 0;
        a.act();
        EXPECT_EQ(bit_switches(), ALL & ~a.copies);
        EXPECT_EQ(surface_switches(sp), ALL & ~a.copies);
        EXPECT_EQ(surface_switches(other), ALL);
    }
}

TEST_F(QuickActionTest, WithoutACurrentSurfaceOnlyBitChanges)
{
    for (const Action &a : ACTIONS) {
        for (int on = 0; on < 2; on++) {
            SCOPED_TRACE(std::string(a.name) + (on ? " on" : " off"));
            reset_all_globals();
            Surface *other = nullptr;
            Surface *sp = two_surfaces(&other);
            all_switches(other, 1);
            all_switches(sp, 0);
            for (const Flag &f : FLAGS)
                bit.*f.in_bit = 1;
            bit.*flag_of(a.copies).in_bit = on;
            actualsurf = nullptr;
            a.act();
            EXPECT_EQ(bit_switches(), on ? ALL & ~a.clears : ALL & ~a.copies);
            EXPECT_EQ(surface_switches(other), ALL);
            EXPECT_EQ(surface_switches(sp), 0);
            EXPECT_EQ(actualsurf, nullptr);
        }
    }
    // And with no molecule at all.
    reset_all_globals();
    bit.dot_surf = bit.flatshade = bit.chickenwire = bit.surf_transp = 1;
    Set_dot_surface();
    EXPECT_EQ(bit_switches(), DOTS);
}

namespace
{

bool lit(const unsigned char *p) { return p[0] + p[1] + p[2] > 30; }

// Lit pixels of a square of side 2 half + 1 about the centre of the window.
int lit_about_centre(const std::vector<unsigned char> &rgb, int half)
{
    int n = 0;
    for (int y = SIZE / 2 - half; y <= SIZE / 2 + half; y++)
        for (int x = SIZE / 2 - half; x <= SIZE / 2 + half; x++)
            if (lit(&rgb[((size_t)y * SIZE + (size_t)x) * 3]))
                n++;
    return n;
}

} // namespace

TEST_F(QuickActionTest, TheSwitchesChangeHowTheSurfaceIsDrawn)
{
    Surface *sp = sphere_surface();
    ASSERT_NE(sp, nullptr);
    const int centre = 21 * 21; // pixels of the square about the centre
    const std::vector<unsigned char> solid = read_frame();
    EXPECT_EQ(lit_about_centre(solid, 10), centre);
    const int solid_lit = lit_about_centre(solid, SIZE / 2 - 1);

    // Mesh: the background shows between the lines where the solid surface covered it.
    bit.chickenwire = 1;
    Set_chickenwire();
    const std::vector<unsigned char> mesh = read_frame();
    EXPECT_LT(lit_about_centre(mesh, 10), centre - centre / 3);
    EXPECT_GT(lit_about_centre(mesh, 10), 0);
    save_screenshot("quickaction-mesh");

    // Dots: far fewer pixels lit than the solid surface, and the mesh switch is gone.
    bit.dot_surf = 1;
    Set_dot_surface();
    EXPECT_EQ(sp->chickenwire, 0);
    const std::vector<unsigned char> dots = read_frame();
    EXPECT_LT(lit_about_centre(dots, SIZE / 2 - 1), solid_lit / 2);
    save_screenshot("quickaction-dots");

    // Dots off again: the mesh was cleared, so the surface is solid as at the start.
    bit.dot_surf = 0;
    Set_dot_surface();
    EXPECT_EQ(read_frame(), solid);

    // Flat shading ends the mesh: the centre is covered again.
    bit.chickenwire = 1;
    Set_chickenwire();
    bit.flatshade = 1;
    Set_flatshade();
    EXPECT_EQ(lit_about_centre(read_frame(), 10), centre);
}
