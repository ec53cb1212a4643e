// surface/cubes.C: marching cubes over the current molecule's grid in slabs of z planes, one
// thread each. A crossing of a grid edge is merged into the vertex of the edge's node nearer to
// the isovalue, so every node owns at most one vertex and triangles that collapse by the merging
// are dropped. The output is that of one walk plane after plane, row after row, whatever the
// number of slabs: each slab starts from the ownership of the plane below it and leaves the
// vertices born there to the slab that made them. A thread whose slab is done takes the upper
// half of what is left of the slab with most planes to go, so the threads end together. Table B
// serves cutoffs >= 0, table A negative.
#include "surface/cubes.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include <sched.h>

#include "core/alloc.h"
#include "core/log.h"
#include "core/view_hooks.h"
#include "surface/casetable.h"
#include "surface/grid.h"
#include "surface/surflist.h"

float dotcubesize = 0.25f;
int cubes_threads = 0;
CubesViewHooks cubes_view_hooks;

#define DOT_STEP_FLOATS   1024 // growth of the vertex array, six floats per vertex
#define TRI_STEP          2048 // growth of the triangle array
#define FAST_SURF_MAX     1000.0f
#define MAX_SLABS         256
#define MIN_SHARED_PLANES 2 // a slab shares its planes only when both halves get this many

// A vertex code is a vertex index of the slab, or BELOW | node: the vertex of that node of the
// plane under the slab, made by the slab below.
#define BELOW 0x80000000u

struct Point {
    unsigned int ix, iy, iz; // vertex codes of the crossings on the +x, +y and lower z edge
    int weight;              // crossings merged into the node's vertex; 0: none; -1: made below
    unsigned int index;      // the node's own vertex code
};

struct Plane {
    float **value;        // rows of the grid plane
    Point **point;        // ny rows of nx nodes
    unsigned char *above; // per node 1 when its value is at or above the cutoff, x fastest
    int *first, *last;    // per row the nodes from the first to the last x crossing; none: nx, -1
    int *touched;         // nodes whose Point was written since the plane was last cleared
    int ntouched;         // room for two per node: as the node processed and as an owner
};

// What every slab of one pass reads.
struct Pass {
    float ***cube;
    const float *z; // the z of each plane, accumulated plane by plane as the walk steps
    float level;
    const tri_pattern *const *pattern;
    const unsigned char *npat;
    int nx, ny, nz;
    float xmin, ymin, dx, dy;
};

// Gradients already made, for four planes of nodes: the vertices come plane after plane, and
// the cells around one plane's vertices reach from the plane below to the one above. A slot
// holds the node of its row and column in the plane whose tag is `k` (the pass's tag base plus
// the plane); other tags: not this pass's.
#define GRADIENT_PLANES 4
struct GradientSlot {
    Vector g;
    int k;
};

// What one thread works with, kept from one extraction to the next of a grid of the same planes:
// three plane records, the row flags, the gradient cache and, for the join, a table of the nodes
// of one plane.
struct Worker {
    Plane *A, *B, *C;
    unsigned char **ccase; // (ny + 1) x (nx + 1) bytes: flags of one row of nodes or cubes
    GradientSlot *cache;   // null without room: every vertex then makes its own gradients
    unsigned int *lookup;  // per node: the joined index of the vertex it owns below a slab
    bool fresh; // its planes' points and its cache are still to be cleared, by its own thread
};

// The planes k0 .. k1 - 1 of one pass, with the cubes below each of them. A thread that runs out
// of planes takes the upper half of the planes some slab has not started yet, as a new slab:
// k1 and next change only under `steal_lock`.
struct Slab {
    int k0, k1;
    int next;              // the first plane its thread has not taken yet
    Plane *A, *B, *C;      // the plane below, the current one and the one recycled next
    unsigned char **ccase; // its thread's
    Surfdot *dot;
    int npts, dotmem; // dotmem counts floats
    Triangle *tri;
    int ntri, trimem;
    // Pairs of node and vertex index: the vertices of its last plane, for the slab above.
    unsigned int *top;
    int ntop, topmem;
    float za, zb;
    int iz;
    bool out_of_room;    // growing an array failed: the slab stops where it is
    bool shows_planes;   // the slab of the calling thread outlines its planes
    long long counts[2]; // nodes of its planes at or above the cutoff, below minus the cutoff
};

// ---- state of the extractions ----
// The threads' work, kept from one extraction to the next (released by release_cubes_work).
static struct CubesWork {
    Worker workers[MAX_SLABS];
    int nworkers = 0, work_cols = 0, work_rows = 0; // threads and plane size the workers are for
    Slab slabs[MAX_SLABS];                          // their arrays are kept for the next extraction
    int nslabs = 0;
    int gradient_base = 0; // tag base of the current pass's cached gradients
} work;
static std::mutex steal_lock;
static Surfdot *dot;
static Triangle *tri;
static int npts, ntri;
static float dx, dy, dz;
int cubes_last_slabs;

void reset_cubes_globals(void)
{
    release_cubes_work();
    cubes_last_slabs = 0;
    dotcubesize = 0.25f;
    cubes_threads = 0;
    cubes_view_hooks = CubesViewHooks();
}

// The record holds the touched list, the row spans and the above bytes behind it, in one zeroed
// block.
static Plane *plane_alloc(int cols, int rows)
{
    const size_t nodes = (size_t)cols * rows;
    Plane *p = (Plane *)mem_calloc(1, sizeof(Plane) + 2 * nodes * sizeof(int) +
                                          2 * (size_t)rows * sizeof(int) + nodes);
    if (!p)
        return nullptr;
    p->touched = (int *)(p + 1);
    p->first = p->touched + 2 * nodes;
    p->last = p->first + rows;
    p->above = (unsigned char *)(p->last + rows);
    p->point = (Point **)alloc_3D(cols, rows, 0, sizeof(Point));
    if (!p->point) {
        mem_free(p);
        return nullptr;
    }
    return p; // its points are cleared by the thread that uses it
}

static void free_plane(Plane *p)
{
    if (!p)
        return;
    free_array3d(p->point, 0);
    mem_free(p);
}

static void free_worker(Worker *w)
{
    free_plane(w->A);
    free_plane(w->B);
    free_plane(w->C);
    free_array3d(w->ccase, 0);
    mem_free(w->cache);
    mem_free(w->lookup);
    *w = Worker();
}

