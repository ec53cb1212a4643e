// surface/tridot.C: the dot triangulation. From a seed edge at the top of the point cloud an
// advancing front of half-edges grows one triangle across each free edge, taking the nearest
// admissible point beyond it. Points, and front edges by their midpoints, are bucketed in a grid
// of cubic cells, so every search looks only at nearby cells. A run builds its triangles and
// normals aside and hands them to the surface at the end: a failed run leaves it as it was.
#include "surface/tridot.h"

#include "core/alloc.h"
#include "core/log.h"
#include "core/vecmath.h"
#include "core/view_hooks.h"
#include "surface/cubes.h"
#include "surface/dots.h"
#include "surface/surflist.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>

TridotViewHooks tridot_view_hooks;

// A half-edge of the front from a to b: the triangle (b, a, opposite) exists, and the next one
// across the edge is (a, b, c) for a point c still to be found.
struct Edge {
    Surfdot *a, *b;
    Surfdot *opposite;
    unsigned int complete : 1; // triangles on both sides
};

// One cell of the subspace grid. The lists grow by doubling from four slots.
struct Subspace {
    Surfdot **p; // the points in the cell
    Edge **e;    // the edges whose midpoint lies in the cell
    int np, ne;
};

#define EDGES_PER_POINT      3.5 // a closed surface needs about 3 per point
#define TRIANGLES_PER_POINT  2.5 // ... and about 2
#define FIRST_LIST_ROOM      4
#define MAX_SUBSPACE_CELLS   (1LL << 27)         // beyond this the grid counts as out of memory
#define PASS2_EXTRA_DIHEDRAL 0.08726646259971647 // 5 degrees
// dihedral() of a candidate on the edge's line: above every cutoff (at most 185 degrees).
#define NO_DIRECTION 180.0f

// ---- state of one run ----
// Set up by tridot() for one triangulation; the arrays are released when it ends.
static struct TridotState {
    Surfdot *dot = nullptr;
    int npts = 0;
    Edge *iedg = nullptr;
    long nedg = 0, edge_room = 0;
    Triangle *tri = nullptr;
    long npol = 0, tri_room = 0;
    float (*normal_sum)[3] = nullptr; // per point while the points carry no normals, else null
    long nempty = 0;
    float cutoff_angle = 0.0f, cutoff_dihedral = 0.0f; // radians
    int nnextcubes = 0, firstrun = 0;
    Subspace ***sspace = nullptr;
    int cells_x = 0, cells_y = 0, cells_z = 0; // size of sspace
    float inv = 0.0f;                          // 1 / dotcubesize
    float origin[3] = {};                      // lower corner of the bounding box
    Surfdot phantom[2] = {};                   // the points beyond the seed edge
    int failed = 0;                            // a cell list could not grow: the run is given up
    int table_full = 0; // the edge or triangle table is full: the front stops
    // the edge examined
    float edge_middle[3] = {}, middle_normal[3] = {};
    int ix = 0, iy = 0, iz = 0; // the middle's cell
} state;

static void free_run(void);

void reset_tridot_globals(void)
{
    tridot_view_hooks = TridotViewHooks();
    free_run();
    state = TridotState();
}

// ---- vector helpers ----

static float distance(const float a[3], const float b[3])
{
    float d[3];
    vsub(a, b, d);
    return length(d);
}

static void normalise(float v[3])
{
    const float l = length(v);
    if (l > 0.0f)
        for (int k = 0; k < 3; k++)
            v[k] /= l;
}

// Radians; 0 when either vector has no length.
static float angle(const float a[3], const float b[3])
{
    const float la = length(a), lb = length(b);
    if (!(la > 0.0f && lb > 0.0f))
        return 0.0f;
    float c = dot_product(a, b) / (la * lb);
    c = c > 1.0f ? 1.0f : (c < -1.0f ? -1.0f : c);
    return acosf(c);
}

// The angle between n1 and b x c.
static float dihedral(const float n1[3], const float b[3], const float c[3])
{
    float bc[3];
    cross_product(b, c, bc);
    if (length(bc) == 0.0f) {
        fprintf(stderr, "zero length cross product\n");
        return NO_DIRECTION;
    }
    return angle(n1, bc);
}

