// Marching cubes against a copy of its first, straightforward implementation (every node and
// every cube visited, the gradient of every node made): on a sweep of small grids of many shapes
// and values, ties, NaN nodes and both signs included, `cubes` must give the same vertices,
// normals and triangles, byte for byte and in the same order.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/alloc.h"
#include "surface/casetable.h"
#include "tests/unit/surface/surface_test.h"

namespace
{

// ---- the reference: the original extraction, kept as it was, on std::vector ----
namespace reference
{

struct Point {
    int ix, iy, iz, weight, index;
};

struct Plane {
    float **value;
    std::vector<Point> point; // ny rows of nx
    Point *at(int i, int j) { return &point[(size_t)i * nx + j]; }
};

struct Result {
    std::vector<Surfdot> dot;
    std::vector<Triangle> tri;
};

Plane planes[3];
Plane *A, *B, *C;
std::vector<Surfdot> dot;
std::vector<Triangle> tri;
float za, zb, dx, dy, dz;
int iz;
std::vector<unsigned char> ccase; // (ny + 1) x (nx + 1)
const tri_pattern *const *pattern;
const unsigned char *npat;

unsigned char &case_at(int r, int c) { return ccase[(size_t)r * (nx + 1) + c]; }

float interpolate(float c1, float v1, float c2, float v2)
{
    float factor = (cutoff - v1) / (v2 - v1);
    return c1 + (c2 - c1) * factor;
}

int addPoint(Point *p, const float coord[3])
{
    if (p->weight == 0) {
        p->index = (int)dot.size();
        Surfdot d;
        for (int k = 0; k < 3; k++)
            d.v[k] = coord[k];
        d.n[0] = d.n[1] = 0.0f;
        d.n[2] = 1.0f;
        dot.push_back(d);
        p->weight = 1;
    } else {
        Surfdot *d = &dot[p->index];
        float w = (float)p->weight;
        for (int k = 0; k < 3; k++)
            d->v[k] = (w * d->v[k] + coord[k]) / (w + 1.0f);
        p->weight++;
    }
    return p->index;
}

void shift_planes(float ***cube)
{
    Plane *old = A;
    A = B;
    B = C;
    C = old;
    for (unsigned char &c : ccase)
        c >>= 4;
    std::fill(C->point.begin(), C->point.end(), Point());
    B->value = cube[iz];
    if (iz > 0)
        A->value = cube[iz - 1];
    za = zb;
    zb += dz;
}

Point *owner(Point *first, float v1, Point *second, float v2)
{
    return std::fabs(v1 - cutoff) < std::fabs(v2 - cutoff) ? first : second;
}

void do_points(void)
{
    for (int i = 0; i < ny; i++) {
        const float y = ymin + (float)i * dy;
        const float *row = B->value[i];
        for (int j = 0; j < nx; j++) {
            const float x = xmin + (float)j * dx;
            const float r = row[j];
            const bool above = r >= cutoff;
            Point *here = B->at(i, j);
            if (j < nx - 1) {
                const float r2 = row[j + 1];
                if ((r2 >= cutoff) != above) {
                    const float coord[3] = {interpolate(x, r, x + dx, r2), y, zb};
                    here->ix = addPoint(owner(here, r, B->at(i, j + 1), r2), coord);
                }
            }
            if (i < ny - 1) {
                const float r2 = B->value[i + 1][j];
                if ((r2 >= cutoff) != above) {
                    const float coord[3] = {x, interpolate(y, r, y + dy, r2), zb};
                    here->iy = addPoint(owner(here, r, B->at(i + 1, j), r2), coord);
                }
            }
            if (iz > 0) {
                const float a = A->value[i][j];
                if ((a >= cutoff) != above) {
                    const float coord[3] = {x, y, interpolate(zb, r, za, a)};
                    here->iz = addPoint(owner(here, r, A->at(i, j), a), coord);
                }
            }
        }
    }
}

void triangulate(unsigned char c, const unsigned int e[12])
{
    const tri_pattern *t = pattern[c];
    for (int k = 0; k < npat[c]; k++, t++) {
        unsigned int p1 = e[pattern_edge(*t, 0)], p2 = e[pattern_edge(*t, 1)],
                     p3 = e[pattern_edge(*t, 2)];
        if (p1 == p2 || p2 == p3 || p1 == p3)
            continue;
        tri.push_back(Triangle{p1, p2, p3});
    }
}

void do_cubes(void)
{
    for (int i = 0; i < ny; i++)
        for (int j = 0; j < nx; j++)
            if (B->value[i][j] >= cutoff) {
                case_at(i + 1, j + 1) |= 0x10;
                case_at(i + 1, j) |= 0x20;
                case_at(i, j) |= 0x40;
                case_at(i, j + 1) |= 0x80;
            }
    if (iz == 0)
        return;
    for (int I = 1; I < ny; I++)
        for (int J = 1; J < nx; J++) {
            const unsigned char c = case_at(I, J);
            if (c == 0 || c == 255)
                continue;
            const unsigned int e[12] = {
                (unsigned)A->at(I - 1, J - 1)->ix, (unsigned)A->at(I - 1, J)->iy,
                (unsigned)A->at(I, J - 1)->ix,     (unsigned)A->at(I - 1, J - 1)->iy,
                (unsigned)B->at(I - 1, J - 1)->ix, (unsigned)B->at(I - 1, J)->iy,
                (unsigned)B->at(I, J - 1)->ix,     (unsigned)B->at(I - 1, J - 1)->iy,
                (unsigned)B->at(I - 1, J - 1)->iz, (unsigned)B->at(I - 1, J)->iz,
                (unsigned)B->at(I, J)->iz,         (unsigned)B->at(I, J - 1)->iz};
            triangulate(c, e);
        }
}

void normalize(Vector *v)
{
    float len = std::sqrt(v->x * v->x + v->y * v->y + v->z * v->z);
    if (len > 0.0f) {
        v->x /= len;
        v->y /= len;
        v->z /= len;
    }
}

float slope(float before, float here, float after, int at, int n, float d)
{
    if (at == 0)
        return (here - after) / d;
    if (at == n - 1)
        return (before - here) / d;
    return (before - after) / (2.0f * d);
}

std::vector<Vector> do_normals(float ***v)
{
    std::vector<Vector> g((size_t)nx * ny * nz);
    for (int k = 0; k < nz; k++)
        for (int j = 0; j < ny; j++)
            for (int i = 0; i < nx; i++) {
                const float here = v[k][j][i];
                Vector *out = &g[((size_t)k * ny + j) * nx + i];
                out->x = slope(i > 0 ? v[k][j][i - 1] : here, here,
                               i < nx - 1 ? v[k][j][i + 1] : here, i, nx, dx);
                out->y = slope(j > 0 ? v[k][j - 1][i] : here, here,
                               j < ny - 1 ? v[k][j + 1][i] : here, j, ny, dy);
                out->z = slope(k > 0 ? v[k - 1][j][i] : here, here,
                               k < nz - 1 ? v[k + 1][j][i] : here, k, nz, dz);
                normalize(out);
            }
    return g;
}

int cell(float c, float lo, float hi, int n, int *i0, int *i1, float *f)
{
    float fc = (c - lo) * (float)(n - 1) / (hi - lo);
    float fl = std::floor(fc);
    if (!(fl >= 0.0f && fl <= (float)(n - 1)))
        return 0;
    *i0 = (int)fl;
    *i1 = std::min(*i0 + 1, n - 1);
    *f = fc - fl;
    return 1;
}

void surfaceNormals(const std::vector<Vector> &g)
{
    auto at = [&g](int k, int j, int i) { return g[((size_t)k * ny + j) * nx + i]; };
    for (Surfdot &d : dot) {
        int i0, i1, j0, j1, k0, k1;
        float fx, fy, fz;
        if (!cell(d.v[0], xmin, xmax, nx, &i0, &i1, &fx) ||
            !cell(d.v[1], ymin, ymax, ny, &j0, &j1, &fy) ||
            !cell(d.v[2], zmin, zmax, nz, &k0, &k1, &fz))
            continue;
        const Vector c[8] = {at(k0, j0, i0), at(k0, j0, i1), at(k0, j1, i1), at(k0, j1, i0),
                             at(k1, j0, i0), at(k1, j0, i1), at(k1, j1, i1), at(k1, j1, i0)};
        Vector n;
        n.x = cubeInterpol(fx, fy, fz, c[0].x, c[1].x, c[2].x, c[3].x, c[4].x, c[5].x, c[6].x,
                           c[7].x);
        n.y = cubeInterpol(fx, fy, fz, c[0].y, c[1].y, c[2].y, c[3].y, c[4].y, c[5].y, c[6].y,
                           c[7].y);
        n.z = cubeInterpol(fx, fy, fz, c[0].z, c[1].z, c[2].z, c[3].z, c[4].z, c[5].z, c[6].z,
                           c[7].z);
        normalize(&n);
        const float sign = cutoff < 0.0f ? -1.0f : 1.0f;
        d.n[0] = sign * n.x;
        d.n[1] = sign * n.y;
        d.n[2] = sign * n.z;
    }
}

Result run_pass(float ***cube, const std::vector<Vector> *gradient)
{
    pattern = cutoff >= 0.0f ? pat_B : pat_A;
    npat = cutoff >= 0.0f ? npat_B : npat_A;
    dot.clear();
    tri.clear();
    zb = zmin - dz;
    std::fill(ccase.begin(), ccase.end(), 0);
    for (iz = 0; iz < nz; iz++) {
        shift_planes(cube);
        do_points();
        do_cubes();
    }
    if (gradient)
        surfaceNormals(*gradient);
    return Result{dot, tri};
}

// The surfaces at `level` and, with `both`, at -level, of the current molecule's grid.
std::vector<Result> extract(Mol *mol, float level, bool both)
{
    xmin = mol->box.x1;
    xmax = mol->box.x2;
    ymin = mol->box.y1;
    ymax = mol->box.y2;
    zmin = mol->box.z1;
    zmax = mol->box.z2;
    nx = mol->box.nx;
    ny = mol->box.ny;
    nz = mol->box.nz;
    dx = (xmax - xmin) / (float)(nx - 1);
    dy = (ymax - ymin) / (float)(ny - 1);
    dz = (zmax - zmin) / (float)(nz - 1);
    for (Plane &p : planes)
        p.point.assign((size_t)nx * ny, Point());
    A = &planes[0];
    B = &planes[1];
    C = &planes[2];
    ccase.assign((size_t)(nx + 1) * (ny + 1), 0);
    const float saved = cutoff;
    cutoff = level;
    std::vector<Result> out;
    const std::vector<Vector> g = do_normals(mol->cube_value);
    out.push_back(run_pass(mol->cube_value, &g));
    if (both && level != 0.0f && -level > mol->cubemin) {
        cutoff = -level;
        out.push_back(run_pass(mol->cube_value, &g));
    }
    cutoff = saved;
    return out;
}

} // namespace reference

// ---- the grids ----

uint32_t mix(uint32_t x)
{
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    x ^= x >> 16;
    return x;
}

// Kinds of values: 0 uniform noise, 1 five levels (ties), 2 a smooth two-lobe field with a little
// noise, 3 noise with some NaN nodes.
float node_value(int kind, uint32_t seed, int i, int j, int k, const int n[3])
{
    const uint32_t r = mix(seed * 0x9e3779b9u ^ mix((uint32_t)(((k * 131) + j) * 131 + i)));
    const float u = (float)(r >> 8) / 8388608.0f - 1.0f;
    switch (kind) {
        case 0:
            return u;
        case 1:
            return 0.1f * (float)((int)(r % 5u) - 2);
        case 2: {
            const float x = 2.0f * (float)i / (float)(n[0] - 1) - 1.0f,
                        y = 2.0f * (float)j / (float)(n[1] - 1) - 1.0f,
                        z = 2.0f * (float)k / (float)(n[2] - 1) - 1.0f;
            return x * std::exp(-2.0f * (x * x + y * y + z * z)) + 0.02f * u;
        }
        default:
            return r % 17u == 0 ? NAN : u;
    }
}

Mol *grid_molecule(int kind, uint32_t seed, const int n[3])
{
    Mol *mol = add_mol("sweep");
    float ***v = (float ***)alloc_3D(n[0], n[1], n[2], sizeof(float));
    float vmin = 1e30f, vmax = -1e30f;
    for (int k = 0; k < n[2]; k++)
        for (int j = 0; j < n[1]; j++)
            for (int i = 0; i < n[0]; i++) {
                const float value = node_value(kind, seed, i, j, k, n);
                v[k][j][i] = value;
                vmin = std::fmin(vmin, value);
                vmax = std::fmax(vmax, value);
            }
    mol->cube_value = v;
    mol->box.x1 = -1.0f - 0.1f * (float)(seed % 3);
    mol->box.x2 = 1.0f;
    mol->box.y1 = -0.7f;
    mol->box.y2 = 0.9f + 0.05f * (float)(seed % 5);
    mol->box.z1 = 0.25f;
    mol->box.z2 = 2.0f;
    mol->box.nx = (short)n[0];
    mol->box.ny = (short)n[1];
    mol->box.nz = (short)n[2];
    mol->got_macufile = 1;
    cubemin = mol->cubemin = vmin;
    cubemax = mol->cubemax = vmax;
    return mol;
}

void expect_same(const reference::Result &want, const Surface *got)
{
    ASSERT_NE(got, nullptr);
    ASSERT_EQ(got->npts, (int)want.dot.size());
    ASSERT_EQ(got->ntri, (int)want.tri.size());
    for (int p = 0; p < got->npts; p++)
        ASSERT_EQ(memcmp(&got->dot[p], &want.dot[p], sizeof(Surfdot)), 0)
            << "vertex " << p << " (" << got->dot[p].v[0] << " " << got->dot[p].v[1] << " "
            << got->dot[p].v[2] << ") want (" << want.dot[p].v[0] << " " << want.dot[p].v[1] << " "
            << want.dot[p].v[2] << ")";
    for (int t = 0; t < got->ntri; t++) {
        ASSERT_EQ(got->tri[t].p1, want.tri[t].p1) << "triangle " << t;
        ASSERT_EQ(got->tri[t].p2, want.tri[t].p2) << "triangle " << t;
        ASSERT_EQ(got->tri[t].p3, want.tri[t].p3) << "triangle " << t;
    }
}

} // namespace

