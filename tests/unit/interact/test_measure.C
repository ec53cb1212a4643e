// tests/unit/interact/test_measure.C: measurements against known geometry (the water angle,
// dihedrals of known sign, a distance across molecules), their console and log reports and
// monitored values, atom reports, dummy-atom removal, and the least-squares match checked
// against rotations built here independently of the program's own quaternion code.
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "core/alloc.h"
#include "core/vecmath.h"
#include "interact/measure.h"
#include "interact/view_math.h"
#include "tests/support/model_test.h"

namespace
{

using MeasureTest = ModelTest;

const double PI = 3.141592653589793;

std::vector<std::string> log_lines(void) { return recorded('l'); }

// Water from a microwave structure: r(OH) 0.9578 A, angle 104.48 degrees.
void water(void)
{
    add_mol("water");
    add_atom(8, 0.0f, 0.0f, 0.1173f);
    add_atom(1, 0.0f, 0.7572f, -0.4692f);
    add_atom(1, 0.0f, -0.7572f, -0.4692f);
}

AtoM *atom_no(Mol *mol, int n)
{
    AtoM *a = mol->firstatom;
    while (a && a->name != n)
        a = a->next;
    return a;
}

TEST_F(MeasureTest, WaterDistanceAndAngleAreReportedAndMonitored)
{
    water();
    Mol *mol = actualmol;
    AtoM *o = atom_no(mol, 1), *h1 = atom_no(mol, 2), *h2 = atom_no(mol, 3);
    o->picked = h1->picked = h2->picked = 1;
    testing::internal::CaptureStdout();
    measure_distance(o, h1);
    measure_valence(h1, o, h2);
    fflush(stdout);
    const std::string out = testing::internal::GetCapturedStdout();
    // sqrt(0.7572^2 + 0.5865^2) = 0.95778; 2 atan(0.7572 / 0.5865) = 104.480 degrees.
    EXPECT_EQ(out, "distance  O 1 -  H 2 =    0.958\n"
                   "angle  H 2 -  O 1 -  H 3 =  104.480\n");
    const std::vector<std::string> expected = {"distance  O 1 -  H 2 =", "              0.958",
                                               "angle  H 2 -  O 1 -  H 3 =", "          104.480"};
    EXPECT_EQ(log_lines(), expected);
    ASSERT_TRUE(mol->firstdist);
    EXPECT_EQ(mol->firstdist->a, o);
    EXPECT_EQ(mol->firstdist->b, h1);
    ASSERT_TRUE(mol->firstang);
    EXPECT_EQ(mol->firstang->b, o);
    EXPECT_EQ(o->picked + h1->picked + h2->picked, 0u);
}

TEST_F(MeasureTest, DihedralSignFollowsTheClockwiseConvention)
{
    // b at the origin, c on +z, a on +x, d turned by phi about z: looking from b to c, b-a
    // turned clockwise by phi covers c-d, which is a dihedral of +phi.
    struct Case {
        double phi_deg;
        double expected;
    };
    const Case cases[] = {{60, 60}, {120, 120}, {-45, -45}, {0, 0}, {180, 180}, {179, 179}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.phi_deg);
        reset_all_globals();
        add_mol("torsion");
        const double phi = c.phi_deg * PI / 180.0;
        AtoM *a = add_atom(6, 1.0f, 0.0f, 0.0f);
        AtoM *b = add_atom(6, 0.0f, 0.0f, 0.0f);
        AtoM *cc = add_atom(6, 0.0f, 0.0f, 1.0f);
        AtoM *d = add_atom(6, (float)cos(phi), (float)sin(phi), 1.0f);
        testing::internal::CaptureStdout();
        measure_dihedral(a, b, cc, d);
        fflush(stdout);
        const std::string out = testing::internal::GetCapturedStdout();
        float value = 0.0f;
        ASSERT_EQ(sscanf(out.c_str(), "dihedral  C 1 -  C 2 -  C 3 -  C 4 = %f", &value), 1) << out;
        // Half a turn may come out as -180, the same dihedral.
        if (c.expected == 180)
            EXPECT_NEAR(std::fabs(value), 180.0, 1e-3);
        else
            EXPECT_NEAR(value, c.expected, 1e-3);
        const std::vector<std::string> lines = log_lines();
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[0], "dihedral");
        EXPECT_EQ(lines[1], "   C 1 -  C 2 -  C 3 -  C 4 =");
        ASSERT_TRUE(actualmol->firsttor);
        EXPECT_EQ(actualmol->firsttor->d, d);
    }
}

