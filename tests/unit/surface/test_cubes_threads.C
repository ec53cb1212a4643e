// Extraction over threads that share out their slabs: the same surface whichever thread did
// what; and the edge counts against hand counts and a plain count.
#include <algorithm>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "core/alloc.h"
#include "tests/unit/surface/surface_test.h"

namespace
{

// Noise in [-1, 1) in the lowest fifth of the planes, 1 above: the first slab holds all the
// work, so the threads of the other slabs finish at once and take its planes over.
Mol *lopsided_grid(int n[3])
{
    Mol *mol = add_mol("lopsided");
    float ***v = (float ***)alloc_3D(n[0], n[1], n[2], sizeof(float));
    std::mt19937 noise(5); // its sequence is fixed by the standard
    for (int k = 0; k < n[2]; k++)
        for (int j = 0; j < n[1]; j++)
            for (int i = 0; i < n[0]; i++)
                v[k][j][i] = k < n[2] / 5 ? (float)(noise() >> 8) / 8388608.0f - 1.0f : 1.0f;
    mol->cube_value = v;
    mol->box.x1 = mol->box.y1 = mol->box.z1 = 0.0f;
    mol->box.x2 = (float)(n[0] - 1);
    mol->box.y2 = (float)(n[1] - 1);
    mol->box.z2 = (float)(n[2] - 1);
    mol->box.nx = (short)n[0];
    mol->box.ny = (short)n[1];
    mol->box.nz = (short)n[2];
    mol->got_macufile = 1;
    cubemin = mol->cubemin = -1.0f;
    cubemax = mol->cubemax = 1.0f;
    return mol;
}

std::vector<unsigned char> bytes_of(const Surface *s)
{
    std::vector<unsigned char> b;
    const unsigned char *d = (const unsigned char *)s->dot;
    b.insert(b.end(), d, d + (size_t)s->npts * sizeof(Surfdot));
    const unsigned char *t = (const unsigned char *)s->tri;
    b.insert(b.end(), t, t + (size_t)s->ntri * sizeof(Triangle));
    return b;
}

// Open and unpaired edges counted plainly: every use as (lower, higher, direction), all sorted.
std::pair<long, long> reference_edges(const Surface *s)
{
    std::vector<std::pair<std::pair<unsigned, unsigned>, int>> uses;
    for (int t = 0; t < s->ntri; t++) {
        const unsigned p[3] = {s->tri[t].p1, s->tri[t].p2, s->tri[t].p3};
        for (int k = 0; k < 3; k++) {
            const unsigned a = p[k], b = p[(k + 1) % 3];
            uses.push_back({{std::min(a, b), std::max(a, b)}, a < b ? 1 : -1});
        }
    }
    std::sort(uses.begin(), uses.end());
    long open = 0, unpaired = 0;
    for (size_t i = 0; i < uses.size();) {
        size_t j = i;
        int balance = 0;
        for (; j < uses.size() && uses[j].first == uses[i].first; j++)
            balance += uses[j].second;
        open += j - i != 2;
        unpaired += balance != 0;
        i = j;
    }
    return {open, unpaired};
}

} // namespace

TEST_F(SurfaceTest, SlabsTakenOverByIdleThreadsGiveTheSameBytes)
{
    int n[3] = {72, 64, 150};
    Mol *mol = lopsided_grid(n);
    bit.both_signs = 1;
    bit.addsurf = 0;
    cutoff = 0.3f;
    cubes_threads = 1;
    ASSERT_EQ(cubes(), 1);
    ASSERT_EQ(cubes_last_slabs, 1);
    ASSERT_NE(mol->firstsurf->second, nullptr);
    const std::vector<unsigned char> one = bytes_of(mol->firstsurf),
                                     partner = bytes_of(mol->firstsurf->second);
    ASSERT_GT(mol->firstsurf->ntri, 10000);
    int most_slabs = 0;
    for (int threads : {2, 4}) {
        for (int run = 0; run < 12; run++) {
            SCOPED_TRACE(threads);
            cubes_threads = threads;
            ASSERT_EQ(cubes(), 1);
            most_slabs = std::max(most_slabs, cubes_last_slabs);
            ASSERT_NE(mol->firstsurf->second, nullptr);
            EXPECT_EQ(bytes_of(mol->firstsurf), one);
            EXPECT_EQ(bytes_of(mol->firstsurf->second), partner);
        }
    }
    // The idle threads did take planes over, in some run at least.
    EXPECT_GT(most_slabs, 4);
}

TEST_F(SurfaceTest, EdgeCountsOfSmallMeshes)
{
    struct Mesh {
        const char *name;
        std::vector<Triangle> tri;
        long open, unpaired;
    };
    const Mesh meshes[] = {
        {"one triangle", {{0, 1, 2}}, 3, 3},
        {"two wound alike", {{0, 1, 2}, {2, 1, 3}}, 4, 4},
        {"one turned over", {{0, 1, 2}, {1, 2, 3}}, 4, 5},
        {"tetrahedron", {{0, 2, 1}, {0, 1, 3}, {1, 2, 3}, {0, 3, 2}}, 0, 0},
        {"tetrahedron with one face turned", {{0, 1, 2}, {0, 1, 3}, {1, 2, 3}, {0, 3, 2}}, 0, 3},
        // Two sheets pinched along the edge 0-1: four uses, paired.
        {"pinched", {{0, 1, 2}, {1, 0, 3}, {0, 1, 4}, {1, 0, 5}}, 9, 8},
        {"degenerate", {{0, 0, 1}}, 1, 1},
    };
    Surfdot dots[6] = {};
    for (const Mesh &m : meshes) {
        SCOPED_TRACE(m.name);
        Surface s = {};
        s.dot = dots;
        s.tri = const_cast<Triangle *>(m.tri.data());
        s.ntri = (int)m.tri.size();
        // With the vertices counted the uses are bucketed; without, an index past them makes
        // the count sort all uses.
        for (int npts : {6, 0}) {
            s.npts = npts;
            long open = -1, unpaired = -1;
            surface_edge_counts(&s, &open, &unpaired);
            EXPECT_EQ(open, m.open) << npts;
            EXPECT_EQ(unpaired, m.unpaired) << npts;
            EXPECT_EQ(surface_open_edges(&s), m.open);
            EXPECT_EQ(surface_unpaired_edges(&s), m.unpaired);
            EXPECT_EQ(std::make_pair(open, unpaired), reference_edges(&s));
        }
    }
}

TEST_F(SurfaceTest, EdgeCountsOfALargeOpenSurface)
{
    // The gyroid cut off by the grid's faces: a rim of open edges all round, and enough
    // triangles that most vertices have many uses in their bucket.
    Mol *mol = molecule_with_grid(GridSpec{{0, 0, 0}, {25.2f, 25.2f, 25.2f}, {126, 126, 126}},
                                  [](float x, float y, float z) {
                                      return std::sin(x) * std::cos(y) + std::sin(y) * std::cos(z) +
                                             std::sin(z) * std::cos(x);
                                  });
    cutoff = 0.0f;
    bit.both_signs = 0;
    ASSERT_EQ(cubes(), 1);
    const Surface *s = mol->firstsurf;
    ASSERT_GT(s->ntri, 100000);
    const std::pair<long, long> expected = reference_edges(s);
    EXPECT_GT(expected.first, 1000);
    long open = -1, unpaired = -1;
    surface_edge_counts(s, &open, &unpaired);
    EXPECT_EQ(open, expected.first);
    EXPECT_EQ(unpaired, expected.second);
}