static void middle(const float a[3], const float b[3], float m[3])
{
    for (int k = 0; k < 3; k++)
        m[k] = 0.5f * (a[k] + b[k]);
}

// ---- the subspace grid ----

static int cell_index(float x, float lo, int n)
{
    const float f = (x - lo) * state.inv;
    if (!(f >= 0.0f))
        return 0; // below the box, or not a number
    if (f >= (float)n)
        return n - 1; // a point on the upper face belongs to the last cell
    return (int)f;
}

static void cell_of(const float v[3], int *i, int *j, int *k)
{
    *i = cell_index(v[0], state.origin[0], state.cells_x);
    *j = cell_index(v[1], state.origin[1], state.cells_y);
    *k = cell_index(v[2], state.origin[2], state.cells_z);
}

static int clamp_cell(int c, int n) { return c < 0 ? 0 : (c >= n ? n - 1 : c); }

// The cells within `radius` of (ci, cj, ck) on each axis, clamped to the grid, z slowest.
#define FOR_CELLS_AROUND(ci, cj, ck, radius, sp)                                                   \
    for (int k_ = clamp_cell((ck) - (radius), state.cells_z);                                      \
         k_ <= clamp_cell((ck) + (radius), state.cells_z); k_++)                                   \
        for (int j_ = clamp_cell((cj) - (radius), state.cells_y);                                  \
             j_ <= clamp_cell((cj) + (radius), state.cells_y); j_++)                               \
            for (int i_ = clamp_cell((ci) - (radius), state.cells_x);                              \
                 i_ <= clamp_cell((ci) + (radius), state.cells_x); i_++)                           \
                for (Subspace *sp = &state.sspace[k_][j_][i_]; sp; sp = nullptr)

// Room for one more entry in a list of n: 0 when the allocation fails.
static int grow_list(void **list, int n, size_t size, const char *first_failure,
                     const char *realloc_failure, int in_box)
{
    if (n != 0 && (n < FIRST_LIST_ROOM || (n & (n - 1)) != 0))
        return 1;
    void *more =
        n == 0 ? mem_alloc(FIRST_LIST_ROOM * size) : mem_realloc(*list, 2 * (size_t)n * size);
    if (!more) {
        const char *text = n == 0 ? first_failure : realloc_failure;
        if (in_box)
            showinfobox(text);
        else
            fprintf(stderr, "%s", text);
        return 0;
    }
    *list = more;
    return 1;
}

static int same_place(const Surfdot *s, const Surfdot *t)
{
    return s->v[0] == t->v[0] && s->v[1] == t->v[1] && s->v[2] == t->v[2];
}

static int is_finite(const Surfdot *d)
{
    return std::isfinite(d->v[0]) && std::isfinite(d->v[1]) && std::isfinite(d->v[2]);
}

static int at_the_place_of_another(const Subspace *sp, const Surfdot *d)
{
    for (int n = 0; n < sp->np; n++)
        if (same_place(sp->p[n], d))
            return 1;
    return 0;
}

// Every point into its cell. A second point at the place of one already there is left out: as
// a corner of its own it would fold the surface onto itself. So is a point that is not a
// number, which every test would let pass.
static void do_subspace(void)
{
    const long cells = (long)state.cells_x * state.cells_y * state.cells_z;
    Subspace *all = state.sspace[0][0];
    for (long c = 0; c < cells; c++) {
        all[c].np = all[c].ne = 0;
        all[c].p = nullptr;
        all[c].e = nullptr;
    }
    for (int n = 0; n < state.npts; n++) {
        int i, j, k;
        cell_of(state.dot[n].v, &i, &j, &k);
        Subspace *sp = &state.sspace[k][j][i];
        if (!is_finite(&state.dot[n]) || at_the_place_of_another(sp, &state.dot[n]))
            continue;
        if (!grow_list((void **)&sp->p, sp->np, sizeof(Surfdot *), "no place for sp->p\n",
                       "no realloc place for sp->p\n", 0)) {
            state.failed = 1;
            return;
        }
        sp->p[sp->np++] = &state.dot[n];
    }
}

