// tests/unit/interact/test_view_math.C: the arithmetic of the view transform: decomposing
// rotations, folding the global transform into the molecules, reset, trackball coordinates,
// the projection and the molecule settings the panels show.
#include <cmath>
#include <vector>

#include "core/vecmath.h"
#include "interact/view_math.h"
#include "io/gaussian.h"
#include "tests/support/model_test.h"

namespace
{

const double PI = 3.141592653589793;

void euler(float q[4], double x, double y, double z, double angle_rad)
{
    float axis[3] = {(float)x, (float)y, (float)z};
    axis_to_euler(axis, (float)angle_rad, q);
}

void expect_same_rotation(const float a[4], const float b[4], float tol)
{
    Matrix ma, mb;
    build_rotmatrix(ma, a);
    build_rotmatrix(mb, b);
    for (int j = 0; j < 4; j++)
        for (int i = 0; i < 4; i++)
            EXPECT_NEAR(ma[j][i], mb[j][i], tol) << "element " << j << "," << i;
}

// Water and a second small molecule, each with its own centre.
void two_molecules(void)
{
    add_mol("water");
    add_atom(8, 0.0f, 0.0f, 0.1173f);
    add_atom(1, 0.0f, 0.7572f, -0.4692f);
    add_atom(1, 0.0f, -0.7572f, -0.4692f);
    center_of_mass();
    add_mol("hcn");
    add_atom(1, 2.0f, 1.0f, 0.5f);
    add_atom(6, 3.06f, 1.0f, 0.5f);
    add_atom(7, 4.2f, 1.0f, 0.5f);
    center_of_mass();
    actualmol = firstmol;
}

std::vector<float> drawn_positions(void)
{
    std::vector<float> out;
    for (Mol *mol = firstmol; mol; mol = mol->next)
        for (AtoM *a = mol->firstatom; a; a = a->next) {
            float eye[3];
            drawn_position(mol, a->coord, eye);
            out.insert(out.end(), eye, eye + 3);
        }
    return out;
}

using ViewMathTest = ModelTest;

TEST_F(ViewMathTest, GetRotationRecoversEveryRotation)
{
    // Axes in the y-z plane (x component 0) and half turns (w 0) defeat an x-first
    // decomposition; every one must come back as the same rotation.
    struct Case {
        double x, y, z, angle_deg;
    };
    const Case cases[] = {{1, 0, 0, 30},   {0, 1, 0, 30},      {0, 0, 1, 30},     {0, 1, 1, 50},
                          {0, 1, -1, 120}, {0, 0.6, 0.8, 179}, {0, 1, 0, 180},    {0, 0, 1, 180},
                          {1, 0, 0, 180},  {1, 1, 1, 90},      {-1, 2, 0.5, 250}, {0, 1, 0, -90},
                          {1, 0, 0, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " " << c.y << " " << c.z << " " << c.angle_deg);
        float q[4], back[4];
        euler(q, c.x, c.y, c.z, c.angle_deg * PI / 180.0);
        Matrix rot;
        build_rotmatrix(rot, q);
        get_rotation(rot, back);
        expect_same_rotation(q, back, 2e-6f);
        // The same quaternion up to sign, of unit length.
        float dot = q[0] * back[0] + q[1] * back[1] + q[2] * back[2] + q[3] * back[3];
        EXPECT_NEAR(std::fabs(dot), 1.0f, 1e-6f);
    }
}

TEST_F(ViewMathTest, GetRotationKeepsTheClassicSignWhereXIsLarge)
{
    float q[4], back[4];
    euler(q, 0.9, -0.3, 0.2, 1.1);
    Matrix rot;
    build_rotmatrix(rot, q);
    get_rotation(rot, back);
    for (int k = 0; k < 4; k++)
        EXPECT_NEAR(back[k], q[k], 1e-6f);
    float t[3];
    rot[3][0] = 1.5f, rot[3][1] = -2.0f, rot[3][2] = 0.25f;
    get_translation(rot, t);
    EXPECT_EQ(t[0], 1.5f);
    EXPECT_EQ(t[1], -2.0f);
    EXPECT_EQ(t[2], 0.25f);
}

TEST_F(ViewMathTest, LeavingManipulateAllKeepsEveryAtomWhereItIsDrawn)
{
    // Turns about many axes, the y-z plane included, with translations and zoom between.
    struct Turn {
        double x, y, z, angle_deg;
        float tx, ty;
    };
    const Turn turns[] = {{0, 1, 0, 90, 0.1f, 0.0f},  {0, 0, 1, 45, 0.0f, -0.2f},
                          {0, 1, 1, 135, 0.3f, 0.1f}, {0, 1, -1, 180, 0.0f, 0.0f},
                          {1, 0, 0, 60, -0.1f, 0.2f}, {0, 0.3, 0.9, 170, 0.05f, 0.05f},
                          {1, 1, 0, 200, 0.0f, 0.1f}, {0, 0, 1, 180, 0.2f, -0.1f}};
    for (const Turn &turn : turns) {
        SCOPED_TRACE(testing::Message()
                     << turn.x << " " << turn.y << " " << turn.z << " " << turn.angle_deg);
        reset_all_globals();
        two_molecules();
        sfac = 0.13f;
        firstmol->tvec[0] = 1.0f;
        firstmol->next->tvec[1] = -2.0f;
        euler(firstmol->next->rvec, 0.0, 0.0, 1.0, 0.7);
        bit.manip_all = 1;
        float q[4];
        euler(q, turn.x, turn.y, turn.z, turn.angle_deg * PI / 180.0);
        apply_rotation(q);
        const float t[3] = {turn.tx, turn.ty, 0.05f};
        apply_translation(t);
        std::vector<float> before = drawn_positions();
        reset_globals();
        bit.manip_all = 0;
        std::vector<float> after = drawn_positions();
        ASSERT_EQ(before.size(), after.size());
        for (size_t i = 0; i < before.size(); i++)
            EXPECT_NEAR(after[i], before[i], 1e-5f) << "coordinate " << i;
        EXPECT_EQ(global_rot[3], 1.0f);
        EXPECT_EQ(global_trans[0], 0.0f);
    }
}

TEST_F(ViewMathTest, ManyGlobalTurnsInARowFoldWithoutMovingTheMolecules)
{
    two_molecules();
    bit.manip_all = 1;
    for (int i = 0; i < 40; i++) {
        float q[4];
        euler(q, 0.0, std::cos(i * 0.4), std::sin(i * 0.4), 0.3 + 0.1 * i);
        apply_rotation(q);
    }
    std::vector<float> before = drawn_positions();
    reset_globals();
    std::vector<float> after = drawn_positions();
    for (size_t i = 0; i < before.size(); i++)
        EXPECT_NEAR(after[i], before[i], 1e-5f) << "coordinate " << i;
}

TEST_F(ViewMathTest, ResetInManipulateAllRecentresEveryMolecule)
{
    two_molecules();
    bit.manip_all = 1;
    firstmol->tvec[0] = 3.0f;
    firstmol->next->rvec[0] = 0.6f, firstmol->next->rvec[3] = 0.8f;
    global_trans[1] = 0.4f;
    global_rot[2] = 0.6f, global_rot[3] = 0.8f;
    reset();
    for (Mol *mol = firstmol; mol; mol = mol->next) {
        // The centre of mass is drawn at the origin, VIEWER_DISTANCE before the viewer.
        float com[3] = {-mol->centervec[0], -mol->centervec[1], -mol->centervec[2]};
        float eye[3];
        drawn_position(mol, com, eye);
        EXPECT_NEAR(eye[0], 0.0f, 1e-6f);
        EXPECT_NEAR(eye[1], 0.0f, 1e-6f);
        EXPECT_NEAR(eye[2], -VIEWER_DISTANCE, 1e-6f);
        EXPECT_EQ(mol->rvec[3], 1.0f);
    }
    EXPECT_EQ(global_trans[1], 0.0f);
    EXPECT_EQ(global_rot[3], 1.0f);
    EXPECT_FLOAT_EQ(sfac, FIT_FILL / view_radius()); // both molecules fill the window
}

TEST_F(ViewMathTest, ReadingFitsTheMoleculesToTheWindow)
{
    // Imidazole: its atoms lie within 2.24 A of the centre of mass; the bounding sphere (0.6 A
    // beyond) fills 80 % of the smaller side, so 0.8 / 2.84 of the two units it spans.
    read_gauss(test_data("gaussian/g98_NIST_CCCBDB_1himidaz_m21b0.out").c_str());
    ASSERT_NE(actualmol, nullptr);
    float farthest = 0.0f;
    for (const AtoM *a = actualmol->firstatom; a; a = a->next) {
        float d2 = 0.0f;
        for (int i = 0; i < 3; i++)
            d2 += (a->coord[i] + actualmol->centervec[i]) * (a->coord[i] + actualmol->centervec[i]);
        farthest = std::fmax(farthest, std::sqrt(d2));
    }
    EXPECT_NEAR(farthest, 2.24f, 0.05f);
    EXPECT_FLOAT_EQ(sfac, FIT_FILL / (farthest + FIT_ATOM_MARGIN));
    const float one = sfac;
    // A molecule read later that is larger fits the union, so both stay comparable; a narrow
    // window fits its width.
    Mol *big = add_mol("line");
    add_atom(6, -5.0f, 0.0f, 0.0f);
    add_atom(6, 5.0f, 0.0f, 0.0f);
    reset();
    EXPECT_FLOAT_EQ(sfac, FIT_FILL / (5.0f + FIT_ATOM_MARGIN));
    view_aspect = 0.5f;
    reset();
    EXPECT_FLOAT_EQ(sfac, 0.5f * FIT_FILL / (5.0f + FIT_ATOM_MARGIN));
    view_aspect = 1.0f;
    // Off, the scale stays where the user left it.
    free_mol(big);
    set_fit_view(0);
    sfac = 0.1f;
    reset();
    EXPECT_EQ(sfac, 0.1f);
    set_fit_view(1);
    reset();
    EXPECT_FLOAT_EQ(sfac, one);
}

TEST_F(ViewMathTest, ResetAndFlipWithoutAMoleculeOnlyLog)
{
    reset();
    flip("x", 0.1f);
    EXPECT_EQ(recorded('l'),
              (std::vector<std::string>{"No molecule loaded", "no molecule loaded!"}));
}

TEST_F(ViewMathTest, CenterOfMassOfWaterLiesNearTheOxygen)
{
    add_mol("water");
    add_atom(8, 0.0f, 0.0f, 0.0f);
    add_atom(1, 0.0f, 0.7572f, 0.5865f);
    add_atom(1, 0.0f, -0.7572f, 0.5865f);
    center_of_mass();
    const double mass = element[8].mass + 2.0 * element[1].mass;
    EXPECT_NEAR(actualmol->mass, 18.015, 0.01);
    EXPECT_NEAR(actualmol->mass, mass, 1e-4);
    EXPECT_NEAR(actualmol->centervec[2], -2.0 * element[1].mass * 0.5865 / mass, 1e-6);
    EXPECT_NEAR(actualmol->centervec[1], 0.0f, 1e-7f);

    add_mol("dummies");
    add_atom(0, 1.0f, 2.0f, 3.0f);
    center_of_mass();
    EXPECT_EQ(actualmol->mass, 0.0f);
    EXPECT_EQ(actualmol->centervec[0], 0.0f);
}

TEST_F(ViewMathTest, TranslationFollowsTheMouseAtAnyZoom)
{
    add_mol(nullptr);
    sfac = 0.25f;
    const float t[3] = {0.5f, -0.25f, 0.0f};
    apply_translation(t);
    EXPECT_FLOAT_EQ(actualmol->tvec[0], 2.0f);
    EXPECT_FLOAT_EQ(actualmol->tvec[1], -1.0f);
    bit.manip_all = 1;
    apply_translation(t);
    EXPECT_FLOAT_EQ(global_trans[0], 0.5f);
    EXPECT_FLOAT_EQ(actualmol->tvec[0], 2.0f);
}

TEST_F(ViewMathTest, WindowPixelsBecomeTrackballCoordinates)
{
    float wx, wy;
    u_to_world(0, 0, 800, 600, &wx, &wy);
    EXPECT_FLOAT_EQ(wx, -1.0f);
    EXPECT_FLOAT_EQ(wy, 1.0f);
    u_to_world(800, 600, 800, 600, &wx, &wy);
    EXPECT_FLOAT_EQ(wx, 1.0f);
    EXPECT_FLOAT_EQ(wy, -1.0f);
    trackballcenter[0] = 0.5f;
    trackballcenter[1] = -0.25f;
    u_to_world(400, 300, 800, 600, &wx, &wy);
    EXPECT_FLOAT_EQ(wx, -0.5f);
    EXPECT_FLOAT_EQ(wy, 0.25f);
}

TEST_F(ViewMathTest, TrackballCentreIsWhereTheMoleculeStandsOnScreen)
{
    add_mol(nullptr);
    actualmol->tvec[0] = 5.0f; // 0.5 world units right of the origin at sfac 0.1
    float c[2];
    trackball_center_of(actualmol, 0, 1, 800, 400, c);
    // 30-degree field of view, the viewer 3.73 away, aspect 2.
    const double expected = 0.5 / std::tan(15.0 * PI / 180.0) / 2.0 / VIEWER_DISTANCE;
    EXPECT_NEAR(c[0], expected, 1e-5);
    EXPECT_NEAR(c[1], 0.0, 1e-6);
    trackball_center_of(actualmol, 0, 0, 800, 400, c);
    EXPECT_NEAR(c[0], 0.25, 1e-6); // orthographic: x from -2 to 2
    bit.manip_all = 1;
    trackball_center_of(actualmol, 0, 1, 800, 400, c);
    EXPECT_EQ(c[0], 0.0f);
    trackball_center_of(actualmol, 1, 1, 800, 400, c);
    EXPECT_NEAR(c[0], expected, 1e-5);
}

TEST_F(ViewMathTest, BothProjectionsCentreTheOriginAtComparableSize)
{
    const float origin[3] = {0.0f, 0.0f, -VIEWER_DISTANCE};
    const float top[3] = {0.0f, 1.0f, -VIEWER_DISTANCE};
    for (int persp = 0; persp < 2; persp++) {
        SCOPED_TRACE(persp);
        float win[2];
        project_to_window(origin, persp, 640, 480, win);
        EXPECT_NEAR(win[0], 320.0f, 1e-3f);
        EXPECT_NEAR(win[1], 240.0f, 1e-3f);
        project_to_window(top, persp, 640, 480, win);
        EXPECT_NEAR(win[1], 480.0f, 1.0f); // one world unit up reaches the top edge
    }
}

TEST_F(ViewMathTest, NextMoleculeCyclesAndSettingsFollowTheCurrentOne)
{
    add_mol("one");
    EXPECT_EQ(next_molecule(), nullptr);
    Mol *one = firstmol;
    Mol *two = add_mol("two");
    Mol *three = add_mol("three");
    actualmol = one;
    EXPECT_EQ(next_molecule(), two);
    actualmol = two;
    EXPECT_EQ(next_molecule(), three);
    actualmol = three;
    EXPECT_EQ(next_molecule(), one);

    choose_model(3);
    EXPECT_EQ(three->spacefill, 1);
    EXPECT_EQ(three->sticks, 0);
    EXPECT_EQ(model_radio_value(three), 3);
    two->wire_model = 1, two->sticks = 0, two->suppress_H = 1, two->sc_freq_ar = 10.0f;
    actualmol = two;
    actualsurf = nullptr;
    update_interface_flags();
    EXPECT_EQ(bit.wire_model, 1);
    EXPECT_EQ(bit.spacefill, 0);
    EXPECT_EQ(bit.suppress_H, 1);
    EXPECT_FLOAT_EQ(sc_freq_ar, 2.0f);
    EXPECT_EQ(cubemax, 0.0f);
    EXPECT_EQ(model_radio_value(two), 0);
}

} // namespace
