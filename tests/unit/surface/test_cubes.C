// Marching cubes: the case tables against their winding rule, closed surfaces from both tables
// on random and analytic grids, volumes of known shapes, normals, partners, the driver's checks
// and logs, the default and the fast surface.
#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "core/alloc.h"
#include "core/element.h"
#include "surface/casetable.h"
#include "tests/unit/surface/surface_test.h"

namespace
{

// n . sum over the triangle's edges of (corner below - corner at or above): positive when the
// right-hand normal points from the corners at or above towards those below.
int winding_sign(int c, tri_pattern t)
{
    // Twice the midpoints of the three edges, and the sum of (corner below - corner above).
    int p[3][3], d[3] = {0, 0, 0};
    for (int k = 0; k < 3; k++) {
        int edge = pattern_edge(t, k);
        if (edge > 11)
            return 0;
        int first = cube_edge[edge][0], second = cube_edge[edge][1];
        int first_above = (c >> first) & 1, second_above = (c >> second) & 1;
        if (first_above == second_above)
            return 0; // the edge is not crossed at all
        int hi = first_above ? first : second, lo = first_above ? second : first;
        for (int a = 0; a < 3; a++) {
            p[k][a] = cube_corner[first][a] + cube_corner[second][a];
            d[a] += cube_corner[lo][a] - cube_corner[hi][a];
        }
    }
    int u[3], v[3];
    for (int a = 0; a < 3; a++) {
        u[a] = p[1][a] - p[0][a];
        v[a] = p[2][a] - p[0][a];
    }
    int n0 = u[1] * v[2] - u[2] * v[1];
    int n1 = u[2] * v[0] - u[0] * v[2];
    int n2 = u[0] * v[1] - u[1] * v[0];
    int s = n0 * d[0] + n1 * d[1] + n2 * d[2];
    return s > 0 ? 1 : (s < 0 ? -1 : 0);
}

Surface *extract(float level, bool both = false)
{
    cutoff = level;
    bit.both_signs = both;
    bit.addsurf = 1;
    EXPECT_EQ(cubes(), 1);
    return actualsurf;
}

float squares(float x, float y, float z) { return x * x + y * y + z * z; }

double sphere_volume(double r) { return 4.0 / 3.0 * M_PI * r * r * r; }

// Random values with an outer layer that keeps the surface inside the grid.
std::function<float(float, float, float)> random_field(unsigned seed, int n, float outside)
{
    auto values = std::make_shared<std::vector<float>>((size_t)n * n * n);
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (float &v : *values)
        v = u(gen);
    return [values, n, outside](float x, float y, float z) {
        int i = (int)std::lround(x), j = (int)std::lround(y), k = (int)std::lround(z);
        if (i == 0 || j == 0 || k == 0 || i == n - 1 || j == n - 1 || k == n - 1)
            return outside;
        return (*values)[((size_t)k * n + j) * n + i];
    };
}

} // namespace

TEST_F(SurfaceTest, EveryTableTriangleFollowsTheWindingRule)
{
    int offset = 0;
    for (int c = 0; c < 256; c++) {
        SCOPED_TRACE(c);
        EXPECT_EQ(pat_B[c], tris_B + offset);
        offset += npat_B[c];
        for (int k = 0; k < npat_B[c]; k++)
            EXPECT_EQ(winding_sign(c, pat_B[c][k]), 1) << "table B triangle " << k;
        // Table A: the normal points from the corners below the cutoff to those above.
        ASSERT_EQ(npat_A[c], npat_B[255 - c]);
        for (int k = 0; k < npat_A[c]; k++) {
            EXPECT_EQ(winding_sign(c, pat_A[c][k]), -1) << "table A triangle " << k;
            EXPECT_EQ(pat_A[c][k], pat_B[255 - c][k]);
        }
    }
    EXPECT_EQ(offset, CASE_TABLE_TRIANGLES);
    EXPECT_EQ(npat_B[125], 6);
    EXPECT_EQ(npat_B[20], 2);
}

