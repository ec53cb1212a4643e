// tests/unit/interact/test_annotations.C: the arithmetic of the annotations against geometry
// worked out here: angle sectors whose arc points must lie on the circle at equal steps, the
// dihedral's sector across the bond, arrows, the dipole shaft, moved points of two molecules,
// the text of atom labels, the turn of stroke text, and the order of a molecule's properties.
#include <cmath>
#include <string>
#include <vector>

#include "core/alloc.h"
#include "core/vecmath.h"
#include "interact/annotate_math.h"
#include "interact/view_math.h"
#include "surface/cutplane.h"
#include "tests/support/model_test.h"

namespace
{

using AnnotationTest = ModelTest;

const double PI = 3.141592653589793;

// Angle in degrees at b between b->p and b->q, computed in double.
double angle_between(const float *p, const float *b, const float *q)
{
    double u[3], v[3], uv = 0.0, uu = 0.0, vv = 0.0;
    for (int i = 0; i < 3; i++) {
        u[i] = (double)p[i] - b[i];
        v[i] = (double)q[i] - b[i];
        uv += u[i] * v[i];
        uu += u[i] * u[i];
        vv += v[i] * v[i];
    }
    double c = uv / std::sqrt(uu * vv);
    c = c > 1.0 ? 1.0 : (c < -1.0 ? -1.0 : c);
    return std::acos(c) * 180.0 / PI;
}

double distance(const float *p, const float *q)
{
    double s = 0.0;
    for (int i = 0; i < 3; i++)
        s += ((double)p[i] - q[i]) * ((double)p[i] - q[i]);
    return std::sqrt(s);
}

TEST_F(AnnotationTest, EndPointLiesAtTheGivenDistanceTowardsTheSecondPoint)
{
    struct Case {
        float a[3], b[3], l;
        float x[3];
    };
    const Case cases[] = {
        {{0, 0, 0}, {2, 0, 0}, 0.5f, {0.5f, 0, 0}},
        {{1, 1, 1}, {1, 1, -3}, 0.5f, {1, 1, 0.5f}},
        {{0, 0, 0}, {3, 4, 0}, 10.0f, {6, 8, 0}}, // beyond b
        {{1, 2, 3}, {1, 2, 3}, 0.5f, {0, 0, 0}},  // no direction: the origin
    };
    for (const Case &c : cases) {
        float x[3];
        getEndPoint(c.a, c.b, c.l, x);
        for (int i = 0; i < 3; i++)
            EXPECT_NEAR(x[i], c.x[i], 1e-6) << i;
    }
}

TEST_F(AnnotationTest, HalfAngleIsOnTheBisectorAtTheRadius)
{
    const float b[3] = {1.0f, -1.0f, 2.0f};
    const float r = 0.5f;
    const float a[3] = {b[0] + r, b[1], b[2]}, c[3] = {b[0], b[1] + r, b[2]};
    float x[3];
    getHalfAngle(a, b, c, r, x);
    const float s = r / std::sqrt(2.0f);
    EXPECT_NEAR(x[0], b[0] + s, 1e-6);
    EXPECT_NEAR(x[1], b[1] + s, 1e-6);
    EXPECT_NEAR(x[2], b[2], 1e-6);
}

// The nine points of a sector run from the first arm to the second on the circle around the
// vertex, each one eighth of the angle further.
TEST_F(AnnotationTest, ArcPointsSplitTheAngleIntoEightEqualSteps)
{
    const float b[3] = {0.3f, -0.2f, 1.1f};
    for (double theta : {10.0, 60.0, 90.0, 104.5, 150.0, 179.0, 180.0}) {
        SCOPED_TRACE(theta);
        const double t = theta * PI / 180.0;
        // Arms of different lengths in a tilted plane.
        const float a[3] = {b[0] + 1.4f, b[1] + 0.0f, b[2] + 0.0f};
        const float c[3] = {b[0] + (float)(0.9 * std::cos(t)),
                            b[1] + (float)(0.9 * std::sin(t) * 0.6),
                            b[2] + (float)(0.9 * std::sin(t) * 0.8)};
        float arc[ANGLE_ARC_POINTS][3];
        angle_arc(a, b, c, 0.5f, arc);
        for (int k = 0; k < ANGLE_ARC_POINTS; k++) {
            SCOPED_TRACE(k);
            EXPECT_NEAR(distance(arc[k], b), 0.5, 1e-5);
            EXPECT_NEAR(angle_between(a, b, arc[k]), theta * k / 8.0, 0.01);
            EXPECT_NEAR(angle_between(arc[k], b, c), theta * (8 - k) / 8.0, 0.01);
        }
    }
}

TEST_F(AnnotationTest, ArcOfAnArmWithoutLengthStaysAtTheVertex)
{
    const float b[3] = {2.0f, 3.0f, 4.0f}, c[3] = {3.0f, 3.0f, 4.0f};
    float arc[ANGLE_ARC_POINTS][3];
    angle_arc(b, b, c, 0.5f, arc);
    EXPECT_NEAR(distance(arc[0], b), 0.0, 1e-6);
    EXPECT_NEAR(distance(arc[8], b), 0.5, 1e-6);
    angle_arc(b, b, b, 0.5f, arc);
    for (const auto &p : arc)
        EXPECT_NEAR(distance(p, b), 0.0, 1e-6);
}

// Butane-like chain a-b-c-d with the dihedral set by turning d about the b-c axis (x).
void chain(double phi_deg, float a[3], float b[3], float c[3], float d[3])
{
    const double p = phi_deg * PI / 180.0;
    const float ab[3] = {-0.5f, 1.2f, 0.0f}, cd[3] = {0.6f, 1.1f, 0.0f};
    b[0] = 0.2f, b[1] = 0.1f, b[2] = -0.3f;
    for (int i = 0; i < 3; i++)
        c[i] = b[i] + (i == 0 ? 1.54f : 0.0f);
    for (int i = 0; i < 3; i++)
        a[i] = b[i] + ab[i];
    d[0] = c[0] + cd[0];
    d[1] = c[1] + (float)(cd[1] * std::cos(p));
    d[2] = c[2] + (float)(cd[1] * std::sin(p));
}

TEST_F(AnnotationTest, DihedralSectorLiesAcrossTheBondAndShowsTheSignedAngle)
{
    for (double phi : {60.0, -60.0, 120.0, -150.0, 179.0, 5.0}) {
        SCOPED_TRACE(phi);
        float a[3], b[3], c[3], d[3], ap[3], m[3], dp[3];
        chain(phi, a, b, c, d);
        const float got = torsion_sector(a, b, c, d, ap, m, dp);
        // The chain turns d right-handed about b -> c (+x) from the side of a.
        EXPECT_NEAR(got, phi, 0.01);
        EXPECT_NEAR(m[0], b[0] + 0.77f, 1e-5);
        // Both projections lie in the plane through the middle perpendicular to the bond...
        EXPECT_NEAR(ap[0], m[0], 1e-5);
        EXPECT_NEAR(dp[0], m[0], 1e-5);
        // ... and keep their distance from the axis, so the sector's angle is the dihedral's.
        EXPECT_NEAR(angle_between(ap, m, dp), std::fabs(phi), 0.01);
    }
}

TEST_F(AnnotationTest, DihedralOfAtomsOnOneSpotKeepsThePoints)
{
    const float b[3] = {1.0f, 1.0f, 1.0f}, a[3] = {0.0f, 1.0f, 1.0f}, d[3] = {1.0f, 2.0f, 1.0f};
    float ap[3], m[3], dp[3];
    EXPECT_EQ(torsion_sector(a, b, b, d, ap, m, dp), 0.0f);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(ap[i], a[i]);
        EXPECT_EQ(dp[i], d[i]);
        EXPECT_EQ(m[i], b[i]);
    }
}

