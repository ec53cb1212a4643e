// surface/dots.h: the dot surface last read from a dot file (.ms, .dtv), kept for the dot
// triangulation, and the triangulation's settings. The dot-file unit writes it, the
// triangulation reads it. `surfptr` may outlive its surface: use current_dot_surface().
#pragma once

#include "core/orvalis.h"

// The grid unit's module state already owns xmin ... zmax, so the dot readers' state is one
// record of its own.
struct DotReadState {
    Surfdot *dot;     // the points read (the surface surfptr owns them once it is made)
    long npts;        // points in dot
    int dot_mem;      // room in dot while reading
    float xmin, xmax; // bounding box of the points (Angstrom)
    float ymin, ymax;
    float zmin, zmax;
    float area;        // area per point (Angstrom^2)
    int nonormals;     // 1 when the points carry no normals
    char dot_name[30]; // the file's base name
    Surface *surfptr;  // the dot surface last read, or null
};
extern DotReadState dotstate;

// Triangulation settings (dotcubesize, the subspace cell edge, is declared in surface/cubes.h
// and shared with the fast surface). Each dot-file read sets all three.
extern float angle_degrees;    // 10 after a read
extern float dihedral_degrees; // 40 after a read

// The dot surface last read while a molecule's list still holds it with the points in `dot`;
// otherwise null, and surfptr, dot and npts are cleared.
Surface *current_dot_surface(void);
// Makes `sp` the dot surface (the dot-file readers, after add_surface).
void set_dot_surface(Surface *sp);

// Start values of this state (tests).
void reset_dot_state(void);
