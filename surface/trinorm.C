// surface/trinorm.C: the triangle normals of flat-shaded surfaces. Vertex normals come from the
// grid's gradient; these come from the corners alone, so a flat triangle shows its true facet.
#include "surface/trinorm.h"

#include <cmath>

#include "core/alloc.h"
#include "core/view_hooks.h"

Vector *get_norm(const float *a, const float *b, const float *c, Vector *d)
{
    const float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const float v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    float n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    const float l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (l == 0.0f || !std::isfinite(l)) {
        d->x = d->y = d->z = 0.0f;
        return d;
    }
    d->x = n[0] / l;
    d->y = n[1] / l;
    d->z = n[2] / l;
    return d;
}

int make_trinorm(Surface *sp)
{
    if (!sp->tri || sp->ntri <= 0)
        return 0;
    Vector *normals = (Vector *)mem_calloc((size_t)sp->ntri, sizeof(Vector));
    if (!normals) {
        showinfobox("can't allocate triangle normals");
        return 0;
    }
    for (int i = 0; i < sp->ntri; i++) {
        const Triangle &t = sp->tri[i];
        get_norm(sp->dot[t.p1].v, sp->dot[t.p2].v, sp->dot[t.p3].v, &normals[i]);
    }
    mem_free(sp->trinorm);
    sp->trinorm = normals;
    return 1;
}