TEST_F(AnnotationTest, ArrowsEndInAConeOfFixedLengthBeyondTheTip)
{
    const float from[3] = {1.0f, 2.0f, 3.0f};
    const Vector along = {0.0f, 3.0f, 4.0f};
    float tip[3], cone[3];
    arrow_tip(from, &along, 0.5f, tip);
    EXPECT_NEAR(tip[1], 3.5f, 1e-6);
    EXPECT_NEAR(tip[2], 5.0f, 1e-6);
    ASSERT_EQ(arrow_cone_end(from, tip, cone), 1);
    EXPECT_NEAR(distance(tip, cone), ARROW_CONE_LENGTH, 1e-6);
    EXPECT_NEAR(cone[1], 3.5f + 0.6f * ARROW_CONE_LENGTH, 1e-6);
    EXPECT_NEAR(cone[2], 5.0f + 0.8f * ARROW_CONE_LENGTH, 1e-6);
    // An atom that does not move has no arrow direction: no cone, no NaN.
    const Vector still = {0.0f, 0.0f, 0.0f};
    arrow_tip(from, &still, 0.5f, tip);
    EXPECT_EQ(arrow_cone_end(from, tip, cone), 0);
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(cone[i], from[i]);
}

TEST_F(AnnotationTest, DipoleShaftIsScaledAboutItsMiddle)
{
    Dipole d = {{-1.0f, 0.0f, 2.0f}, {1.0f, 2.0f, 2.0f}, 0.0f};
    struct Case {
        float scale;
        float start[3], end[3];
    };
    const Case cases[] = {{1.0f, {-1, 0, 2}, {1, 2, 2}},
                          {2.0f, {-2, -1, 2}, {2, 3, 2}},
                          {0.5f, {-0.5f, 0.5f, 2}, {0.5f, 1.5f, 2}},
                          {0.0f, {0, 1, 2}, {0, 1, 2}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.scale);
        float s[3], e[3];
        dipole_shaft(&d, c.scale, s, e);
        for (int i = 0; i < 3; i++) {
            EXPECT_NEAR(s[i], c.start[i], 1e-6);
            EXPECT_NEAR(e[i], c.end[i], 1e-6);
        }
    }
    // A new molecule shows the arrow as long as the dipole (dialog value 0.5, doubled).
    EXPECT_EQ(add_mol("m")->sc_dipole_ar, 1.0f);
}