static void free_subspace(void)
{
    if (!state.sspace)
        return;
    const long cells = (long)state.cells_x * state.cells_y * state.cells_z;
    Subspace *all = state.sspace[0][0];
    for (long c = 0; c < cells; c++) {
        mem_free(all[c].p);
        mem_free(all[c].e);
    }
    free_array3d(state.sspace, state.cells_z);
    state.sspace = nullptr;
}

// ---- the front ----

// Appends the half-edge (b -> a) with opposite c to the edge table and to its middle's cell.
static void make_edge(Surfdot *a, Surfdot *b, Surfdot *c)
{
    if (state.nedg >= state.edge_room) {
        state.table_full = 1;
        return;
    }
    Edge *e = &state.iedg[state.nedg];
    e->a = b;
    e->b = a;
    e->opposite = c;
    e->complete = 0;
    float m[3];
    middle(a->v, b->v, m);
    int i, j, k;
    cell_of(m, &i, &j, &k);
    Subspace *sp = &state.sspace[k][j][i];
    if (!grow_list((void **)&sp->e, sp->ne, sizeof(Edge *), "no place for sp->e",
                   "can't reallocate sp->e", 1)) {
        state.failed = 1;
        return;
    }
    sp->e[sp->ne++] = e;
    state.nedg++;
}

// Whether p lies in the prism over the triangle (a, b, c) whose unit normal is nhat, up to
// dotcubesize / 2 off its plane. `det` is det(b - a, c - a, nhat).
static int isInside(const float p[3], const float a[3], const float ab[3], const float ac[3],
                    const float nhat[3], float det)
{
    if (det == 0.0f) {
        fprintf(stderr, "warning: null determinant\n");
        return 1;
    }
    float ap[3];
    vsub(p, a, ap);
    const float x1 = determinant(ap, ac, nhat) / det;
    const float x2 = determinant(ab, ap, nhat) / det;
    const float x0 = determinant(ab, ac, ap) / det;
    return fabsf(x0) <= 0.5f * dotcubesize && x1 >= 0.0f && x2 >= 0.0f && x1 + x2 <= 1.0f;
}

// Whether the edge f crosses the new edge from `base` along p, seen along the middle normal.
static int crosses(const float base[3], const float p[3], const Edge *f)
{
    float k[3], w[3];
    vsub(f->a->v, base, k);
    vsub(f->b->v, f->a->v, w);
    const float d = determinant(p, state.middle_normal, w);
    if (d == 0.0f)
        return 0;
    const float offset = determinant(p, k, w) / d;
    if (fabsf(offset) > 0.5f * dotcubesize)
        return 0;
    const float u = determinant(k, state.middle_normal, w) / d;
    const float s = determinant(p, state.middle_normal, k) / d;
    return u > 0.001f && u < 0.999f && s > -0.999f && s < -0.001f;
}

// 1 when the triangle (a, b, c) across e may be made.
static int checking(Edge *e, int, Surfdot *candidate)
{
    Surfdot *a = e->a, *b = e->b, *c = candidate;
    float ab[3], ac[3], nhat[3];
    vsub(b->v, a->v, ab);
    vsub(c->v, a->v, ac);
    cross_product(ab, ac, nhat);
    if (length(nhat) == 0.0f) {
        printf(" rejected %d : straight line\n", (int)(c - state.dot));
        return 0;
    }
    normalise(nhat);
    const float det = determinant(ab, ac, nhat);
    float bc[3];
    vsub(c->v, b->v, bc);
    FOR_CELLS_AROUND(state.ix, state.iy, state.iz, state.nnextcubes, sp)
    {
        for (int n = 0; n < sp->np; n++) {
            const Surfdot *s = sp->p[n];
            if (s == a || s == b || s == c)
                continue;
            if (isInside(s->v, a->v, ab, ac, nhat, det))
                return 0;
        }
        for (int n = 0; n < sp->ne; n++) {
            const Edge *f = sp->e[n];
            if ((f->a == a && f->b == c) || (f->a == c && f->b == b))
                return 0; // an existing triangle already runs along c -> a or b -> c
            if (f->complete && ((f->a == c && f->b == a) || (f->a == b && f->b == c)))
                return 0;
            // The back of the triangle (a, c, b) across f: the two would enclose nothing.
            if ((f->a == b && f->b == c && f->opposite == a) ||
                (f->a == c && f->b == a && f->opposite == b))
                return 0;
            if (f->a == c || f->b == c || f->b == a || f->a == b)
                continue;
            if (crosses(a->v, ac, f) || crosses(b->v, bc, f))
                return 0;
        }
    }
    return 1;
}

