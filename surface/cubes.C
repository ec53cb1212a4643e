// surface/cubes.C: marching cubes over the current molecule's grid, one z plane at a time with
// three plane records in turn. A crossing of a grid edge is merged into the vertex of the edge's
// node nearer to the isovalue, so every node owns at most one vertex and triangles that
// collapse by the merging are dropped. Table B serves cutoffs >= 0, table A negative ones.
#include "surface/cubes.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/alloc.h"
#include "core/log.h"
#include "core/view_hooks.h"
#include "surface/casetable.h"
#include "surface/grid.h"
#include "surface/surflist.h"

float dotcubesize = 0.25f;
CubesViewHooks cubes_view_hooks;

#define DOT_STEP_FLOATS 1024 // growth of the vertex array, six floats per vertex
#define TRI_STEP        2048 // growth of the triangle array
#define FAST_SURF_MAX   1000.0f

struct Point {
    int ix, iy, iz; // vertices of the crossings on the +x, +y and lower z edge of the node
    int weight;     // crossings merged into the node's own vertex; 0: none yet
    int index;      // the node's own vertex
};

struct Plane {
    float **value;        // rows of the grid plane
    Point **point;        // ny rows of nx nodes
    unsigned char *above; // per node 1 when its value is at or above the cutoff, x fastest
    int *touched;         // nodes whose Point was written since the plane was last cleared
    int ntouched;         // room for two per node: as the node processed and as an owner
};

// ---- state of one extraction ----
static Plane *A, *B, *C;
static Surfdot *dot;
static int npts, dotmem; // dotmem counts floats
static Triangle *tri;
static int ntri, trimem;
static float za, zb, dx, dy, dz;
static int iz;
static unsigned char **ccase; // (ny + 1) x (nx + 1) bytes: flags of one row of nodes or cubes
static const tri_pattern *const *pattern;
static const unsigned char *npat;
static bool out_of_room; // growing an array failed: the pass stops where it is

void reset_cubes_globals(void)
{
    dotcubesize = 0.25f;
    cubes_view_hooks = CubesViewHooks();
}

// The record holds the touched list and the above bytes behind it, in one zeroed block.
static Plane *plane_alloc(int cols, int rows)
{
    const size_t nodes = (size_t)cols * rows;
    Plane *p = (Plane *)mem_calloc(1, sizeof(Plane) + 2 * nodes * sizeof(int) + nodes);
    if (!p)
        return nullptr;
    p->touched = (int *)(p + 1);
    p->above = (unsigned char *)(p->touched + 2 * nodes);
    p->point = (Point **)alloc_3D(cols, rows, 0, sizeof(Point));
    if (!p->point) {
        mem_free(p);
        return nullptr;
    }
    memset(p->point[0], 0, (size_t)cols * rows * sizeof(Point));
    return p;
}

static void free_plane(Plane *p)
{
    if (!p)
        return;
    free_array3d(p->point, 0);
    mem_free(p);
}

static void free_work(void)
{
    free_plane(A);
    free_plane(B);
    free_plane(C);
    A = B = C = nullptr;
    free_array3d(ccase, 0);
    ccase = nullptr;
}

static float interpolate(float c1, float v1, float c2, float v2)
{
    float factor = (cutoff - v1) / (v2 - v1);
    return c1 + (c2 - c1) * factor;
}

