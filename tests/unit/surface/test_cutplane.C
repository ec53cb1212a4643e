// tests/unit/surface/test_cutplane.C: the cut plane through a grid (placement, inside points,
// interpolated values, the triangles between the inside points) and the projection of a grid
// along each axis, with their out-of-memory paths. Grids are written as .macu files and read
// back, so the plane is made the way every read makes it.
#include <cmath>
#include <set>
#include <tuple>
#include <vector>

#include "core/alloc.h"
#include "surface/cutplane.h"
#include "tests/unit/surface/surface_test.h"

namespace
{

const char *NO_PLANE = "Can't allocate memory for plane";
const char *NO_PROJECTION = " can't allocate plane for the projection";

// Multilinear, so trilinear interpolation reproduces it exactly (up to float rounding).
float multilinear(float x, float y, float z)
{
    return 1.0f + 2.0f * x - 3.0f * y + 0.5f * z + x * y * z;
}

// Unequal extents and counts on the three axes, off the origin.
const GridSpec BOX = {{-1.0f, -2.0f, -0.5f}, {2.0f, 1.0f, 1.5f}, {7, 5, 9}};

struct Corner {
    unsigned int row, col;
    bool operator<(const Corner &o) const { return std::tie(row, col) < std::tie(o.row, o.col); }
};

struct Tri {
    Corner c[3];
};

Tri triangle(const Cutplane *cp, int k)
{
    const unsigned int *t = cp->tri[k];
    return Tri{{{t[0], t[1]}, {t[2], t[3]}, {t[4], t[5]}}};
}

bool inside(const Cutplane *cp, unsigned int row, unsigned int col)
{
    return cp->plane_point[row][col][PLANE_INSIDE] != 0.0f;
}

int inside_count(const Cutplane *cp)
{
    int n = 0;
    for (int i = 0; i < cp->nrows; i++)
        for (int j = 0; j < cp->ncols; j++)
            n += inside(cp, i, j);
    return n;
}

// What every triangulation must give: corners inside and on two adjacent rows, three distinct
// corners, no triangle twice, and for every net cell with four inside corners its two
// triangles one after the other, in the fixed vertex order (unless the triangulation was cut
// short).
void expect_sound_triangles(const Cutplane *cp, bool complete = true)
{
    std::set<std::vector<unsigned int>> seen;
    for (int k = 0; k < cp->ntri; k++) {
        SCOPED_TRACE(k);
        const Tri t = triangle(cp, k);
        unsigned int lo = t.c[0].row, hi = t.c[0].row;
        for (const Corner &c : t.c) {
            ASSERT_LT(c.row, (unsigned int)cp->nrows);
            ASSERT_LT(c.col, (unsigned int)cp->ncols);
            EXPECT_TRUE(inside(cp, c.row, c.col));
            lo = std::min(lo, c.row);
            hi = std::max(hi, c.row);
        }
        EXPECT_EQ(hi, lo + 1);
        std::set<Corner> distinct(t.c, t.c + 3);
        EXPECT_EQ(distinct.size(), 3u);
        std::vector<unsigned int> key;
        for (const Corner &c : distinct) {
            key.push_back(c.row);
            key.push_back(c.col);
        }
        EXPECT_TRUE(seen.insert(key).second);
    }
    if (!complete)
        return;
    // Position of each triangle as written (row0 col0 row1 col1 row2 col2).
    std::set<std::vector<unsigned int>> written;
    std::vector<std::vector<unsigned int>> order;
    for (int k = 0; k < cp->ntri; k++) {
        const unsigned int *t = cp->tri[k];
        order.push_back(std::vector<unsigned int>(t, t + 6));
    }
    for (unsigned int i = 0; i + 1 < (unsigned int)cp->nrows; i++) {
        for (unsigned int j = 0; j + 1 < (unsigned int)cp->ncols; j++) {
            if (!inside(cp, i, j) || !inside(cp, i, j + 1) || !inside(cp, i + 1, j) ||
                !inside(cp, i + 1, j + 1))
                continue;
            const std::vector<unsigned int> first = {i, j, i, j + 1, i + 1, j};
            const std::vector<unsigned int> second = {i, j + 1, i + 1, j, i + 1, j + 1};
            bool found = false;
            for (size_t k = 0; k + 1 < order.size(); k++)
                if (order[k] == first && order[k + 1] == second)
                    found = true;
            EXPECT_TRUE(found) << "cell " << i << ", " << j;
        }
    }
}

// Inside columns of one row as first..last; -1, -1 when none. Checks that they are one run.
std::pair<int, int> row_run(const Cutplane *cp, int row)
{
    int first = -1, last = -1;
    for (int j = 0; j < cp->ncols; j++) {
        if (!inside(cp, row, j))
            continue;
        if (first < 0)
            first = j;
        EXPECT_TRUE(last < 0 || last == j - 1) << "row " << row << " is inside in two pieces";
        last = j;
    }
    return {first, last};
}

// In a convex inside region every pair of rows is stitched whole: the strip between runs of
// a and b points holds (a - 1) + (b - 1) triangles, covering the trapezoid between the runs
// without gap or overlap.
void expect_strips_cover_the_runs(const Cutplane *cp)
{
    int expected = 0;
    for (int i = 0; i + 1 < cp->nrows; i++) {
        auto up = row_run(cp, i), down = row_run(cp, i + 1);
        if (up.first >= 0 && down.first >= 0)
            expected += (up.second - up.first) + (down.second - down.first);
    }
    EXPECT_EQ(cp->ntri, expected);
}

Mol *grid_molecule(const GridSpec &g = BOX)
{
    Mol *mol = molecule_with_grid(g, multilinear);
    EXPECT_NE(mol->plane, nullptr);
    return mol;
}

// Columns (or rows) k of a net with step s about centre c whose coordinate c + (k - n/2) s
// lies in [lo, hi].
std::vector<int> within(int n, float s, float c, float lo, float hi)
{
    std::vector<int> ks;
    for (int k = 0; k < n; k++) {
        const float v = (float)(k - n / 2) * s + c;
        if (v >= lo && v <= hi)
            ks.push_back(k);
    }
    return ks;
}

} // namespace

