// core/transform.C: the view transform shared by all molecules and the reset that every reader
// ends with (through new_mole): the current molecule's own transform cleared, its mass and
// centre computed. The arithmetic of manipulating the transform is in interact/view_math.C.
#include "core/transform.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/log.h"
#include "core/view_hooks.h"

float sfac = 0.1f;
float global_trans[3] = {0.0f, 0.0f, 0.0f};
float global_rot[4] = {0.0f, 0.0f, 0.0f, 1.0f};
float trackballcenter[2] = {0.0f, 0.0f};

static void identity_euler(float q[4])
{
    q[0] = q[1] = q[2] = 0.0f;
    q[3] = 1.0f;
}

float view_aspect = 1.0f;
static struct TransformState {
    int fit_setting = -1; // -1: not read from ORVALIS_FIT yet
} state;

void reset_view_globals(void)
{
    view_aspect = 1.0f;
    state = TransformState();
    sfac = 0.1f;
    global_trans[0] = global_trans[1] = global_trans[2] = 0.0f;
    identity_euler(global_rot);
    trackballcenter[0] = trackballcenter[1] = 0.0f;
}

// ---- reset ----

void center_of_mass(void)
{
    Mol *mol = actualmol;
    if (!mol)
        return;
    double mass = 0.0, c[3] = {0.0, 0.0, 0.0};
    for (AtoM *a = mol->firstatom; a; a = a->next) {
        double m = (a->ord >= 0 && a->ord < N_ELEMENTS) ? element[a->ord].mass : 0.0;
        mass += m;
        for (int i = 0; i < 3; i++)
            c[i] += m * a->coord[i];
    }
    mol->mass = (float)mass;
    for (int i = 0; i < 3; i++)
        mol->centervec[i] = mass != 0.0 ? (float)(-c[i] / mass) : 0.0f;
}

static void clear_transform(Mol *mol)
{
    mol->tvec[0] = mol->tvec[1] = mol->tvec[2] = 0.0f;
    identity_euler(mol->rvec);
}

void reset(void)
{
    if (!actualmol) {
        logprint("No molecule loaded");
        return;
    }
    if (bit.manip_all) {
        Mol *current = actualmol;
        for (Mol *m = firstmol; m; m = m->next) {
            clear_transform(m);
            actualmol = m;
            center_of_mass();
        }
        actualmol = current;
        global_trans[0] = global_trans[1] = global_trans[2] = 0.0f;
        identity_euler(global_rot);
    } else {
        clear_transform(actualmol);
        center_of_mass();
    }
    if (fit_view_enabled())
        fit_view();
    view_hooks.reset_view();
}

int fit_view_enabled(void)
{
    if (state.fit_setting < 0) {
        const char *e = getenv("ORVALIS_FIT");
        state.fit_setting = !(e && strcmp(e, "0") == 0);
    }
    return state.fit_setting;
}

void set_fit_view(int on) { state.fit_setting = on ? 1 : 0; }

float view_radius(void)
{
    // Each molecule is drawn about its own centre, moved by its tvec.
    float radius = 0.0f;
    for (const Mol *m = firstmol; m; m = m->next) {
        float r = 0.0f;
        for (const AtoM *a = m->firstatom; a; a = a->next) {
            float d2 = 0.0f;
            for (int i = 0; i < 3; i++) {
                const float d = a->coord[i] + m->centervec[i];
                d2 += d * d;
            }
            if (std::isfinite(d2) && d2 > r)
                r = d2;
        }
        const float shift =
            std::sqrt(m->tvec[0] * m->tvec[0] + m->tvec[1] * m->tvec[1] + m->tvec[2] * m->tvec[2]);
        r = std::sqrt(r) + FIT_ATOM_MARGIN + (std::isfinite(shift) ? shift : 0.0f);
        if (r > radius)
            radius = r;
    }
    return radius;
}

void fit_view(void)
{
    const float radius = view_radius();
    if (!(radius > 0.0f) || !std::isfinite(radius))
        return;
    // The smaller side spans two units of the projection (the perspective's 30 degrees at
    // the viewer distance make the same to 0.05 %): the sphere's diameter is FIT_FILL of it.
    const float smaller = view_aspect > 0.0f && view_aspect < 1.0f ? view_aspect : 1.0f;
    sfac = FIT_FILL * smaller / radius;
}
