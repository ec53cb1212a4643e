// core/transform.C: the view transform shared by all molecules and the reset that every reader
// ends with (through new_mole): the current molecule's own transform cleared, its mass and
// centre computed. The arithmetic of manipulating the transform is in interact/view_math.C.
#include "core/transform.h"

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

void reset_view_globals(void)
{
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
        identity_euler(global_rot);
    } else {
        clear_transform(actualmol);
        center_of_mass();
    }
}