TEST_F(SurfaceTest, EveryGridReadMakesAPlaneCentredInTheBoxWithANetOfHalfCellSteps)
{
    Mol *mol = grid_molecule();
    const Cutplane *cp = mol->plane;
    ASSERT_NE(cp, nullptr);
    EXPECT_EQ(cp->alpha, 0.0f);
    EXPECT_EQ(cp->beta, 0.0f);
    for (int a = 0; a < 3; a++)
        EXPECT_NEAR(cp->a[a], 0.5f * (BOX.lo[a] + BOX.hi[a]), 1e-6f);
    const double d[3] = {3.0 / 6, 3.0 / 4, 2.0 / 8};
    const double s = 0.5 * std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    const int n = (int)(std::sqrt(3.0 * 3.0 + 3.0 * 3.0 + 2.0 * 2.0) / s + 1.0);
    EXPECT_EQ(cp->npts, n);
    EXPECT_EQ(cp->nrows, n);
    EXPECT_EQ(cp->ncols, n);
    // Plane coordinates: u along the columns, w along the rows, 0 at the middle point.
    EXPECT_EQ(cp->plane_point[n / 2][n / 2][PLANE_U], 0.0f);
    EXPECT_EQ(cp->plane_point[n / 2][n / 2][PLANE_W], 0.0f);
    EXPECT_NEAR(cp->plane_point[3][n - 1][PLANE_U], (n - 1 - n / 2) * s, 1e-5);
    EXPECT_NEAR(cp->plane_point[0][3][PLANE_W], -(n / 2) * s, 1e-5);
    // The net's side is at least the box diagonal, so every orientation cuts the whole box.
    EXPECT_GE((n - 1) * s, std::sqrt(22.0) - s);
}

