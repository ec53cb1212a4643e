// Marching cubes keeps its output while it is made faster: for a set of grids (a sphere, a
// gyroid, random values, values with ties at the isovalue, a two-lobe orbital at both signs)
// the vertices, normals and triangles of every surface, byte for byte and in order, hash to the
// values recorded from the first, straightforward implementation.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/alloc.h"
#include "tests/unit/surface/surface_test.h"

namespace
{

struct Field {
    const char *name;
    int n[3];
    float lo[3], hi[3];
    float (*value)(float x, float y, float z, uint32_t noise);
    float level;
    bool both;
};

// An integer hash of the node, so the random grids are the same everywhere.
uint32_t noise_at(uint32_t seed, long index)
{
    uint32_t x = seed * 0x9e3779b9u + (uint32_t)index;
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    x ^= x >> 16;
    return x;
}

float sphere(float x, float y, float z, uint32_t) { return std::sqrt(x * x + y * y + z * z); }

float gyroid(float x, float y, float z, uint32_t)
{
    return (float)(std::sin((double)x) * std::cos((double)y) +
                   std::sin((double)y) * std::cos((double)z) +
                   std::sin((double)z) * std::cos((double)x));
}

// Uniform in [-1, 1) in steps of 2^-23.
float random_value(float, float, float, uint32_t r) { return (float)(r >> 8) / 8388608.0f - 1.0f; }

// Five values only, -0.2 ... 0.2: many nodes sit exactly on the isovalue and many crossings
// are equally far from it at both ends.
float ties(float, float, float, uint32_t r) { return 0.1f * (float)((int)(r % 5u) - 2); }

float p_orbital(float x, float y, float z, uint32_t)
{
    const float r2 = x * x + y * y + z * z;
    return 0.9f * x * std::exp(-1.5f * r2) + 0.05f * std::exp(-4.0f * r2);
}

// The grid of `f` as the current molecule's, built the way the reader leaves it.
Mol *molecule_with_field(const Field &f, uint32_t seed)
{
    Mol *mol = add_mol(f.name);
    float ***v = (float ***)alloc_3D(f.n[0], f.n[1], f.n[2], sizeof(float));
    float vmin = 1e30f, vmax = -1e30f;
    long index = 0;
    for (int k = 0; k < f.n[2]; k++)
        for (int j = 0; j < f.n[1]; j++)
            for (int i = 0; i < f.n[0]; i++, index++) {
                const float x = f.lo[0] + (float)i * (f.hi[0] - f.lo[0]) / (float)(f.n[0] - 1);
                const float y = f.lo[1] + (float)j * (f.hi[1] - f.lo[1]) / (float)(f.n[1] - 1);
                const float z = f.lo[2] + (float)k * (f.hi[2] - f.lo[2]) / (float)(f.n[2] - 1);
                const float value = f.value(x, y, z, noise_at(seed, index));
                v[k][j][i] = value;
                vmin = std::fmin(vmin, value);
                vmax = std::fmax(vmax, value);
            }
    mol->cube_value = v;
    mol->box.x1 = f.lo[0];
    mol->box.x2 = f.hi[0];
    mol->box.y1 = f.lo[1];
    mol->box.y2 = f.hi[1];
    mol->box.z1 = f.lo[2];
    mol->box.z2 = f.hi[2];
    mol->box.nx = (short)f.n[0];
    mol->box.ny = (short)f.n[1];
    mol->box.nz = (short)f.n[2];
    mol->got_macufile = 1;
    cubemin = mol->cubemin = vmin;
    cubemax = mol->cubemax = vmax;
    return mol;
}

// FNV-1a over the counts, then every vertex (position, normal) and every triangle.
uint64_t surface_hash(const Surface *s)
{
    uint64_t h = 14695981039346656037ull;
    auto add = [&h](const void *p, size_t n) {
        const unsigned char *b = (const unsigned char *)p;
        for (size_t k = 0; k < n; k++)
            h = (h ^ b[k]) * 1099511628211ull;
    };
    add(&s->npts, sizeof s->npts);
    add(&s->ntri, sizeof s->ntri);
    for (int p = 0; p < s->npts; p++)
        add(&s->dot[p], sizeof(Surfdot));
    for (int t = 0; t < s->ntri; t++) {
        const unsigned int corners[3] = {s->tri[t].p1, s->tri[t].p2, s->tri[t].p3};
        add(corners, sizeof corners);
    }
    return h;
}

struct Expected {
    int npts, ntri;
    uint64_t hash;
};

struct Case {
    Field field;
    uint32_t seed;
    Expected first, second; // second: the partner at -cutoff (npts -1: none)
};

const float PI4 = 4.0f * (float)M_PI;

// Recorded from the implementation before it was made faster.
const Case cases[] = {
    {{"sphere", {40, 37, 33}, {-1, -1.1f, -0.9f}, {1, 1, 1.05f}, sphere, 0.8f, false},
     0,
     {2092, 4180, 0xe2b35ae4a4a7a1e9ull},
     {-1, 0, 0}},
    {{"gyroid", {48, 48, 48}, {0, 0, 0}, {PI4, PI4, PI4}, gyroid, 0.0f, false},
     0,
     {11205, 21383, 0xaf2511cf4dad2cacull},
     {-1, 0, 0}},
    {{"gyroid-high", {31, 45, 38}, {0, 0, 0}, {PI4, PI4, PI4}, gyroid, 0.6f, true},
     0,
     {6664, 12528, 0x94ba97451695704bull},
     {6664, 12528, 0x277a7e211ecc4db4ull}},
    {{"random", {22, 19, 25}, {0, 0, 0}, {21, 18, 24}, random_value, 0.1f, true},
     7,
     {7147, 16824, 0xa4945937195ac389ull},
     {7115, 16666, 0x7409bb332c6c3046ull}},
    {{"random-negative", {17, 23, 20}, {0, 0, 0}, {16, 22, 19}, random_value, -0.3f, false},
     11,
     {4256, 8073, 0x190a1f130991009full},
     {-1, 0, 0}},
    {{"ties", {18, 16, 21}, {0, 0, 0}, {17, 15, 20}, ties, 0.0f, false},
     3,
     {4372, 10615, 0x0d4e15913d66d281ull},
     {-1, 0, 0}},
    {{"ties-both", {18, 16, 21}, {0, 0, 0}, {17, 15, 20}, ties, 0.1f, true},
     5,
     {2898, 5211, 0x44d86af17679fb56ull},
     {2647, 3953, 0x71c36cdf96700c31ull}},
    {{"p-orbital", {41, 33, 35}, {-3, -2.5f, -2.6f}, {3, 2.5f, 2.6f}, p_orbital, 0.05f, true},
     0,
     {442, 880, 0xba7056a43aebb700ull},
     {438, 872, 0x086e79ecb395927dull}},
};

std::string describe(const Surface *s)
{
    char text[96];
    snprintf(text, sizeof text, "{%d, %d, 0x%016llxull}", s->npts, s->ntri,
             (unsigned long long)surface_hash(s));
    return text;
}

void expect_surface(const char *name, const Surface *s, const Expected &e)
{
    SCOPED_TRACE(name);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->npts, e.npts) << describe(s);
    EXPECT_EQ(s->ntri, e.ntri) << describe(s);
    EXPECT_EQ(surface_hash(s), e.hash) << describe(s);
}

} // namespace