TEST_F(MeasureTest, DihedralOfThreeAtomsOnALineIsUndefined)
{
    // Atoms placed on a line in float are off it by rounding; the angle between planes that do
    // not exist came out as 180.000.
    struct Case {
        const char *what;
        float p[4][3];
        bool defined;
    } cases[] = {
        {"b, c, d on the z axis", {{1, 0, 0}, {0, 0, 0}, {0, 0, 1}, {0, 0, 2.5f}}, false},
        {"a, b, c on a slanted line",
         {{0.1f, 0.2f, 0.3f}, {1.1f, 1.2f, 1.3f}, {2.1f, 2.2f, 2.3f}, {2.1f, 3.2f, 2.3f}},
         false},
        {"a on b", {{0, 0, 0}, {0, 0, 0}, {0, 0, 1}, {1, 0, 1}}, false},
        {"nearly straight, 0.1 degree off",
         {{-1, 0.00175f, 0}, {0, 0, 0}, {1, 0, 0}, {1, 1, 0}},
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        reset_all_globals();
        add_mol("line");
        AtoM *atoms[4];
        for (int i = 0; i < 4; i++)
            atoms[i] = add_atom(6, c.p[i][0], c.p[i][1], c.p[i][2]);
        testing::internal::CaptureStdout();
        measure_dihedral(atoms[0], atoms[1], atoms[2], atoms[3]);
        fflush(stdout);
        const std::string out = testing::internal::GetCapturedStdout();
        const std::vector<std::string> lines = log_lines();
        ASSERT_EQ(lines.size(), 3u);
        if (c.defined) {
            EXPECT_EQ(out.find("undefined"), std::string::npos) << out;
        } else {
            EXPECT_EQ(out, "dihedral  C 1 -  C 2 -  C 3 -  C 4 = undefined\n");
            EXPECT_EQ(lines[2], "             undefined");
        }
    }
}

TEST_F(MeasureTest, DistanceAcrossMoleculesIsKeptForTheSceneOnly)
{
    water();
    Mol *first = actualmol;
    add_mol("argon");
    AtoM *ar = add_atom(18, 3.0f, 0.0f, 0.0f);
    Mol *second = actualmol;
    AtoM *o = first->firstatom;
    o->picked = ar->picked = 1;
    testing::internal::CaptureStdout();
    measure_intermolecular_distance(o, first, ar, second);
    fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(log_lines(), std::vector<std::string>{"intermolecular distance"});
    ASSERT_TRUE(first_intermolecular_distance);
    EXPECT_EQ(first_intermolecular_distance->a, o);
    EXPECT_EQ(first_intermolecular_distance->ma, first);
    EXPECT_EQ(first_intermolecular_distance->b, ar);
    EXPECT_EQ(first_intermolecular_distance->mb, second);
    EXPECT_EQ(o->picked + ar->picked, 0u);
    EXPECT_EQ(first->firstdist, nullptr);
    EXPECT_EQ(second->firstdist, nullptr);
}

TEST_F(MeasureTest, AllDistancesMonitorsEveryBondInOrder)
{
    water();
    Mol *mol = actualmol;
    add_bond(atom_no(mol, 1), atom_no(mol, 2));
    add_bond(atom_no(mol, 1), atom_no(mol, 3));
    mol->nbonds = 2;
    testing::internal::CaptureStdout();
    measure_alldist();
    fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "distance  O 1 -  H 2 =    0.958\n"
                                                      "distance  O 1 -  H 3 =    0.958\n");
    EXPECT_EQ(log_lines().size(), 4u);
    int n = 0;
    for (Mon_dist *d = mol->firstdist; d; d = d->next)
        n++;
    EXPECT_EQ(n, 2);
    EXPECT_EQ(mol->firstdist->next->b, atom_no(mol, 3));
}