TEST_F(SurfaceTest, ExtractionMatchesTheFullScanOnASweepOfGrids)
{
    const int shapes[][3] = {{2, 2, 2},   {3, 2, 2},  {2, 5, 3},   {9, 9, 9},
                             {17, 5, 11}, {4, 23, 7}, {31, 29, 6}, {13, 13, 40}};
    const float levels[] = {0.0f, 0.15f, -0.2f, 0.1f};
    int compared = 0;
    uint32_t seed = 1;
    for (const auto &n : shapes)
        for (int kind = 0; kind < 4; kind++)
            for (float level : levels)
                for (int both = 0; both < 2; both++, seed++) {
                    Mol *mol = grid_molecule(kind, seed, n);
                    if (level < mol->cubemin || level > mol->cubemax)
                        continue;
                    SCOPED_TRACE(testing::Message()
                                 << n[0] << "x" << n[1] << "x" << n[2] << " kind " << kind
                                 << " level " << level << " both " << both);
                    const std::vector<reference::Result> want =
                        reference::extract(mol, level, both);
                    cutoff = level;
                    bit.both_signs = both;
                    bit.addsurf = 1;
                    ASSERT_EQ(cubes(), 1);
                    const Surface *s1 = mol->firstsurf;
                    expect_same(want[0], s1);
                    if (want.size() > 1) {
                        ASSERT_NE(s1->second, nullptr);
                        expect_same(want[1], s1->second);
                    } else {
                        EXPECT_EQ(s1->second, nullptr);
                    }
                    compared++;
                }
    EXPECT_GT(compared, 200);
}

