// surface/surflist.C: the surface lists of the molecules. A surface and its sign partner point
// at each other and always go together; a surface is unlinked from the molecule that owns it,
// which need not be the current one. After a removal the current surface is the current
// molecule's first (null when it has none).
#include "surface/surflist.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/alloc.h"
#include "core/list.h"
#include "core/log.h"
#include "core/view_hooks.h"
#include "qc/calc.h"
#include "qc/esp.h"
#include "qc/evaluate.h"

SurfaceViewHooks surface_view_hooks;
int surface_number = 0;

// Geometry of the grid being mapped, for the length of one mapping.
static struct SurfaceListState {
    float xmin = 0.0f, xmax = 0.0f, ymin = 0.0f, ymax = 0.0f, zmin = 0.0f, zmax = 0.0f;
    int nx = 0, ny = 0, nz = 0;
    float fx = 0.0f, fy = 0.0f, fz = 0.0f; // (n - 1) / (max - min)
    float ***cu = nullptr;
} state;

void reset_surface_list_globals(void)
{
    surface_view_hooks = SurfaceViewHooks();
    surface_number = 0;
    state = SurfaceListState();
}

Surface *add_surface(char type, Surfdot *dot, Triangle *tri, float contour, float *val, int npts,
                     int ntri, char color, const char *name)
{
    Mol *mol = actualmol;
    Surface *sp = (Surface *)mem_calloc(1, sizeof(Surface));
    if (!sp) {
        showinfobox("Can't allocate enough memory for the surface\n");
        exit(-1);
    }
    sp->dot = dot;
    sp->tri = tri;
    sp->contour = contour;
    sp->val = val;
    sp->npts = npts;
    sp->ntri = ntri;
    sp->type = type;
    sp->clipplane_rvec[3] = 1.0f;
    sp->surf_transp = bit.surf_transp;
    sp->chickenwire = bit.chickenwire;
    sp->flatshade = bit.flatshade;
    sp->dot_surf = bit.dot_surf;
    sp->name = mem_strdup(name ? name : "");
    if (!sp->name) {
        fprintf(stderr, "Can't allocate enough memory for the surface_name\n");
        exit(-1);
    }
    if (mol) {
        sp->matindex = (int)surface_view_hooks.surface_mat_base + mol->nsurfs % SURFACE_MATERIALS;
        if (color == 1)
            sp->matindex += SURFACE_MATERIAL_BANK;
        if (!mol->firstsurf) {
            mol->firstsurf = sp;
        } else {
            Surface *last = mol->firstsurf;
            while (last->next)
                last = last->next;
            last->next = sp;
        }
        mol->lastsurf = sp;
        mol->nsurfs++;
    }
    actualsurf = sp;
    surface_number++;
    if (val)
        getPropertyExtrema(sp);
    if (surface_view_hooks.update_interface_flags)
        surface_view_hooks.update_interface_flags();
    return sp;
}

void value_range(const float *v, int n, float *lo, float *hi)
{
    if (!v || n <= 0)
        return;
    *lo = *hi = v[0];
    for (int i = 1; i < n; i++) {
        if (v[i] < *lo)
            *lo = v[i];
        if (v[i] > *hi)
            *hi = v[i];
    }
}

void getPropertyExtrema(Surface *sp)
{
    if (!sp)
        return;
    value_range(sp->val, sp->npts, &sp->vmin, &sp->vmax);
    value_range(sp->val1, sp->npts, &sp->vmin1, &sp->vmax1);
    sp->texture = surface_view_hooks.actual_texture ? surface_view_hooks.actual_texture() : nullptr;
    sp->textype = TEXTYPE_OBJECT_LINEAR;
}

Mol *surface_owner(const Surface *sp)
{
    if (!sp)
        return nullptr;
    for (Mol *mol = firstmol; mol; mol = mol->next)
        for (Surface *s = mol->firstsurf; s; s = s->next)
            if (s == sp)
                return mol;
    return nullptr;
}

void removeSurfFromList(Surface *x)
{
    Mol *mol = surface_owner(x);
    if (!mol)
        return;
    Surface *before = nullptr;
    for (Surface *s = mol->firstsurf; s != x; s = s->next)
        before = s;
    list_unlink(mol->firstsurf, mol->lastsurf, before, x);
    x->next = nullptr;
}