TEST_F(MeasureTest, AtomReportListsTheBasisOnlyWhenThereIsOne)
{
    water();
    AtoM *o = actualmol->firstatom;
    o->picked = 1;
    char expected_head[512];
    snprintf(expected_head, sizeof expected_head,
             " Picked Atom : O 1\n"
             "      coordinates          0.000000 0.000000 0.117300\n"
             "      van der Waals radius %f\n"
             "      covalent radius      %f\n",
             element[8].rvdw, element[8].coval);
    testing::internal::CaptureStdout();
    measure_atom(o);
    fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string(expected_head) + "\n");
    EXPECT_EQ(log_lines(), std::vector<std::string>{"picked atom : O 1"});
    EXPECT_EQ(o->picked, 0u);

    // One SP shell of two primitives and two Slater functions.
    Shell *sp = (Shell *)mem_calloc(1, sizeof(Shell));
    sp->n_base = 4;
    sp->scale_factor = 1.0f;
    Gauss *g1 = (Gauss *)mem_calloc(1, sizeof(Gauss));
    Gauss *g2 = (Gauss *)mem_calloc(1, sizeof(Gauss));
    *g1 = {5.033151, -0.09996723, 0.1559163, g2};
    *g2 = {1.169596, 0.3995128, 0.6076837, nullptr};
    sp->firstgauss = g1;
    o->firstshell = sp;
    Slater *s1 = (Slater *)mem_calloc(1, sizeof(Slater));
    Slater *s2 = (Slater *)mem_calloc(1, sizeof(Slater));
    s1->n = 2;
    s1->type[0] = 'S';
    s1->exponent = 2.25f;
    s1->next = s2;
    s2->n = 2;
    s2->type[0] = 'P';
    s2->type[1] = 'X'; // no terminator in the two characters
    s2->exponent = 2.25f;
    o->firstslater = s1;
    testing::internal::CaptureStdout();
    printAtomData(o);
    fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              std::string(expected_head) +
                  "         gaussian type basis set:\n"
                  "          SP Shell, scale 1.000000\n"
                  "                              5.03315  -0.1000   0.1559\n"
                  "                              1.16960   0.3995   0.6077\n"
                  "         slater type basis set:\n"
                  "           2S, exp = 2.250000\n"
                  "           2PX, exp = 2.250000\n"
                  "\n");
}

int count_atoms(const Mol *mol)
{
    int n = 0;
    for (AtoM *a = mol->firstatom; a; a = a->next)
        n++;
    return n;
}

TEST_F(MeasureTest, RemoveDummiesKeepsTheAtomListIntactWhereverTheyAre)
{
    // 0 marks a dummy; the names of the atoms left over are given.
    struct Case {
        std::vector<int> ords;
        std::vector<int> left;
    };
    const Case cases[] = {{{0, 8, 1}, {2, 3}}, {{8, 0, 1}, {1, 3}}, {{8, 1, 0}, {1, 2}},
                          {{0, 0, 8, 0}, {3}}, {{0, 0}, {}},        {{8, 1}, {1, 2}}};
    for (const Case &c : cases) {
        reset_all_globals();
        Mol *mol = add_mol("dummies");
        std::vector<AtoM *> atoms;
        float x = 0.0f;
        for (int ord : c.ords) {
            atoms.push_back(add_atom(ord, x, 0.0f, 0.0f));
            updateAtomList(atoms.back());
            x += 1.0f;
        }
        // A bond and monitored values from each atom to the next.
        for (size_t i = 0; i + 1 < atoms.size(); i++) {
            add_bond(atoms[i], atoms[i + 1]);
            mol->nbonds++;
            add_distance(atoms[i], atoms[i + 1]);
        }
        if (atoms.size() >= 3)
            add_angle(atoms[0], atoms[1], atoms[2]);
        remove_dummies();
        std::vector<int> names;
        for (AtoM *a = mol->firstatom; a; a = a->next)
            names.push_back(a->name);
        EXPECT_EQ(names, c.left);
        EXPECT_EQ(mol->natoms, (int)c.left.size());
        EXPECT_EQ(count_atoms(mol), mol->natoms);
        if (c.left.empty()) {
            EXPECT_EQ(mol->lastatom, nullptr);
        } else {
            ASSERT_TRUE(mol->lastatom);
            EXPECT_EQ(mol->lastatom->name, c.left.back());
            EXPECT_EQ(mol->lastatom->next, nullptr);
        }
        // Nothing left refers to a removed atom.
        for (Bond *b = mol->firstbond; b; b = b->next)
            EXPECT_TRUE(b->a->ord != 0 && b->b->ord != 0);
        for (Mon_dist *d = mol->firstdist; d; d = d->next)
            EXPECT_TRUE(d->a->ord != 0 && d->b->ord != 0);
        for (Mon_ang *a = mol->firstang; a; a = a->next)
            EXPECT_TRUE(a->a->ord != 0 && a->b->ord != 0 && a->c->ord != 0);
        for (AtomType *t = mol->firstAtomType; t; t = t->next)
            EXPECT_NE(t->ord, 0);
        int nbonds = 0;
        for (Bond *b = mol->firstbond; b; b = b->next)
            nbonds++;
        EXPECT_EQ(mol->nbonds, nbonds);
    }
}