TEST_F(SurfaceTest, BothTablesMakeClosedSurfacesOnRandomGrids)
{
    // Merging crossings into nodes can pinch two sheets together along an edge (four triangles
    // there) on such grids; the surface must still have no hole and no wrongly wound triangle.
    const int n = 14;
    GridSpec g = {{0, 0, 0}, {n - 1.0f, n - 1.0f, n - 1.0f}, {n, n, n}};
    for (unsigned seed = 1; seed <= 12; seed++) {
        SCOPED_TRACE(seed);
        reset_all_globals();
        // Positive cutoff: table B; the outer layer is below it.
        Mol *mol = molecule_with_grid(g, random_field(seed, n, -1.0f));
        Surface *s = extract(0.2f);
        ASSERT_GT(s->ntri, 100);
        EXPECT_EQ(surface_unpaired_edges(s), 0);
        EXPECT_GT(compute_volume(s), 0.0);
        // Negative cutoff: table A; the outer layer is above it.
        free_3D(mol);
        molecule_with_grid(g, random_field(seed, n, 1.0f));
        s = extract(-0.2f);
        ASSERT_GT(s->ntri, 100);
        EXPECT_EQ(surface_unpaired_edges(s), 0);
        EXPECT_GT(compute_volume(s), 0.0);
    }
}

TEST_F(SurfaceTest, SphereOfTheDistanceFieldHasTheVolumeOfABall)
{
    const float R = 1.0f;
    GridSpec g = {{-1.3f, -1.25f, -1.35f}, {1.3f, 1.35f, 1.25f}, {53, 53, 53}}; // spacing R/20
    molecule_with_grid(g,
                       [](float x, float y, float z) { return std::sqrt(x * x + y * y + z * z); });
    Surface *s = extract(R);
    EXPECT_EQ(surface_open_edges(s), 0);
    EXPECT_EQ(surface_unpaired_edges(s), 0);
    // Values at or above the cutoff lie outside: the triangles face the centre.
    EXPECT_NEAR(-compute_volume(s), sphere_volume(R), 0.01 * sphere_volume(R));
    for (int p = 0; p < s->npts; p++) {
        const float *v = s->dot[p].v;
        float r = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        ASSERT_NEAR(r, R, 0.01f);
        // The normal points towards lower values: inwards.
        float radial = (v[0] * s->dot[p].n[0] + v[1] * s->dot[p].n[1] + v[2] * s->dot[p].n[2]) / r;
        ASSERT_LT(radial, -0.99f);
    }
}

TEST_F(SurfaceTest, PositiveAndNegativeLobesAreClosedWithOutwardNormals)
{
    // A p orbital: lobes on both sides of x = 0.
    auto p_orbital = [](float x, float y, float z) {
        return x * std::exp(-(x * x + y * y + z * z));
    };
    molecule_with_grid(cube_grid(4.0f, 41), p_orbital);
    Surface *s2 = extract(0.1f, true);
    Surface *s1 = s2->second;
    ASSERT_NE(s1, nullptr);
    EXPECT_EQ(s1->second, s2);
    EXPECT_EQ(s1->contour, 0.1f);
    EXPECT_EQ(s2->contour, -0.1f);
    EXPECT_EQ(cutoff, 0.1f);
    // The partner takes the next material of the second bank.
    EXPECT_EQ(s1->matindex + 1 + SURFACE_MATERIAL_BANK, s2->matindex);
    for (Surface *s : {s1, s2}) {
        SCOPED_TRACE(s->contour);
        EXPECT_EQ(surface_open_edges(s), 0);
        EXPECT_EQ(surface_unpaired_edges(s), 0);
        EXPECT_GT(compute_volume(s), 0.0);
        // Out of the lobe: away from the lobe's centre at x = +-1/sqrt(2).
        const float centre = s->contour > 0 ? 0.7071f : -0.7071f;
        int outward = 0;
        for (int p = 0; p < s->npts; p++) {
            const Surfdot &d = s->dot[p];
            float r[3] = {d.v[0] - centre, d.v[1], d.v[2]};
            if (r[0] * d.n[0] + r[1] * d.n[1] + r[2] * d.n[2] > 0)
                outward++;
        }
        EXPECT_EQ(outward, s->npts);
    }
    // Mirror images: equal volumes.
    EXPECT_NEAR(compute_volume(s1), compute_volume(s2), 1e-4 * compute_volume(s1));
}

