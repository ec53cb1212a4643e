// interact/annotate_math.C: points and texts of the annotations. An angle sector is a fan from
// the vertex through nine arc points found by halving the angle three times, so it never needs
// the plane of the angle; the dihedral's sector is such a fan across the middle of the bond.
#include "interact/annotate_math.h"

#include "core/vecmath.h"
#include "interact/view_math.h"
#include "surface/cutplane.h"

#include <cmath>
#include <cstdio>

int property_steps(const Mol *mp, int dragging, int *steps)
{
    int n = 0;
    if (!mp)
        return 0;
    if (mp->firstdist || mp->firstang || mp->firsttor)
        steps[n++] = PROPERTY_MEASURES;
    if (mp->firstsurf)
        steps[n++] = PROPERTY_SURFACES;
    if (mp->cubeplanes && mp->cube_value)
        steps[n++] = PROPERTY_CUBEPLANES;
    if (mp->show_freq_arrow && mp->freq_arrow && mp->vibration && mp->n_frequencies)
        steps[n++] =
            bit.solid_arrow && !dragging ? PROPERTY_SOLID_FREQ_ARROWS : PROPERTY_FREQ_ARROWS;
    if (mp->show_dipole && mp->dipole)
        steps[n++] = PROPERTY_DIPOLE;
    if (mp == project_mol)
        steps[n++] = PROPERTY_2DGRID;
    return n;
}

void getEndPoint(const float *a, const float *b, float l, float *x)
{
    float v[3];
    vsub(b, a, v);
    const float d = length(v);
    if (!(d > 0.0f)) {
        x[0] = x[1] = x[2] = 0.0f;
        return;
    }
    for (int i = 0; i < 3; i++)
        x[i] = a[i] + v[i] * l / d;
}

void getHalfAngle(const float *a, const float *b, const float *c, float l, float *x)
{
    float s[3];
    for (int i = 0; i < 3; i++)
        s[i] = a[i] + c[i] - b[i];
    getEndPoint(b, s, l, x);
}

// A point `radius` from b perpendicular to b -> p: the middle of a straight angle, whose
// bisector the halving cannot find (any perpendicular is as good as another).
static void perpendicular_point(const float *b, const float *p, float radius, float *x)
{
    float v[3], w[3], n[3];
    vsub(p, b, v);
    // The axis least aligned with v gives the best-conditioned cross product.
    const float ax = fabsf(v[0]), ay = fabsf(v[1]), az = fabsf(v[2]);
    w[0] = w[1] = w[2] = 0.0f;
    w[ax <= ay && ax <= az ? 0 : (ay <= az ? 1 : 2)] = 1.0f;
    cross_product(v, w, n);
    const float l = length(n);
    for (int i = 0; i < 3; i++)
        x[i] = l > 0.0f ? b[i] + n[i] * radius / l : b[i];
}

void angle_arc(const float *a, const float *b, const float *c, float radius,
               float arc[ANGLE_ARC_POINTS][3])
{
    // An arm of no length (an atom on the vertex, or projected onto the bond's middle) has no
    // direction: its end stays at the vertex rather than at the frame's origin.
    const float *arms[2] = {a, c};
    for (int k = 0; k < 2; k++) {
        float *end = arc[k * (ANGLE_ARC_POINTS - 1)];
        if (dist(arms[k], b) > 0.0f)
            getEndPoint(b, arms[k], radius, end);
        else
            vcopy(b, end);
    }
    float s[3];
    for (int i = 0; i < 3; i++)
        s[i] = arc[0][i] + arc[8][i] - b[i];
    if (dist(s, b) < 1e-4f * radius)
        perpendicular_point(b, arc[0], radius, arc[4]);
    else
        getHalfAngle(arc[0], b, arc[8], radius, arc[4]);
    // Each further point halves the angle between two found before it.
    static const int halves[6][3] = {{2, 0, 4}, {1, 0, 2}, {3, 2, 4},
                                     {6, 4, 8}, {5, 4, 6}, {7, 6, 8}};
    for (const auto &h : halves) {
        const float *u = arc[h[1]], *w = arc[h[2]];
        for (int i = 0; i < 3; i++)
            s[i] = u[i] + w[i] - b[i];
        // Only a sector shrunk to its vertex has no bisector here; it stays at the vertex.
        if (dist(s, b) > 0.0f)
            getHalfAngle(u, b, w, radius, arc[h[0]]);
        else
            vcopy(u, arc[h[0]]);
    }
}