TEST_F(AnnotationTest, MovedPointsUseEachMoleculesOwnTransform)
{
    Mol *ma = add_mol("a");
    AtoM *a = add_atom(6, 1.0f, 0.0f, 0.0f);
    Mol *mb = add_mol("b");
    AtoM *b = add_atom(8, 0.0f, 2.0f, 0.5f);
    // ma: moved by (0, 0, 1); mb: centred, then half a turn about z, then moved by (3, 0, 0).
    ma->tvec[2] = 1.0f;
    mb->centervec[0] = -1.0f;
    const float half_turn[4] = {0.0f, 0.0f, 1.0f, 0.0f};
    for (int i = 0; i < 4; i++)
        mb->rvec[i] = half_turn[i];
    mb->tvec[0] = 3.0f;
    add_intermolecular_distance(a, ma, b, mb);
    float p[3], q[3];
    getMovedPoints(first_intermolecular_distance, p, q);
    const float want_p[3] = {1.0f, 0.0f, 1.0f};
    const float want_q[3] = {3.0f + 1.0f, -2.0f, 0.5f}; // (x, y) = -(0 - 1, 2)
    for (int i = 0; i < 3; i++) {
        EXPECT_NEAR(p[i], want_p[i], 1e-5) << i;
        EXPECT_NEAR(q[i], want_q[i], 1e-5) << i;
    }
}

TEST_F(AnnotationTest, LabelsAreLiftedOutOfTheAtomSpheres)
{
    Mol *mol = add_mol("m");
    struct Case {
        int wire, spacefill;
        float lift;
    };
    const Case cases[] = {{1, 0, 0.0f}, {1, 1, 0.0f}, {0, 1, 2.0f}, {0, 0, 0.5f}};
    for (const Case &c : cases) {
        mol->wire_model = c.wire;
        mol->spacefill = c.spacefill;
        EXPECT_EQ(label_lift(mol), c.lift) << c.wire << c.spacefill;
    }
}

TEST_F(AnnotationTest, HiddenHydrogensAndSideChainsGetNoLabel)
{
    Mol *mol = add_mol("m");
    AtoM *h = add_atom(1, 0, 0, 0), *c = add_atom(6, 0, 0, 0);
    c->main = 1;
    AtoM *side = add_atom(8, 0, 0, 0);
    struct Case {
        int suppress_H, residues;
        int h, c, side;
    };
    const Case cases[] = {{0, 0, 1, 1, 1}, {1, 0, 0, 1, 1}, {0, 1, 0, 1, 0}, {1, 1, 0, 1, 0}};
    for (const Case &k : cases) {
        mol->suppress_H = k.suppress_H;
        mol->residues = k.residues;
        SCOPED_TRACE(k.suppress_H * 10 + k.residues);
        EXPECT_EQ(label_shown(mol, h), k.h);
        EXPECT_EQ(label_shown(mol, c), k.c);
        EXPECT_EQ(label_shown(mol, side), k.side);
    }
}