TEST_F(SurfaceTest, TablesAgreeForAFieldAndItsNegative)
{
    // f at c through table B and -f at -c through table A give the same vertices and triangles;
    // each is wound towards the lower values of its own grid's complement, so in space both
    // face the same way and enclose the same volume.
    auto f = [](float x, float y, float z) {
        return std::exp(-(x * x + 2 * y * y + 3 * z * z)) +
               0.3f * std::sin(3 * x) * std::cos(2 * y);
    };
    Mol *mol = molecule_with_grid(cube_grid(2.0f, 31), f);
    Surface *plus = extract(0.4f);
    free_3D(mol);
    molecule_with_grid(cube_grid(2.0f, 31), [&](float x, float y, float z) { return -f(x, y, z); });
    Surface *minus = extract(-0.4f);
    ASSERT_EQ(plus->npts, minus->npts);
    ASSERT_EQ(plus->ntri, minus->ntri);
    for (int p = 0; p < plus->npts; p++)
        for (int a = 0; a < 3; a++) {
            ASSERT_EQ(plus->dot[p].v[a], minus->dot[p].v[a]);
            ASSERT_NEAR(plus->dot[p].n[a], minus->dot[p].n[a], 1e-6);
        }
    for (int t = 0; t < plus->ntri; t++) {
        ASSERT_EQ(plus->tri[t].p1, minus->tri[t].p1);
        ASSERT_EQ(plus->tri[t].p2, minus->tri[t].p2);
        ASSERT_EQ(plus->tri[t].p3, minus->tri[t].p3);
    }
    EXPECT_EQ(compute_volume(plus), compute_volume(minus));
    EXPECT_GT(compute_volume(plus), 0.0);
    EXPECT_EQ(surface_open_edges(plus), 0);
}

TEST_F(SurfaceTest, CasesAreAllocatedForTheGridBeingExtracted)
{
    // The current molecule's grid is larger than the one read last.
    Mol *big = molecule_with_grid(cube_grid(2.0f, 30), [](float x, float y, float z) {
        return 1.0f - std::sqrt(x * x + y * y + z * z);
    });
    add_mol("small");
    molecule_with_grid(cube_grid(1.0f, 3), squares);
    actualmol = big;
    Surface *s = extract(0.0f);
    EXPECT_EQ(surface_open_edges(s), 0);
    EXPECT_EQ(surface_unpaired_edges(s), 0);
    EXPECT_NEAR(compute_volume(s), sphere_volume(1.0), 0.03 * sphere_volume(1.0));
}

TEST_F(SurfaceTest, DriverChecksAndLogs)
{
    Mol *mol = molecule_with_grid(cube_grid(1.0f, 11), [](float x, float y, float z) {
        return 0.3f * std::exp(-4 * ((x - 0.4f) * (x - 0.4f) + y * y + z * z)) -
               0.2f * std::exp(-4 * ((x + 0.4f) * (x + 0.4f) + y * y + z * z));
    });
    ASSERT_NEAR(mol->cubemax, 0.3f, 0.02f);
    ASSERT_NEAR(mol->cubemin, -0.18f, 0.01f);
    struct Case {
        float level;
        int both;
        const char *message;
    };
    const Case refused[] = {{0.5f, 0, "Marching Cubes :\ncutoff above maximal value!"},
                            {-0.5f, 0, "Marching Cubes :\ncutoff below minimal value!"}};
    for (const Case &c : refused) {
        clear_recorded_messages();
        cutoff = c.level;
        bit.both_signs = c.both;
        EXPECT_EQ(cubes(), 0);
        EXPECT_EQ(recorded('i'), std::vector<std::string>{c.message});
        EXPECT_EQ(mol->firstsurf, nullptr);
    }
    clear_recorded_messages();
    Surface *s2 = extract(0.05f, true);
    ASSERT_NE(s2->second, nullptr);
    std::vector<std::string> log = recorded('l');
    auto at = std::find(log.begin(), log.end(), "surface at 0.050000:");
    ASSERT_NE(at, log.end());
    EXPECT_NE(std::find(at, log.end(), "surface at -0.050000:"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "approx. volume above cutoff:"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "neg. cutoff:"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "Exact volume of"), log.end());
    EXPECT_EQ(mol->nsurfs, 2);

    // Without "add surface" the pair is replaced.
    bit.addsurf = 0;
    cutoff = 0.1f;
    ASSERT_EQ(cubes(), 1);
    EXPECT_EQ(mol->nsurfs, 2);

    // A cutoff of 0 with both signs makes one surface.
    bit.addsurf = 1;
    Surface *one = extract(0.0f, true);
    EXPECT_EQ(one->second, nullptr);
    EXPECT_EQ(mol->nsurfs, 3);
}

TEST_F(SurfaceTest, CutoffAtTheMinimumGivesAnEmptySurface)
{
    Mol *mol = molecule_with_grid(cube_grid(1.0f, 5), squares);
    mol->cubemin = cubemin = 0.0f;
    Surface *s = extract(mol->cubemin);
    EXPECT_EQ(s->npts, 0);
    EXPECT_EQ(s->ntri, 0);
    EXPECT_TRUE(has_line('l', "0 points, 0 triangles"));
}