TEST_F(SurfaceTest, TheUnturnedPlaneIsTheMiddleXYRectangleValuedByTheGrid)
{
    Mol *mol = grid_molecule();
    const Cutplane *cp = mol->plane;
    ASSERT_NE(cp, nullptr);
    const float s = cp->dd;
    const std::vector<int> cols = within(cp->ncols, s, cp->a[0], BOX.lo[0], BOX.hi[0]);
    const std::vector<int> rows = within(cp->nrows, s, cp->a[1], BOX.lo[1], BOX.hi[1]);
    ASSERT_GT(cols.size(), 6u);
    ASSERT_GT(rows.size(), 4u);
    // The inside points are exactly the rectangle of the box's x-y size, reaching within one
    // step of each side.
    EXPECT_EQ(inside_count(cp), (int)(cols.size() * rows.size()));
    const float z = 0.5f * (BOX.lo[2] + BOX.hi[2]);
    float xlo = 1e9f, xhi = -1e9f, ylo = 1e9f, yhi = -1e9f;
    for (int i : rows) {
        for (int j : cols) {
            const float *p = cp->plane_point[i][j];
            ASSERT_EQ(p[PLANE_INSIDE], 1.0f);
            EXPECT_FLOAT_EQ(p[PLANE_X + 2], z);
            EXPECT_NEAR(p[PLANE_VALUE], multilinear(p[2], p[3], p[4]), 2e-5f);
            xlo = std::min(xlo, p[2]);
            xhi = std::max(xhi, p[2]);
            ylo = std::min(ylo, p[3]);
            yhi = std::max(yhi, p[3]);
        }
    }
    EXPECT_LT(xlo - BOX.lo[0], s);
    EXPECT_LT(BOX.hi[0] - xhi, s);
    EXPECT_LT(ylo - BOX.lo[1], s);
    EXPECT_LT(BOX.hi[1] - yhi, s);
    // A rectangle of R rows and C columns is R - 1 by C - 1 full cells, two triangles each.
    EXPECT_EQ(cp->ntri, 2 * (int)((rows.size() - 1) * (cols.size() - 1)));
    expect_sound_triangles(cp);
}

TEST_F(SurfaceTest, TurningThePlaneByNinetyDegreesStandsItUpright)
{
    struct Case {
        float alpha, beta;
        int normal;   // the coordinate that stays at the centre
        int along_u;  // the coordinate that follows the columns
        float u_sign; // ... growing or falling with them
        int along_w;  // the coordinate that follows the rows
        float w_sign;
    };
    // x = u cos a - w sin b sin a, y = w cos b, z = -u sin a - w sin b cos a.
    const Case cases[] = {{0.0f, 90.0f, 1, 0, 1.0f, 2, -1.0f}, {90.0f, 0.0f, 0, 2, -1.0f, 1, 1.0f}};
    Mol *mol = grid_molecule();
    Cutplane *cp = mol->plane;
    ASSERT_NE(cp, nullptr);
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "alpha " << c.alpha << " beta " << c.beta);
        cp->alpha = c.alpha;
        cp->beta = c.beta;
        set_cutplane(mol);
        const float s = cp->dd;
        const std::vector<int> cols =
            within(cp->ncols, c.u_sign * s, cp->a[c.along_u], BOX.lo[c.along_u], BOX.hi[c.along_u]);
        const std::vector<int> rows =
            within(cp->nrows, c.w_sign * s, cp->a[c.along_w], BOX.lo[c.along_w], BOX.hi[c.along_w]);
        EXPECT_EQ(inside_count(cp), (int)(cols.size() * rows.size()));
        for (int i : rows) {
            for (int j : cols) {
                const float *p = cp->plane_point[i][j];
                ASSERT_EQ(p[PLANE_INSIDE], 1.0f);
                EXPECT_NEAR(p[PLANE_X + c.normal], cp->a[c.normal], 1e-5f);
                EXPECT_NEAR(p[PLANE_X + c.along_u],
                            cp->a[c.along_u] + c.u_sign * (j - cp->ncols / 2) * s, 1e-5f);
                EXPECT_NEAR(p[PLANE_VALUE], multilinear(p[2], p[3], p[4]), 2e-5f);
            }
        }
        EXPECT_EQ(cp->ntri, 2 * (int)((rows.size() - 1) * (cols.size() - 1)));
        expect_sound_triangles(cp);
    }
}

