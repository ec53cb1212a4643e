// surface/cutplane.C: the cut plane of a molecule's grid and the projection of a grid along an
// axis. The inside points of one net row form a single run: every coordinate of a point is a
// monotonic function of its column, so the box's bounds cut each row in one interval. The
// triangles are stitched between the runs of adjacent rows; an outside point keeps its last
// position and value and never becomes a corner.
#include "surface/cutplane.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "core/alloc.h"
#include "core/log.h"
#include "core/vecmath.h"
#include "core/view_hooks.h"

_2D_grid projection;
Mol *project_mol = nullptr;

static const char *NO_PLANE_MEMORY = "Can't allocate memory for plane";
static const size_t TRIANGLE_UINTS = 6; // row, column of each of the three corners
static const int FIRST_TRIANGLES = 16;  // room made by the first triangle

static void box_steps(const Box &b, float d[3])
{
    d[0] = (b.x2 - b.x1) / (float)(b.nx - 1);
    d[1] = (b.y2 - b.y1) / (float)(b.ny - 1);
    d[2] = (b.z2 - b.z1) / (float)(b.nz - 1);
}

static bool has_grid(const Mol *mp)
{
    return mp && mp->cube_value && mp->box.nx >= 2 && mp->box.ny >= 2 && mp->box.nz >= 2;
}

// ---- the cut plane ----

static void drop_triangles(Cutplane *cp)
{
    free_array3d(cp->tri, 0);
    cp->tri = nullptr;
    cp->ntri = 0;
}

void init_cutplane(Mol *mp)
{
    if (!mp)
        return;
    free_cutplane(mp->plane);
    mp->plane = nullptr;
    if (!has_grid(mp))
        return;
    const Box &b = mp->box;
    float d[3];
    box_steps(b, d);
    // Squares and roots in double: a spacing near the ends of the float range neither
    // overflows nor vanishes.
    const double step =
        0.5 * std::sqrt((double)d[0] * d[0] + (double)d[1] * d[1] + (double)d[2] * d[2]);
    const double ex = (double)b.x2 - b.x1, ey = (double)b.y2 - b.y1, ez = (double)b.z2 - b.z1;
    const double count = std::sqrt(ex * ex + ey * ey + ez * ez) / step + 1.0;
    // A net wider than the limit (a long thin grid) would take more memory than any display
    // of it is worth.
    if (!(count >= 1.0 && count < CUTPLANE_MAX_NET + 1.0)) {
        showinfobox(NO_PLANE_MEMORY);
        return;
    }
    Cutplane *cp = (Cutplane *)mem_calloc(1, sizeof(Cutplane));
    if (!cp) {
        showinfobox(NO_PLANE_MEMORY);
        return;
    }
    const int n = (int)count;
    cp->plane_point = (float ***)alloc_3D(CUTPLANE_POINT_FLOATS, n, n, sizeof(float));
    if (!cp->plane_point) {
        mem_free(cp);
        showinfobox(NO_PLANE_MEMORY);
        return;
    }
    // Points that were never inside hold zeros, not whatever the allocator left.
    memset(cp->plane_point[0][0], 0, (size_t)n * n * CUTPLANE_POINT_FLOATS * sizeof(float));
    cp->nrows = cp->ncols = cp->npts = n;
    cp->a[0] = b.x1 + (float)(b.nx - 1) * d[0] * 0.5f;
    cp->a[1] = b.y1 + (float)(b.ny - 1) * d[1] * 0.5f;
    cp->a[2] = b.z1 + (float)(b.nz - 1) * d[2] * 0.5f;
    const float s = (float)step;
    cp->dd = s;
    const int centre = n / 2;
    for (int i = 0; i < n; i++) {
        for (int j = 0; j < n; j++) {
            float *p = cp->plane_point[i][j];
            p[PLANE_U] = (float)(j - centre) * s;
            p[PLANE_W] = (float)(i - centre) * s;
        }
    }
    mp->plane = cp;
    set_cutplane(mp);
}