static int addPoint(Plane *plane, int node, const float coord[3], int *count)
{
    Point *p = &plane->point[0][node];
    if (p->weight == 0) {
        plane->touched[plane->ntouched++] = node;
        p->index = *count;
        (*count)++;
        Surfdot *d = &dot[p->index];
        for (int k = 0; k < 3; k++)
            d->v[k] = coord[k];
        d->n[0] = d->n[1] = 0.0f;
        d->n[2] = 1.0f;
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

static int alloc_tridot(void)
{
    dotmem = 6 * 1024;
    trimem = TRI_STEP;
    dot = (Surfdot *)mem_alloc((size_t)dotmem * sizeof(float));
    if (!dot) {
        showinfobox("can't allocate enough memory (dot)");
        return 0;
    }
    tri = (Triangle *)mem_alloc((size_t)trimem * sizeof(Triangle));
    if (!tri) {
        mem_free(dot);
        dot = nullptr;
        showinfobox("can't allocate enough memory (tri)");
        return 0;
    }
    return 1;
}

// The next room of an array: half as much again, in whole steps, so that a surface of n
// elements costs O(n) copying rather than O(n^2 / step).
static int next_room(int room, int step)
{
    const long long more = std::max((long long)step, (long long)room / 2 / step * step);
    return (int)std::min((long long)room + more, (long long)INT_MAX / 64);
}

static void grow_dots(void)
{
    if (6 * (npts + 3) <= dotmem)
        return;
    const int room = next_room(dotmem, DOT_STEP_FLOATS);
    Surfdot *more = (Surfdot *)mem_realloc(dot, (size_t)room * sizeof(float));
    if (!more || 6 * (npts + 3) > room) {
        fprintf(stderr, " Can't reallocate enough memory \n");
        if (more)
            dot = more;
        out_of_room = true;
        return;
    }
    dot = more;
    dotmem = room;
}

static void grow_tris(void)
{
    if (ntri + 6 <= trimem)
        return;
    const int room = next_room(trimem, TRI_STEP);
    Triangle *more = (Triangle *)mem_realloc(tri, (size_t)room * sizeof(Triangle));
    if (!more || ntri + 6 > room) {
        fprintf(stderr, " Can't reallocate enough memory \n");
        if (more)
            tri = more;
        out_of_room = true;
        return;
    }
    tri = more;
    trimem = room;
}

static void shift_planes(float ***cube)
{
    Plane *old = A;
    A = B;
    B = C;
    C = old;
    Point *cleared = C->point[0];
    for (int t = 0; t < C->ntouched; t++)
        cleared[C->touched[t]] = Point();
    C->ntouched = 0;
    B->value = cube[iz];
    // Locals: the byte stores could otherwise alias the globals and keep the loop scalar.
    const int cols = nx;
    const float level = cutoff;
    for (int i = 0; i < ny; i++) {
        const float *__restrict row = B->value[i];
        unsigned char *__restrict above = B->above + (size_t)i * cols;
        for (int j = 0; j < cols; j++)
            above[j] = row[j] >= level;
    }
    if (iz > 0)
        A->value = cube[iz - 1];
    za = zb;
    zb += dz;
    if (cubes_view_hooks.plane)
        cubes_view_hooks.plane(xmin, xmax, ymin, ymax, zb);
}

// Which of two nodes owns a crossing: the first only when strictly nearer to the isovalue.
static bool first_owns(float v1, float v2)
{
    return std::fabs(v1 - cutoff) < std::fabs(v2 - cutoff);
}

// The crossings on the +x, +y and lower z edge of node (j, i) of plane B.
static void do_node(int i, int j)
{
    const float y = ymin + (float)i * dy;
    const float *row = B->value[i];
    const float x = xmin + (float)j * dx;
    const float r = row[j];
    const bool above = r >= cutoff;
    const int node = i * nx + j;
    Point *here = &B->point[i][j];
    B->touched[B->ntouched++] = node;
    if (j < nx - 1) {
        const float r2 = row[j + 1];
        if ((r2 >= cutoff) != above) {
            const float coord[3] = {interpolate(x, r, x + dx, r2), y, zb};
            here->ix = addPoint(B, first_owns(r, r2) ? node : node + 1, coord, &npts);
        }
    }
    if (i < ny - 1) {
        const float r2 = B->value[i + 1][j];
        if ((r2 >= cutoff) != above) {
            const float coord[3] = {x, interpolate(y, r, y + dy, r2), zb};
            here->iy = addPoint(B, first_owns(r, r2) ? node : node + nx, coord, &npts);
        }
    }
    if (iz > 0) {
        const float a = A->value[i][j];
        if ((a >= cutoff) != above) {
            const float coord[3] = {x, y, interpolate(zb, r, za, a)};
            const bool mine = first_owns(r, a);
            here->iz = addPoint(mine ? B : A, node, coord, &npts);
        }
    }
    grow_dots();
}

// Calls `visit(k)` for every k < n with flags[k] nonzero (flags are 0 or 1), in order, until it
// returns false.
template <typename Visit> static bool for_each_flag(const unsigned char *flags, int n, Visit visit)
{
    for (int k0 = 0; k0 < n; k0 += 8) {
        uint64_t w = 0;
        memcpy(&w, flags + k0, (size_t)std::min(8, n - k0));
        while (w) {
            const int k = k0 + (__builtin_ctzll(w) >> 3);
            w &= w - 1;
            if (!visit(k))
                return false;
        }
    }
    return true;
}

// Only nodes with a crossed edge do anything; the rest are skipped a row at a time through the
// above bytes, in the order a full scan would visit them.
static void do_points(void)
{
    unsigned char *__restrict flags = ccase[0];
    const int cols = nx, rows = ny;
    for (int i = 0; i < rows && !out_of_room; i++) {
        const unsigned char *__restrict a = B->above + (size_t)i * cols;
        const unsigned char *__restrict next = i < rows - 1 ? a + cols : a;
        const unsigned char *__restrict below = iz > 0 ? A->above + (size_t)i * cols : a;
        for (int j = 0; j < cols - 1; j++)
            flags[j] = (unsigned char)((a[j] ^ a[j + 1]) | (a[j] ^ next[j]) | (a[j] ^ below[j]));
        const int last = cols - 1;
        flags[last] = (unsigned char)((a[last] ^ next[last]) | (a[last] ^ below[last]));
        for_each_flag(flags, cols, [i](int j) {
            do_node(i, j);
            return !out_of_room;
        });
    }
}

static void triangulate(unsigned char c, const unsigned int e[12])
{
    const tri_pattern *t = pattern[c];
    for (int k = 0; k < npat[c]; k++, t++) {
        unsigned int p1 = e[pattern_edge(*t, 0)], p2 = e[pattern_edge(*t, 1)],
                     p3 = e[pattern_edge(*t, 2)];
        if (p1 == p2 || p2 == p3 || p1 == p3)
            continue;
        tri[ntri].p1 = p1;
        tri[ntri].p2 = p2;
        tri[ntri].p3 = p3;
        ntri++;
    }
    grow_tris();
}

// Cube (I, J) lies between node rows I - 1 and I and columns J - 1 and J of planes A and B;
// only cubes whose corners are not all on one side are looked at.
static void do_cubes(void)
{
    if (iz == 0)
        return;
    unsigned char *__restrict flags = ccase[0];
    unsigned char *__restrict column = ccase[0] + nx;
    const int cols = nx, rows = ny;
    for (int I = 1; I < rows && !out_of_room; I++) {
        const unsigned char *__restrict b0 = B->above + (size_t)(I - 1) * cols, *b1 = b0 + cols;
        const unsigned char *__restrict a0 = A->above + (size_t)(I - 1) * cols, *a1 = a0 + cols;
        // column[c]: some corner in column c differs from b0[c]; flags[J - 1] for cube J.
        for (int c = 0; c < cols; c++)
            column[c] = (unsigned char)((b0[c] ^ b1[c]) | (b0[c] ^ a0[c]) | (b0[c] ^ a1[c]));
        for (int c = 0; c < cols - 1; c++)
            flags[c] = (unsigned char)(column[c] | column[c + 1] | (b0[c] ^ b0[c + 1]));
        for_each_flag(flags, cols - 1, [=](int c) {
            const int J = c + 1;
            const unsigned char cs =
                (unsigned char)(a0[J - 1] | a0[J] << 1 | a1[J] << 2 | a1[J - 1] << 3 |
                                b0[J - 1] << 4 | b0[J] << 5 | b1[J] << 6 | b1[J - 1] << 7);
            const unsigned int e[12] = {
                (unsigned)A->point[I - 1][J - 1].ix, (unsigned)A->point[I - 1][J].iy,
                (unsigned)A->point[I][J - 1].ix,     (unsigned)A->point[I - 1][J - 1].iy,
                (unsigned)B->point[I - 1][J - 1].ix, (unsigned)B->point[I - 1][J].iy,
                (unsigned)B->point[I][J - 1].ix,     (unsigned)B->point[I - 1][J - 1].iy,
                (unsigned)B->point[I - 1][J - 1].iz, (unsigned)B->point[I - 1][J].iz,
                (unsigned)B->point[I][J].iz,         (unsigned)B->point[I][J - 1].iz};
            triangulate(cs, e);
            return !out_of_room;
        });
    }
}

// ---- normals ----

static void normalize(Vector *v)
{
    float len = std::sqrt(v->x * v->x + v->y * v->y + v->z * v->z);
    if (len > 0.0f) {
        v->x /= len;
        v->y /= len;
        v->z /= len;
    }
}

// Difference of neighbours along one axis (the negative gradient component).
static float slope(float before, float here, float after, int at, int n, float d)
{
    if (at == 0)
        return (here - after) / d;
    if (at == n - 1)
        return (before - here) / d;
    return (before - after) / (2.0f * d);
}

// Unit negative gradient at node (i, j, k), made only for the lattice cells that hold vertices;
// the sign for negative cutoffs is applied per vertex.
static void node_gradient(float ***v, int k, int j, int i, Vector *out)
{
    const float here = v[k][j][i];
    out->x =
        slope(i > 0 ? v[k][j][i - 1] : here, here, i < nx - 1 ? v[k][j][i + 1] : here, i, nx, dx);
    out->y =
        slope(j > 0 ? v[k][j - 1][i] : here, here, j < ny - 1 ? v[k][j + 1][i] : here, j, ny, dy);
    out->z =
        slope(k > 0 ? v[k - 1][j][i] : here, here, k < nz - 1 ? v[k + 1][j][i] : here, k, nz, dz);
    normalize(out);
}

static void cubeGradient(float fx, float fy, float fz, Vector *out, const Vector &p000,
                         const Vector &p100, const Vector &p110, const Vector &p010,
                         const Vector &p001, const Vector &p101, const Vector &p111,
                         const Vector &p011)
{
    out->x =
        cubeInterpol(fx, fy, fz, p000.x, p100.x, p110.x, p010.x, p001.x, p101.x, p111.x, p011.x);
    out->y =
        cubeInterpol(fx, fy, fz, p000.y, p100.y, p110.y, p010.y, p001.y, p101.y, p111.y, p011.y);
    out->z =
        cubeInterpol(fx, fy, fz, p000.z, p100.z, p110.z, p010.z, p001.z, p101.z, p111.z, p011.z);
}

// Lattice cell and fraction of a coordinate; 0 when it lies outside the grid.
static int cell(float c, float lo, float hi, int n, int *i0, int *i1, float *f)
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

// Gradients already made, for four planes of nodes: the vertices come plane after plane, and
// the cells around one plane's vertices reach from the plane below to the one above. A slot
// holds the node of its row and column in plane `k`; -1: none yet.
#define GRADIENT_PLANES 4
struct GradientSlot {
    Vector g;
    int k;
};

static void cached_gradient(float ***v, GradientSlot *cache, int k, int j, int i, Vector *out)
{
    if (!cache) {
        node_gradient(v, k, j, i, out);
        return;
    }
    GradientSlot *slot = &cache[((size_t)(k % GRADIENT_PLANES) * ny + j) * nx + i];
    if (slot->k != k) {
        node_gradient(v, k, j, i, &slot->g);
        slot->k = k;
    }
    *out = slot->g;
}

static void surfaceNormals(float ***v)
{
    // Without room for the cache every vertex makes its own eight gradients: the same normals.
    const size_t slots = (size_t)GRADIENT_PLANES * nx * ny;
    GradientSlot *cache = (GradientSlot *)mem_alloc(slots * sizeof(GradientSlot));
    for (size_t s = 0; cache && s < slots; s++)
        cache[s].k = -1;
    for (int p = 0; p < npts; p++) {
        Surfdot *d = &dot[p];
        int i0, i1, j0, j1, k0, k1;
        float fx, fy, fz;
        if (!cell(d->v[0], xmin, xmax, nx, &i0, &i1, &fx) ||
            !cell(d->v[1], ymin, ymax, ny, &j0, &j1, &fy) ||
            !cell(d->v[2], zmin, zmax, nz, &k0, &k1, &fz))
            continue;
        Vector g[8], n;
        const int corner[8][3] = {{k0, j0, i0}, {k0, j0, i1}, {k0, j1, i1}, {k0, j1, i0},
                                  {k1, j0, i0}, {k1, j0, i1}, {k1, j1, i1}, {k1, j1, i0}};
        for (int c = 0; c < 8; c++)
            cached_gradient(v, cache, corner[c][0], corner[c][1], corner[c][2], &g[c]);
        cubeGradient(fx, fy, fz, &n, g[0], g[1], g[2], g[3], g[4], g[5], g[6], g[7]);
        normalize(&n);
        // Normals point out of the lobe: towards lower values above zero, higher below.
        const float sign = cutoff < 0.0f ? -1.0f : 1.0f;
        d->n[0] = sign * n.x;
        d->n[1] = sign * n.y;
        d->n[2] = sign * n.z;
    }
    mem_free(cache);
}

// ---- the extraction ----

static void refuse(const char *reason)
{
    char text[160];
    snprintf(text, sizeof text, "Marching Cubes :\n%s", reason);
    showinfobox(text);
}

static int init_cubes(Mol *mol)
{
    if (!mol || !mol->got_macufile || !mol->cube_value) {
        refuse("load a .macu-file first");
        return 0;
    }
    if (nx < 2 || ny < 2 || nz < 2 || xmax == xmin || ymax == ymin || zmax == zmin) {
        refuse("the grid has no lattice cell");
        return 0;
    }
    mol->cutoff = cutoff;
    if (cutoff < mol->cubemin) {
        refuse("cutoff below minimal value!");
        return 0;
    }
    float limit = (bit.both_signs && -mol->cubemin > mol->cubemax) ? -mol->cubemin : mol->cubemax;
    if (cutoff > limit) {
        refuse("cutoff above maximal value!");
        return 0;
    }
    Plane **planes[3] = {&A, &B, &C};
    const char *names[3] = {"can't allocate enough memory for plane A\n",
                            "can't allocate enough memory for plane B\n",
                            "can't allocate enough memory for plane C\n"};
    for (int k = 0; k < 3; k++) {
        *planes[k] = plane_alloc(nx, ny);
        if (!*planes[k]) {
            refuse(names[k]);
            free_work();
            return 0;
        }
    }
    ccase = (unsigned char **)alloc_3D(nx + 1, ny + 1, 0, 1);
    if (!ccase) {
        refuse(" can't allocate enough memory for the cube-labels\n");
        free_work();
        return 0;
    }
    return 1;
}

static void select_table(void)
{
    if (cutoff >= 0.0f) {
        pattern = pat_B;
        npat = npat_B;
    } else {
        pattern = pat_A;
        npat = npat_A;
    }
}

// One pass at the current cutoff into fresh `dot` and `tri`; 0 when they can't be allocated.
static int run_pass(float ***cube)
{
    select_table();
    npts = ntri = 0;
    out_of_room = false;
    if (!alloc_tridot())
        return 0;
    zb = zmin - dz;
    for (iz = 0; iz < nz && !out_of_room; iz++) {
        shift_planes(cube);
        do_points();
        if (!out_of_room)
            do_cubes();
    }
    return 1;
}

int cubes(void)
{
    Mol *mol = actualmol;
    if (mol) {
        xmin = mol->box.x1;
        xmax = mol->box.x2;
        ymin = mol->box.y1;
        ymax = mol->box.y2;
        zmin = mol->box.z1;
        zmax = mol->box.z2;
        nx = mol->box.nx;
        ny = mol->box.ny;
        nz = mol->box.nz;
    }
    if (!init_cubes(mol))
        return 0;
    const float first_cutoff = cutoff;
    const bool two_passes = bit.both_signs && cutoff != 0.0f;
    dx = (xmax - xmin) / (float)(nx - 1);
    dy = (ymax - ymin) / (float)(ny - 1);
    dz = (zmax - zmin) / (float)(nz - 1);
    if (cubes_view_hooks.begin)
        cubes_view_hooks.begin(mol);
    if (!bit.addsurf && mol->firstsurf)
        delete_surface();
    Surface *s1 = nullptr, *s2 = nullptr;
    if (run_pass(mol->cube_value)) {
        surfaceNormals(mol->cube_value);
        s1 = add_surface(SURFACE_ISO, dot, tri, cutoff, nullptr, npts, ntri, 0, macu_name);
        if (two_passes && -cutoff > mol->cubemin) {
            cutoff = -cutoff;
            if (run_pass(mol->cube_value)) {
                surfaceNormals(mol->cube_value);
                s2 = add_surface(SURFACE_ISO, dot, tri, cutoff, nullptr, npts, ntri, 1, macu_name);
                s1->second = s2;
                s2->second = s1;
            }
            cutoff = first_cutoff;
        }
    }
    dot = nullptr;
    tri = nullptr;
    free_work();
    if (cubes_view_hooks.end)
        cubes_view_hooks.end();
    if (!s1)
        return 0;
    logprint("");
    log_printf("surface at %f:", first_cutoff);
    log_printf("%d points, %d triangles", s1->npts, s1->ntri);
    if (s2) {
        logprint("");
        log_printf("surface at %f:", -first_cutoff);
        log_printf("%d points, %d triangles", s2->npts, s2->ntri);
    }
    approx_volumes();
    exact_volumes(s1);
    post_redisplay();
    return 1;
}

void defaultSurfaces(const char *fileName)
{
    if (!readmacu(fileName, GRID_LOAD))
        return;
    Mol *mol = actualmol;
    if (mol->cubemin >= 0.0f) {
        cutoff = mol->cutoff = 0.01f;
        bit.both_signs = 0;
    } else {
        cutoff = mol->cutoff = 0.05f;
        bit.both_signs = 1;
    }
    cubes();
}

// ---- volumes ----

void approx_volumes(void)
{
    Mol *mol = actualmol;
    if (!mol || !mol->cube_value)
        return;
    const long long total = (long long)nx * ny * nz;
    const float *v = mol->cube_value[0][0];
    const float level = cutoff;
    long long above = 0, below = 0;
    // Counted in blocks that fit an unsigned int, so the inner loop vectorises.
    const long long block = 1 << 20;
    for (long long start = 0; start < total; start += block) {
        const long long end = std::min(total, start + block);
        unsigned int up = 0, down = 0;
        for (long long i = start; i < end; i++) {
            up += v[i] >= level;
            down += v[i] < -level;
        }
        above += up;
        below += down;
    }
    const double cell_volume = (double)dx * dy * dz;
    logprint("");
    logprint("approx. volume above cutoff:");
    log_printf("%.3f (= %.2f%%)", above * cell_volume, 100.0 * above / total);
    if (bit.both_signs) {
        logprint("approx. volume below");
        logprint("neg. cutoff:");
        log_printf("%.3f (= %.2f%%)", below * cell_volume, 100.0 * below / total);
    }
}

void exact_volumes(Surface *sp)
{
    if (!sp)
        return;
    if (sp->second) {
        logprint("");
        logprint("Exact volume of");
        log_printf("first surface = %f\n", compute_volume(sp));
        logprint("Exact volume of");
        log_printf("second surface = %f\n", compute_volume(sp->second));
    } else {
        logprint("");
        log_printf("Exact volume = %f\n", compute_volume(sp));
    }
    update_logs();
}

double compute_volume(const Surface *sp)
{
    if (!sp || !sp->dot || !sp->tri)
        return 0.0;
    double volume = 0.0;
    for (int t = 0; t < sp->ntri; t++) {
        const float *p1 = sp->dot[sp->tri[t].p1].v;
        const float *p2 = sp->dot[sp->tri[t].p2].v;
        const float *p3 = sp->dot[sp->tri[t].p3].v;
        const float ax = p2[0] - p1[0], ay = p2[1] - p1[1];
        const float bx = p3[0] - p1[0], by = p3[1] - p1[1];
        const double area = 0.5 * ((double)ax * by - (double)ay * bx);
        volume += area * ((double)p1[2] + p2[2] + p3[2]) / 3.0;
    }
    return volume;
}

// Every triangle edge once per use: the two vertex indices, lower first, and whether the
// triangle runs along it from the lower to the higher index.
static std::vector<uint64_t> edge_uses(const Surface *sp)
{
    std::vector<uint64_t> edges;
    edges.reserve((size_t)sp->ntri * 3);
    for (int t = 0; t < sp->ntri; t++) {
        const unsigned int p[3] = {sp->tri[t].p1, sp->tri[t].p2, sp->tri[t].p3};
        for (int k = 0; k < 3; k++) {
            uint64_t a = p[k], b = p[(k + 1) % 3];
            edges.push_back(a < b ? (a << 33 | b << 1 | 1) : (b << 33 | a << 1));
        }
    }
    std::sort(edges.begin(), edges.end());
    return edges;
}

long surface_open_edges(const Surface *sp)
{
    if (!sp || sp->ntri <= 0)
        return 0;
    std::vector<uint64_t> edges = edge_uses(sp);
    long open = 0;
    for (size_t i = 0; i < edges.size();) {
        size_t j = i;
        while (j < edges.size() && edges[j] >> 1 == edges[i] >> 1)
            j++;
        if (j - i != 2)
            open++;
        i = j;
    }
    return open;
}

long surface_unpaired_edges(const Surface *sp)
{
    if (!sp || sp->ntri <= 0)
        return 0;
    std::vector<uint64_t> edges = edge_uses(sp);
    long unpaired = 0;
    for (size_t i = 0; i < edges.size();) {
        size_t j = i;
        long balance = 0;
        while (j < edges.size() && edges[j] >> 1 == edges[i] >> 1)
            balance += (edges[j++] & 1) ? 1 : -1;
        if (balance != 0)
            unpaired++;
        i = j;
    }
    return unpaired;
}

// ---- fast surface ----

void fast_surf(void)
{
    Mol *mol = actualmol;
    if (!mol || dotcubesize == 0.0f || !mol->firstatom)
        return;
    free_3D(mol);
    float lo[3], hi[3];
    for (int k = 0; k < 3; k++)
        lo[k] = hi[k] = mol->firstatom->coord[k];
    for (AtoM *a = mol->firstatom; a; a = a->next) {
        for (int k = 0; k < 3; k++) {
            lo[k] = std::min(lo[k], a->coord[k]);
            hi[k] = std::max(hi[k], a->coord[k]);
        }
    }
    long long count[3];
    for (int k = 0; k < 3; k++) {
        lo[k] -= dotcubesize + 3.0f;
        hi[k] += dotcubesize + 3.0f;
        count[k] = (long long)std::ceil((hi[k] - lo[k]) / dotcubesize) + 1;
        if (count[k] < GRID_MIN_COUNT || count[k] > GRID_MAX_COUNT) {
            showinfobox("fast surface: the molecule is too large\nfor the lattice spacing");
            return;
        }
    }
    float ***v = (float ***)alloc_3D((int)count[0], (int)count[1], (int)count[2], sizeof(float));
    if (!v) {
        showinfobox(" can't allocate enough memory for the cube-values\n");
        return;
    }
    memset(v[0][0], 0, (size_t)(count[0] * count[1] * count[2]) * sizeof(float));
    mol->cube_value = v;
    mol->box.x1 = xmin = lo[0];
    mol->box.x2 = xmax = hi[0];
    mol->box.y1 = ymin = lo[1];
    mol->box.y2 = ymax = hi[1];
    mol->box.z1 = zmin = lo[2];
    mol->box.z2 = zmax = hi[2];
    mol->box.nx = (short)(nx = (int)count[0]);
    mol->box.ny = (short)(ny = (int)count[1]);
    mol->box.nz = (short)(nz = (int)count[2]);
    mol->got_macufile = 1;
    const float sx = (xmax - xmin) / (float)(nx - 1), sy = (ymax - ymin) / (float)(ny - 1),
                sz = (zmax - zmin) / (float)(nz - 1);
    for (AtoM *a = mol->firstatom; a; a = a->next) {
        const float r = element[a->ord].rvdw;
        const int w = (int)(r / dotcubesize * 1.7f) + 1;
        const int k0 = (int)((a->coord[2] - zmin) / sz), j0 = (int)((a->coord[1] - ymin) / sy),
                  i0 = (int)((a->coord[0] - xmin) / sx);
        for (int k = std::max(0, k0 - w); k < std::min(nz, k0 + w + 1); k++) {
            for (int j = std::max(0, j0 - w); j < std::min(ny, j0 + w + 1); j++) {
                for (int i = std::max(0, i0 - w); i < std::min(nx, i0 + w + 1); i++) {
                    const float ddx = xmin + i * sx - a->coord[0],
                                ddy = ymin + j * sy - a->coord[1],
                                ddz = zmin + k * sz - a->coord[2];
                    // A node on an atom centre would get an infinite value.
                    const float d =
                        std::max(std::sqrt(ddx * ddx + ddy * ddy + ddz * ddz), 0.1f * r);
                    const float q = r / d, q3 = q * q * q;
                    v[k][j][i] += q3 * q3;
                }
            }
        }
    }
    const long long total = count[0] * count[1] * count[2];
    float vlo = v[0][0][0], vhi = v[0][0][0];
    for (long long i = 0; i < total; i++) {
        vlo = std::min(vlo, v[0][0][i]);
        vhi = std::max(vhi, v[0][0][i]);
    }
    if (vhi > FAST_SURF_MAX)
        vhi = FAST_SURF_MAX;
    cubemin = mol->cubemin = vlo;
    cubemax = mol->cubemax = vhi;
    cutoff = mol->cutoff = 1.0f;
    mol->plane_iz = nz / 2;
    mol->plane_iy = ny / 2;
    mol->plane_ix = nx / 2;
    bit.both_signs = 0;
    cubes();
    free_3D(mol);
}