TEST_F(SurfaceTest, TurnedPlanesAreTriangulatedOverTheWholeInsideRegion)
{
    Mol *mol = grid_molecule();
    Cutplane *cp = mol->plane;
    ASSERT_NE(cp, nullptr);
    const float angles[][2] = {{30.0f, 20.0f},   {45.0f, 45.0f}, {10.0f, 80.0f},
                               {135.0f, 300.0f}, {1.0f, 0.5f},   {200.0f, 170.0f}};
    for (const auto &ab : angles) {
        SCOPED_TRACE(testing::Message() << "alpha " << ab[0] << " beta " << ab[1]);
        cp->alpha = ab[0];
        cp->beta = ab[1];
        cp->a[0] = 0.3f; // off the centre, so the plane cuts the box unevenly
        set_cutplane(mol);
        ASSERT_GT(inside_count(cp), 20);
        for (int i = 0; i < cp->nrows; i++) {
            for (int j = 0; j < cp->ncols; j++) {
                const float *p = cp->plane_point[i][j];
                if (p[PLANE_INSIDE] == 0.0f)
                    continue;
                EXPECT_GE(p[2], BOX.lo[0]);
                EXPECT_LE(p[2], BOX.hi[0]);
                EXPECT_NEAR(p[PLANE_VALUE], multilinear(p[2], p[3], p[4]), 3e-5f);
            }
        }
        expect_sound_triangles(cp);
        expect_strips_cover_the_runs(cp);
    }
}

TEST_F(SurfaceTest, RowsInsideInSeveralPiecesAreJoinedOnlyWhereBothRowsAreInside)
{
    Mol *mol = grid_molecule();
    Cutplane *cp = mol->plane;
    ASSERT_NE(cp, nullptr);
    // A ring and a comb set by hand: some rows are inside in two or more pieces.
    const int side = cp->npts, middle = side / 2;
    struct Mask {
        const char *name;
        bool (*in)(int i, int j, int n, int c);
    };
    const Mask masks[] = {
        {"ring",
         [](int i, int j, int, int c) {
             const int r2 = (i - c) * (i - c) + (j - c) * (j - c);
             return r2 <= (c - 1) * (c - 1) && r2 >= (c / 2) * (c / 2);
         }},
        {"comb", [](int i, int j, int n, int) { return j % 4 != 3 || i < n / 3; }},
    };
    for (const Mask &m : masks) {
        SCOPED_TRACE(m.name);
        for (int i = 0; i < side; i++)
            for (int j = 0; j < side; j++)
                cp->plane_point[i][j][PLANE_INSIDE] = m.in(i, j, side, middle) ? 1.0f : 0.0f;
        tri_cutplane(mol);
        EXPECT_GT(cp->ntri, 0);
        expect_sound_triangles(cp);
    }
}

TEST_F(SurfaceTest, APlaneMovedOutOfTheBoxHasNoTrianglesAndKeepsItsLastPositions)
{
    Mol *mol = grid_molecule();
    Cutplane *cp = mol->plane;
    ASSERT_NE(cp, nullptr);
    const int c = cp->npts / 2;
    const float before[4] = {cp->plane_point[c][c][2], cp->plane_point[c][c][3],
                             cp->plane_point[c][c][4], cp->plane_point[c][c][5]};
    cp->a[2] = BOX.hi[2] + 0.01f; // just above the top face
    set_cutplane(mol);
    EXPECT_EQ(inside_count(cp), 0);
    EXPECT_EQ(cp->ntri, 0);
    for (int k = 0; k < 4; k++)
        EXPECT_EQ(cp->plane_point[c][c][2 + k], before[k]);
    // On the top face itself the plane is inside (the bounds are inclusive).
    cp->a[2] = BOX.hi[2];
    set_cutplane(mol);
    EXPECT_GT(cp->ntri, 0);
    EXPECT_NEAR(cp->plane_point[c][c][PLANE_VALUE], multilinear(cp->a[0], cp->a[1], BOX.hi[2]),
                2e-5f);
}