void release_cubes_work(void)
{
    for (int w = 0; w < work.nworkers; w++)
        free_worker(&work.workers[w]);
    work.nworkers = work.work_cols = work.work_rows = 0;
    for (Slab &sl : work.slabs) {
        mem_free(sl.dot);
        mem_free(sl.tri);
        mem_free(sl.top);
        sl = Slab();
    }
    work.nslabs = 0;
}

static float interpolate(float level, float c1, float v1, float c2, float v2)
{
    float factor = (level - v1) / (v2 - v1);
    return c1 + (c2 - c1) * factor;
}

// Which of two nodes owns a crossing: the first only when strictly nearer to the isovalue.
static bool first_owns(float level, float v1, float v2)
{
    return std::fabs(v1 - level) < std::fabs(v2 - level);
}

static unsigned int add_point(Slab *s, Plane *plane, int node, const float coord[3])
{
    Point *p = &plane->point[0][node];
    if (p->weight == 0) {
        plane->touched[plane->ntouched++] = node;
        p->index = (unsigned int)s->npts++;
        Surfdot *d = &s->dot[p->index];
        for (int k = 0; k < 3; k++)
            d->v[k] = coord[k];
        d->n[0] = d->n[1] = 0.0f;
        d->n[2] = 1.0f;
        p->weight = 1;
    } else if (p->weight > 0) {
        Surfdot *d = &s->dot[p->index];
        float w = (float)p->weight;
        for (int k = 0; k < 3; k++)
            d->v[k] = (w * d->v[k] + coord[k]) / (w + 1.0f);
        p->weight++;
    }
    return p->index;
}

// The slab's arrays as the last extraction left them, or new ones; what failed, or null.
static const char *alloc_tridot(Slab *s)
{
    if (!s->dot) {
        s->dotmem = 6 * 1024;
        s->dot = (Surfdot *)mem_alloc((size_t)s->dotmem * sizeof(float));
        if (!s->dot)
            return "can't allocate enough memory (dot)";
    }
    if (!s->tri) {
        s->trimem = TRI_STEP;
        s->tri = (Triangle *)mem_alloc((size_t)s->trimem * sizeof(Triangle));
        if (!s->tri)
            return "can't allocate enough memory (tri)";
    }
    return nullptr;
}

// The next room of an array: half as much again, in whole steps, so that a surface of n
// elements costs O(n) copying rather than O(n^2 / step).
static int next_room(int room, int step)
{
    const long long more = std::max((long long)step, (long long)room / 2 / step * step);
    return (int)std::min((long long)room + more, (long long)INT_MAX / 64);
}

static void grow_dots(Slab *s)
{
    if (6 * (s->npts + 3) <= s->dotmem)
        return;
    const int room = next_room(s->dotmem, DOT_STEP_FLOATS);
    Surfdot *more = (Surfdot *)mem_realloc(s->dot, (size_t)room * sizeof(float));
    if (!more || 6 * (s->npts + 3) > room) {
        fprintf(stderr, " Can't reallocate enough memory \n");
        if (more)
            s->dot = more;
        s->out_of_room = true;
        return;
    }
    s->dot = more;
    s->dotmem = room;
}

static void grow_tris(Slab *s)
{
    if (s->ntri + 6 <= s->trimem)
        return;
    const int room = next_room(s->trimem, TRI_STEP);
    Triangle *more = (Triangle *)mem_realloc(s->tri, (size_t)room * sizeof(Triangle));
    if (!more || s->ntri + 6 > room) {
        fprintf(stderr, " Can't reallocate enough memory \n");
        if (more)
            s->tri = more;
        s->out_of_room = true;
        return;
    }
    s->tri = more;
    s->trimem = room;
}

// ---- rows ----

// The first x edge of a row of n above bytes whose ends differ; n - 1 when none does.
static int first_change(const unsigned char *a, int n)
{
    int j = 0;
    for (; j + 9 <= n; j += 8) {
        uint64_t w0, w1;
        memcpy(&w0, a + j, 8);
        memcpy(&w1, a + j + 1, 8);
        if (w0 != w1)
            return j + (__builtin_ctzll(w0 ^ w1) >> 3);
    }
    for (; j < n - 1; j++)
        if (a[j] != a[j + 1])
            return j;
    return n - 1;
}

// The last such edge; -1 when none.
static int last_change(const unsigned char *a, int n)
{
    int j = n - 1; // edges below j are still to look at
    for (; j >= 8; j -= 8) {
        uint64_t w0, w1;
        memcpy(&w0, a + j - 8, 8);
        memcpy(&w1, a + j - 7, 8);
        if (w0 != w1)
            return j - 8 + ((63 - __builtin_clzll(w0 ^ w1)) >> 3);
    }
    for (j--; j >= 0; j--)
        if (a[j] != a[j + 1])
            return j;
    return -1;
}

// The above bytes of grid plane `value` and the span of each row's x crossings.
// With `counts`, adds the nodes at or above the cutoff and those below minus it, for the volume
// estimate.
static void classify_plane(Plane *p, float **value, int cols, int rows, float level,
                           long long *counts = nullptr)
{
    const float negative = -level;
    for (int i = 0; i < rows; i++) {
        const float *__restrict row = value[i];
        unsigned char *__restrict above = p->above + (size_t)i * cols;
        if (counts) {
            unsigned int up = 0, down = 0;
            for (int j = 0; j < cols; j++) {
                above[j] = row[j] >= level;
                up += above[j];
                down += row[j] < negative;
            }
            counts[0] += up;
            counts[1] += down;
        } else {
            for (int j = 0; j < cols; j++)
                above[j] = row[j] >= level;
        }
        const int first = first_change(above, cols);
        if (first == cols - 1) {
            p->first[i] = cols;
            p->last[i] = -1;
        } else {
            p->first[i] = first;
            p->last[i] = last_change(above, cols) + 1;
        }
    }
}