TEST_F(MeasureTest, RemoveAtomTypeUnlinksTheHeadOrAMiddleEntry)
{
    add_mol("types");
    for (int ord : {6, 8, 1})
        updateAtomList(add_atom(ord, 0.0f, 0.0f, 0.0f));
    removeAtomType(8);
    removeAtomType(6);
    removeAtomType(17); // none: nothing happens
    ASSERT_TRUE(actualmol->firstAtomType);
    EXPECT_EQ(actualmol->firstAtomType->ord, 1);
    EXPECT_EQ(actualmol->firstAtomType->next, nullptr);
}

// ---- matching ----

// Rotation matrix (row by row) of angle about a unit axis, by Rodrigues' formula.
void rodrigues(const double axis_in[3], double angle, double r[3][3])
{
    const double n =
        std::sqrt(axis_in[0] * axis_in[0] + axis_in[1] * axis_in[1] + axis_in[2] * axis_in[2]);
    const double k[3] = {axis_in[0] / n, axis_in[1] / n, axis_in[2] / n};
    const double c = std::cos(angle), s = std::sin(angle);
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            r[i][j] = (i == j ? c : 0.0) + (1.0 - c) * k[i] * k[j];
    r[0][1] -= s * k[2];
    r[0][2] += s * k[1];
    r[1][0] += s * k[2];
    r[1][2] -= s * k[0];
    r[2][0] -= s * k[1];
    r[2][1] += s * k[0];
}

// Molecule A from the points; molecule B the same points turned by r and moved by t.
void two_copies(const std::vector<std::array<double, 3>> &points, const double r[3][3],
                const double t[3], Mol **a, Mol **b)
{
    *a = add_mol("a");
    for (const auto &p : points)
        add_atom(6, (float)p[0], (float)p[1], (float)p[2]);
    *b = add_mol("b");
    for (const auto &p : points) {
        double q[3];
        for (int i = 0; i < 3; i++)
            q[i] = r[i][0] * p[0] + r[i][1] * p[1] + r[i][2] * p[2] + t[i];
        add_atom(6, (float)q[0], (float)q[1], (float)q[2]);
    }
}

std::vector<AtoM *> atoms_of(Mol *mol)
{
    std::vector<AtoM *> v;
    for (AtoM *a = mol->firstatom; a; a = a->next)
        v.push_back(a);
    return v;
}