TEST_F(SurfaceTest, TheValueAtAPointIsTheTrilinearCombinationOfItsCell)
{
    Mol *mol = grid_molecule();
    struct Case {
        float p[3];
    };
    // Nodes, the far faces and corner (the last cell), points inside cells.
    const Case cases[] = {{{-1.0f, -2.0f, -0.5f}}, {{2.0f, 1.0f, 1.5f}},
                          {{2.0f, -0.3f, 0.1f}},   {{0.5f, -1.25f, 0.0f}},
                          {{0.77f, 0.31f, 1.49f}}, {{-0.9f, 0.99f, -0.4f}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.p[0] << " " << c.p[1] << " " << c.p[2]);
        float p[3] = {c.p[0], c.p[1], c.p[2]};
        EXPECT_NEAR(interpolate_cutplane_value(mol, p), multilinear(p[0], p[1], p[2]), 2e-5f);
    }
    // A non-linear grid: the value at a cell's middle is the mean of its eight corners.
    free_3D(mol);
    molecule_with_grid(cube_grid(1.0f, 3),
                       [](float x, float y, float z) { return x * x + y * y + z * z; });
    float middle[3] = {0.5f, 0.5f, 0.5f};
    EXPECT_NEAR(interpolate_cutplane_value(mol, middle), 1.5f, 1e-6f);
    // Points far outside take the nearest cell; NaN neither crashes nor reads outside.
    float far[3] = {1e30f, -1e30f, NAN};
    (void)interpolate_cutplane_value(mol, far);
}

TEST_F(SurfaceTest, AddAndSubtractReplaceTheCutPlane)
{
    Mol *mol = grid_molecule();
    mol->plane->alpha = 30.0f;
    TempFile file(macu_bytes(BOX, multilinear), ".macu");
    ASSERT_EQ(readmacu(file.path(), GRID_ADD), 1);
    ASSERT_NE(mol->plane, nullptr);
    EXPECT_EQ(mol->plane->alpha, 0.0f); // a new plane; the old one was released
    const int c = mol->plane->npts / 2;
    const float *p = mol->plane->plane_point[c][c];
    const float x = p[2], y = p[3], z = p[4];
    EXPECT_NEAR(p[PLANE_VALUE], 2.0f * multilinear(x, y, z), 4e-5f);
    ASSERT_EQ(readmacu(file.path(), GRID_SUBTRACT), 1);
    EXPECT_NEAR(mol->plane->plane_point[c][c][PLANE_VALUE], multilinear(x, y, z), 4e-5f);
    free_3D(mol);
    EXPECT_EQ(mol->plane, nullptr);
}

TEST_F(SurfaceTest, WithoutMemoryThereIsNoCutPlane)
{
    Mol *mol = grid_molecule();
    // The record, then the net's block, row and plane tables.
    for (long n = 0; n < 4; n++) {
        SCOPED_TRACE(n);
        clear_recorded_messages();
        mem_fail_after(n);
        init_cutplane(mol);
        mem_fail_after(-1);
        EXPECT_EQ(mol->plane, nullptr);
        EXPECT_EQ(recorded('i'), std::vector<std::string>{NO_PLANE});
    }
    clear_recorded_messages();
    init_cutplane(mol);
    EXPECT_NE(mol->plane, nullptr);
    EXPECT_TRUE(recorded('i').empty());
}

TEST_F(SurfaceTest, ALongThinGridGetsNoNetLargerThanTheLimit)
{
    // 32767 x 2 x 2 nodes, equally spaced: the net would be 37836 points a side.
    GridSpec thin = {{0.0f, 0.0f, 0.0f}, {32766.0f, 1.0f, 1.0f}, {32767, 2, 2}};
    Mol *mol = molecule_with_grid(thin, [](float x, float, float) { return x; });
    EXPECT_EQ(mol->plane, nullptr);
    EXPECT_TRUE(has_line('i', NO_PLANE));
    EXPECT_NE(mol->cube_value, nullptr); // the grid itself is read
}

