// tests/unit/interact/test_pick_math.C: the pick ray and its hits: spheres of every model,
// bond cylinders with one, two and three axes, triangles, clipped surfaces, hidden atoms, and
// the nearest hit over several molecules through the full pixel-to-molecule transform. The
// expected ray parameters are worked out by hand from the geometry of each case.
#include <cmath>
#include <string>

#include "core/vecmath.h"
#include "interact/pick_math.h"
#include "interact/view_math.h"
#include "io/cif.h"
#include "tests/support/model_test.h"

namespace
{

using PickMathTest = ModelTest;

// A vertical ray from z = +10 down to z = -10 through (x, y): parameter u is at z = 10 - 20 u.
struct DownRay {
    float start[3], end[3];
    DownRay(float x, float y) : start{x, y, 10.0f}, end{x, y, -10.0f} {}
};

float u_at_height(float z) { return (10.0f - z) / 20.0f; }

void set_model(Mol *mol, int model)
{
    mol->wire_model = model == 0;
    mol->sticks = model == 1;
    mol->ball_and_stick = model == 2;
    mol->spacefill = model == 3;
}

TEST_F(PickMathTest, RayEntersTheAtomSphereOfEveryModel)
{
    Mol *mol = add_mol("o");
    AtoM *o = add_atom(8, 0.0f, 0.0f, 0.0f);
    const float rvdw = element[8].rvdw;
    struct Case {
        int model;
        float radius;
    };
    const Case cases[] = {
        {0, 0.1f}, {1, 0.5f * pick_bond_factor}, {2, rvdw * pick_vdw_factor}, {3, rvdw}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.model);
        set_model(mol, c.model);
        EXPECT_FLOAT_EQ(getRadius(mol, o), c.radius);
        // Straight through the centre the ray enters at z = r; off centre by x at
        // z = sqrt(r^2 - x^2); beyond the radius it misses.
        const float x = 0.6f * c.radius;
        struct Shot {
            float x;
            float z; // height of the entry point, NAN for a miss
        };
        const Shot shots[] = {
            {0.0f, c.radius}, {x, std::sqrt(c.radius * c.radius - x * x)}, {1.01f * c.radius, NAN}};
        for (const Shot &s : shots) {
            DownRay ray(s.x, 0.0f);
            float ratio = -1.0f;
            AtoM *hit = pickAtom(mol, ray.start, ray.end, &ratio);
            if (std::isnan(s.z)) {
                EXPECT_EQ(hit, nullptr) << "x " << s.x;
                EXPECT_EQ(ratio, -1.0f);
            } else {
                EXPECT_EQ(hit, o) << "x " << s.x;
                // Float cancellation in the discriminant: 1e-5 of a 20 A ray is 2e-4 A.
                EXPECT_NEAR(ratio, u_at_height(s.z), 1e-5f) << "x " << s.x;
            }
        }
    }
    mol->wire_model = mol->sticks = mol->ball_and_stick = mol->spacefill = 0;
    EXPECT_EQ(getRadius(mol, o), -1.0f);
    DownRay ray(0.0f, 0.0f);
    float ratio = 1.0f;
    EXPECT_EQ(pickAtom(mol, ray.start, ray.end, &ratio), nullptr);
}

TEST_F(PickMathTest, NearerOfTwoAtomsOnTheRayWinsAndAtomsBehindTheNearPlaneDoNot)
{
    Mol *mol = add_mol("two");
    set_model(mol, 3);
    add_atom(6, 0.0f, 0.0f, -3.0f);
    AtoM *upper = add_atom(6, 0.0f, 0.0f, 2.0f);
    AtoM *above = add_atom(6, 0.0f, 0.0f, 11.0f); // the ray starts inside it: no entry ahead
    ASSERT_TRUE(above);
    DownRay ray(0.0f, 0.0f);
    float ratio = 1.0f;
    EXPECT_EQ(pickAtom(mol, ray.start, ray.end, &ratio), upper);
    EXPECT_NEAR(ratio, u_at_height(2.0f + element[6].rvdw), 1e-6f);
}

