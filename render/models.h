// render/models.h: the four molecule models (wire, sticks, ball and stick, space filling),
// the sphere, stick and line-style display lists they are drawn with, and the halftones.
#pragma once

#include "core/orvalis.h"

extern float bond_factor; // bond radius scale in Angstrom (0.15)
extern float vdW_factor;  // ball radius / van der Waals radius in ball and stick (0.2)

extern unsigned int line_style_base; // + 0..5: normal, H-bond, thick, medium, smooth wire, wire
extern unsigned int fine_sphere, medium_sphere, rough_sphere, ugly_sphere;
extern unsigned int stick_object, rough_stick_object, stick_object1, rough_stick_object1,
    stick_object2, rough_stick_object2, stick_object_thin, rough_stick_object_thin;
extern unsigned int dot_stick_object, cone_object, rough_cone_object;

extern unsigned long drawcol[10]; // wire colours by element colour, packed RGBA
extern unsigned char halftone1[128], halftone2[128], halftone3[128], halftone4[128], halftone5[128];
extern unsigned char *halftone[4]; // patterns of transparent surfaces

void generate_objects(void); // spheres, sticks, line styles
void generate_sphere_objects(void);
void generate_stick_object(void); // sticks, dotted bond and cones from bond_factor
void scale_line(int w, int h);    // line widths for the zoom and a w x h picture
void set_scale_factor(void);      // scale_factor of the current model-view

// The solid model a molecule is drawn in (a molecule in none of the others is in sticks).
enum { MODEL_WIRE, MODEL_STICKS, MODEL_BALL_AND_STICK, MODEL_SPACEFILL };
inline int model_of(const Mol *mol)
{
    if (mol->ball_and_stick)
        return MODEL_BALL_AND_STICK;
    if (mol->spacefill)
        return MODEL_SPACEFILL;
    return MODEL_STICKS;
}

void draw_structure(Mol *mol);
void draw_wiremodel(Mol *mol);
void draw_solidmodel(Mol *mol);
void drawAllAtoms(Mol *mol);
void draw_atom(Mol *mol, AtoM *atom); // one atom, slightly larger, in pick_mat when picked
void draw_bond(Mol *mol, Bond *bond);
void draw_color_stick(Mol *mol, Bond *bond);
void draw_stobj(Mol *mol, Bond *bond);
// The matrix that maps the +z unit objects onto the bond; local x spreads multiple bonds.
void getBondMatrix(const Bond *bond, Matrix matrix);
void draw_wirebox(void);  // the calculation box `box` as red edges
void draw_solidbox(void); // the same box as half-transparent faces
// Whether an atom or bond is drawn at all (hidden hydrogens, backbone only).
int atom_shown(const Mol *mol, const AtoM *atom);
int bond_shown(const Mol *mol, const Bond *bond);