TEST_F(SurfaceTest, RunningOutOfMemoryForTrianglesKeepsTheTrianglesMadeSoFar)
{
    Mol *mol = grid_molecule();
    Cutplane *cp = mol->plane;
    ASSERT_NE(cp, nullptr);
    const int all = cp->ntri;
    ASSERT_GT(all, 64);
    // Room for 16, then 32, 64 ...: each growth is the block, then its row table.
    const int kept[] = {0, 0, 16, 16, 32, 32, 64};
    for (long n = 0; n < 7; n++) {
        SCOPED_TRACE(n);
        clear_recorded_messages();
        mem_fail_after(n);
        set_cutplane(mol);
        mem_fail_after(-1);
        EXPECT_EQ(cp->ntri, kept[n]);
        EXPECT_EQ(recorded('i'), std::vector<std::string>{NO_PLANE});
        expect_sound_triangles(cp, false);
    }
    set_cutplane(mol);
    EXPECT_EQ(cp->ntri, all);
}

TEST_F(SurfaceTest, AddingATriangleAppendsItsThreeCorners)
{
    Mol *mol = grid_molecule();
    Cutplane *cp = mol->plane;
    ASSERT_NE(cp, nullptr);
    const int before = cp->ntri;
    unsigned int t[3][2] = {{1, 2}, {3, 4}, {5, 6}};
    for (int k = 0; k < 100; k++)
        ASSERT_EQ(add_cutplane_tri(mol, t), 1);
    EXPECT_EQ(cp->ntri, before + 100);
    for (int k = before; k < before + 100; k++)
        for (int e = 0; e < 6; e++)
            EXPECT_EQ(cp->tri[k][e], (unsigned int)e + 1);
}

// ---- projections ----

namespace
{

// Nodes at whole coordinates 0 .. n - 1, so node (ix, iy, iz) holds ix + 10 iy + 100 iz.
const GridSpec LATTICE = {{0.0f, 0.0f, 0.0f}, {3.0f, 4.0f, 5.0f}, {4, 5, 6}};
float digits(float x, float y, float z) { return x + 10.0f * y + 100.0f * z; }

// The sum over the nodes of one axis with the other two fixed, by hand.
float hand_sum(int axis, int a, int b)
{
    const int n[3] = {4, 5, 6};
    float sum = 0.0f;
    for (int k = 0; k < n[axis]; k++) {
        int node[3];
        node[axis] = k;
        // value[i][j]: i the slower remaining axis, j the faster one.
        node[axis == 0 ? 1 : 0] = b;
        node[axis == 2 ? 1 : 2] = a;
        sum += digits((float)node[0], (float)node[1], (float)node[2]);
    }
    return sum;
}

} // namespace

TEST_F(SurfaceTest, ProjectionsSumTheGridAlongEachAxis)
{
    Mol *mol = molecule_with_grid(LATTICE, digits);
    struct Case {
        int axis;
        short d1, d2;
        float p2[3], p3[3];
    };
    const Case cases[] = {{0, 5, 6, {0, 4, 0}, {0, 0, 5}},
                          {1, 4, 6, {3, 0, 0}, {0, 0, 5}},
                          {2, 4, 5, {3, 0, 0}, {0, 4, 0}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.axis);
        project_macu(c.axis);
        ASSERT_NE(projection.value, nullptr);
        EXPECT_EQ(project_mol, mol);
        EXPECT_EQ(projection.d1, c.d1);
        EXPECT_EQ(projection.d2, c.d2);
        float lo = 1e30f, hi = -1e30f;
        for (int i = 0; i < c.d2; i++) {
            for (int j = 0; j < c.d1; j++) {
                const float want = hand_sum(c.axis, i, j);
                EXPECT_EQ(projection.value[i][j], want) << i << ", " << j;
                lo = std::min(lo, want);
                hi = std::max(hi, want);
            }
        }
        EXPECT_EQ(projection.vmin, lo);
        EXPECT_EQ(projection.vmax, hi);
        for (int k = 0; k < 3; k++) {
            EXPECT_EQ(projection.p1[k], 0.0f);
            EXPECT_EQ(projection.p2[k], c.p2[k]);
            EXPECT_EQ(projection.p3[k], c.p3[k]);
        }
        // The far corner of the rectangle lies on p2 + p3 - p1.
        float far[3];
        projection_point(&projection, c.d2 - 1, c.d1 - 1, far);
        for (int k = 0; k < 3; k++)
            EXPECT_FLOAT_EQ(far[k], c.p2[k] + c.p3[k]);
    }
    EXPECT_TRUE(recorded('i').empty());
}