// Unlinks one surface from its owner and frees it; the partner's link to it is cleared.
static void remove_one(Surface *sp)
{
    Mol *owner = surface_owner(sp);
    if (sp->second && sp->second->second == sp)
        sp->second->second = nullptr;
    removeSurfFromList(sp);
    if (actualsurf == sp)
        actualsurf = nullptr;
    if (owner)
        owner->nsurfs--;
    surface_number--;
    free_surface(sp);
}

static void remove_with_partner(Surface *sp)
{
    Surface *partner = sp->second;
    remove_one(sp);
    if (partner && surface_owner(partner))
        remove_one(partner);
    actualsurf = actualmol ? actualmol->firstsurf : nullptr;
    if (surface_view_hooks.update_interface_flags)
        surface_view_hooks.update_interface_flags();
}

void delete_surface(void)
{
    if (!actualmol || !actualmol->firstsurf)
        return;
    Surface *last = actualmol->firstsurf;
    while (last->next)
        last = last->next;
    remove_with_partner(last);
}

void del_actualsurf(Surface *surf)
{
    if (!surf || !surface_owner(surf))
        return;
    remove_with_partner(surf);
}

// ---- grid values on a surface ----

float cubeInterpol(float dx, float dy, float dz, float p000, float p100, float p110, float p010,
                   float p001, float p101, float p111, float p011)
{
    float q00 = p000 + (p001 - p000) * dz;
    float q01 = p010 + (p011 - p010) * dz;
    float q10 = p100 + (p101 - p100) * dz;
    float q11 = p110 + (p111 - p110) * dz;
    float r0 = q00 + (q01 - q00) * dy;
    float r1 = q10 + (q11 - q10) * dy;
    return r0 + (r1 - r0) * dx;
}

// Cell index and fraction along one axis; a point on the upper face uses the last cell.
static void cell_of(float f, int n, int *cell, float *fraction)
{
    int i = (int)std::floor(f);
    if (i > n - 2)
        i = n - 2;
    if (i < 0)
        i = 0;
    *cell = i;
    *fraction = f - (float)i;
}

float getValueOnSurface(const Surfdot *pt)
{
    const float x = pt->v[0], y = pt->v[1], z = pt->v[2];
    if (!state.cu || x < state.xmin || x > state.xmax || y < state.ymin || y > state.ymax ||
        z < state.zmin || z > state.zmax)
        return 0.0f;
    int i, j, k;
    float dx, dy, dz;
    cell_of((x - state.xmin) * state.fx, state.nx, &i, &dx);
    cell_of((y - state.ymin) * state.fy, state.ny, &j, &dy);
    cell_of((z - state.zmin) * state.fz, state.nz, &k, &dz);
    return cubeInterpol(dx, dy, dz, state.cu[k][j][i], state.cu[k][j][i + 1],
                        state.cu[k][j + 1][i + 1], state.cu[k][j + 1][i], state.cu[k + 1][j][i],
                        state.cu[k + 1][j][i + 1], state.cu[k + 1][j + 1][i + 1],
                        state.cu[k + 1][j + 1][i]);
}

int gridValuesOnSurface(Surface *sp, float ***cube, const Box *bp)
{
    if (!sp || !cube || !bp)
        return 0;
    // A lattice needs two nodes and a spacing along every axis.
    if (bp->nx < 2 || bp->ny < 2 || bp->nz < 2 || bp->x2 == bp->x1 || bp->y2 == bp->y1 ||
        bp->z2 == bp->z1)
        return 0;
    float *val = (float *)mem_calloc(sp->npts > 0 ? (size_t)sp->npts : 1, sizeof(float));
    if (!val) {
        showinfobox("can't allocate the value array");
        return 0;
    }
    state.xmin = bp->x1;
    state.xmax = bp->x2;
    state.ymin = bp->y1;
    state.ymax = bp->y2;
    state.zmin = bp->z1;
    state.zmax = bp->z2;
    state.nx = bp->nx;
    state.ny = bp->ny;
    state.nz = bp->nz;
    state.fx = (float)(state.nx - 1) / (state.xmax - state.xmin);
    state.fy = (float)(state.ny - 1) / (state.ymax - state.ymin);
    state.fz = (float)(state.nz - 1) / (state.zmax - state.zmin);
    state.cu = cube;
    for (int p = 0; p < sp->npts; p++)
        val[p] = getValueOnSurface(&sp->dot[p]);
    state.cu = nullptr;
    mem_free(sp->val);
    sp->val = val;
    return 1;
}