TEST_F(MeasureTest, FitTurnsACopyBackOntoTheOriginal)
{
    // An asymmetric molecule, and a set whose principal axes are x, y and z: turned by half a
    // turn about one of them the plane rotations start on a saddle.
    const std::vector<std::array<double, 3>> asymmetric = {
        {0.0, 0.0, 0.0}, {1.52, 0.0, 0.0}, {2.03, 1.43, 0.0}, {3.1, 1.6, 1.2}, {-0.4, -0.9, 0.6}};
    const std::vector<std::array<double, 3>> axes = {{2, 0, 0},  {-2, 0, 0},  {0, 1, 0},
                                                     {0, -1, 0}, {0, 0, 0.5}, {0, 0, -0.5}};
    // The same set with its principal axes turned so that one lies along (1, 1, 1).
    std::vector<std::array<double, 3>> tilted;
    {
        double q[3][3];
        const double axis[3] = {-1.0, 1.0, 0.0}; // turns x onto (1, 1, 1)
        rodrigues(axis, std::acos(1.0 / std::sqrt(3.0)), q);
        for (const auto &p : axes) {
            std::array<double, 3> v;
            for (int i = 0; i < 3; i++)
                v[i] = q[i][0] * p[0] + q[i][1] * p[1] + q[i][2] * p[2];
            tilted.push_back(v);
        }
    }
    struct Case {
        const char *name;
        const std::vector<std::array<double, 3>> *points;
        double axis[3];
        double angle_deg;
    };
    const Case cases[] = {{"asymmetric 70 about (1, 2, 3)", &asymmetric, {1, 2, 3}, 70},
                          {"asymmetric 170 about (0, 1, -1)", &asymmetric, {0, 1, -1}, 170},
                          {"asymmetric unturned", &asymmetric, {0, 0, 1}, 0},
                          {"axes half turn about x", &axes, {1, 0, 0}, 180},
                          {"axes half turn about z", &axes, {0, 0, 1}, 180},
                          {"tilted half turn about (1, 1, 1)", &tilted, {1, 1, 1}, 180}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        reset_all_globals();
        double r[3][3];
        rodrigues(c.axis, c.angle_deg * PI / 180.0, r);
        const double shift[3] = {4.0, -2.5, 1.0};
        Mol *ma, *mb;
        two_copies(*c.points, r, shift, &ma, &mb);
        std::vector<AtoM *> a = atoms_of(ma), b = atoms_of(mb);
        Matrix rt;
        ASSERT_EQ(fit_atoms((int)a.size(), a.data(), b.data(), rt, ma, mb), 1);
        // The rotation found is the one applied (rt is in column order: rt[j][i] = R[i][j]).
        for (int i = 0; i < 3; i++)
            for (int j = 0; j < 3; j++)
                EXPECT_NEAR(rt[j][i], r[i][j], 2e-5) << "R " << i << j;
        // It carries every atom of A onto its partner in B: RMSD 0.
        double sum = 0.0;
        for (size_t k = 0; k < a.size(); k++) {
            float moved[4];
            mat_apply(rt, a[k]->coord, moved);
            for (int i = 0; i < 3; i++)
                sum += (moved[i] - b[k]->coord[i]) * (moved[i] - b[k]->coord[i]);
        }
        EXPECT_LT(std::sqrt(sum / (double)a.size()), 1e-4);

        // Shown after the fit, each atom of A is drawn where its partner is.
        move_fittedmol(ma, mb, rt);
        EXPECT_EQ(bit.manip_all, 1);
        const float identity[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(mb->rvec[i], identity[i]);
        // The arrow keys then turn both together, each about its own centre, which is the same
        // place: they stay on top of each other.
        for (int turned = 0; turned < 2; turned++) {
            if (turned)
                flip("y", 0.3f);
            for (size_t k = 0; k < a.size(); k++) {
                float ea[3], eb[3];
                drawn_position(ma, a[k]->coord, ea);
                drawn_position(mb, b[k]->coord, eb);
                for (int i = 0; i < 3; i++)
                    EXPECT_NEAR(ea[i], eb[i], 1e-4f)
                        << "atom " << k << " axis " << i << " turned " << turned;
            }
        }
    }
}

TEST_F(MeasureTest, FitLaysNearlyLinearAndPlanarCopiesOnTheirOriginals)
{
    // Exact copies, turned and shifted at random: every fit must succeed with an RMSD at float
    // precision, however degenerate the set (975 of 1000 nearly linear triples failed).
    unsigned long seed = 12345;
    auto uniform = [&seed]() {
        seed = seed * 6364136223846793005UL + 1442695040888963407UL;
        return (double)(seed >> 11) / 9007199254740992.0;
    };
    struct Shape {
        const char *name;
        int n;
        double spread[3]; // of the points about a line or plane along x (and y)
    } shapes[] = {{"nearly linear triples", 3, {3.0, 1e-3, 1e-3}},
                  {"exactly linear pairs", 2, {3.0, 0.0, 0.0}},
                  {"planar quadruples", 4, {3.0, 2.0, 0.0}},
                  {"nearly planar sextets", 6, {3.0, 2.0, 1e-3}}};
    for (const Shape &shape : shapes) {
        SCOPED_TRACE(shape.name);
        int failed = 0, off = 0;
        for (int trial = 0; trial < 1000; trial++) {
            reset_all_globals();
            std::vector<std::array<double, 3>> points;
            for (int i = 0; i < shape.n; i++)
                points.push_back({shape.spread[0] * (uniform() - 0.5),
                                  shape.spread[1] * (uniform() - 0.5),
                                  shape.spread[2] * (uniform() - 0.5)});
            const double axis[3] = {uniform() - 0.5, uniform() - 0.5, uniform() - 0.5};
            double r[3][3];
            rodrigues(axis, uniform() * PI, r);
            const double shift[3] = {10 * uniform(), -5 * uniform(), uniform()};
            Mol *ma, *mb;
            two_copies(points, r, shift, &ma, &mb);
            std::vector<AtoM *> a = atoms_of(ma), b = atoms_of(mb);
            Matrix rt;
            if (!fit_atoms(shape.n, a.data(), b.data(), rt, ma, mb)) {
                failed++;
                continue;
            }
            double sum = 0.0;
            for (int k = 0; k < shape.n; k++) {
                float moved[4];
                mat_apply(rt, a[(size_t)k]->coord, moved);
                for (int i = 0; i < 3; i++)
                    sum +=
                        (moved[i] - b[(size_t)k]->coord[i]) * (moved[i] - b[(size_t)k]->coord[i]);
            }
            if (!(std::sqrt(sum / shape.n) < 1e-4))
                off++;
        }
        EXPECT_EQ(failed, 0);
        EXPECT_EQ(off, 0);
    }
}

TEST_F(MeasureTest, AFailedFitMovesNeitherMolecule)
{
    Mol *ma = add_mol("a");
    AtoM *a[2] = {add_atom(6, 1.0f, 2.0f, 3.0f), add_atom(6, NAN, 0.0f, 0.0f)};
    Mol *mb = add_mol("b");
    AtoM *b[2] = {add_atom(6, -1.0f, 0.5f, 0.0f), add_atom(6, 0.0f, 1.0f, 0.0f)};
    for (int i = 0; i < 3; i++)
        ma->centervec[i] = mb->centervec[i] = 7.0f;
    Matrix rt;
    EXPECT_EQ(fit_atoms(2, a, b, rt, ma, mb), 0);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(ma->centervec[i], 7.0f);
        EXPECT_EQ(mb->centervec[i], 7.0f);
    }
}

TEST_F(MeasureTest, FitOfOnePairOnlyCentresAndOfNoPairFails)
{
    Mol *ma = add_mol("a");
    AtoM *a = add_atom(6, 1.0f, 2.0f, 3.0f);
    Mol *mb = add_mol("b");
    AtoM *b = add_atom(6, -1.0f, 0.5f, 0.0f);
    Matrix rt;
    EXPECT_EQ(fit_atoms(0, &a, &b, rt, ma, mb), 0);
    EXPECT_EQ(ma->centervec[0], 0.0f);
    ASSERT_EQ(fit_atoms(1, &a, &b, rt, ma, mb), 1);
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            EXPECT_EQ(rt[i][j], i == j ? 1.0f : 0.0f);
    EXPECT_FLOAT_EQ(rt[3][0], -2.0f);
    EXPECT_FLOAT_EQ(rt[3][1], -1.5f);
    EXPECT_FLOAT_EQ(rt[3][2], -3.0f);
    EXPECT_EQ(ma->centervec[2], -3.0f);
    EXPECT_EQ(mb->centervec[1], -0.5f);
}

} // namespace