// The free half-edge (from -> to), or null. It is listed in the cell of its midpoint, which is
// the same float sum whichever way round it is formed.
static Edge *find_free_edge(const Surfdot *from, const Surfdot *to)
{
    float m[3];
    middle(from->v, to->v, m);
    int i, j, k;
    cell_of(m, &i, &j, &k);
    const Subspace *sp = &state.sspace[k][j][i];
    for (int n = 0; n < sp->ne; n++) {
        Edge *f = sp->e[n];
        if (f->a == from && f->b == to && !f->complete)
            return f;
    }
    return nullptr;
}

// The triangle (a, b, c) closes e and either closes or opens its two other edges.
static void update_edgelist(Edge *e, int, Surfdot *chosen)
{
    Surfdot *a = e->a, *b = e->b, *c = chosen;
    Edge *f = find_free_edge(b, c);
    if (f)
        f->complete = 1;
    else
        make_edge(b, c, a);
    f = find_free_edge(c, a);
    if (f)
        f->complete = 1;
    else
        make_edge(c, a, b);
    e->complete = 1;
}

static int seed_edge(void)
{
    Surfdot *q = nullptr;
    for (int n = 0; n < state.npts; n++)
        if (is_finite(&state.dot[n]) && (!q || state.dot[n].v[2] > q->v[2]))
            q = &state.dot[n];
    if (!q)
        return 0;
    int qi, qj, qk;
    cell_of(q->v, &qi, &qj, &qk);
    Surfdot *r = nullptr;
    float nearest = FLT_MAX;
    FOR_CELLS_AROUND(qi, qj, qk, 2, sp)
    {
        for (int n = 0; n < sp->np; n++) {
            const float d = distance(q->v, sp->p[n]->v);
            if (d > 0.0f && d < nearest) {
                nearest = d;
                r = sp->p[n];
            }
        }
    }
    state.npol = state.nempty = state.nedg = 0;
    if (!r)
        return 0;
    float d[3], m[3], s[3];
    const float up[3] = {0.0f, 0.0f, 1.0f};
    vsub(r->v, q->v, d);
    middle(q->v, r->v, m);
    cross_product(d, up, s);
    for (int k = 0; k < 3; k++) {
        state.phantom[0].v[k] = m[k] + s[k];
        state.phantom[1].v[k] = m[k] - s[k];
        state.phantom[0].n[k] = state.phantom[1].n[k] = 0.0f;
    }
    if (tridot_view_hooks.seed)
        tridot_view_hooks.seed(q->v, r->v);
    make_edge(q, r, &state.phantom[1]);
    make_edge(r, q, &state.phantom[0]);
    return state.nedg == 2;
}

static void add_triangle(const Edge *e, Surfdot *c, const float v[3])
{
    Triangle *t = &state.tri[state.npol++];
    t->p1 = (unsigned int)(e->a - state.dot);
    t->p2 = (unsigned int)(e->b - state.dot);
    t->p3 = (unsigned int)(c - state.dot);
    if (state.normal_sum) {
        float t_middle[3], n[3];
        vsub(c->v, state.edge_middle, t_middle);
        cross_product(v, t_middle, n);
        normalise(n);
        for (const Surfdot *p : {c, e->a, e->b})
            for (int k = 0; k < 3; k++)
                state.normal_sum[p - state.dot][k] += n[k];
    }
    if (tridot_view_hooks.triangle)
        tridot_view_hooks.triangle(e->a->v, e->b->v, c->v, state.firstrun ? 1 : 2);
}