// A bond along +x from (0, 0, 0) to (2, 0, 0), seen from above. Its frame's x axis, along which
// multiple bonds spread, lies along world -y, so the axes sit at y = 0, +-0.13 or 0, +-0.18.
TEST_F(PickMathTest, RayHitsTheCylindersOfSingleDoubleAndTripleBonds)
{
    Mol *mol = add_mol("bond");
    AtoM *a = add_atom(6, 0.0f, 0.0f, 0.0f);
    AtoM *b = add_atom(6, 2.0f, 0.0f, 0.0f);
    Bond *bond = add_bond(a, b);
    mol->nbonds = 1;
    set_model(mol, 2);
    mol->multiple_bonds = 1;
    // Atoms out of the way: only the bond's cylinders are tested.
    const float r = 0.5f * pick_bond_factor;
    struct Case {
        short type;
        int multiple;
        float y;    // where the ray crosses the bond's middle
        float axis; // y of the axis it hits, NAN for a miss
    };
    const Case cases[] = {
        {BOND_SINGLE, 1, 0.0f, 0.0f},     {BOND_SINGLE, 1, 0.13f, NAN},
        {BOND_DOUBLE, 1, 0.0f, NAN},      {BOND_DOUBLE, 1, 0.13f, 0.13f},
        {BOND_DOUBLE, 1, -0.15f, -0.13f}, {BOND_DOUBLE, 0, 0.0f, 0.0f},
        {BOND_TRIPLE, 1, 0.0f, 0.0f},     {BOND_TRIPLE, 1, 0.19f, 0.18f},
        {BOND_TRIPLE, 1, -0.18f, -0.18f}, {BOND_TRIPLE, 1, 0.09f, NAN},
        {BOND_HYDROGEN, 1, 0.13f, NAN},   {BOND_TRIPLE, 0, 0.18f, NAN},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " multiple " << c.multiple << " y " << c.y);
        bond->type = c.type;
        mol->multiple_bonds = c.multiple;
        mol->h_bond = 1;
        DownRay ray(1.0f, c.y);
        float ratio = -1.0f;
        Bond *hit = pickBond(mol, ray.start, ray.end, &ratio);
        if (std::isnan(c.axis)) {
            EXPECT_EQ(hit, nullptr);
            continue;
        }
        ASSERT_EQ(hit, bond);
        const float off = c.y - c.axis;
        EXPECT_NEAR(ratio, u_at_height(std::sqrt(r * r - off * off)), 2e-6f);
    }
    // Past either end of the bond the ray misses; a sloping ray still hits where it crosses.
    bond->type = BOND_SINGLE;
    for (float x : {-0.2f, 2.2f}) {
        DownRay ray(x, 0.0f);
        float ratio = 1.0f;
        EXPECT_EQ(pickBond(mol, ray.start, ray.end, &ratio), nullptr) << x;
    }
    float start[3] = {0.0f, -10.0f, 10.0f}, end[3] = {2.0f, 10.0f, -10.0f};
    float ratio = 1.0f;
    EXPECT_EQ(pickBond(mol, start, end, &ratio), bond);
    // Closest approach at u = 0.5 (x = 1, y = 0, z = 0); entry where the distance to the axis,
    // sqrt(y^2 + z^2) = 20 sqrt(2) |u - 0.5|, is r.
    EXPECT_NEAR(ratio, 0.5f - r / (20.0f * std::sqrt(2.0f)), 2e-6f);
}

TEST_F(PickMathTest, BondRadiusFollowsTheModelAndSpaceFillingHasNoBonds)
{
    Mol *mol = add_mol("bond");
    AtoM *a = add_atom(6, 0.0f, 0.0f, 0.0f);
    AtoM *b = add_atom(6, 0.0f, 2.0f, 0.0f);
    Bond *bond = add_bond(a, b);
    struct Case {
        int model;
        float radius; // NAN: nothing to hit
    };
    const Case cases[] = {
        {0, 0.1f}, {1, 0.5f * pick_bond_factor}, {2, 0.5f * pick_bond_factor}, {3, NAN}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.model);
        set_model(mol, c.model);
        DownRay ray(0.0f, 1.0f);
        float ratio = -1.0f;
        Bond *hit = pickBond(mol, ray.start, ray.end, &ratio);
        if (std::isnan(c.radius)) {
            EXPECT_EQ(hit, nullptr);
        } else {
            EXPECT_EQ(hit, bond);
            EXPECT_NEAR(ratio, u_at_height(c.radius), 1e-6f);
        }
    }
}

