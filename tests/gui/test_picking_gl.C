// tests/gui/test_picking_gl.C: picking against what GL really draws, in a window under a
// virtual X server: the pick ray through a pixel finds the atom drawn there, a clipped surface
// is hit exactly where its drawn part covers the pixel, and the bond frame the hit test uses
// is the one the models draw bonds with.
#include <cmath>
#include <string>
#include <vector>

#include <GL/freeglut.h>
#include <GL/gl.h>
#include <gtest/gtest.h>

#include "core/alloc.h"
#include "core/bonds.h"
#include "core/log.h"
#include "core/transform.h"
#include "core/view_hooks.h"
#include "interact/manipulate.h"
#include "interact/pick_math.h"
#include "interact/view_math.h"
#include "io/cif.h"
#include "render/impostors.h"
#include "render/materials.h"
#include "render/models.h"
#include "render/scene.h"
#include "surface/surflist.h"
#include "tests/gui/gl_harness.h"
#include "tests/unit/surface/surface_test.h"
#include "ui/menu.h"
#include "ui/picking.h"
#include "ui/state.h"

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
        plain_surface_view();
    }
    void TearDown() override
    {
        reset_program_state();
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

// A real protein entry in each solid model, drawn by the impostors: over a grid of pixels,
// the ray cast picks something exactly where the molecule is drawn (pixels on a silhouette's
// edge, which may round either way, left out), atoms and bonds alike, near the viewer too.
TEST_F(PickingGlTest, ARealStructureIsPickedWhereverItIsDrawn)
{
    const std::string path = test_data("cif/4oz7.cif");
    read_cif(path.c_str());
    ASSERT_TRUE(actualmol);
    fit_view();
    const float fitted = sfac;
    impostors_wanted = 1;
    for (int model : {1, 2, 3}) {
        SCOPED_TRACE(model);
        choose_model(model);
        // Thin sticks need a closer look to have pixels inside them.
        sfac = model == 3 ? fitted : 4.0f * fitted;
        // Drawn is what wrote depth: a rim lit edge-on may be as dark as the background.
        draw_frame();
        glFinish();
        std::vector<float> depth((size_t)SIZE * SIZE);
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, SIZE, SIZE, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
        ASSERT_TRUE(impostors_available());
        auto shows = [&](int x, int y) { return depth[(size_t)y * SIZE + (size_t)x] < 1.0f; };
        pick_bond_factor = bond_factor;
        pick_vdw_factor = vdW_factor;
        init_persp();
        Matrix projection, base;
        glGetFloatv(GL_PROJECTION_MATRIX, &projection[0][0]);
        glGetFloatv(GL_MODELVIEW_MATRIX, &base[0][0]);
        int shown = 0, empty = 0, wrong = 0;
        for (int y = 2; y < SIZE - 2; y += 3)
            for (int x = 2; x < SIZE - 2; x += 3) {
                const bool here = shows(x, y);
                bool edge = false;
                for (int dy = -1; dy <= 1; dy++)
                    for (int dx = -1; dx <= 1; dx++)
                        edge |= shows(x + dx, y + dy) != here;
                if (edge)
                    continue;
                PickHit hit;
                const bool picked =
                    pick_nearest(PICK_MOL, x, y, SIZE, SIZE, projection, base, &hit) != nullptr;
                wrong += picked != here;
                (here ? shown : empty)++;
            }
        EXPECT_GT(shown, 300);
        EXPECT_GT(empty, 300);
        EXPECT_EQ(wrong, 0) << "of " << shown + empty;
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

// ---- the pick actions, driven by clicks on the drawn atoms ----

// A molecule of atoms at the given positions (element by element), drawn as ball and stick
// in its own coordinates: no centring, no turn.
Mol *molecule_at(const std::vector<std::vector<float>> &atoms)
{
    Mol *mol = add_mol("picked");
    for (const std::vector<float> &a : atoms)
        updateAtomList(add_atom((int)a[0], a[1], a[2], a[3]));
    mol->ball_and_stick = 1;
    mol->sticks = mol->wire_model = mol->spacefill = 0;
    return mol;
}

AtoM *nth(Mol *mol, int n)
{
    AtoM *a = mol->firstatom;
    while (a && --n > 0)
        a = a->next;
    return a;
}

// A left click in picking mode on the pixel where an atom of mol is drawn.
void click_atom(int key, Mol *mol, AtoM *atom)
{
    float eye[3], win[2];
    drawn_position(mol, atom->coord, eye);
    project_to_window(eye, bit.persp, SIZE, SIZE, win);
    pick_action(key, (int)std::floor(win[0]), SIZE - 1 - (int)std::floor(win[1]));
}

int count_log(const std::string &text)
{
    int n = 0;
    for (const std::string &line : recorded('l'))
        n += line == text;
    return n;
}

class PickActionTest : public PickingGlTest
{
  protected:
    void SetUp() override
    {
        PickingGlTest::SetUp();
        install_picking_hooks();
        sfac = 0.25f;
    }
};

TEST_F(PickActionTest, AddDummyPutsOneAtTheMeanOfThreeAtomsAndNoneForOne)
{
    Mol *mol = molecule_at({{8, -1.5f, 0.0f, 0.0f}, {6, 1.5f, 0.5f, 0.0f}, {7, 0.0f, 1.8f, 0.3f}});
    enter_pick(GEOM_ADD_DUMMY, "Add dummy atom");
    EXPECT_EQ(pick_key, GEOM_ADD_DUMMY);
    for (int n = 1; n <= 3; n++)
        click_atom(GEOM_ADD_DUMMY, mol, nth(mol, n));
    EXPECT_EQ(nth(mol, 2)->picked, 1u);
    pick_action(MENU_DONE_PICKING, 0, 0);
    ASSERT_EQ(mol->natoms, 4);
    AtoM *dummy = mol->lastatom;
    EXPECT_EQ(dummy->ord, 0);
    EXPECT_NEAR(dummy->coord[0], 0.0f, 1e-6f);
    EXPECT_NEAR(dummy->coord[1], 2.3f / 3.0f, 1e-6f);
    EXPECT_NEAR(dummy->coord[2], 0.1f, 1e-6f);
    for (AtoM *a = mol->firstatom; a; a = a->next)
        EXPECT_EQ(a->picked, 0u);
    EXPECT_EQ(picking_mode, 0);
    EXPECT_EQ(pick_key, -1);
    EXPECT_EQ(count_log("Picking mode done"), 1);

    enter_pick(GEOM_ADD_DUMMY, "Add dummy atom");
    click_atom(GEOM_ADD_DUMMY, mol, nth(mol, 1));
    pick_action(MENU_DONE_PICKING, 0, 0);
    EXPECT_EQ(mol->natoms, 4);
}

TEST_F(PickActionTest, DistancesAnglesAndTheirMoleculeRules)
{
    Mol *left =
        molecule_at({{8, -2.5f, 0.0f, 0.0f}, {1, -1.6f, 0.6f, 0.0f}, {1, -2.5f, 1.4f, 0.0f}});
    Mol *right = molecule_at({{18, 2.0f, 0.0f, 0.0f}});
    AtoM *o = nth(left, 1), *h1 = nth(left, 2), *h2 = nth(left, 3), *ar = nth(right, 1);

    enter_pick(GEOM_DISTANCE, "Measure distances");
    click_atom(GEOM_DISTANCE, left, o);
    click_atom(GEOM_DISTANCE, left, o); // the same atom again: ignored
    click_atom(GEOM_DISTANCE, left, h1);
    ASSERT_TRUE(left->firstdist);
    EXPECT_EQ(left->firstdist->a, o);
    EXPECT_EQ(left->firstdist->b, h1);
    EXPECT_EQ(left->firstdist->next, nullptr);
    // Across the molecules: an intermolecular distance, nothing in either molecule's list.
    click_atom(GEOM_DISTANCE, left, h2);
    click_atom(GEOM_DISTANCE, right, ar);
    ASSERT_TRUE(first_intermolecular_distance);
    EXPECT_EQ(first_intermolecular_distance->a, h2);
    EXPECT_EQ(first_intermolecular_distance->ma, left);
    EXPECT_EQ(first_intermolecular_distance->mb, right);
    EXPECT_EQ(left->firstdist->next, nullptr);
    EXPECT_EQ(right->firstdist, nullptr);
    pick_action(MENU_DONE_PICKING, 0, 0);

    // An angle refuses an atom of another molecule and goes on with the right ones.
    enter_pick(GEOM_ANGLE, "Measure angles");
    click_atom(GEOM_ANGLE, left, h1);
    click_atom(GEOM_ANGLE, right, ar);
    EXPECT_EQ(count_log("atom not in the same molecule"), 1);
    EXPECT_EQ(ar->picked, 0u);
    EXPECT_EQ(actualmol, left);
    click_atom(GEOM_ANGLE, left, o);
    click_atom(GEOM_ANGLE, left, h2);
    ASSERT_TRUE(left->firstang);
    EXPECT_EQ(left->firstang->a, h1);
    EXPECT_EQ(left->firstang->b, o);
    EXPECT_EQ(left->firstang->c, h2);
    EXPECT_EQ(right->firstang, nullptr);
    pick_action(MENU_DONE_PICKING, 0, 0);
}

TEST_F(PickActionTest, MatchFitsAsManyPairsAsTheShorterListAndRefusesAThirdMolecule)
{
    const std::vector<std::vector<float>> shape = {{6, -2.8f, -1.0f, 0.0f},
                                                   {6, -1.4f, -0.9f, 0.2f},
                                                   {8, -2.0f, 0.6f, -0.3f},
                                                   {7, -2.9f, 1.6f, 0.4f}};
    Mol *a = molecule_at(shape);
    std::vector<std::vector<float>> moved = shape;
    for (std::vector<float> &p : moved)
        p[1] += 4.0f, p[2] -= 1.0f;
    Mol *b = molecule_at(moved);
    Mol *c = molecule_at({{18, 0.0f, -2.5f, 0.0f}});
    enter_pick(GEOM_MATCH, "Match two molecules");
    // The first molecule touched is the one turned, the next one the one it is turned onto.
    for (int n = 1; n <= 4; n++)
        click_atom(GEOM_MATCH, a, nth(a, n));
    click_atom(GEOM_MATCH, b, nth(b, 1));
    click_atom(GEOM_MATCH, c, nth(c, 1)); // neither of the two: refused
    EXPECT_EQ(recorded('i'), std::vector<std::string>{"match only two molecules at once"});
    EXPECT_EQ(nth(c, 1)->picked, 0u);
    for (int n = 2; n <= 3; n++)
        click_atom(GEOM_MATCH, b, nth(b, n));
    pick_action(MENU_DONE_PICKING, 0, 0);
    EXPECT_EQ(recorded('i').size(), 1u) << testing::PrintToString(recorded('i'));
    // Three pairs: each molecule turns about the centroid of its first three picked atoms.
    float centroid[3] = {0.0f, 0.0f, 0.0f};
    for (int n = 1; n <= 3; n++)
        for (int i = 0; i < 3; i++)
            centroid[i] += nth(a, n)->coord[i] / 3.0f;
    for (int i = 0; i < 3; i++)
        EXPECT_NEAR(a->centervec[i], -centroid[i], 1e-5f);
    EXPECT_EQ(bit.manip_all, 1);
    // The copy is only moved, so every atom of A is now drawn on its partner in B.
    for (int n = 1; n <= 4; n++) {
        float ea[3], eb[3];
        drawn_position(a, nth(a, n)->coord, ea);
        drawn_position(b, nth(b, n)->coord, eb);
        for (int i = 0; i < 3; i++)
            EXPECT_NEAR(ea[i], eb[i], 1e-4f) << "atom " << n;
    }

    // A match within one molecule only has nothing to fit.
    clear_recorded_messages();
    enter_pick(GEOM_MATCH, "Match two molecules");
    click_atom(GEOM_MATCH, c, nth(c, 1));
    pick_action(MENU_DONE_PICKING, 0, 0);
    EXPECT_EQ(recorded('i'), std::vector<std::string>{"matching error"});
}

TEST_F(PickActionTest, RotationCentreIsTheMeanOfThePickedAtoms)
{
    Mol *mol = molecule_at({{8, -1.5f, 0.0f, 0.0f}, {6, 1.5f, 1.0f, 0.0f}});
    enter_pick(PICK_CENTER, "Pick atoms");
    click_atom(PICK_CENTER, mol, nth(mol, 1));
    click_atom(PICK_CENTER, mol, nth(mol, 2));
    pick_action(MENU_DONE_PICKING, 0, 0);
    EXPECT_NEAR(mol->centervec[0], 0.0f, 1e-6f);
    EXPECT_NEAR(mol->centervec[1], -0.5f, 1e-6f);
    EXPECT_NEAR(mol->centervec[2], 0.0f, 1e-6f);
}

TEST_F(PickActionTest, FreeingAMoleculeForgetsWhatWasCollectedInIt)
{
    Mol *mol = molecule_at({{8, -1.5f, 0.0f, 0.0f}, {6, 1.5f, 1.0f, 0.0f}});
    enter_pick(GEOM_ADD_DUMMY, "Add dummy atom");
    click_atom(GEOM_ADD_DUMMY, mol, nth(mol, 1));
    click_atom(GEOM_ADD_DUMMY, mol, nth(mol, 2));
    removeMolFromList(mol);
    free_mol(mol);
    actualmol = nullptr;
    Mol *other = molecule_at({{8, 0.0f, 0.0f, 0.0f}});
    pick_action(MENU_DONE_PICKING, 0, 0);
    EXPECT_EQ(other->natoms, 1); // no dummy from the freed molecule's sum
}

TEST_F(PickActionTest, SurfaceComputationRunsOnTheOnlySurfaceOrOnThePickedOne)
{
    add_mol("empty");
    action_key = SURF_GRID_VALUE;
    pick_surface(SURF_GRID_VALUE);
    EXPECT_EQ(recorded('i'),
              std::vector<std::string>{"Load or generate a molecular surface first!"});
    EXPECT_EQ(action_key, 0);
    EXPECT_EQ(picking_mode, 0);

    // The only surface gets its grid values at once.
    clear_recorded_messages();
    Surface *sp = sphere_surface();
    ASSERT_NE(sp, nullptr);
    sfac = SPHERE_VIEW_SCALE;
    mem_free(sp->val);
    sp->val = nullptr;
    action_key = SURF_GRID_VALUE;
    pick_surface(SURF_GRID_VALUE);
    EXPECT_NE(sp->val, nullptr);
    EXPECT_EQ(picking_mode, 0);
    EXPECT_EQ(pick_key, -1);
    EXPECT_EQ(action_key, 0);

    // With a second one the user picks; the click on the sphere computes there and ends the
    // mode.
    mem_free(sp->val);
    sp->val = nullptr;
    Surface *other = (Surface *)mem_calloc(1, sizeof(Surface));
    actualmol->lastsurf->next = other;
    actualmol->lastsurf = other;
    actualmol->nsurfs++;
    pick_surface(SURF_GRID_VALUE);
    EXPECT_EQ(recorded('i'), std::vector<std::string>{"Pick a surface!"});
    EXPECT_EQ(picking_mode, 1);
    EXPECT_EQ(pick_key, SURF_GRID_VALUE);
    EXPECT_EQ(count_log("Pick surface"), 1);
    EXPECT_EQ(sp->val, nullptr);
    pick_action(pick_key, 0, 0); // a corner: nothing there, still picking
    EXPECT_EQ(picking_mode, 1);
    float win[2];
    const float centre[3] = {0.0f, 0.0f, 0.0f};
    window_of(centre, win);
    pick_action(pick_key, (int)win[0], SIZE - 1 - (int)win[1]);
    EXPECT_NE(sp->val, nullptr);
    EXPECT_EQ(picking_mode, 0);
    EXPECT_EQ(pick_key, -1);
}

} // namespace