static void tri_loop(void)
{
    // The table grows while the loop runs; the new edges are examined too.
    for (long j = 0; j < state.nedg && !state.failed && !state.table_full; j++) {
        Edge *e = &state.iedg[j];
        if (e->complete)
            continue;
        Surfdot *a = e->a, *b = e->b, *o = e->opposite;
        float v[3], away[3];
        vsub(b->v, a->v, v);
        middle(a->v, b->v, state.edge_middle);
        vsub(state.edge_middle, o->v, away);
        cross_product(v, away, state.middle_normal);
        if (length(state.middle_normal) == 0.0f) {
            // No side of the edge to grow on: it stays free.
            fprintf(stderr, "zero length middle normal\n");
            state.nempty++;
            continue;
        }
        normalise(state.middle_normal);
        cell_of(state.edge_middle, &state.ix, &state.iy, &state.iz);
        Surfdot *chosen_one = nullptr;
        float distance_to_middle = FLT_MAX;
        FOR_CELLS_AROUND(state.ix, state.iy, state.iz, state.nnextcubes, sp)
        {
            for (int n = 0; n < sp->np; n++) {
                Surfdot *c = sp->p[n];
                if (c == a || c == b || c == o)
                    continue;
                float t[3];
                vsub(c->v, state.edge_middle, t);
                const float to_middle = length(t);
                // Only a nearer point can replace the one chosen; on a tie the first stays.
                if (chosen_one && !(to_middle < distance_to_middle))
                    continue;
                if (dihedral(state.middle_normal, v, t) > state.cutoff_dihedral)
                    continue;
                if (state.firstrun) {
                    float potential_edge1[3], potential_edge2[3];
                    vsub(c->v, a->v, potential_edge1);
                    vsub(c->v, b->v, potential_edge2);
                    if (angle(potential_edge1, potential_edge2) < state.cutoff_angle)
                        continue;
                }
                if (!checking(e, (int)j, c))
                    continue;
                chosen_one = c;
                distance_to_middle = to_middle;
            }
        }
        if (!chosen_one) {
            state.nempty++;
            continue;
        }
        // The triangle and the up to two edges it opens must fit.
        if (state.npol >= state.tri_room || state.nedg + 2 > state.edge_room) {
            state.table_full = 1;
            break;
        }
        add_triangle(e, chosen_one, v);
        update_edgelist(e, (int)j, chosen_one);
    }
}

// ---- driver ----

// The dot surface last read, while a molecule still lists it.
static Surface *dot_surface(void) { return got_dots ? current_dot_surface() : nullptr; }

static void refuse(const char *reason)
{
    logprint("dot triangulation :");
    logprint(reason);
    update_logs();
}

// Cells along one axis of the bounding box; 0 when there would be too many.
static int cell_count(float lo, float hi)
{
    const double n = std::ceil(((double)hi - lo) * state.inv);
    if (!(n < (double)MAX_SUBSPACE_CELLS))
        return 0;
    return n < 1.0 ? 1 : (int)n;
}

static void free_run(void)
{
    free_subspace();
    mem_free(state.iedg);
    state.iedg = nullptr;
    state.normal_sum = nullptr;
    mem_free(state.tri);
    state.tri = nullptr;
}

static int allocate_run(void)
{
    state.edge_room = (long)(EDGES_PER_POINT * state.npts);
    state.tri_room = (long)(TRIANGLES_PER_POINT * state.npts);
    const size_t edge_bytes = (size_t)state.edge_room * sizeof(Edge);
    const size_t normal_bytes = dotstate.nonormals ? (size_t)state.npts * sizeof(float[3]) : 0;
    state.iedg = (Edge *)mem_alloc(edge_bytes + normal_bytes);
    if (!state.iedg) {
        showinfobox("Can't allocate enough memory for the edges");
        return 0;
    }
    if (normal_bytes) {
        state.normal_sum = (float(*)[3])((char *)state.iedg + edge_bytes);
        memset(state.normal_sum, 0, normal_bytes);
    }
    state.tri = (Triangle *)mem_alloc((size_t)state.tri_room * sizeof(Triangle));
    if (!state.tri) {
        showinfobox("Can't allocate enough memory for the triangles");
        return 0;
    }
    const long long cells = (long long)state.cells_x * state.cells_y * state.cells_z;
    if (state.cells_x && state.cells_y && state.cells_z && cells <= MAX_SUBSPACE_CELLS)
        state.sspace =
            (Subspace ***)alloc_3D(state.cells_x, state.cells_y, state.cells_z, sizeof(Subspace));
    if (!state.sspace) {
        showinfobox("Can't allocate enough memory for the subspace");
        return 0;
    }
    return 1;
}