static bool in_box(const Box &b, const float p[3])
{
    return p[0] >= b.x1 && p[0] <= b.x2 && p[1] >= b.y1 && p[1] <= b.y2 && p[2] >= b.z1 &&
           p[2] <= b.z2;
}

void set_cutplane(Mol *mp)
{
    if (!has_grid(mp) || !mp->plane || !mp->plane->plane_point)
        return;
    Cutplane *cp = mp->plane;
    drop_triangles(cp);
    const double alpha = cp->alpha * M_PI / 180.0, beta = cp->beta * M_PI / 180.0;
    const float ca = (float)std::cos(alpha), sa = (float)std::sin(alpha);
    const float cb = (float)std::cos(beta), sb = (float)std::sin(beta);
    // Row vector times matrix: (u, w, 0) M1 M2 turns the plane about x by beta, then about y
    // by alpha.
    float m1[3][3] = {{1.0f, 0.0f, 0.0f}, {0.0f, cb, -sb}, {0.0f, sb, cb}};
    float m2[3][3] = {{ca, 0.0f, -sa}, {0.0f, 1.0f, 0.0f}, {sa, 0.0f, ca}};
    for (int i = 0; i < cp->nrows; i++) {
        for (int j = 0; j < cp->ncols; j++) {
            float *p = cp->plane_point[i][j];
            const float uw[3] = {p[PLANE_U], p[PLANE_W], 0.0f};
            float pos[3];
            vec3mat(uw, m1, pos);
            vec3mat(pos, m2, pos);
            for (int k = 0; k < 3; k++)
                pos[k] += cp->a[k];
            p[PLANE_INSIDE] = 0.0f;
            if (in_box(mp->box, pos)) {
                for (int k = 0; k < 3; k++)
                    p[PLANE_X + k] = pos[k];
                p[PLANE_VALUE] = interpolate_cutplane_value(mp, pos);
                p[PLANE_INSIDE] = 1.0f;
            }
        }
    }
    tri_cutplane(mp);
}

// Cell along one axis for a position t in steps from the box's start: 0 .. n - 2, so that the
// cell's far corner is a node; NaN takes the first cell.
static int cell_index(float t, int n)
{
    if (!(t >= 0.0f))
        return 0;
    if (t >= (float)(n - 2))
        return n - 2;
    return (int)t;
}

float interpolate_cutplane_value(Mol *mp, float *p)
{
    if (!has_grid(mp) || !p)
        return 0.0f;
    const Box &b = mp->box;
    float d[3];
    box_steps(b, d);
    const float start[3] = {b.x1, b.y1, b.z1};
    const int n[3] = {b.nx, b.ny, b.nz};
    int c[3];
    float f[3];
    for (int k = 0; k < 3; k++) {
        c[k] = cell_index(std::floor((p[k] - start[k]) / d[k]), n[k]);
        f[k] = (p[k] - start[k] - (float)c[k] * d[k]) / d[k];
    }
    float ***v = mp->cube_value;
    float sum = 0.0f;
    for (int corner = 0; corner < 8; corner++) {
        const int ox = corner & 1, oy = (corner >> 1) & 1, oz = (corner >> 2) & 1;
        const float weight =
            (ox ? f[0] : 1.0f - f[0]) * (oy ? f[1] : 1.0f - f[1]) * (oz ? f[2] : 1.0f - f[2]);
        sum += v[c[2] + oz][c[1] + oy][c[0] + ox] * weight;
    }
    return sum;
}