TEST_F(PickMathTest, HiddenHydrogensAndSideChainsCannotBePicked)
{
    Mol *mol = add_mol("oh");
    set_model(mol, 2);
    AtoM *o = add_atom(8, 0.0f, 0.0f, 0.0f);
    AtoM *h = add_atom(1, 0.0f, 0.0f, 1.0f); // above the oxygen: the ray meets it first
    AtoM *c = add_atom(6, 2.0f, 0.0f, 0.0f);
    Bond *oh = add_bond(o, h);
    Bond *oc = add_bond(o, c);
    o->main = c->main = 1;
    DownRay down(0.0f, 0.0f);
    float ratio = 1.0f;
    EXPECT_EQ(pickAtom(mol, down.start, down.end, &ratio), h);
    // A ray along x at z = 0.5 crosses the O-H bond; at z = 0 the O-C bond.
    float s1[3] = {-0.01f, 10.0f, 0.5f}, e1[3] = {-0.01f, -10.0f, 0.5f};
    EXPECT_EQ(pickBond(mol, s1, e1, &ratio), oh);

    mol->suppress_H = 1;
    EXPECT_EQ(pickAtom(mol, down.start, down.end, &ratio), o);
    EXPECT_EQ(pickBond(mol, s1, e1, &ratio), nullptr);

    mol->suppress_H = 0;
    mol->residues = 1; // backbone only: the hydrogen is no main-chain atom
    EXPECT_EQ(pickAtom(mol, down.start, down.end, &ratio), o);
    EXPECT_EQ(pickBond(mol, s1, e1, &ratio), nullptr);
    float s2[3] = {1.0f, 10.0f, 0.0f}, e2[3] = {1.0f, -10.0f, 0.0f};
    EXPECT_EQ(pickBond(mol, s2, e2, &ratio), oc);

    // A hydrogen bond that is not shown is not there to be hit.
    mol->residues = 0;
    modify_bond_type(BOND_HYDROGEN, oh);
    mol->h_bond = 0;
    EXPECT_EQ(pickBond(mol, s1, e1, &ratio), nullptr);
    mol->h_bond = 1;
    EXPECT_EQ(pickBond(mol, s1, e1, &ratio), oh);
}

// A surface of the two triangles given, one value per vertex (vertex index times 10).
Surface *flat_surface(Mol *mol, const float (*v)[3], int npts, const Triangle *t, int ntri)
{
    Surface *sp = (Surface *)calloc(1, sizeof(Surface));
    sp->dot = (Surfdot *)calloc((size_t)npts, sizeof(Surfdot));
    sp->val = (float *)calloc((size_t)npts, sizeof(float));
    for (int i = 0; i < npts; i++) {
        for (int k = 0; k < 3; k++)
            sp->dot[i].v[k] = v[i][k];
        sp->val[i] = 10.0f * (float)i;
    }
    sp->tri = (Triangle *)calloc((size_t)ntri, sizeof(Triangle));
    for (int i = 0; i < ntri; i++)
        sp->tri[i] = t[i];
    sp->npts = npts;
    sp->ntri = ntri;
    sp->clipplane_rvec[3] = 1.0f;
    sp->contour = 0.05f;
    mol->firstsurf = mol->lastsurf = sp;
    mol->nsurfs = 1;
    return sp;
}

TEST_F(PickMathTest, RayHitsTheTriangleAtItsParameterWithTheValueThere)
{
    Mol *mol = add_mol("tri");
    // The unit right triangle at height 0.5, and a triangle standing upright along the ray.
    const float v[6][3] = {{0, 0, 0.5f}, {1, 0, 0.5f}, {0, 1, 0.5f},
                           {2, 0, -1},   {3, 0, -1},   {2, 0, 1}};
    const Triangle t[2] = {{0, 1, 2}, {3, 4, 5}};
    Surface *sp = flat_surface(mol, v, 6, t, 2);
    struct Case {
        float x, y;
        int tri; // -1: miss
        float value;
    };
    // Barycentric weights (1 - b - g, b, g) of the vertices 0, 1, 2 at (x, y) are (1-x-y, x, y).
    const Case cases[] = {
        {0.25f, 0.25f, 0, 7.5f}, {0.1f, 0.7f, 0, 15.0f},
        {0.01f, 0.01f, 0, 0.3f}, {0.6f, 0.6f, -1, 0.0f},
        {-0.1f, 0.5f, -1, 0.0f}, {2.5f, 0.0f, -1, 0.0f}}; // edge-on to the upright triangle
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " " << c.y);
        DownRay ray(c.x, c.y);
        float ratio = -1.0f, value = -1.0f;
        Triangle *tri = nullptr;
        Surface *hit = pickSurface(mol, ray.start, ray.end, &ratio, PICK_SURFACE, &tri, &value);
        if (c.tri < 0) {
            EXPECT_EQ(hit, nullptr);
            EXPECT_EQ(ratio, -1.0f);
            continue;
        }
        ASSERT_EQ(hit, sp);
        EXPECT_EQ(tri, &sp->tri[c.tri]);
        EXPECT_NEAR(ratio, u_at_height(0.5f), 1e-6f);
        EXPECT_NEAR(value, c.value, 1e-4f);
    }
    // Without values the isovalue is what was hit.
    free(sp->val);
    sp->val = nullptr;
    DownRay ray(0.2f, 0.2f);
    float ratio = 1.0f, value = 0.0f;
    Triangle *tri = nullptr;
    ASSERT_EQ(pickSurface(mol, ray.start, ray.end, &ratio, PICK_SURFACE, &tri, &value), sp);
    EXPECT_FLOAT_EQ(value, 0.05f);
}