// The new triangles (and normals) replace what the surface had.
static void install(Surface *sp)
{
    mem_free(sp->tri);
    sp->tri = state.tri;
    sp->ntri = (int)state.npol;
    state.tri = nullptr;
    mem_free(sp->trinorm);
    sp->trinorm = nullptr;
    if (state.normal_sum)
        for (int n = 0; n < state.npts; n++) {
            for (int k = 0; k < 3; k++)
                state.dot[n].n[k] = state.normal_sum[n][k];
            normalise(state.dot[n].n);
        }
    if (surface_view_hooks.first_texture)
        sp->texture = surface_view_hooks.first_texture();
    sp->texenv = TEXENV_MODULATE;
    sp->textype = TEXTYPE_OBJECT_LINEAR;
}

void tridot(void)
{
    Surface *sp = dot_surface();
    if (!sp) {
        refuse(" load a dot-surface first");
        return;
    }
    if (!(dotcubesize > 0.0f) || !std::isfinite(dotcubesize)) {
        refuse(" dot cubesize must be > 0");
        return;
    }
    if (!sp->dot || sp->npts < 3) {
        refuse(" too few dots");
        return;
    }
    state.dot = sp->dot;
    state.npts = sp->npts;
    state.inv = 1.0f / dotcubesize;
    state.origin[0] = dotstate.xmin;
    state.origin[1] = dotstate.ymin;
    state.origin[2] = dotstate.zmin;
    state.cells_x = cell_count(dotstate.xmin, dotstate.xmax);
    state.cells_y = cell_count(dotstate.ymin, dotstate.ymax);
    state.cells_z = cell_count(dotstate.zmin, dotstate.zmax);
    state.nedg = state.npol = state.nempty = 0;
    state.failed = state.table_full = 0;
    if (!allocate_run()) {
        free_run();
        return;
    }
    log_printf("nx = %d ny = %d nz = %d", state.cells_x, state.cells_y, state.cells_z);
    do_subspace();
    if (state.failed) {
        free_run();
        return;
    }

    if (tridot_view_hooks.begin)
        tridot_view_hooks.begin(surface_owner(sp));
    const int seeded = seed_edge();
    if (seeded) {
        state.nnextcubes = 1;
        state.firstrun = 1;
        state.cutoff_angle = (float)(angle_degrees * M_PI / 180.0);
        state.cutoff_dihedral = (float)(dihedral_degrees * M_PI / 180.0);
        tri_loop();
        if (state.nempty > 0 && !state.failed && !state.table_full) {
            state.nnextcubes = 2;
            state.firstrun = 0;
            state.cutoff_dihedral += (float)PASS2_EXTRA_DIHEDRAL;
            tri_loop();
        }
    }
    state.nempty = 0;
    for (long j = 0; j < state.nedg; j++)
        if (!state.iedg[j].complete)
            state.nempty++;
    if (seeded && !state.failed)
        printf("%ld free edges\n", state.nempty);
    if (tridot_view_hooks.end)
        tridot_view_hooks.end();
    if (!seeded || state.failed) {
        free_run();
        if (!seeded)
            refuse(" no seed edge");
        return;
    }
    if (state.table_full) {
        logprint("triangulation stopped:");
        logprint(" edge or triangle table full");
    }
    install(sp);
    free_run();
    if (surface_view_hooks.set_vmin_vmax)
        surface_view_hooks.set_vmin_vmax(sp);

    const long edges = state.nedg - 1; // the seed edge is in the table twice
    const long euler = state.npts + state.npol - edges;
    log_printf("%ld triangles %ld edges", state.npol, edges);
    printf("%ld triangles %ld edges\n", state.npol, edges);
    logprint("Euler characteristics");
    log_printf(" (Pts+Polygons-Edges): %ld", euler);
    printf("Euler characteristics (Pts+Polygons-Edges): %ld\n", euler);
    if (state.nempty == 0) {
        const double volume = compute_volume(sp);
        log_printf("enclosed volume: %f", volume);
        printf("enclosed volume: %f\n", volume);
    }
    fflush(stdout);
    update_logs();
}