void gridValues(Surface *picked)
{
    Mol *mol = actualmol;
    if (!mol) {
        showinfobox("no molecule");
        return;
    }
    if (!mol->firstsurf || !picked) {
        showinfobox("no surface");
        return;
    }
    if (!mol->got_macufile || !mol->cube_value) {
        showinfobox("no 3D lattice");
        return;
    }
    if (!gridValuesOnSurface(picked, mol->cube_value, &mol->box))
        return;
    getPropertyExtrema(picked);
    picked->texture =
        surface_view_hooks.first_texture ? surface_view_hooks.first_texture() : nullptr;
    picked->texenv = TEXENV_MODULATE;
    picked->textype = TEXTYPE_OBJECT_LINEAR;
    if (surface_view_hooks.set_vmin_vmax)
        surface_view_hooks.set_vmin_vmax(picked);
}

// ---- the potential on a surface ----

static void show_surface_values(Surface *surf);

void mep_dot_surface(Surface *surf)
{
    if (!surf || !actualmol)
        return;
    if (!mep_possible())
        return;
    if (surf->npts <= 0 || !surf->dot) {
        showinfobox("no surface points");
        return;
    }
    if (!surf->val) {
        surf->val = (float *)mem_calloc((size_t)surf->npts, sizeof(float));
        if (!surf->val) {
            showinfobox("can't allocate memory for the quality");
            return;
        }
    }
    for (int i = 0; i < surf->npts; i++) {
        const float *v = surf->dot[i].v;
        surf->val[i] = (float)calc_mep(v[0], v[1], v[2]);
    }
    show_surface_values(surf);
}

// The values of `surf` coloured through the range dialog, with its legend.
static void show_surface_values(Surface *surf)
{
    float low = surf->val[0], high = surf->val[0];
    for (int i = 1; i < surf->npts; i++) {
        if (surf->val[i] < low)
            low = surf->val[i];
        if (surf->val[i] > high)
            high = surf->val[i];
    }
    // The colour scale divides by the range: a constant potential gets a small one around it.
    if (!(high > low)) {
        float half = fabsf(low) * 1e-3f;
        if (!(half > 0.0f))
            half = 1e-6f;
        low -= half;
        high += half;
    }
    surf->vmin = low;
    surf->vmax = high;
    surf->texture = surface_view_hooks.first_texture ? surface_view_hooks.first_texture() : nullptr;
    surf->texenv = TEXENV_MODULATE;
    surf->textype = TEXTYPE_OBJECT_LINEAR;
    if (surface_view_hooks.set_vmin_vmax)
        surface_view_hooks.set_vmin_vmax(surf);
}

static void esp_progress(double fraction)
{
    char note[48];
    snprintf(note, sizeof note, "exact potential %d%%", (int)(fraction * 100.0));
    green_note(note);
}

void esp_dot_surface(Surface *surf)
{
    if (!surf || !actualmol)
        return;
    if (surf->npts <= 0 || !surf->dot) {
        showinfobox("no surface points");
        return;
    }
    if (!esp_possible())
        return;
    float *points = (float *)mem_alloc(sizeof(float) * 3 * (size_t)surf->npts);
    double *values = (double *)mem_alloc(sizeof(double) * (size_t)surf->npts);
    float *val = surf->val ? surf->val : (float *)mem_calloc((size_t)surf->npts, sizeof(float));
    if (!points || !values || !val) {
        mem_free(points);
        mem_free(values);
        if (val != surf->val)
            mem_free(val);
        free_esp();
        showinfobox("can't allocate memory for the quality");
        return;
    }
    for (int i = 0; i < surf->npts; i++)
        for (int x = 0; x < 3; x++)
            points[3 * (size_t)i + x] = surf->dot[i].v[x];
    green_note("exact potential");
    esp_values(points, surf->npts, values, grid_threads, esp_progress);
    for (int i = 0; i < surf->npts; i++)
        val[i] = (float)values[i];
    surf->val = val;
    mem_free(points);
    mem_free(values);
    free_esp();
    logprint("ESP: mapped to the surface");
    update_logs();
    show_surface_values(surf);
}