TEST_F(PickMathTest, ClippedSurfaceIsHitOnlyOnItsDrawnSide)
{
    Mol *mol = add_mol("clip");
    // Two horizontal triangles under each other, at z = +0.5 and z = -0.5.
    const float v[6][3] = {{-1, -1, 0.5f},  {1, -1, 0.5f},  {0, 1, 0.5f},
                           {-1, -1, -0.5f}, {1, -1, -0.5f}, {0, 1, -0.5f}};
    const Triangle t[2] = {{0, 1, 2}, {3, 4, 5}};
    Surface *sp = flat_surface(mol, v, 6, t, 2);
    const float PI_F = 3.14159265f;
    struct Case {
        int clip;
        float axis[3];
        float angle_rad;
        float tz;     // the plane's offset along z
        int expected; // triangle hit, -1 none
    };
    // The clip frame keeps its -z side: unturned, z <= tz is drawn; half a turn about x keeps
    // z >= tz.
    const Case cases[] = {
        {0, {1, 0, 0}, 0.0f, 0.0f, 0},  {1, {1, 0, 0}, 0.0f, 0.0f, 1},
        {1, {1, 0, 0}, 0.0f, 1.0f, 0},  {1, {1, 0, 0}, PI_F, 0.0f, 0},
        {1, {1, 0, 0}, PI_F, 0.7f, -1}, {1, {1, 0, 0}, 0.0f, -0.7f, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "clip " << c.clip << " angle " << c.angle_rad << " tz " << c.tz);
        sp->surf_clip = c.clip;
        float axis[3] = {c.axis[0], c.axis[1], c.axis[2]};
        axis_to_euler(axis, c.angle_rad, sp->clipplane_rvec);
        sp->clipplane_tvec[2] = c.tz;
        DownRay ray(0.0f, 0.0f);
        float ratio = 1.0f;
        Triangle *tri = nullptr;
        Surface *hit = pickSurface(mol, ray.start, ray.end, &ratio, PICK_SURFACE, &tri, nullptr);
        if (c.expected < 0) {
            EXPECT_EQ(hit, nullptr);
        } else {
            ASSERT_EQ(hit, sp);
            EXPECT_EQ(tri, &sp->tri[c.expected]);
        }
    }
}

TEST_F(PickMathTest, ClipPlaneEquationOfATurnedAndMovedPlane)
{
    Surface s = {};
    // q = (0, sin 45, 0, cos 45): the GL matrix of build_rotmatrix has the column
    // m[2] = (2(zx - yw), 2(yz + xw), 1 - 2(y^2 + x^2)) = (-1, 0, 0), so the frame's z axis is
    // carried onto -x and the drawn side (-z of the frame) is +x: x >= 2 for a plane at x = 2.
    float axis[3] = {0.0f, 1.0f, 0.0f};
    axis_to_euler(axis, 3.14159265f / 2.0f, s.clipplane_rvec);
    s.clipplane_tvec[0] = 2.0f;
    float eq[4];
    getClipplaneEquation(eq, &s);
    const float expected[4] = {1.0f, 0.0f, 0.0f, -2.0f};
    for (int k = 0; k < 4; k++)
        EXPECT_NEAR(eq[k], expected[k], 1e-6f) << k;
}