int add_cutplane_tri(Mol *mp, unsigned int tri[3][2])
{
    if (!mp || !mp->plane)
        return 0;
    Cutplane *cp = mp->plane;
    const int n = cp->ntri;
    // Room doubles whenever the count reaches a power of two, so appending one triangle at a
    // time stays linear in their number.
    const bool full = !cp->tri || (n >= FIRST_TRIANGLES && (n & (n - 1)) == 0);
    if (full) {
        const size_t room = cp->tri ? (size_t)n * 2 : (size_t)FIRST_TRIANGLES;
        unsigned int *old_block = cp->tri ? cp->tri[0] : nullptr;
        unsigned int *block =
            (unsigned int *)mem_realloc(old_block, room * TRIANGLE_UINTS * sizeof(unsigned int));
        if (!block) {
            showinfobox(NO_PLANE_MEMORY);
            return 0;
        }
        // The old row table points into the moved block again before it may move itself, so a
        // failure below leaves a consistent list.
        for (int r = 0; cp->tri && r < n; r++)
            cp->tri[r] = block + (size_t)r * TRIANGLE_UINTS;
        unsigned int **rows = (unsigned int **)mem_realloc(cp->tri, room * sizeof *rows);
        if (!rows) {
            if (!cp->tri)
                mem_free(block);
            showinfobox(NO_PLANE_MEMORY);
            return 0;
        }
        for (size_t r = 0; r < room; r++)
            rows[r] = block + r * TRIANGLE_UINTS;
        cp->tri = rows;
    }
    unsigned int *t = cp->tri[n];
    for (int k = 0; k < 3; k++) {
        t[2 * k] = tri[k][0];
        t[2 * k + 1] = tri[k][1];
    }
    cp->ntri = n + 1;
    return 1;
}

struct Run {
    int first, last; // columns, inclusive
};

static void inside_runs(const Cutplane *cp, int row, std::vector<Run> &runs)
{
    runs.clear();
    for (int j = 0; j < cp->ncols; j++) {
        if (cp->plane_point[row][j][PLANE_INSIDE] == 0.0f)
            continue;
        if (!runs.empty() && runs.back().last == j - 1)
            runs.back().last = j;
        else
            runs.push_back(Run{j, j});
    }
}

// The strip between the upper columns ua..ub of row `up` and the lower columns la..lb of row
// up + 1. The upper row advances while it is not ahead of the lower one, giving (upper, upper,
// lower); the lower row follows with (upper, lower, lower). Where both rows are inside the
// pointers move in step, so every full cell gives (i, j), (i, j + 1), (i + 1, j) and
// (i, j + 1), (i + 1, j), (i + 1, j + 1); at either end the longer row is fanned from the
// last point of the shorter. 0 when a triangle could not be added.
static int stitch(Mol *mp, int up, Run upper, Run lower)
{
    const unsigned int iu = (unsigned int)up, il = (unsigned int)up + 1;
    int u = upper.first, l = lower.first;
    while (u < upper.last || l < lower.last) {
        unsigned int t[3][2];
        if (u < upper.last && (l == lower.last || u <= l)) {
            t[0][0] = iu, t[0][1] = (unsigned int)u;
            t[1][0] = iu, t[1][1] = (unsigned int)u + 1;
            t[2][0] = il, t[2][1] = (unsigned int)l;
            u++;
        } else {
            t[0][0] = iu, t[0][1] = (unsigned int)u;
            t[1][0] = il, t[1][1] = (unsigned int)l;
            t[2][0] = il, t[2][1] = (unsigned int)l + 1;
            l++;
        }
        if (!add_cutplane_tri(mp, t))
            return 0;
    }
    return 1;
}

void tri_cutplane(Mol *mp)
{
    if (!mp || !mp->plane || !mp->plane->plane_point)
        return;
    Cutplane *cp = mp->plane;
    drop_triangles(cp);
    std::vector<Run> upper, lower;
    if (cp->nrows > 0)
        inside_runs(cp, 0, lower);
    for (int i = 0; i + 1 < cp->nrows; i++) {
        upper.swap(lower);
        inside_runs(cp, i + 1, lower);
        if (upper.empty() || lower.empty())
            continue;
        if (upper.size() == 1 && lower.size() == 1) {
            // The inside region is convex: any triangle of its points lies in it, so the
            // strip may reach as far as either run does.
            if (!stitch(mp, i, upper[0], lower[0]))
                return;
            continue;
        }
        // Several runs in a row (a region that is not one convex piece): only the columns
        // where both rows are inside are joined.
        for (const Run &a : upper) {
            for (const Run &b : lower) {
                const Run common = {a.first > b.first ? a.first : b.first,
                                    a.last < b.last ? a.last : b.last};
                if (common.first <= common.last && !stitch(mp, i, common, common))
                    return;
            }
        }
    }
}

