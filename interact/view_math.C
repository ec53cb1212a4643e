// interact/view_math.C: the global view transform and `reset`. Positions are drawn at
// T(global_trans) S(sfac) R(global_rot) T(tvec) R(rvec) T(centervec) p.
#include "interact/view_math.h"

#include "core/log.h"
#include "core/orvalis.h"
#include "core/view_hooks.h"

float sfac = 0.1f;
float global_trans[3] = {0.0f, 0.0f, 0.0f};
float global_rot[4] = {0.0f, 0.0f, 0.0f, 1.0f};

void reset_view_globals(void)
{
    sfac = 0.1f;
    global_trans[0] = global_trans[1] = global_trans[2] = 0.0f;
    global_rot[0] = global_rot[1] = global_rot[2] = 0.0f;
    global_rot[3] = 1.0f;
}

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
    mol->rvec[0] = mol->rvec[1] = mol->rvec[2] = 0.0f;
    mol->rvec[3] = 1.0f;
}

void reset(void)
{
    if (!actualmol) {
        logprint("No molecule loaded");
        return;
    }
    view_hooks.reset_view();
    if (bit.manip_all) {
        Mol *current = actualmol;
        for (Mol *m = firstmol; m; m = m->next) {
            clear_transform(m);
            actualmol = m;
            center_of_mass();
        }
        actualmol = current;
        global_trans[0] = global_trans[1] = global_trans[2] = 0.0f;
        global_rot[0] = global_rot[1] = global_rot[2] = 0.0f;
        global_rot[3] = 1.0f;
    } else {
        clear_transform(actualmol);
        center_of_mass();
    }
}
