// interact/pick_math.C: ray casting for picking: pixel to eye-space ray, eye space to each
// molecule's coordinates, and analytic hits on spheres, cylinders and triangles. A hit counts
// only in front of the near plane and before the far plane (0 < parameter < 1), and only on
// what the models draw: hidden hydrogens, side chains in backbone mode and clipped-away parts
// of a surface let the ray pass.
#include "interact/pick_math.h"

#include <cmath>

#include "core/vecmath.h"
#include "interact/view_math.h"

// The start values of the pick radii, written once: the definitions and reset_pick_state
// both take them from here.
static constexpr struct PickStart {
    float bond_factor = 0.15f; // of a stick's radius
    float vdw_factor = 0.2f;   // of the van der Waals radius
} START;

float pick_bond_factor = START.bond_factor;
float pick_vdw_factor = START.vdw_factor;

void reset_pick_state(void)
{
    pick_bond_factor = START.bond_factor;
    pick_vdw_factor = START.vdw_factor;
}

static const float WIRE_RADIUS = 0.1f;    // hit radius of atoms and bonds in the wire model
static const float DOUBLE_OFFSET = 0.13f; // axes of a double bond in ball and stick
static const float TRIPLE_OFFSET = 0.18f; // outer axes of a triple bond in ball and stick
static const double RAD_TO_DEG = 180.0 / 3.141592653589793;

// Transforms the point p (w = 1) by the column-order matrix m and divides by w.
static void transform_point(Matrix m, const float p[3], float out[3])
{
    const float in[4] = {p[0], p[1], p[2], 1.0f};
    float r[4];
    vecxmat(in, m, r);
    const float w = r[3] != 0.0f ? r[3] : 1.0f;
    for (int i = 0; i < 3; i++)
        out[i] = r[i] / w;
}

void getWorldSpaceRay(long ix, long iy, Matrix projection, int w, int h, float *rayStart,
                      float *rayEnd)
{
    Matrix inverse;
    mat_copy(projection, inverse);
    invert4x4(projection, inverse);
    const float x = (2.0f * (float)ix + 1.0f) / (float)(w > 0 ? w : 1) - 1.0f;
    const float y = (2.0f * (float)iy + 1.0f) / (float)(h > 0 ? h : 1) - 1.0f;
    const float near_ndc[4] = {x, y, -1.0f, 1.0f}, far_ndc[4] = {x, y, 1.0f, 1.0f};
    float a[4], b[4];
    vecxmat(near_ndc, inverse, a);
    vecxmat(far_ndc, inverse, b);
    for (int i = 0; i < 3; i++) {
        rayStart[i] = a[i] / a[3];
        rayEnd[i] = b[i] / b[3];
    }
}

void getObjectSpaceRay(Matrix modelview, float *wsStart, float *wsEnd, float *osStart, float *osEnd)
{
    Matrix inverse;
    mat_copy(modelview, inverse);
    invert4x4(modelview, inverse);
    transform_point(inverse, wsStart, osStart);
    transform_point(inverse, wsEnd, osEnd);
}

static float rvdw_of(const AtoM *ap)
{
    return ap->ord >= 0 && ap->ord < N_ELEMENTS ? element[ap->ord].rvdw : 1.0f;
}

float getRadius(Mol *mp, AtoM *ap)
{
    if (mp->wire_model)
        return WIRE_RADIUS;
    if (mp->spacefill)
        return rvdw_of(ap);
    if (mp->ball_and_stick)
        return rvdw_of(ap) * pick_vdw_factor;
    if (mp->sticks)
        return pick_bond_factor * 0.5f;
    return -1.0f;
}

int atom_pickable(const Mol *mp, const AtoM *ap) { return atom_displayed(mp, ap); }

int bond_pickable(const Mol *mp, const Bond *bp)
{
    // A hydrogen bond is drawn only while the molecule shows them.
    if (bp->type == BOND_HYDROGEN && !mp->h_bond)
        return 0;
    return atom_pickable(mp, bp->a) && atom_pickable(mp, bp->b);
}

AtoM *pickAtom(Mol *mp, float *start, float *end, float *ratio)
{
    float d[3];
    vsub(end, start, d);
    const float dd = dot_product(d, d);
    if (!(dd > 0.0f))
        return nullptr;
    AtoM *candidate = nullptr;
    float best = 1.0f;
    for (AtoM *ap = mp->firstatom; ap; ap = ap->next) {
        if (!atom_pickable(mp, ap))
            continue;
        const float r = getRadius(mp, ap);
        if (r <= 0.0f)
            continue;
        float q[3];
        vsub(start, ap->coord, q);
        const float t = dot_product(d, q), qq = dot_product(q, q);
        const float disc = t * t - (qq - r * r) * dd;
        if (disc < 0.0f)
            continue;
        const float u = (-t - sqrtf(disc)) / dd; // where the ray enters the sphere
        if (u > 0.0f && u < best) {
            candidate = ap;
            best = u;
        }
    }
    if (candidate)
        *ratio = best;
    return candidate;
}

