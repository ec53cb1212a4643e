// surface/dotstate.C: the dot surface shared by the dot-file readers and the triangulation.
// The surface can go without this unit hearing of it (a surface deleted from the panel), so
// every use goes through current_dot_surface(), which looks it up in the molecule lists.
#include "surface/dots.h"

#include <cstring>

#include "surface/surflist.h"

// The start values of the triangulation's settings, written once: the definitions and
// reset_dot_state both take them from here.
static constexpr struct DotStart {
    float angle_degrees = 10.0f;
    float dihedral_degrees = 40.0f;
} START;

DotReadState dotstate;
float angle_degrees = START.angle_degrees;
float dihedral_degrees = START.dihedral_degrees;

static void forget_dot_surface(void)
{
    dotstate.surfptr = nullptr;
    dotstate.dot = nullptr;
    dotstate.npts = 0;
    dotstate.dot_mem = 0;
}

// A molecule about to be freed takes its surfaces with it.
static void forget_dots_of(Mol *mol)
{
    for (Surface *s = mol->firstsurf; s; s = s->next)
        if (s == dotstate.surfptr)
            forget_dot_surface();
}

void set_dot_surface(Surface *sp)
{
    on_free_mol(forget_dots_of);
    dotstate.surfptr = sp;
}

Surface *current_dot_surface(void)
{
    Surface *sp = dotstate.surfptr;
    // Only a listed surface is looked into; its points must still be the ones read.
    if (sp && surface_owner(sp) && sp->dot == dotstate.dot && sp->npts == dotstate.npts)
        return sp;
    forget_dot_surface();
    return nullptr;
}

void reset_dot_state(void)
{
    memset(&dotstate, 0, sizeof dotstate);
    angle_degrees = START.angle_degrees;
    dihedral_degrees = START.dihedral_degrees;
}