TEST_F(SurfaceTest, ExtractionKeepsItsRecordedOutput)
{
    for (const Case &c : cases) {
        Mol *mol = molecule_with_field(c.field, c.seed);
        cutoff = c.field.level;
        bit.both_signs = c.field.both;
        bit.addsurf = 1;
        ASSERT_EQ(cubes(), 1) << c.field.name;
        Surface *s1 = mol->firstsurf;
        expect_surface(c.field.name, s1, c.first);
        if (c.second.npts < 0) {
            EXPECT_EQ(s1->second, nullptr) << c.field.name;
        } else {
            ASSERT_NE(s1->second, nullptr) << c.field.name;
            expect_surface(c.field.name, s1->second, c.second);
        }
        EXPECT_EQ(cutoff, c.field.level);
    }
}

TEST_F(SurfaceTest, ExtractionKeepsItsRecordedOutputOnEveryThreadCount)
{
    // Slabs of 2 to 49 planes; the same bytes as one walk through the grid.
    for (int threads : {1, 2, 7}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(threads);
            reset_all_globals();
            cubes_threads = threads;
            Mol *mol = molecule_with_field(c.field, c.seed);
            cutoff = c.field.level;
            bit.both_signs = c.field.both;
            bit.addsurf = 1;
            clear_recorded_messages();
            ASSERT_EQ(cubes(), 1) << c.field.name;
            // The volume estimate counted during the extraction is the one counted afterwards.
            const std::vector<std::string> log = recorded('l');
            clear_recorded_messages();
            approx_volumes();
            const std::vector<std::string> estimate = recorded('l');
            EXPECT_GE(estimate.size(), 3u);
            EXPECT_NE(std::search(log.begin(), log.end(), estimate.begin(), estimate.end()),
                      log.end())
                << c.field.name;
            Surface *s1 = mol->firstsurf;
            expect_surface(c.field.name, s1, c.first);
            if (c.second.npts >= 0) {
                ASSERT_NE(s1->second, nullptr) << c.field.name;
                expect_surface(c.field.name, s1->second, c.second);
            }
        }
    }
}