void bond_frame_matrix(const Bond *bond, Matrix matrix)
{
    const float *a = bond->a->coord, *b = bond->b->coord;
    float v[3];
    vsub(b, a, v);
    const float l = length(v);
    double beta = l > 0.0f ? -acos(v[2] / l) * RAD_TO_DEG : 0.0;
    if (v[1] < 0.0f)
        beta = -beta;
    double alpha;
    if (v[1] == 0.0f)
        alpha = v[0] < 0.0f ? 90.0 : -90.0;
    else
        alpha = -atan(v[0] / v[1]) * RAD_TO_DEG;
    mat_identity(matrix);
    mat_translate(matrix, a[0], a[1], a[2]);
    mat_rotate_deg(matrix, (float)alpha, 0.0f, 0.0f, 1.0f);
    mat_rotate_deg(matrix, (float)beta, 1.0f, 0.0f, 0.0f);
    mat_scale(matrix, 1.0f, 1.0f, l);
}

// The x positions of the cylinder axes a bond is drawn with in its frame; returns their count.
static int bond_axes(const Mol *mp, const Bond *bp, float x0[3])
{
    if (mp->ball_and_stick && mp->multiple_bonds) {
        if (bp->type == BOND_DOUBLE) {
            x0[0] = -DOUBLE_OFFSET;
            x0[1] = DOUBLE_OFFSET;
            return 2;
        }
        if (bp->type == BOND_TRIPLE) {
            x0[0] = -TRIPLE_OFFSET;
            x0[1] = 0.0f;
            x0[2] = TRIPLE_OFFSET;
            return 3;
        }
    }
    x0[0] = 0.0f;
    return 1;
}

int bond_hit(const Mol *mp, const Bond *bp, const float *start, const float *end, float *u_hit)
{
    if (!(dist(bp->a->coord, bp->b->coord) > 0.0f))
        return 0;
    const float r = mp->ball_and_stick || mp->sticks ? pick_bond_factor * 0.5f : WIRE_RADIUS;
    Matrix frame, inverse;
    bond_frame_matrix(bp, frame);
    mat_copy(frame, inverse);
    invert4x4(frame, inverse);
    float s[3], e[3];
    transform_point(inverse, start, s);
    transform_point(inverse, end, e);
    const float d[2] = {e[0] - s[0], e[1] - s[1]};
    const float dd = d[0] * d[0] + d[1] * d[1];
    if (dd == 0.0f)
        return 0; // the ray runs along the axis
    float x0[3];
    const int naxes = bond_axes(mp, bp, x0);
    int found = 0;
    for (int k = 0; k < naxes; k++) {
        const float q[2] = {x0[k] - s[0], -s[1]};
        const float dq = d[0] * q[0] + d[1] * q[1];
        const float disc = dq * dq - dd * (q[0] * q[0] + q[1] * q[1] - r * r);
        if (disc < 0.0f)
            continue;
        const float u = (dq - sqrtf(disc)) / dd;
        const float z = s[2] + u * (e[2] - s[2]);
        if (z >= 0.0f && z <= 1.0f && u > 0.0f && u < 1.0f && (!found || u < *u_hit)) {
            *u_hit = u;
            found = 1;
        }
    }
    return found;
}

// Whether the ray's line passes within the sphere around the bond's middle that holds every
// cylinder of it (half its length, the radius and the widest axis offset, with a margin for
// rounding): a few products per bond, so only the bonds near the ray need their frame.
static int near_ray(const Bond *bp, const float *start, const float d[3], float dd, float reach)
{
    float mid[3], q[3], c[3];
    for (int i = 0; i < 3; i++)
        mid[i] = 0.5f * (bp->a->coord[i] + bp->b->coord[i]);
    vsub(mid, start, q);
    cross_product(q, d, c);
    const float bound = (0.5f * dist(bp->a->coord, bp->b->coord) + reach) * 1.001f + 1e-4f;
    return dot_product(c, c) <= bound * bound * dd;
}

Bond *pickBond(Mol *mp, float *start, float *end, float *ratio)
{
    if (mp->spacefill && !mp->wire_model)
        return nullptr;
    float d[3];
    vsub(end, start, d);
    const float dd = dot_product(d, d);
    if (!(dd > 0.0f))
        return nullptr;
    const float r = mp->ball_and_stick || mp->sticks ? pick_bond_factor * 0.5f : WIRE_RADIUS;
    const float reach = r + TRIPLE_OFFSET;
    Bond *candidate = nullptr;
    float best = 1.0f;
    for (Bond *bp = mp->firstbond; bp; bp = bp->next) {
        if (!bond_pickable(mp, bp) || !near_ray(bp, start, d, dd, reach))
            continue;
        float u;
        if (bond_hit(mp, bp, start, end, &u) && u < best) {
            candidate = bp;
            best = u;
        }
    }
    if (candidate)
        *ratio = best;
    return candidate;
}