float torsion_sector(const float *a, const float *b, const float *c, const float *d, float *a_proj,
                     float *mid, float *d_proj)
{
    const float phi = dihedral_angle(a, b, c, d);
    float e[3];
    vsub(c, b, e);
    for (int i = 0; i < 3; i++)
        mid[i] = 0.5f * (b[i] + c[i]);
    const float ee = dot_product(e, e), em = dot_product(e, mid);
    // Atoms b and c on one spot leave no plane; the points then stay where they are.
    const float ta = ee > 0.0f ? -(dot_product(e, a) - em) / ee : 0.0f;
    const float td = ee > 0.0f ? -(dot_product(e, d) - em) / ee : 0.0f;
    for (int i = 0; i < 3; i++) {
        a_proj[i] = a[i] + e[i] * ta;
        d_proj[i] = d[i] + e[i] * td;
    }
    return phi;
}

void getMovedPoints(const Int_dist *ip, float *p, float *q)
{
    Matrix own;
    float out[4];
    individual_move_matrix(ip->ma, own);
    mat_apply(own, ip->a->coord, out);
    vcopy(out, p);
    individual_move_matrix(ip->mb, own);
    mat_apply(own, ip->b->coord, out);
    vcopy(out, q);
}

void arrow_tip(const float *from, const Vector *along, float scale, float *tip)
{
    tip[0] = from[0] + scale * along->x;
    tip[1] = from[1] + scale * along->y;
    tip[2] = from[2] + scale * along->z;
}

int arrow_cone_end(const float *from, const float *tip, float *cone_end)
{
    float v[3];
    vsub(tip, from, v);
    const float l = length(v);
    if (!(l > 0.0f)) {
        vcopy(tip, cone_end);
        return 0;
    }
    for (int i = 0; i < 3; i++)
        cone_end[i] = tip[i] + v[i] * ARROW_CONE_LENGTH / l;
    return 1;
}

void dipole_shaft(const Dipole *dipole, float scale, float *start, float *end)
{
    const float f = scale - 1.0f;
    for (int i = 0; i < 3; i++) {
        const float h = 0.5f * (dipole->end[i] - dipole->start[i]);
        start[i] = dipole->start[i] - f * h;
        end[i] = dipole->end[i] + f * h;
    }
}

float label_lift(const Mol *mp)
{
    if (mp->wire_model)
        return 0.0f;
    return mp->spacefill ? 2.0f : 0.5f;
}

int label_shown(const Mol *mp, const AtoM *atom) { return atom_displayed(mp, atom); }

void atom_label_text(const Mol *mp, const AtoM *atom, char *out, size_t size)
{
    if (!size)
        return;
    const char *symbol = atom->ord >= 0 && atom->ord < N_ELEMENTS ? element[atom->ord].symbol : "";
    int n =
        mp->labels ? snprintf(out, size, " %s %d", symbol, atom->name) : snprintf(out, size, " ");
    if (mp->atm_char && n >= 0 && (size_t)n < size)
        n += snprintf(out + n, size - (size_t)n, " %5.3f", atom->charge);
    if (mp->atm_spin && n >= 0 && (size_t)n < size)
        snprintf(out + n, size - (size_t)n, " %5.3f", atom->spin);
}

void facing_matrix(Matrix modelview, Matrix out)
{
    mat_copy(modelview, out);
    transpose(out);
    for (int i = 0; i < 3; i++)
        out[i][3] = out[3][i] = 0.0f;
}