TEST_F(SurfaceTest, ExtractionInSlabsMatchesTheFullScan)
{
    // Every thread takes a slab of planes and starts from what the slab below leaves on the plane
    // under it: slabs of one plane (more threads than planes), slabs whose first plane is the
    // grid's second, vertices merged across a slab's lower plane, ties and NaN nodes.
    const int shapes[][3] = {{2, 2, 2},   {3, 4, 3},   {9, 9, 9},
                             {17, 5, 11}, {31, 29, 6}, {13, 13, 40}};
    const float levels[] = {0.0f, 0.15f, -0.2f};
    const int threads[] = {2, 3, 7};
    int compared = 0;
    uint32_t seed = 1000;
    for (const auto &n : shapes)
        for (int kind = 0; kind < 4; kind++)
            for (float level : levels)
                for (int both = 0; both < 2; both++, seed++) {
                    Mol *mol = grid_molecule(kind, seed, n);
                    if (level < mol->cubemin || level > mol->cubemax)
                        continue;
                    const std::vector<reference::Result> want =
                        reference::extract(mol, level, both);
                    for (int t : threads) {
                        SCOPED_TRACE(testing::Message()
                                     << n[0] << "x" << n[1] << "x" << n[2] << " kind " << kind
                                     << " level " << level << " both " << both << " threads " << t);
                        cubes_threads = t;
                        cutoff = level;
                        bit.both_signs = both;
                        bit.addsurf = 0;
                        ASSERT_EQ(cubes(), 1);
                        const Surface *s1 = mol->firstsurf;
                        expect_same(want[0], s1);
                        if (want.size() > 1) {
                            ASSERT_NE(s1->second, nullptr);
                            expect_same(want[1], s1->second);
                        } else {
                            EXPECT_EQ(s1->second, nullptr);
                        }
                        compared++;
                    }
                }
    EXPECT_GT(compared, 400);
}