void getClipplaneEquation(float *eq, Surface *sp)
{
    Matrix rot;
    build_rotmatrix(rot, sp->clipplane_rvec);
    // The plane is z = 0 of the clip frame T(tvec) R, keeping its -z side.
    const float n[3] = {-rot[2][0], -rot[2][1], -rot[2][2]};
    for (int i = 0; i < 3; i++)
        eq[i] = n[i];
    eq[3] = -dot_product(n, sp->clipplane_tvec);
}

Surface *pickSurface(Mol *mp, float *p, float *end, float *ratio, int, Triangle **tri, float *value)
{
    float d[3];
    vsub(end, p, d);
    Surface *candidate = nullptr;
    Triangle *candidate_tri = nullptr;
    float best = 1.0f, best_value = 0.0f;
    for (Surface *sp = mp->firstsurf; sp; sp = sp->next) {
        float eq[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        if (sp->surf_clip)
            getClipplaneEquation(eq, sp);
        if (!sp->dot || !sp->tri)
            continue;
        for (int i = 0; i < sp->ntri; i++) {
            Triangle *t = &sp->tri[i];
            const unsigned int npts = sp->npts > 0 ? (unsigned int)sp->npts : 0u;
            if (t->p1 >= npts || t->p2 >= npts || t->p3 >= npts)
                continue;
            const float *a = sp->dot[t->p1].v;
            // p + u d = a + beta ab + gamma ac, solved by Cramer's rule on the triple
            // products (Moeller and Trumbore), leaving early once beta or gamma is outside.
            float ab[3], ac[3], q[3], pv[3], qv[3];
            vsub(sp->dot[t->p2].v, a, ab);
            vsub(sp->dot[t->p3].v, a, ac);
            cross_product(d, ac, pv);
            const float det = dot_product(ab, pv);
            if (det == 0.0f)
                continue; // the ray runs parallel to the triangle
            const float inv = 1.0f / det;
            vsub(p, a, q);
            const float beta = dot_product(q, pv) * inv;
            if (!(beta >= 0.0f && beta <= 1.0f))
                continue;
            cross_product(q, ab, qv);
            const float gamma = dot_product(d, qv) * inv;
            if (!(gamma >= 0.0f && beta + gamma <= 1.0f))
                continue;
            const float u = dot_product(ac, qv) * inv;
            if (!(u > 0.0f && u < best))
                continue;
            if (sp->surf_clip) {
                float hit[3];
                for (int k = 0; k < 3; k++)
                    hit[k] = p[k] + u * d[k];
                if (dot_product(eq, hit) + eq[3] < 0.0f)
                    continue; // clipped away: the ray passes on
            }
            candidate = sp;
            candidate_tri = t;
            best = u;
            best_value = sp->val ? (1.0f - beta - gamma) * sp->val[t->p1] + beta * sp->val[t->p2] +
                                       gamma * sp->val[t->p3]
                                 : sp->contour;
        }
    }
    if (candidate) {
        *ratio = best;
        if (tri)
            *tri = candidate_tri;
        if (value)
            *value = best_value;
    }
    return candidate;
}

void *pick_nearest(int key, long ix, long iy, int w, int h, Matrix projection, Matrix base,
                   PickHit *hit)
{
    hit->object = nullptr;
    hit->mol = nullptr;
    hit->tri = nullptr;
    hit->ratio = 1.0f;
    hit->value = 0.0f;
    float start[3], end[3];
    getWorldSpaceRay(ix, iy, projection, w, h, start, end);
    Matrix global;
    global_move_matrix(global);
    Matrix shared;
    mat_mult(base, global, shared);
    for (Mol *mp = firstmol; mp; mp = mp->next) {
        Matrix own, modelview;
        individual_move_matrix(mp, own);
        mat_mult(shared, own, modelview);
        float in[3], out[3];
        getObjectSpaceRay(modelview, start, end, in, out);
        float ratio = 1.0f, value = 0.0f;
        Triangle *tri = nullptr;
        void *found = nullptr;
        switch (key) {
            case PICK_KIND_ATOM:
                found = pickAtom(mp, in, out, &ratio);
                break;
            case PICK_KIND_BOND:
                found = pickBond(mp, in, out, &ratio);
                break;
            case PICK_SURFACE:
                found = pickSurface(mp, in, out, &ratio, key, &tri, &value);
                break;
            case PICK_MOL:
                if (!(found = pickAtom(mp, in, out, &ratio)) &&
                    !(found = pickBond(mp, in, out, &ratio)))
                    found = pickSurface(mp, in, out, &ratio, key, &tri, &value);
                if (found)
                    found = mp;
                break;
            default:
                break;
        }
        if (found && ratio < hit->ratio) {
            hit->object = found;
            hit->mol = mp;
            hit->tri = tri;
            hit->ratio = ratio;
            hit->value = value;
        }
    }
    return hit->object;
}