TEST_F(SurfaceTest, CountsOfABigSurfaceGoOnInTheNextLogLine)
{
    // A gyroid over a 121^3 grid has some 10^5 points and twice as many triangles: the counts
    // need more than one 29-character log line.
    GridSpec g = {{-12.0f, -12.0f, -12.0f}, {12.0f, 12.0f, 12.0f}, {121, 121, 121}};
    molecule_with_grid(g, [](float x, float y, float z) {
        return std::sin(x) * std::cos(y) + std::sin(y) * std::cos(z) + std::sin(z) * std::cos(x);
    });
    Surface *s = extract(0.0f);
    std::string counts =
        std::to_string(s->npts) + " points, " + std::to_string(s->ntri) + " triangles";
    ASSERT_GT(counts.size(), 29u);
    EXPECT_TRUE(has_line('l', counts.substr(0, 29)));
    EXPECT_TRUE(has_line('l', counts.substr(29)));
}

TEST_F(SurfaceTest, NoPartnerWhenNoValueIsThatLow)
{
    molecule_with_grid(cube_grid(1.0f, 9), [](float x, float y, float z) {
        return std::exp(-(x * x + y * y + z * z));
    });
    Surface *s = extract(0.5f, true);
    EXPECT_EQ(s->second, nullptr);
    EXPECT_EQ(actualmol->nsurfs, 1);
}

TEST_F(SurfaceTest, ExtractionRefusesGridsWithoutACell)
{
    Mol *mol = molecule_with_grid(cube_grid(1.0f, 3), squares);
    mol->box.nz = 1; // a box set elsewhere with one plane
    cutoff = 0.0f;
    EXPECT_EQ(cubes(), 0);
    EXPECT_EQ(recorded('i').back(), "Marching Cubes :\nthe grid has no lattice cell");
    mol->box.nz = 3;
    free_3D(mol);
    EXPECT_EQ(cubes(), 0);
    EXPECT_EQ(recorded('i').back(), "Marching Cubes :\nload a .macu-file first");
}

TEST_F(SurfaceTest, OutOfMemoryForTheVerticesEndsTheExtraction)
{
    molecule_with_grid(cube_grid(1.0f, 5), [](float x, float, float) { return x; });
    cutoff = 0.1f;
    mem_fail_after(11); // three planes of three blocks, the case bytes, then the vertices
    EXPECT_EQ(cubes(), 0);
    mem_fail_after(-1);
    EXPECT_EQ(recorded('i').back(), "can't allocate enough memory (dot)");
    EXPECT_EQ(actualmol->firstsurf, nullptr);
}

TEST_F(SurfaceTest, DefaultSurfacesChooseTheCutoffBySign)
{
    add_mol("calc");
    TempFile density(
        macu_bytes(cube_grid(2.0f, 21),
                   [](float x, float y, float z) { return std::exp(-(x * x + y * y + z * z)); }),
        ".macu");
    defaultSurfaces(density.path());
    EXPECT_EQ(cutoff, 0.01f);
    EXPECT_EQ(bit.both_signs, 0);
    EXPECT_EQ(actualmol->nsurfs, 1);
    TempFile orbital(macu_bytes(cube_grid(2.0f, 21),
                                [](float x, float y, float z) {
                                    return x * std::exp(-(x * x + y * y + z * z));
                                }),
                     ".macu");
    defaultSurfaces(orbital.path());
    EXPECT_EQ(cutoff, 0.05f);
    EXPECT_EQ(bit.both_signs, 1);
    ASSERT_NE(actualsurf->second, nullptr);
}

TEST_F(SurfaceTest, FastSurfaceOfOneHydrogenIsASphereOfItsRadius)
{
    add_mol("H");
    add_atom(1, 0.3f, -0.2f, 0.1f);
    const float r = element[1].rvdw;
    // Linear interpolation of the steep (r/d)^6 places crossings a little outside r.
    fast_surf();
    Surface *s = actualsurf;
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->name[0], '\0');
    EXPECT_EQ(actualmol->cube_value, nullptr); // the grid goes, the surface stays
    EXPECT_EQ(surface_open_edges(s), 0);
    EXPECT_EQ(surface_unpaired_edges(s), 0);
    EXPECT_NEAR(compute_volume(s), sphere_volume(r), 0.03 * sphere_volume(r));
    for (int p = 0; p < s->npts; p++) {
        float d[3] = {s->dot[p].v[0] - 0.3f, s->dot[p].v[1] + 0.2f, s->dot[p].v[2] - 0.1f};
        ASSERT_NEAR(std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]), r, 0.04f);
    }
}