TEST_F(AnnotationTest, AtomLabelTextHasSymbolNumberChargeAndSpin)
{
    Mol *mol = add_mol("m");
    add_atom(6, 0, 0, 0);
    add_atom(6, 0, 0, 0);
    AtoM *o = add_atom(8, 0, 0, 0);
    o->charge = -0.41236f;
    o->spin = 0.125f;
    struct Case {
        int labels, charges, spins;
        const char *text;
    };
    const Case cases[] = {
        {0, 0, 0, " "},
        {1, 0, 0, " O 3"},
        {0, 1, 0, "  -0.412"},
        {0, 0, 1, "  0.125"},
        {1, 1, 1, " O 3 -0.412 0.125"},
    };
    for (const Case &c : cases) {
        mol->labels = c.labels;
        mol->atm_char = c.charges;
        mol->atm_spin = c.spins;
        char text[64];
        atom_label_text(mol, o, text, sizeof text);
        EXPECT_STREQ(text, c.text);
    }
    // A short buffer gets a terminated beginning of the text.
    char small[6];
    atom_label_text(mol, o, small, sizeof small);
    EXPECT_STREQ(small, " O 3 ");
    o->charge = 12.5f; // wider than five characters: the field grows
    mol->labels = mol->atm_spin = 0;
    char text[64];
    atom_label_text(mol, o, text, sizeof text);
    EXPECT_STREQ(text, "  12.500");
}

// The stroke text's turn undoes the model-view's rotation: together they only scale (by the
// square of the model-view's scale), so the text faces the viewer wherever the scene turned.
TEST_F(AnnotationTest, FacingMatrixTurnsTextToTheViewer)
{
    Matrix mv;
    mat_identity(mv);
    mat_translate(mv, 0.3f, -0.2f, -3.7f);
    mat_scale(mv, 0.4f, 0.4f, 0.4f);
    mat_rotate_deg(mv, 37.0f, 0.48f, 0.6f, 0.64f);
    Matrix facing, product;
    facing_matrix(mv, facing);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(facing[i][3], 0.0f);
        EXPECT_EQ(facing[3][i], 0.0f);
    }
    mat_mult(mv, facing, product);
    for (int col = 0; col < 3; col++)
        for (int row = 0; row < 3; row++)
            EXPECT_NEAR(product[col][row], col == row ? 0.16f : 0.0f, 1e-6) << col << row;
}

TEST_F(AnnotationTest, PropertiesAreDrawnInTheirFixedOrder)
{
    Mol *mol = add_mol("m");
    AtoM *a = add_atom(6, 0, 0, 0), *b = add_atom(6, 1, 0, 0);
    int steps[PROPERTY_STEP_COUNT];
    EXPECT_EQ(property_steps(mol, 0, steps), 0);
    EXPECT_EQ(property_steps(nullptr, 0, steps), 0);

    add_distance(a, b);
    Surface surf = {};
    mol->firstsurf = &surf;
    float plane_value = 0.0f, *row = &plane_value, **rows = &row;
    mol->cube_value = &rows;
    mol->cubeplanes = 1;
    Vector displacement[2] = {{0, 0, 1}, {0, 0, -1}};
    Vibration vib = {"A1", 1000.0f, displacement, 0.0f};
    mol->vibration = mol->freq_arrow = &vib;
    mol->n_frequencies = 1;
    mol->show_freq_arrow = 1;
    Dipole dipole = {};
    mol->dipole = &dipole;
    mol->show_dipole = 1;
    // The records above live on this stack: the molecule lets go of them however the test ends.
    struct Release {
        Mol *mol, *project;
        ~Release()
        {
            mol->firstsurf = nullptr;
            mol->cube_value = nullptr;
            mol->freq_arrow = mol->vibration = nullptr;
            mol->dipole = nullptr;
            project_mol = project;
        }
    } release = {mol, project_mol};
    project_mol = mol;

    struct Case {
        int solid, dragging;
        int arrows;
    };
    const Case cases[] = {{0, 0, PROPERTY_FREQ_ARROWS},
                          {1, 0, PROPERTY_SOLID_FREQ_ARROWS},
                          {1, 1, PROPERTY_FREQ_ARROWS}};
    for (const Case &c : cases) {
        bit.solid_arrow = c.solid;
        ASSERT_EQ(property_steps(mol, c.dragging, steps), 6);
        const std::vector<int> got(steps, steps + 6);
        const std::vector<int> want = {PROPERTY_MEASURES, PROPERTY_SURFACES, PROPERTY_CUBEPLANES,
                                       c.arrows,          PROPERTY_DIPOLE,   PROPERTY_2DGRID};
        EXPECT_EQ(got, want);
    }

    // Each condition alone takes its step away.
    mol->n_frequencies = 0;
    mol->show_dipole = 0;
    mol->cubeplanes = 0;
    project_mol = nullptr;
    ASSERT_EQ(property_steps(mol, 0, steps), 2);
    EXPECT_EQ(steps[0], PROPERTY_MEASURES);
    EXPECT_EQ(steps[1], PROPERTY_SURFACES);
}

} // namespace