// ---- the projection ----

// The projection goes with the molecule it was made from.
static void forget_projection_of(Mol *mol)
{
    if (mol && mol == project_mol)
        free_projection();
}

void project_macu(int axis)
{
    Mol *mp = actualmol;
    if (!mp)
        return;
    if (!mp->got_macufile || !has_grid(mp)) {
        logprint("Laod a .macu-file first");
        update_logs();
        return;
    }
    if (axis < 0 || axis > 2)
        return;
    const Box &b = mp->box;
    const int nxg = b.nx, nyg = b.ny, nzg = b.nz;
    const int d1 = axis == 0 ? nyg : nxg;
    const int d2 = axis == 2 ? nyg : nzg;
    free_projection();
    float **value = (float **)alloc_3D(d1, d2, 0, sizeof(float));
    if (!value) {
        showinfobox(" can't allocate plane for the projection");
        return;
    }
    const size_t total = (size_t)d1 * (size_t)d2;
    memset(value[0], 0, total * sizeof(float));
    float ***cube = mp->cube_value;
    // Each sum runs along its axis in node order; the loops go through the grid in memory order.
    for (int iz = 0; iz < nzg; iz++) {
        for (int iy = 0; iy < nyg; iy++) {
            const float *row = cube[iz][iy];
            if (axis == 0) {
                float sum = 0.0f;
                for (int ix = 0; ix < nxg; ix++)
                    sum += row[ix];
                value[iz][iy] = sum;
            } else {
                float *dst = axis == 1 ? value[iz] : value[iy];
                for (int ix = 0; ix < nxg; ix++)
                    dst[ix] += row[ix];
            }
        }
    }
    const float *all = value[0];
    float lo = all[0], hi = all[0];
    for (size_t k = 1; k < total; k++) {
        if (all[k] < lo)
            lo = all[k];
        if (all[k] > hi)
            hi = all[k];
    }
    projection.value = value;
    projection.vmin = lo;
    projection.vmax = hi;
    projection.d1 = (short)d1;
    projection.d2 = (short)d2;
    const float p1[3] = {b.x1, b.y1, b.z1};
    const float x_end[3] = {b.x2, b.y1, b.z1}, y_end[3] = {b.x1, b.y2, b.z1},
                z_end[3] = {b.x1, b.y1, b.z2};
    const float *p2 = axis == 0 ? y_end : x_end;
    const float *p3 = axis == 2 ? y_end : z_end;
    for (int k = 0; k < 3; k++) {
        projection.p1[k] = p1[k];
        projection.p2[k] = p2[k];
        projection.p3[k] = p3[k];
    }
    project_mol = mp;
    on_free_mol(forget_projection_of);
}

void free_projection(void)
{
    if (!projection.value)
        return;
    free_array3d(projection.value, 0);
    projection.value = nullptr;
    project_mol = nullptr;
}

void reset_cutplane_state(void)
{
    free_projection();
    memset(&projection, 0, sizeof projection);
    project_mol = nullptr;
}

void projection_point(const _2D_grid *g, int i, int j, float p[3])
{
    const int steps1 = g->d1 > 1 ? g->d1 - 1 : 1, steps2 = g->d2 > 1 ? g->d2 - 1 : 1;
    for (int k = 0; k < 3; k++) {
        const float r1 = (g->p2[k] - g->p1[k]) / (float)steps1;
        const float r2 = (g->p3[k] - g->p1[k]) / (float)steps2;
        p[k] = g->p1[k] + (float)j * r1 + (float)i * r2;
    }
}