TEST_F(PickMathTest, WorldRayRunsFromTheNearToTheFarPlaneThroughThePixel)
{
    for (int persp : {0, 1}) {
        SCOPED_TRACE(persp);
        Matrix proj;
        projection_matrix(persp, 200, 100, proj);
        float start[3], end[3];
        getWorldSpaceRay(149, 74, proj, 200, 100, start, end);
        // Projected back, both points land on the centre of pixel (149, 74) at depth -1 and 1.
        for (const float *p : {start, end}) {
            const float in[4] = {p[0], p[1], p[2], 1.0f};
            float clip[4];
            vecxmat(in, proj, clip);
            EXPECT_NEAR(clip[0] / clip[3], (2.0f * 149 + 1) / 200.0f - 1.0f, 1e-5f);
            EXPECT_NEAR(clip[1] / clip[3], (2.0f * 74 + 1) / 100.0f - 1.0f, 1e-5f);
            EXPECT_NEAR(clip[2] / clip[3], p == start ? -1.0f : 1.0f, 1e-4f);
        }
    }
}

// The window pixel (origin bottom left) on which an atom of mol is drawn.
void pixel_of(const Mol *mol, const AtoM *a, int w, int h, long *ix, long *iy)
{
    float eye[3], win[2];
    drawn_position(mol, a->coord, eye);
    project_to_window(eye, bit.persp, w, h, win);
    *ix = (long)std::floor(win[0]);
    *iy = (long)std::floor(win[1]);
}

TEST_F(PickMathTest, NearestHitOverAllMoleculesWinsWhateverTheListOrder)
{
    const int w = 300, h = 200;
    for (int persp : {0, 1}) {
        for (int nearer_first : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "persp " << persp << " first " << nearer_first);
            reset_all_globals();
            bit.persp = persp;
            sfac = 0.2f;
            // Two molecules, one atom each, both drawn on the same pixel: the second one is
            // moved towards the viewer and turned, its atom brought back onto the first's line.
            Mol *far_mol = add_mol("far");
            set_model(far_mol, 3);
            AtoM *far_atom = add_atom(6, 0.5f, 0.2f, 0.0f);
            Mol *near_mol = add_mol("near");
            set_model(near_mol, 3);
            AtoM *near_atom = add_atom(8, 0.0f, 0.0f, 0.0f);
            float axis[3] = {0.0f, 1.0f, 0.0f};
            axis_to_euler(axis, 0.8f, near_mol->rvec);
            // The near atom goes where the far one is drawn, 3 Angstrom closer to the eye.
            float eye[3];
            drawn_position(far_mol, far_atom->coord, eye);
            for (int k = 0; k < 3; k++)
                near_mol->tvec[k] = (eye[k] - (k == 2 ? -VIEWER_DISTANCE : 0.0f)) / sfac;
            near_mol->tvec[2] += 3.0f;
            if (persp) {
                // Keep it on the line of sight from the eye at the origin.
                const float scale = (eye[2] + 3.0f * sfac) / eye[2];
                near_mol->tvec[0] = eye[0] * scale / sfac;
                near_mol->tvec[1] = eye[1] * scale / sfac;
            }
            if (nearer_first) {
                removeMolFromList(near_mol);
                removeMolFromList(far_mol);
                appendMolToList(near_mol);
                appendMolToList(far_mol);
            }
            long ix, iy;
            pixel_of(far_mol, far_atom, w, h, &ix, &iy);
            Matrix proj, base;
            projection_matrix(persp, w, h, proj);
            view_base_matrix(base);
            PickHit hit;
            ASSERT_EQ(pick_nearest(PICK_KIND_ATOM, ix, iy, w, h, proj, base, &hit), near_atom);
            EXPECT_EQ(hit.mol, near_mol);
            EXPECT_GT(hit.ratio, 0.0f);
            EXPECT_LT(hit.ratio, 1.0f);
            // Whole molecules: the nearer one is the one picked.
            EXPECT_EQ(pick_nearest(PICK_MOL, ix, iy, w, h, proj, base, &hit), near_mol);
            // Without the near molecule's atom in the way the far atom is found.
            near_mol->spacefill = 0;
            near_mol->ball_and_stick = 0;
            EXPECT_EQ(pick_nearest(PICK_KIND_ATOM, ix, iy, w, h, proj, base, &hit), far_atom);
            EXPECT_EQ(hit.mol, far_mol);
            // A pixel far off both hits nothing.
            EXPECT_EQ(pick_nearest(PICK_KIND_ATOM, 0, 0, w, h, proj, base, &hit), nullptr);
            EXPECT_EQ(hit.mol, nullptr);
        }
    }
}