TEST_F(SurfaceTest, TheRangeOfAProjectionCoversAllItsValuesBeyond32767)
{
    // 200 x 200 nodes summed along z: 40000 sums, the extremes among the last ones.
    GridSpec g = {{0.0f, 0.0f, 0.0f}, {199.0f, 199.0f, 1.0f}, {200, 200, 2}};
    molecule_with_grid(g, [](float x, float y, float) {
        if (x == 199.0f && y == 199.0f)
            return 1000.0f;
        if (x == 150.0f && y == 180.0f)
            return -1000.0f;
        return 1.0f;
    });
    project_macu(2);
    ASSERT_NE(projection.value, nullptr);
    EXPECT_EQ(projection.d1, 200);
    EXPECT_EQ(projection.d2, 200);
    EXPECT_EQ(projection.vmax, 2000.0f);
    EXPECT_EQ(projection.vmin, -2000.0f);
    EXPECT_EQ(projection.value[199][199], 2000.0f);
}

TEST_F(SurfaceTest, AProjectionNeedsAGrid)
{
    project_macu(2); // no molecule: nothing, not even a message
    EXPECT_TRUE(recorded_messages().empty());
    add_mol("water.xyz");
    project_macu(2);
    EXPECT_EQ(projection.value, nullptr);
    EXPECT_EQ(project_mol, nullptr);
    EXPECT_EQ(recorded('l'), std::vector<std::string>{"Laod a .macu-file first"});
}

TEST_F(SurfaceTest, AProjectionLivesUntilDeletedOrItsMoleculeGoes)
{
    free_projection(); // none: nothing happens
    EXPECT_EQ(projection.value, nullptr);
    EXPECT_EQ(project_mol, nullptr);
    Mol *mol = molecule_with_grid(LATTICE, digits);
    project_macu(0);
    project_macu(1); // the first one is released (the leak check sees it)
    EXPECT_EQ(projection.d1, 4);
    // It keeps its values when the grid goes ...
    free_3D(mol);
    ASSERT_NE(projection.value, nullptr);
    EXPECT_EQ(project_mol, mol);
    EXPECT_EQ(projection.value[5][3], hand_sum(1, 5, 3));
    // ... until "del projection".
    free_projection();
    EXPECT_EQ(projection.value, nullptr);
    EXPECT_EQ(project_mol, nullptr);
    free_projection();
    // A projection does not outlive its molecule, whose address a new one may take.
    molecule_with_grid(LATTICE, digits);
    project_macu(2);
    ASSERT_EQ(project_mol, mol);
    free_mol(mol);
    EXPECT_EQ(projection.value, nullptr);
    EXPECT_EQ(project_mol, nullptr);
}

TEST_F(SurfaceTest, WithoutMemoryThereIsNoProjection)
{
    molecule_with_grid(LATTICE, digits);
    project_macu(0);
    ASSERT_NE(projection.value, nullptr);
    for (long n = 0; n < 2; n++) {
        SCOPED_TRACE(n);
        clear_recorded_messages();
        mem_fail_after(n);
        project_macu(2);
        mem_fail_after(-1);
        EXPECT_EQ(projection.value, nullptr);
        EXPECT_EQ(project_mol, nullptr);
        EXPECT_EQ(recorded('i'), std::vector<std::string>{NO_PROJECTION});
    }
}