// Widens [*lo, *hi] by the x crossings of row `i` of `p`; false when the row's ends differ from
// `left` and `right`, the ends of the first row, on some side (then that side is widened to the
// grid's edge).
static void widen(const Plane *p, int i, int cols, unsigned char left, unsigned char right, int *lo,
                  int *hi)
{
    const unsigned char *a = p->above + (size_t)i * cols;
    *lo = std::min(*lo, p->first[i]);
    *hi = std::max(*hi, p->last[i]);
    if (a[0] != left)
        *lo = 0;
    if (a[cols - 1] != right)
        *hi = cols - 1;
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

// Node flags of row i of plane B for columns lo .. hi: some edge to +x, +y or the plane below is
// crossed. The rows outside that span are constant along x and alike.
static bool node_span(const Slab *s, const Pass &p, int i, int *lo, int *hi)
{
    const int cols = p.nx;
    const unsigned char *a = s->B->above + (size_t)i * cols;
    *lo = s->B->first[i];
    *hi = s->B->last[i];
    if (i < p.ny - 1)
        widen(s->B, i + 1, cols, a[0], a[cols - 1], lo, hi);
    if (s->iz > 0)
        widen(s->A, i, cols, a[0], a[cols - 1], lo, hi);
    return *lo <= *hi;
}

static void node_flags(const Slab *s, const Pass &p, int i, int lo, int hi, unsigned char *flags)
{
    const int cols = p.nx;
    const unsigned char *__restrict a = s->B->above + (size_t)i * cols;
    const unsigned char *__restrict next = i < p.ny - 1 ? a + cols : a;
    const unsigned char *__restrict below = s->iz > 0 ? s->A->above + (size_t)i * cols : a;
    const int end = std::min(hi, cols - 2);
    for (int j = lo; j <= end; j++)
        flags[j] = (unsigned char)((a[j] ^ a[j + 1]) | (a[j] ^ next[j]) | (a[j] ^ below[j]));
    if (hi == cols - 1)
        flags[hi] = (unsigned char)((a[hi] ^ next[hi]) | (a[hi] ^ below[hi]));
}

// ---- one slab ----

// Plane iz becomes B, the old B the plane below.
static void shift_planes(Slab *s, const Pass &p)
{
    Plane *old = s->A;
    s->A = s->B;
    s->B = s->C;
    s->C = old;
    Point *cleared = s->C->point[0];
    for (int t = 0; t < s->C->ntouched; t++)
        cleared[s->C->touched[t]] = Point();
    s->C->ntouched = 0;
    s->B->value = p.cube[s->iz];
    classify_plane(s->B, s->B->value, p.nx, p.ny, p.level, s->counts);
    if (s->iz > 0)
        s->A->value = p.cube[s->iz - 1];
    s->za = s->zb;
    s->zb = p.z[s->iz];
    if (s->shows_planes && cubes_view_hooks.plane)
        cubes_view_hooks.plane(xmin, xmax, ymin, ymax, s->zb);
}

// The crossings on the +x, +y and lower z edge of node (j, i) of plane B.
static void do_node(Slab *s, const Pass &p, int i, int j)
{
    const int cols = p.nx;
    const float level = p.level;
    Plane *B = s->B;
    const float y = p.ymin + (float)i * p.dy;
    const float *row = B->value[i];
    const float x = p.xmin + (float)j * p.dx;
    const float r = row[j];
    const bool above = r >= level;
    const int node = i * cols + j;
    Point *here = &B->point[i][j];
    B->touched[B->ntouched++] = node;
    if (j < cols - 1) {
        const float r2 = row[j + 1];
        if ((r2 >= level) != above) {
            const float coord[3] = {interpolate(level, x, r, x + p.dx, r2), y, s->zb};
            here->ix = add_point(s, B, first_owns(level, r, r2) ? node : node + 1, coord);
        }
    }
    if (i < p.ny - 1) {
        const float r2 = B->value[i + 1][j];
        if ((r2 >= level) != above) {
            const float coord[3] = {x, interpolate(level, y, r, y + p.dy, r2), s->zb};
            here->iy = add_point(s, B, first_owns(level, r, r2) ? node : node + cols, coord);
        }
    }
    if (s->iz > 0) {
        const float a = s->A->value[i][j];
        if ((a >= level) != above) {
            if (first_owns(level, r, a)) {
                const float coord[3] = {x, y, interpolate(level, s->zb, r, s->za, a)};
                here->iz = add_point(s, B, node, coord);
            } else {
                Point *own = &s->A->point[i][j];
                if (own->weight < 0) {
                    // The slab below made this vertex and merges the crossing into it.
                    here->iz = own->index;
                } else {
                    const float coord[3] = {x, y, interpolate(level, s->zb, r, s->za, a)};
                    here->iz = add_point(s, s->A, node, coord);
                }
            }
        }
    }
    grow_dots(s);
}

static void triangulate(Slab *s, const Pass &p, unsigned char c, const unsigned int e[12])
{
    const tri_pattern *t = p.pattern[c];
    Triangle *out = s->tri + s->ntri;
    for (int k = 0; k < p.npat[c]; k++, t++) {
        unsigned int p1 = e[pattern_edge(*t, 0)], p2 = e[pattern_edge(*t, 1)],
                     p3 = e[pattern_edge(*t, 2)];
        if (p1 == p2 || p2 == p3 || p1 == p3)
            continue;
        out->p1 = p1;
        out->p2 = p2;
        out->p3 = p3;
        out++;
    }
    s->ntri = (int)(out - s->tri);
    grow_tris(s);
}

// The cubes of row I, between node rows I - 1 and I and columns J - 1 and J of planes A and B;
// only cubes whose corners are not all on one side are looked at.
static void do_cube_row(Slab *s, const Pass &p, int I)
{
    const int cols = p.nx;
    const Plane *A = s->A, *B = s->B;
    const unsigned char *__restrict b0 = B->above + (size_t)(I - 1) * cols, *b1 = b0 + cols;
    const unsigned char *__restrict a0 = A->above + (size_t)(I - 1) * cols, *a1 = a0 + cols;
    int lo = B->first[I - 1], hi = B->last[I - 1];
    widen(B, I, cols, b0[0], b0[cols - 1], &lo, &hi);
    widen(A, I - 1, cols, b0[0], b0[cols - 1], &lo, &hi);
    widen(A, I, cols, b0[0], b0[cols - 1], &lo, &hi);
    if (lo > hi)
        return;
    // Columns c0 .. c1 hold all cubes with corners on both sides: cube J has columns J - 1, J.
    const int c0 = std::max(1, lo) - 1, c1 = std::min(cols - 1, hi + 1);
    unsigned char *__restrict flags = s->ccase[0];
    unsigned char *__restrict column = s->ccase[0] + cols;
    // column[c]: some corner in column c differs from b0[c]; flags[J - 1] for cube J.
    for (int c = c0; c <= c1; c++)
        column[c] = (unsigned char)((b0[c] ^ b1[c]) | (b0[c] ^ a0[c]) | (b0[c] ^ a1[c]));
    for (int c = c0; c < c1; c++)
        flags[c] = (unsigned char)(column[c] | column[c + 1] | (b0[c] ^ b0[c + 1]));
    const Point *pa0 = A->point[I - 1], *pa1 = A->point[I];
    const Point *pb0 = B->point[I - 1], *pb1 = B->point[I];
    for_each_flag(flags + c0, c1 - c0, [&](int k) {
        const int J = c0 + k + 1;
        const unsigned char cs =
            (unsigned char)(a0[J - 1] | a0[J] << 1 | a1[J] << 2 | a1[J - 1] << 3 | b0[J - 1] << 4 |
                            b0[J] << 5 | b1[J] << 6 | b1[J - 1] << 7);
        const unsigned int e[12] = {pa0[J - 1].ix, pa0[J].iy, pa1[J - 1].ix, pa0[J - 1].iy,
                                    pb0[J - 1].ix, pb0[J].iy, pb1[J - 1].ix, pb0[J - 1].iy,
                                    pb0[J - 1].iz, pb0[J].iz, pb1[J].iz,     pb1[J - 1].iz};
        triangulate(s, p, cs, e);
        return !s->out_of_room;
    });
}

// The nodes of plane iz in rows, each row's cubes below it as soon as the row is done.
static void do_plane(Slab *s, const Pass &p)
{
    unsigned char *flags = s->ccase[0];
    for (int i = 0; i < p.ny && !s->out_of_room; i++) {
        int lo, hi;
        if (node_span(s, p, i, &lo, &hi)) {
            node_flags(s, p, i, lo, hi, flags);
            for_each_flag(flags + lo, hi - lo + 1, [&](int k) {
                do_node(s, p, i, lo + k);
                return !s->out_of_room;
            });
        }
        if (s->iz > 0 && i > 0 && !s->out_of_room)
            do_cube_row(s, p, i);
    }
}

static void mark_below(Plane *plane, int node)
{
    Point *p = &plane->point[0][node];
    if (p->weight == 0) {
        plane->touched[plane->ntouched++] = node;
        p->weight = -1;
        p->index = BELOW | (unsigned int)node;
    }
}

// Plane k0 - 1 as the slab below leaves it, into B: which nodes own a crossing of an edge in the
// plane or to the plane under it (those vertices are made below) and the codes of the crossings
// in the plane.
static void prime_plane(Slab *s, const Pass &p)
{
    const int k = s->k0 - 1, cols = p.nx;
    const float level = p.level;
    Plane *B = s->B, *A = s->A;
    B->value = p.cube[k];
    classify_plane(B, B->value, cols, p.ny, level);
    s->iz = k;
    if (k > 0) {
        A->value = p.cube[k - 1];
        classify_plane(A, A->value, cols, p.ny, level);
    }
    unsigned char *flags = s->ccase[0];
    for (int i = 0; i < p.ny; i++) {
        int lo, hi;
        if (!node_span(s, p, i, &lo, &hi))
            continue;
        node_flags(s, p, i, lo, hi, flags);
        const float *row = B->value[i];
        for_each_flag(flags + lo, hi - lo + 1, [&](int kk) {
            const int j = lo + kk, node = i * cols + j;
            const float r = row[j];
            const bool above = r >= level;
            Point *here = &B->point[i][j];
            B->touched[B->ntouched++] = node;
            if (j < cols - 1 && (row[j + 1] >= level) != above) {
                const int owner = first_owns(level, r, row[j + 1]) ? node : node + 1;
                mark_below(B, owner);
                here->ix = BELOW | (unsigned int)owner;
            }
            if (i < p.ny - 1 && (B->value[i + 1][j] >= level) != above) {
                const int owner = first_owns(level, r, B->value[i + 1][j]) ? node : node + cols;
                mark_below(B, owner);
                here->iy = BELOW | (unsigned int)owner;
            }
            if (k > 0 && (A->value[i][j] >= level) != above && first_owns(level, r, A->value[i][j]))
                mark_below(B, node);
            return true;
        });
    }
    s->zb = p.z[k];
}

// The crossings between the slab's last plane and the one above it that belong to vertices of
// the last plane already made here: the slab above leaves them to this one.
static void finish_plane(Slab *s, const Pass &p)
{
    const int k = s->k1 - 1, cols = p.nx;
    const float level = p.level;
    const Plane *B = s->B;
    float **up = p.cube[k + 1];
    for (int i = 0; i < p.ny; i++) {
        const float y = p.ymin + (float)i * p.dy;
        const float *row = B->value[i], *over = up[i];
        const unsigned char *a = B->above + (size_t)i * cols;
        for (int j = 0; j < cols; j++) {
            const float r = over[j], v = row[j];
            if ((r >= level) == (bool)a[j] || first_owns(level, r, v))
                continue;
            const Point *own = &B->point[i][j];
            if (own->weight <= 0)
                continue; // made by the slab above
            const float x = p.xmin + (float)j * p.dx;
            const float coord[3] = {x, y, interpolate(level, p.z[k + 1], r, p.z[k], v)};
            Surfdot *d = &s->dot[own->index];
            float w = (float)own->weight;
            for (int c = 0; c < 3; c++)
                d->v[c] = (w * d->v[c] + coord[c]) / (w + 1.0f);
        }
    }
}

// Takes plane iz for the slab; false when the slab ends below it (another thread may have taken
// the planes above) or ran out of room.
static bool take_plane(Slab *s)
{
    std::lock_guard<std::mutex> hold(steal_lock);
    if (s->out_of_room || s->iz >= s->k1) {
        s->next = s->k1;
        return false;
    }
    s->next = s->iz + 1;
    return true;
}

// The vertices of the slab's last plane, node and index, for the join of the slab above.
static void keep_top(Slab *s)
{
    const Plane *B = s->B;
    if (s->topmem < 2 * B->ntouched) {
        unsigned int *more =
            (unsigned int *)mem_realloc(s->top, 2 * (size_t)B->ntouched * sizeof(unsigned int));
        if (!more) {
            s->out_of_room = true;
            return;
        }
        s->top = more;
        s->topmem = 2 * B->ntouched;
    }
    s->ntop = 0;
    for (int t = 0; t < B->ntouched; t++) {
        const Point *own = &B->point[0][B->touched[t]];
        if (own->weight > 0) {
            s->top[s->ntop++] = (unsigned int)B->touched[t];
            s->top[s->ntop++] = own->index;
        }
    }
}

static void run_slab(Slab *s, const Pass &p)
{
    s->zb = zmin - dz; // below the first plane, where the walk starts
    s->iz = -1;
    if (s->k0 > 0)
        prime_plane(s, p);
    for (s->iz = s->k0; take_plane(s); s->iz++) {
        shift_planes(s, p);
        do_plane(s, p);
    }
    if (!s->out_of_room && s->k1 < p.nz) {
        finish_plane(s, p);
        keep_top(s);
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

static void cached_gradient(float ***v, GradientSlot *cache, int k, int j, int i, Vector *out)
{
    if (!cache) {
        node_gradient(v, k, j, i, out);
        return;
    }
    GradientSlot *slot = &cache[((size_t)(k % GRADIENT_PLANES) * ny + j) * nx + i];
    if (slot->k != work.gradient_base + k) {
        node_gradient(v, k, j, i, &slot->g);
        slot->k = work.gradient_base + k;
    }
    *out = slot->g;
}

// The normals of vertices d[0 .. n - 1]; without room for the cache every vertex makes its own
// eight gradients: the same normals.
static void surface_normals(float ***v, float level, Surfdot *d, int n, GradientSlot *cache)
{
    // The grid around a vertex some places ahead is fetched while this one is worked on: the
    // corner gradients wait on memory otherwise. Its cell is only estimated for that.
    const int ahead = 12;
    const float sx = (float)(nx - 1) / (xmax - xmin), sy = (float)(ny - 1) / (ymax - ymin),
                sz = (float)(nz - 1) / (zmax - zmin);
    auto clamp = [](float f, int hi) { return f >= 1.0f ? (f < (float)hi ? (int)f : hi) : 1; };
    for (int p = 0; p < n; p++, d++) {
        if (p + ahead < n && nx > 3 && ny > 3 && nz > 3) {
            const float *w = d[ahead].v;
            const int i = clamp((w[0] - xmin) * sx, nx - 3), j = clamp((w[1] - ymin) * sy, ny - 3),
                      k = clamp((w[2] - zmin) * sz, nz - 3);
            for (int dk = -1; dk <= 2; dk++)
                for (int dj = -1; dj <= 2; dj++)
                    if ((dk == -1 || dk == 2) + (dj == -1 || dj == 2) < 2)
                        __builtin_prefetch(&v[k + dk][j + dj][i - 1]);
            if (cache)
                for (int dk = 0; dk <= 1; dk++)
                    for (int dj = 0; dj <= 1; dj++)
                        __builtin_prefetch(
                            &cache[((size_t)((k + dk) % GRADIENT_PLANES) * ny + j + dj) * nx + i]);
        }
        int i0, i1, j0, j1, k0, k1;
        float fx, fy, fz;
        if (!cell(d->v[0], xmin, xmax, nx, &i0, &i1, &fx) ||
            !cell(d->v[1], ymin, ymax, ny, &j0, &j1, &fy) ||
            !cell(d->v[2], zmin, zmax, nz, &k0, &k1, &fz))
            continue;
        Vector g[8], nv;
        const int corner[8][3] = {{k0, j0, i0}, {k0, j0, i1}, {k0, j1, i1}, {k0, j1, i0},
                                  {k1, j0, i0}, {k1, j0, i1}, {k1, j1, i1}, {k1, j1, i0}};
        for (int c = 0; c < 8; c++)
            cached_gradient(v, cache, corner[c][0], corner[c][1], corner[c][2], &g[c]);
        cubeGradient(fx, fy, fz, &nv, g[0], g[1], g[2], g[3], g[4], g[5], g[6], g[7]);
        normalize(&nv);
        // Normals point out of the lobe: towards lower values above zero, higher below. (The
        // sign of a NaN normal, on grids with NaN nodes, is the compiler's: written as it always
        // was, it stays as it was.)
        const float sign = level < 0.0f ? -1.0f : 1.0f;
        d->n[0] = sign * nv.x;
        d->n[1] = sign * nv.y;
        d->n[2] = sign * nv.z;
    }
}

// ---- the extraction ----

// The cores this process may run on (fewer than the machine's under taskset or a cgroup).
static int usable_cores(void)
{
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return CPU_COUNT(&set);
    const unsigned cores = std::thread::hardware_concurrency();
    return cores > 0 ? (int)cores : 1;
}

// Slabs for the grid: cubes_threads, or with 0 one per core as long as each gets a million nodes
// and eight planes.
static int slab_count(void)
{
    long long want = cubes_threads;
    if (want <= 0)
        want =
            std::min({(long long)usable_cores(), (long long)nx * ny * nz >> 20, (long long)nz / 8});
    return (int)std::max(1LL, std::min({want, (long long)nz, (long long)MAX_SLABS}));
}

// Runs job(s) for s = 0 .. n - 1, job 0 on the calling thread; a job whose thread can't be
// started runs there too, after the others have started. The jobs are independent.
template <typename Job> static void run_parallel(int n, Job job)
{
    std::vector<std::thread> pool;
    std::vector<int> here(1, 0);
    for (int s = 1; s < n; s++) {
        try {
            pool.emplace_back(job, s);
        } catch (const std::system_error &) {
            here.push_back(s);
        }
    }
    for (int s : here)
        job(s);
    for (std::thread &t : pool)
        t.join();
}

// Runs job(b) for the blocks b = 0 .. n - 1 on `threads` threads, each taking the next block as
// it comes free.
template <typename Job> static void run_blocks(int threads, int n, Job job)
{
    std::atomic<int> next(0);
    run_parallel(std::max(1, std::min(threads, n)), [&](int) {
        for (int b; (b = next.fetch_add(1, std::memory_order_relaxed)) < n;)
            job(b);
    });
}

static void refuse(const char *reason)
{
    char text[160];
    snprintf(text, sizeof text, "Marching Cubes :\n%s", reason);
    showinfobox(text);
}

// The workers of `count` threads for the current grid's planes, kept from the last extraction
// when they fit; 0 (and a message) when they can't be allocated.
static int make_workers(int count)
{
    if (work.nworkers != count || work.work_cols != nx || work.work_rows != ny)
        release_cubes_work();
    if (work.nworkers == count)
        return 1;
    const char *names[3] = {"can't allocate enough memory for plane A\n",
                            "can't allocate enough memory for plane B\n",
                            "can't allocate enough memory for plane C\n"};
    for (work.nworkers = 0; work.nworkers < count;) {
        Worker *w = &work.workers[work.nworkers++];
        Plane **planes[3] = {&w->A, &w->B, &w->C};
        for (int k = 0; k < 3; k++) {
            *planes[k] = plane_alloc(nx, ny);
            if (!*planes[k]) {
                refuse(names[k]);
                release_cubes_work();
                return 0;
            }
        }
        w->fresh = true;
        w->ccase = (unsigned char **)alloc_3D(nx + 1, ny + 1, 0, 1);
        if (!w->ccase) {
            refuse(" can't allocate enough memory for the cube-labels\n");
            release_cubes_work();
            return 0;
        }
    }
    work.work_cols = nx;
    work.work_rows = ny;
    return 1;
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
    return make_workers(slab_count());
}

// The counts of a big surface do not fit one log line; they go on in the next.
static void log_counts(const Surface *s)
{
    char text[64];
    snprintf(text, sizeof text, "%d points, %d triangles", s->npts, s->ntri);
    log_long(text);
}

// Puts the slabs' vertices and triangles one after the other into `dot` and `tri`, the codes of
// the vertices made below a slab turned into their indices; the slabs up to the first that ran
// out of room.
static int join_slabs(void)
{
    std::sort(work.slabs, work.slabs + work.nslabs,
              [](const Slab &a, const Slab &b) { return a.k0 < b.k0; });
    int used = 0;
    while (used < work.nslabs && !work.slabs[used++].out_of_room)
        ;
    std::vector<long long> first_dot(used + 1, 0), first_tri(used + 1, 0);
    for (int s = 0; s < used; s++) {
        first_dot[s + 1] = first_dot[s] + work.slabs[s].npts;
        first_tri[s + 1] = first_tri[s] + work.slabs[s].ntri;
    }
    if (first_dot[used] > INT_MAX || first_tri[used] > INT_MAX) {
        showinfobox("can't allocate enough memory (dot)");
        return 0;
    }
    npts = (int)first_dot[used];
    ntri = (int)first_tri[used];
    if (used == 1) {
        // One slab: its arrays become the surface's.
        dot = work.slabs[0].dot;
        tri = work.slabs[0].tri;
        work.slabs[0].dot = nullptr;
        work.slabs[0].tri = nullptr;
        return 1;
    }
    // Several: copied into new arrays, each thread a share of every slab; the slabs keep theirs
    // for the next extraction.
    dot = (Surfdot *)mem_alloc(std::max(npts, 1) * sizeof(Surfdot));
    tri = (Triangle *)mem_alloc(std::max(ntri, 1) * sizeof(Triangle));
    if (!dot || !tri) {
        mem_free(dot);
        mem_free(tri);
        dot = nullptr;
        tri = nullptr;
        showinfobox("can't allocate enough memory (dot)");
        return 0;
    }
    // A thread per 4 MB copied: starting one costs more than a small copy.
    const long long bytes = (long long)npts * sizeof(Surfdot) + (long long)ntri * sizeof(Triangle);
    const int threads = (int)std::max(1LL, std::min((long long)work.nworkers, bytes >> 22));
    run_parallel(threads, [&](int part) {
        unsigned int *lookup = work.workers[part].lookup;
        for (int s = 0; s < used; s++) {
            const Slab *sl = &work.slabs[s];
            const long long d0 = (long long)sl->npts * part / threads,
                            d1 = (long long)sl->npts * (part + 1) / threads;
            memcpy(dot + first_dot[s] + d0, sl->dot + d0, (size_t)(d1 - d0) * sizeof(Surfdot));
            const unsigned int base = (unsigned int)first_dot[s];
            if (s > 0) {
                const Slab *below = &work.slabs[s - 1];
                const unsigned int base_below = (unsigned int)first_dot[s - 1];
                for (int t = 0; t < below->ntop; t += 2)
                    lookup[below->top[t]] = below->top[t + 1] + base_below;
            }
            Triangle *out = tri + first_tri[s];
            const long long t1 = (long long)sl->ntri * (part + 1) / threads;
            for (long long t = (long long)sl->ntri * part / threads; t < t1; t++) {
                const unsigned int *in = &sl->tri[t].p1;
                unsigned int *to = &out[t].p1;
                for (int c = 0; c < 3; c++)
                    to[c] = in[c] & BELOW ? lookup[in[c] & ~BELOW] : in[c] + base;
            }
        }
    });
    return 1;
}

// Another slab for a thread whose own is done: the upper half of the planes that the slab with
// the most of them has not taken yet. Null when none has enough left to share.
static Slab *share_planes(void)
{
    std::lock_guard<std::mutex> hold(steal_lock);
    if (work.nslabs >= MAX_SLABS)
        return nullptr;
    Slab *most = nullptr;
    for (int s = 0; s < work.nslabs; s++)
        if (!most || work.slabs[s].k1 - work.slabs[s].next > most->k1 - most->next)
            most = &work.slabs[s];
    const int left = most ? most->k1 - most->next : 0;
    if (left < 2 * MIN_SHARED_PLANES)
        return nullptr;
    Slab *s = &work.slabs[work.nslabs++];
    s->k1 = most->k1;
    s->k0 = s->next = most->next + left / 2;
    most->k1 = s->k0;
    return s;
}

// The slab's planes cleared of what its thread's last slab left in them.
static void attach_worker(Slab *s, Worker *w)
{
    s->A = w->A;
    s->B = w->B;
    s->C = w->C;
    s->ccase = w->ccase;
    for (Plane *pl : {s->A, s->B, s->C}) {
        for (int t = 0; t < pl->ntouched; t++)
            pl->point[0][pl->touched[t]] = Point();
        pl->ntouched = 0;
    }
    s->npts = s->ntri = s->ntop = 0;
    s->counts[0] = s->counts[1] = 0;
}

// The slabs one thread runs: its own, then what it takes from others.
static void run_worker(int w, const Pass &p)
{
    Worker *worker = &work.workers[w];
    if (worker->fresh) {
        // Cleared here rather than where they were allocated: each thread faults its own
        // memory in.
        for (Plane *pl : {worker->A, worker->B, worker->C})
            memset(pl->point[0], 0, (size_t)p.nx * p.ny * sizeof(Point));
        if (worker->cache)
            memset(worker->cache, 0xff,
                   (size_t)GRADIENT_PLANES * p.nx * p.ny * sizeof(GradientSlot));
        worker->fresh = false;
    }
    for (Slab *s = &work.slabs[w]; s; s = share_planes()) {
        attach_worker(s, worker);
        s->shows_planes = w == 0;
        if (alloc_tridot(s)) {
            fprintf(stderr, " Can't allocate enough memory \n");
            std::lock_guard<std::mutex> hold(steal_lock);
            s->out_of_room = true;
            s->next = s->k1;
            return;
        }
        run_slab(s, p);
        // The slab's vertices are where they end once it is done (those it leaves below are
        // another slab's), so it makes their normals at once.
        surface_normals(p.cube, p.level, s->dot, s->npts, worker->cache);
    }
}

// One pass at the current cutoff into fresh `dot` and `tri` with their normals; 0 when they
// can't be allocated.
static int run_pass(float ***cube)
{
    Pass p;
    p.cube = cube;
    p.level = cutoff;
    p.pattern = cutoff >= 0.0f ? pat_B : pat_A;
    p.npat = cutoff >= 0.0f ? npat_B : npat_A;
    p.nx = nx;
    p.ny = ny;
    p.nz = nz;
    p.xmin = xmin;
    p.ymin = ymin;
    p.dx = dx;
    p.dy = dy;
    std::vector<float> z((size_t)nz);
    float zb = zmin - dz;
    for (int k = 0; k < nz; k++)
        z[k] = zb += dz;
    p.z = z.data();
    dot = nullptr;
    tri = nullptr;
    npts = ntri = 0;
    // A new tag base for the cached gradients: those of earlier passes no longer match.
    if (work.gradient_base > INT_MAX - 2 * nz - 2) {
        for (int w = 0; w < work.nworkers; w++)
            if (work.workers[w].cache)
                memset(work.workers[w].cache, 0xff,
                       (size_t)GRADIENT_PLANES * nx * ny * sizeof(GradientSlot));
        work.gradient_base = 0;
    }
    work.gradient_base += nz + 1;
    work.nslabs = work.nworkers;
    for (int s = 0; s < work.nslabs; s++) {
        Slab *sl = &work.slabs[s];
        sl->k0 = sl->next = (int)((long long)nz * s / work.nslabs);
        sl->k1 = (int)((long long)nz * (s + 1) / work.nslabs);
        sl->out_of_room = false;
        if (const char *failed = alloc_tridot(sl)) {
            showinfobox(failed);
            return 0;
        }
    }
    for (int w = 0; w < work.nworkers; w++) {
        Worker *worker = &work.workers[w];
        if (!worker->lookup)
            worker->lookup = (unsigned int *)mem_alloc((size_t)nx * ny * sizeof(unsigned int));
        if (!worker->lookup) {
            showinfobox("can't allocate enough memory (tri)");
            return 0;
        }
        // Without room for the cache the normals come out the same, only slower.
        const size_t cache_bytes = (size_t)GRADIENT_PLANES * nx * ny * sizeof(GradientSlot);
        if (!worker->cache && (worker->cache = (GradientSlot *)mem_alloc(cache_bytes)))
            worker->fresh = true;
    }
    for (int s = work.nslabs; s < MAX_SLABS; s++)
        work.slabs[s].out_of_room = false;
    run_parallel(work.nworkers, [&](int w) { run_worker(w, p); });
    cubes_last_slabs = work.nslabs;
    return join_slabs();
}

static void log_volume_estimate(long long above, long long below);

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
    // The first pass counts the nodes for the volume estimate as it classifies them.
    long long counts[2] = {0, 0};
    bool counted = false;
    if (run_pass(mol->cube_value)) {
        counted = true;
        for (int s = 0; s < work.nslabs; s++) {
            counted = counted && !work.slabs[s].out_of_room;
            counts[0] += work.slabs[s].counts[0];
            counts[1] += work.slabs[s].counts[1];
        }
        s1 = add_surface(SURFACE_ISO, dot, tri, cutoff, nullptr, npts, ntri, 0, macu_name);
        if (two_passes && -cutoff > mol->cubemin) {
            cutoff = -cutoff;
            if (run_pass(mol->cube_value)) {
                s2 = add_surface(SURFACE_ISO, dot, tri, cutoff, nullptr, npts, ntri, 1, macu_name);
                s1->second = s2;
                s2->second = s1;
            }
            cutoff = first_cutoff;
        }
    }
    dot = nullptr;
    tri = nullptr;
    if (cubes_view_hooks.end)
        cubes_view_hooks.end();
    if (!s1)
        return 0;
    logprint("");
    log_printf("surface at %f:", first_cutoff);
    log_counts(s1);
    if (s2) {
        logprint("");
        log_printf("surface at %f:", -first_cutoff);
        log_counts(s2);
    }
    if (counted)
        log_volume_estimate(counts[0], counts[1]);
    else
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
    // Counted in blocks that fit an unsigned int, so the inner loop vectorises; the blocks are
    // shared out over the extraction's threads.
    const long long block = 1 << 20, blocks = (total + block - 1) / block;
    const int parts = (int)std::min((long long)slab_count(), blocks);
    std::vector<long long> ups(parts, 0), downs(parts, 0);
    run_parallel(parts, [&](int part) {
        for (long long b = blocks * part / parts; b < blocks * (part + 1) / parts; b++) {
            const long long start = b * block, end = std::min(total, start + block);
            unsigned int up = 0, down = 0;
            for (long long i = start; i < end; i++) {
                up += v[i] >= level;
                down += v[i] < -level;
            }
            ups[part] += up;
            downs[part] += down;
        }
    });
    long long above = 0, below = 0;
    for (int part = 0; part < parts; part++) {
        above += ups[part];
        below += downs[part];
    }
    log_volume_estimate(above, below);
}

static void log_volume_estimate(long long above, long long below)
{
    const long long total = (long long)nx * ny * nz;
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

// Threads for work over a surface of `blocks` blocks of VOLUME_BLOCK triangles: those of the
// extractions, at most one per two blocks.
static int helper_threads(long long blocks)
{
    const long long want = cubes_threads > 0 ? cubes_threads : usable_cores();
    return (int)std::max(1LL, std::min({want, blocks / 2, (long long)MAX_SLABS}));
}

// The sum runs in blocks of VOLUME_BLOCK triangles, each in triangle order, the blocks' sums
// added in order: the same figure on any number of threads.
#define VOLUME_BLOCK (1 << 16)

double compute_volume(const Surface *sp)
{
    if (!sp || !sp->dot || !sp->tri)
        return 0.0;
    const int blocks = (sp->ntri + VOLUME_BLOCK - 1) / VOLUME_BLOCK;
    std::vector<double> sums(blocks, 0.0);
    const int threads = helper_threads(blocks);
    run_blocks(threads, blocks, [&](int b) {
        double volume = 0.0;
        const int t1 = std::min(sp->ntri, (b + 1) * VOLUME_BLOCK);
        for (int t = b * VOLUME_BLOCK; t < t1; t++) {
            const float *p1 = sp->dot[sp->tri[t].p1].v;
            const float *p2 = sp->dot[sp->tri[t].p2].v;
            const float *p3 = sp->dot[sp->tri[t].p3].v;
            const float ax = p2[0] - p1[0], ay = p2[1] - p1[1];
            const float bx = p3[0] - p1[0], by = p3[1] - p1[1];
            const double area = 0.5 * ((double)ax * by - (double)ay * bx);
            volume += area * ((double)p1[2] + p2[2] + p3[2]) / 3.0;
        }
        sums[b] = volume;
    });
    double volume = 0.0;
    for (double sum : sums)
        volume += sum;
    return volume;
}

// Every triangle edge once per use: the two vertex indices, lower first, and whether the
// triangle runs along it from the lower to the higher index.
static uint64_t edge_use(unsigned int a, unsigned int b)
{
    return a < b ? ((uint64_t)a << 33 | (uint64_t)b << 1 | 1)
                 : ((uint64_t)b << 33 | (uint64_t)a << 1);
}

// Adds the edges of one run of uses of equal edges sorted together: open when not used exactly
// twice, unpaired when the uses do not run once each way.
template <typename Use>
static void count_edges(const Use *use, size_t n, long *open, long *unpaired)
{
    for (size_t i = 0; i < n;) {
        size_t j = i;
        long balance = 0;
        while (j < n && use[j] >> 1 == use[i] >> 1)
            balance += (use[j++] & 1) ? 1 : -1;
        *open += j - i != 2;
        *unpaired += balance != 0;
        i = j;
    }
}

void surface_edge_counts(const Surface *sp, long *open, long *unpaired)
{
    *open = *unpaired = 0;
    if (!sp || sp->ntri <= 0 || !sp->tri)
        return;
    const size_t uses = (size_t)sp->ntri * 3;
    unsigned int top = 0;
    for (int t = 0; t < sp->ntri; t++)
        top = std::max({top, sp->tri[t].p1, sp->tri[t].p2, sp->tri[t].p3});
    if (top >= (unsigned int)std::max(sp->npts, 0)) {
        // Indices past the vertices (a damaged surface): one sort of all uses.
        std::vector<uint64_t> edges(uses);
        for (int t = 0; t < sp->ntri; t++) {
            const unsigned int p[3] = {sp->tri[t].p1, sp->tri[t].p2, sp->tri[t].p3};
            for (int k = 0; k < 3; k++)
                edges[(size_t)t * 3 + k] = edge_use(p[k], p[(k + 1) % 3]);
        }
        std::sort(edges.begin(), edges.end());
        count_edges(edges.data(), uses, open, unpaired);
        return;
    }
    // The uses bucketed by their lower vertex, each vertex's few sorted on their own. In a bucket
    // a use is the higher vertex and the direction (indices below INT_MAX: one word). (Split over
    // threads by vertices, every thread reads all triangles: no faster on two.)
    const size_t vertices = (size_t)top + 1;
    std::unique_ptr<unsigned int[]> edges(new unsigned int[uses]);
    std::vector<unsigned int> start(vertices + 1, 0);
    for (int t = 0; t < sp->ntri; t++) {
        const unsigned int p[3] = {sp->tri[t].p1, sp->tri[t].p2, sp->tri[t].p3};
        for (int k = 0; k < 3; k++)
            start[(size_t)std::min(p[k], p[(k + 1) % 3]) + 1]++;
    }
    for (size_t v = 1; v <= vertices; v++)
        start[v] += start[v - 1];
    std::vector<unsigned int> fill(start.begin(), start.end() - 1);
    for (int t = 0; t < sp->ntri; t++) {
        const unsigned int p[3] = {sp->tri[t].p1, sp->tri[t].p2, sp->tri[t].p3};
        for (int k = 0; k < 3; k++) {
            const unsigned int a = p[k], b = p[(k + 1) % 3];
            edges[fill[std::min(a, b)]++] = a < b ? b << 1 | 1 : a << 1;
        }
    }
    for (size_t v = 0; v < vertices; v++) {
        unsigned int *first = edges.get() + start[v], *last = edges.get() + start[v + 1];
        std::sort(first, last);
        count_edges(first, (size_t)(last - first), open, unpaired);
    }
}

long surface_open_edges(const Surface *sp)
{
    long open, unpaired;
    surface_edge_counts(sp, &open, &unpaired);
    return open;
}

long surface_unpaired_edges(const Surface *sp)
{
    long open, unpaired;
    surface_edge_counts(sp, &open, &unpaired);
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