// pickBond tests only the bonds whose bounding sphere the ray's line passes through: it must
// give what testing every bond gives, the same bond at the same parameter, in each model that
// draws bonds (double and triple bonds on their offset axes in ball and stick), over a grid of
// slanted rays across a real protein entry and over rays grazing the rims of every bond's ends,
// the parts of a bond farthest from its middle.
TEST_F(PickMathTest, BondsNearTheRayGiveTheSamePickAsEveryBond)
{
    const std::string path = test_data("cif/4oz7.cif");
    read_cif(path.c_str());
    ASSERT_TRUE(actualmol);
    Mol *mol = actualmol;
    mol->multiple_bonds = 1;
    mol->h_bond = 1;
    float lo[2] = {1e30f, 1e30f}, hi[2] = {-1e30f, -1e30f};
    for (const AtoM *a = mol->firstatom; a; a = a->next)
        for (int i = 0; i < 2; i++) {
            lo[i] = std::fmin(lo[i], a->coord[i]);
            hi[i] = std::fmax(hi[i], a->coord[i]);
        }
    int multiple = 0;
    for (const Bond *b = mol->firstbond; b; b = b->next)
        multiple += b->type == BOND_DOUBLE || b->type == BOND_TRIPLE;
    EXPECT_GT(multiple, 0);
    int hits = 0;
    // Compares pickBond with every bond tested along start..end.
    auto same_pick = [&](float *start, float *end) {
        const Bond *expected = nullptr;
        float best = 1.0f, u;
        for (const Bond *b = mol->firstbond; b; b = b->next)
            if (bond_pickable(mol, b) && bond_hit(mol, b, start, end, &u) && u < best) {
                expected = b;
                best = u;
            }
        float ratio = 2.0f;
        const Bond *picked = pickBond(mol, start, end, &ratio);
        EXPECT_EQ(picked, expected);
        if (expected && picked == expected) {
            EXPECT_EQ(ratio, best);
            hits++;
        }
        return picked == expected;
    };
    const int n = 70;
    for (int model : {0, 1, 2}) {
        SCOPED_TRACE(model);
        set_model(mol, model);
        hits = 0;
        for (int i = 0; i < n; i++)
            for (int j = 0; j < n; j++) {
                const float x = lo[0] + (hi[0] - lo[0]) * (i + 0.5f) / n;
                const float y = lo[1] + (hi[1] - lo[1]) * (j + 0.5f) / n;
                float start[3] = {x - 3.0f, y + 2.0f, 60.0f}, end[3] = {x + 3.0f, y - 2.0f, -60.0f};
                ASSERT_TRUE(same_pick(start, end)) << "ray " << i << " " << j;
            }
        // Enough of the rays hit a bond for the comparison to mean something.
        EXPECT_GT(hits, n * n / 20);
        // Rays across each end of each bond, just inside the rim of a cylinder on the bond's
        // axis or on an offset axis, each perpendicular to the bond and to its offset.
        const float r = model == 0 ? 0.1f : 0.5f * pick_bond_factor;
        hits = 0;
        for (const Bond *b = mol->firstbond; b; b = b->next) {
            // The offset axes lie along the x of the bond's frame.
            Matrix frame;
            bond_frame_matrix(b, frame);
            float axis[3], side[3] = {frame[0][0], frame[0][1], frame[0][2]}, across[3];
            vsub(b->b->coord, b->a->coord, axis);
            vnormal(side);
            cross_product(axis, side, across);
            vnormal(across);
            for (float z : {0.0005f, 0.9995f})
                for (float offset : {0.95f * r, 0.13f + 0.95f * r, 0.18f + 0.95f * r})
                    for (float sign : {-1.0f, 1.0f}) {
                        float start[3], end[3];
                        for (int k = 0; k < 3; k++) {
                            const float at = b->a->coord[k] + z * axis[k] + sign * offset * side[k];
                            start[k] = at + 30.0f * across[k];
                            end[k] = at - 30.0f * across[k];
                        }
                        ASSERT_TRUE(same_pick(start, end)) << "bond " << b->a->name;
                    }
        }
        EXPECT_GT(hits, mol->nbonds);
    }
}

} // namespace
