// surface/dotstate.C: the dot surface shared by the dot-file readers and the triangulation.
#include "surface/dots.h"

#include <cstring>

DotReadState dotstate;
float angle_degrees = 10.0f;
float dihedral_degrees = 40.0f;

void reset_dot_state(void)
{
    memset(&dotstate, 0, sizeof dotstate);
    angle_degrees = 10.0f;
    dihedral_degrees = 40.0f;
}
