// render/models.C: draws one molecule as wire, sticks, ball and stick or space filling.
// Everything that repeats is a display list modelled along +z with length 1, placed by a bond
// matrix or by an atom matrix that scales a unit sphere without turning it; atoms go per
// element, so each element's material is selected once. Spheres and sticks take fewer segments
// the smaller they are on the screen (level of detail below).
#include "render/models.h"

#include <cmath>
#include <cstdio>

#include <GL/gl.h>
#include <GL/glu.h>

#include "core/box.h"
#include "core/vecmath.h"
#include "interact/manipulate.h"
#include "interact/pick_math.h"
#include "interact/view_math.h"
#include "render/impostors.h"
#include "render/materials.h"
#include "render/scene.h"
#include "render/textures.h"

float bond_factor = 0.15f;
float vdW_factor = 0.2f;

unsigned int line_style_base = 0;
unsigned int fine_sphere = 0, medium_sphere = 0, rough_sphere = 0, ugly_sphere = 0;
unsigned int stick_object = 0, rough_stick_object = 0, stick_object1 = 0, rough_stick_object1 = 0,
             stick_object2 = 0, rough_stick_object2 = 0, stick_object_thin = 0,
             rough_stick_object_thin = 0;
unsigned int dot_stick_object = 0, cone_object = 0, rough_cone_object = 0;

// What the drawing of one pass keeps: the frame the atoms are placed from and what the level of
// detail (below) needs; and the display lists of the coarser levels only it chooses (GL
// objects of the context that made them).
static struct ModelsState {
    Matrix atom_frame;     // model-view of the molecule whose atoms are being drawn
    Matrix projection;     // projection of the pass
    float half_height = 0; // half the viewport's height in pixels; 0 before the first pass
    int stick_level = 0;   // sticks of the bond being drawn: 0 (12 segments), 1 (6) or 2 (4)
    unsigned int mid_sphere = 0, tiny_sphere = 0;
    unsigned int tiny_stick_object = 0, tiny_stick_object1 = 0, tiny_stick_object2 = 0;
} frame;

unsigned long drawcol[10] = {
    0xffffffff, // white
    0xff0000ff, // red
    0xff00ff00, // green
    0xffff0000, // blue
    0xff00ffff, // yellow
    0xffffff00, // cyan
    0xffff00ff, // magenta
    0xff00ff00, // green
    0xff00007f, // dark red
    0xff000000, // black
};
// Element colours beyond the wire table are drawn grey.
static const unsigned long WIRE_GREY = 0xff7f7f7f;

#define HALFTONE_ROWS(a, b)                                                                        \
    a, a, a, a, b, b, b, b, a, a, a, a, b, b, b, b, a, a, a, a, b, b, b, b, a, a, a, a, b, b, b, b
#define HALFTONE_PAIRS(a, b)                                                                       \
    a, a, a, a, a, a, a, a, b, b, b, b, b, b, b, b, a, a, a, a, a, a, a, a, b, b, b, b, b, b, b, b
unsigned char halftone1[128] = {HALFTONE_ROWS(0xAA, 0x55), HALFTONE_ROWS(0xAA, 0x55),
                                HALFTONE_ROWS(0xAA, 0x55), HALFTONE_ROWS(0xAA, 0x55)};
unsigned char halftone2[128] = {HALFTONE_ROWS(0x55, 0xAA), HALFTONE_ROWS(0x55, 0xAA),
                                HALFTONE_ROWS(0x55, 0xAA), HALFTONE_ROWS(0x55, 0xAA)};
unsigned char halftone3[128] = {HALFTONE_ROWS(0xCC, 0x33), HALFTONE_ROWS(0xCC, 0x33),
                                HALFTONE_ROWS(0xCC, 0x33), HALFTONE_ROWS(0xCC, 0x33)};
unsigned char halftone4[128] = {HALFTONE_PAIRS(0xAA, 0x55), HALFTONE_PAIRS(0xAA, 0x55),
                                HALFTONE_PAIRS(0xAA, 0x55), HALFTONE_PAIRS(0xAA, 0x55)};
unsigned char halftone5[128] = {HALFTONE_PAIRS(0xCC, 0x33), HALFTONE_PAIRS(0xCC, 0x33),
                                HALFTONE_PAIRS(0xCC, 0x33), HALFTONE_PAIRS(0xCC, 0x33)};
unsigned char *halftone[4] = {halftone2, halftone3, halftone4, halftone5};

// ---- display lists ----

static unsigned int new_list(unsigned int *list)
{
    if (!*list) {
        *list = glGenLists(1);
        if (!*list)
            printf("can't get new listindex\n");
    }
    return *list;
}

static void compile_sphere(unsigned int *list, int slices, int stacks)
{
    if (!new_list(list))
        return;
    GLUquadric *q = gluNewQuadric();
    gluQuadricNormals(q, GLU_SMOOTH);
    glNewList(*list, GL_COMPILE);
    gluSphere(q, 1.0, slices, stacks);
    glEndList();
    gluDeleteQuadric(q);
}

void generate_sphere_objects(void)
{
    compile_sphere(&fine_sphere, 30, 15);
    compile_sphere(&frame.mid_sphere, 20, 10);
    compile_sphere(&medium_sphere, 12, 6);
    compile_sphere(&rough_sphere, 8, 4);
    compile_sphere(&frame.tiny_sphere, 6, 3);
    if (!new_list(&ugly_sphere))
        return;
    GLUquadric *q = gluNewQuadric();
    glNewList(ugly_sphere, GL_COMPILE);
    glPushAttrib(GL_LIGHTING_BIT | GL_CURRENT_BIT);
    glDisable(GL_LIGHTING);
    glColor4ub(255, 127, 0, 255);
    gluDisk(q, 0.0, 1.0, 32, 1);
    glPopAttrib();
    glEndList();
    gluDeleteQuadric(q);
}

static void compile_cylinder(unsigned int *list, double base, double top, double z0, double len,
                             int slices)
{
    if (!new_list(list))
        return;
    GLUquadric *q = gluNewQuadric();
    gluQuadricNormals(q, GLU_SMOOTH);
    glNewList(*list, GL_COMPILE);
    if (z0 != 0.0) {
        glPushMatrix();
        glTranslated(0.0, 0.0, z0);
    }
    gluCylinder(q, base, top, len, slices, 1);
    if (z0 != 0.0)
        glPopMatrix();
    glEndList();
    gluDeleteQuadric(q);
}

void generate_stick_object(void)
{
    const double bf = bond_factor;
    compile_cylinder(&stick_object, 0.55 * bf, 0.55 * bf, 0.0, 1.0, 12);
    compile_cylinder(&rough_stick_object, 0.55 * bf, 0.55 * bf, 0.0, 1.0, 6);
    compile_cylinder(&stick_object1, 0.5 * bf, 0.5 * bf, 0.0, 0.5, 12);
    compile_cylinder(&rough_stick_object1, 0.5 * bf, 0.5 * bf, 0.0, 0.5, 6);
    compile_cylinder(&stick_object2, 0.5 * bf, 0.5 * bf, 0.5, 0.5, 12);
    compile_cylinder(&rough_stick_object2, 0.5 * bf, 0.5 * bf, 0.5, 0.5, 6);
    compile_cylinder(&frame.tiny_stick_object, 0.55 * bf, 0.55 * bf, 0.0, 1.0, 4);
    compile_cylinder(&frame.tiny_stick_object1, 0.5 * bf, 0.5 * bf, 0.0, 0.5, 4);
    compile_cylinder(&frame.tiny_stick_object2, 0.5 * bf, 0.5 * bf, 0.5, 0.5, 4);
    compile_cylinder(&stick_object_thin, 0.3 * bf, 0.3 * bf, 0.0, 1.0, 12);
    compile_cylinder(&rough_stick_object_thin, 0.3 * bf, 0.3 * bf, 0.0, 1.0, 6);
    compile_cylinder(&cone_object, 0.6 * bf, 0.0, 0.0, 1.0, 12);
    compile_cylinder(&rough_cone_object, 0.6 * bf, 0.0, 0.0, 1.0, 6);
    if (!new_list(&dot_stick_object))
        return;
    GLUquadric *q = gluNewQuadric();
    gluQuadricNormals(q, GLU_SMOOTH);
    glNewList(dot_stick_object, GL_COMPILE);
    for (int i = 0; i < 5; i++) {
        glPushMatrix();
        glTranslated(0.0, 0.0, 0.1 + 0.2 * i);
        gluSphere(q, 0.4 * bf, 12, 6);
        glPopMatrix();
    }
    glEndList();
    gluDeleteQuadric(q);
}

static void compile_line_styles(const float width[6])
{
    if (!line_style_base) {
        line_style_base = glGenLists(6);
        if (!line_style_base) {
            printf("can't get new listindex\n");
            return;
        }
    }
    for (int k = 0; k < 6; k++) {
        glNewList(line_style_base + k, GL_COMPILE);
        glLineWidth(width[k]);
        if (k == 1) {
            glLineStipple(1, 0x0F0F);
            glEnable(GL_LINE_STIPPLE);
        } else {
            glDisable(GL_LINE_STIPPLE);
        }
        glEndList();
    }
}

void scale_line(int w, int h)
{
    // Below 736 pixels the factor would be 0; such windows keep the widths of 736 pixels.
    int f = (w > h ? w : h) / 736;
    if (f < 1)
        f = 1;
    const float s = sfac, bond_scale = bond_factor / 0.15f;
    float width[6] = {10.0f * s * f,
                      30.0f * s * f,
                      40.0f * s * f,
                      20.0f * s * f,
                      20.0f * s * f * bond_scale,
                      10.0f * s * f * bond_scale};
    // GL refuses a width of 0; one pixel is the thinnest line anyway.
    for (float &wd : width)
        if (!(wd >= 1.0f))
            wd = 1.0f;
    compile_line_styles(width);
}

void generate_objects(void)
{
    generate_sphere_objects();
    generate_stick_object();
    const float start_widths[6] = {1.0f, 3.0f, 4.0f, 1.0f, 2.0f, 1.0f};
    compile_line_styles(start_widths);
}

// ---- level of detail ----
// A sphere or stick of n segments around departs from the true circle by r (1 - cos(pi / n)) at
// radius r; each level is used only while that stays within half a pixel, and the quality's
// own tessellation is the finest one used. Atoms and sticks of the sizes a small molecule is
// looked at with draw as before, and the thousands of few-pixel atoms of a protein do not cost
// 450 triangles each. The pixel size comes from the projection and viewport of the pass, so a
// tile of a tiled picture chooses what the untiled picture does.

static void capture_lod_view(void)
{
    glGetFloatv(GL_PROJECTION_MATRIX, &frame.projection[0][0]);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    frame.half_height = 0.5f * (float)viewport[3];
}

// Radius in pixels of a circle of eye-space radius r around the eye-space point p (x, y, z, w);
// very large where it cannot be told, so the finest level is kept.
static float pixel_radius(const float p[4], float r)
{
    Matrix &pm = frame.projection;
    const float w = pm[0][3] * p[0] + pm[1][3] * p[1] + pm[2][3] * p[2] + pm[3][3] * p[3];
    if (!(w > 0.0f) || !(frame.half_height > 0.0f))
        return 1e30f;
    return r * fabsf(pm[1][1]) * frame.half_height / w;
}

// Index of the coarsest level whose silhouette error stays within half a pixel at `pixels`,
// never finer than `finest`; `min_radius[i]` is the radius from which level i - 1 is needed.
static int lod_level(float pixels, int finest, const float *min_radius, int levels)
{
    int level = levels - 1;
    while (level > finest && pixels > min_radius[level])
        level--;
    return level;
}

// The sphere levels: slices and stacks of each.
static const int SPHERE_LEVELS = 5;
static const int sphere_slices[SPHERE_LEVELS] = {30, 20, 12, 8, 6};
static const int sphere_stacks[SPHERE_LEVELS] = {15, 10, 6, 4, 3};

static unsigned int sphere_list(int level)
{
    const unsigned int lists[SPHERE_LEVELS] = {fine_sphere, frame.mid_sphere, medium_sphere,
                                               rough_sphere, frame.tiny_sphere};
    return lists[level];
}

// The level of the sphere of `pixels` radius, no finer than the list `finest`; -1 when
// `finest` is none of the levels (the flat disk of the rapid model). The thresholds are
// 0.5 / (1 - cos(pi / n)) of the next finer level.
static int sphere_level(float pixels, unsigned int finest)
{
    static const float min_radius[SPHERE_LEVELS] = {0.0f, 40.0f, 15.0f, 6.6f, 2.5f};
    for (int first = 0; first < SPHERE_LEVELS; first++)
        if (sphere_list(first) == finest)
            return lod_level(pixels, first, min_radius, SPHERE_LEVELS);
    return -1;
}

// How much larger than a sphere a tessellated one of `level` must be drawn to hold it: its
// faces lie inside the sphere through their corners by up to cos(pi / slices) across and
// cos(pi / (2 stacks)) along. A highlight drawn over a ray-cast sphere needs this, where over
// the same tessellation a hundredth more radius does.
static float enclosing_scale(int level)
{
    const double pi = 3.141592653589793;
    return (float)(1.0 / (cos(pi / sphere_slices[level]) * cos(pi / (2 * sphere_stacks[level]))));
}

void set_scale_factor(void)
{
    Matrix mv;
    glGetFloatv(GL_MODELVIEW_MATRIX, &mv[0][0]);
    scale_factor = scale_factor_of(mv);
    capture_lod_view();
}

// ---- skip rules ----

int atom_shown(const Mol *mol, const AtoM *atom) { return atom_displayed(mol, atom); }

int bond_shown(const Mol *mol, const Bond *bond)
{
    return atom_shown(mol, bond->a) && atom_shown(mol, bond->b);
}

// ---- wire model ----

static unsigned long wire_colour(const AtoM *atom)
{
    int col = atom->ord >= 0 && atom->ord < N_ELEMENTS ? element[atom->ord].col : -1;
    return col >= 0 && col <= 9 ? drawcol[col] : WIRE_GREY;
}

void draw_wiremodel(Mol *mol)
{
    if (bit.smoothline) {
        glEnable(GL_POINT_SMOOTH);
        glEnable(GL_LINE_SMOOTH);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ZERO);
        glCallList(line_style_base + 4);
    } else {
        glCallList(line_style_base + 5);
    }
    glDisable(GL_LIGHTING);

    glBegin(GL_POINTS);
    for (AtoM *a = mol->firstatom; a; a = a->next)
        if (a->nbonds == 0 && atom_shown(mol, a)) {
            set_color(wire_colour(a));
            glVertex3fv(a->coord);
        }
    glEnd();

    glBegin(GL_LINES);
    for (Bond *b = mol->firstbond; b; b = b->next) {
        if (b->type == BOND_HYDROGEN || !bond_shown(mol, b))
            continue;
        float mid[3];
        for (int i = 0; i < 3; i++)
            mid[i] = 0.5f * (b->a->coord[i] + b->b->coord[i]);
        set_color(wire_colour(b->a));
        glVertex3fv(b->a->coord);
        glVertex3fv(mid);
        set_color(wire_colour(b->b));
        glVertex3fv(mid);
        glVertex3fv(b->b->coord);
    }
    glEnd();

    if (mol->h_bond && mol->n_h_bonds > 0) {
        glCallList(line_style_base + 1);
        glColor4fv(distcolor);
        glBegin(GL_LINES);
        for (Bond *b = mol->firstbond; b; b = b->next)
            if (b->type == BOND_HYDROGEN && bond_shown(mol, b)) {
                glVertex3fv(b->a->coord);
                glVertex3fv(b->b->coord);
            }
        glEnd();
        glCallList(line_style_base + 0);
    }

    if (bit.smoothline) {
        glBlendFunc(GL_ONE, GL_ZERO);
        glDisable(GL_BLEND);
        glDisable(GL_LINE_SMOOTH);
        glDisable(GL_POINT_SMOOTH);
    }
    if (mol->box_on)
        draw_wirebox();
    glCallList(line_style_base + 0);
    glEnable(GL_LIGHTING);
    if (picking_mode)
        for (AtoM *a = mol->firstatom; a; a = a->next)
            if (a->picked)
                draw_atom(mol, a);
}

// ---- atoms ----

// The model-view at the start of an atom pass; atoms are placed from it without rotation.
static void begin_atoms(void) { glGetFloatv(GL_MODELVIEW_MATRIX, &frame.atom_frame[0][0]); }
static void end_atoms(void) { glLoadMatrixf(&frame.atom_frame[0][0]); }

// Draws `sphere` (or the level of detail for its size) at the atom; `enclose` draws it large
// enough to hold the true sphere of that radius.
static void place_sphere(const AtoM *atom, float radius, unsigned int sphere, int enclose = 0)
{
    Matrix place;
    float at[4];
    mat_apply(frame.atom_frame, atom->coord, at);
    float s = scale_factor * radius;
    const int level = sphere_level(pixel_radius(at, s), sphere);
    if (level >= 0 && enclose)
        s *= enclosing_scale(level);
    mat_identity(place);
    place[0][0] = place[1][1] = place[2][2] = s;
    place[3][0] = at[0];
    place[3][1] = at[1];
    place[3][2] = at[2];
    place[3][3] = at[3];
    glLoadMatrixf(&place[0][0]);
    glCallList(level >= 0 ? sphere_list(level) : sphere);
}

static float rvdw_of(const AtoM *atom)
{
    return atom->ord >= 0 && atom->ord < N_ELEMENTS ? element[atom->ord].rvdw : 1.0f;
}

void drawAllAtoms(Mol *mol)
{
    const int model = model_of(mol);
    const unsigned int spheres[3] = {fine_sphere, medium_sphere, rough_sphere};
    const unsigned int q = quality >= 0 && quality <= 2 ? (unsigned int)quality : 0;
    unsigned int sphere = spheres[q];
    int stipple = 0;
    if (model == MODEL_SPACEFILL && mol->transparent) {
        glPolygonStipple(halftone1);
        glEnable(GL_POLYGON_STIPPLE);
        stipple = 1;
    }
    if (model == MODEL_STICKS)
        sphere = q == 0 ? medium_sphere : rough_sphere;
    // At low quality the stick ends cover bonded atoms.
    const int skip_bonded = model == MODEL_STICKS && q == 2 && !picking_mode;

    begin_atoms();
    for (AtomType *type = mol->firstAtomType; type; type = type->next) {
        if (type->natoms <= 0)
            continue;
        const int ord = type->ord >= 0 && type->ord < N_ELEMENTS ? type->ord : 0;
        Texture *texture = bit.texture ? element[ord].texture : nullptr;
        if (texture)
            enable_texture(texture, element[ord].texenv, element[ord].textype);
        glCallList(element_mat_base + ord);
        for (int i = 0; i < type->natoms; i++) {
            AtoM *atom = type->atomList[i];
            if (!atom_shown(mol, atom) || (skip_bonded && atom->nbonds > 0))
                continue;
            float r = model == MODEL_SPACEFILL        ? rvdw_of(atom)
                      : model == MODEL_BALL_AND_STICK ? rvdw_of(atom) * vdW_factor
                                                      : 0.5f * bond_factor;
            place_sphere(atom, r, sphere);
        }
        if (texture)
            disable_texture();
    }
    end_atoms();
    if (stipple)
        glDisable(GL_POLYGON_STIPPLE);
    if (picking_mode)
        for (AtoM *a = mol->firstatom; a; a = a->next)
            if (a->picked)
                draw_atom(mol, a);
}

void draw_atom(Mol *mol, AtoM *atom)
{
    if (!atom_shown(mol, atom))
        return;
    const unsigned int q = quality >= 0 && quality <= 2 ? (unsigned int)quality : 0;
    float r;
    unsigned int sphere;
    if (mol->wire_model || rapidmove) {
        r = 0.1f * rvdw_of(atom);
        sphere = ugly_sphere;
    } else {
        switch (model_of(mol)) {
            case MODEL_SPACEFILL:
                r = rvdw_of(atom) * 1.01f;
                sphere = q == 0 ? fine_sphere : medium_sphere;
                break;
            case MODEL_BALL_AND_STICK:
                r = rvdw_of(atom) * vdW_factor * 1.01f;
                sphere = q == 0 ? fine_sphere : q == 1 ? medium_sphere : rough_sphere;
                break;
            default:
                if (q == 2 && !picking_mode && atom->nbonds > 0)
                    return;
                r = 0.5f * bond_factor * 1.4f;
                sphere = q == 0 ? medium_sphere : rough_sphere;
                break;
        }
    }
    set_scale_factor();
    if (atom->picked)
        glCallList(pick_mat);
    else
        glCallList(element_mat_base + (atom->ord >= 0 && atom->ord < N_ELEMENTS ? atom->ord : 0));
    glPushMatrix();
    begin_atoms();
    place_sphere(atom, r, sphere, 1);
    glPopMatrix();
}

// ---- bonds ----

// The frame the hit test uses too, so a bond is picked where it is drawn.
void getBondMatrix(const Bond *bond, Matrix matrix) { bond_frame_matrix(bond, matrix); }

static void push_bond_matrix(const Bond *bond)
{
    Matrix place, mv;
    getBondMatrix(bond, place);
    glGetFloatv(GL_MODELVIEW_MATRIX, &mv[0][0]);
    float mid[3], eye[4];
    for (int i = 0; i < 3; i++)
        mid[i] = 0.5f * (bond->a->coord[i] + bond->b->coord[i]);
    mat_apply(mv, mid, eye);
    static const float min_radius[3] = {0.0f, 3.7f, 1.7f};
    const float pixels = pixel_radius(eye, 0.5f * bond_factor * scale_factor_of(mv));
    frame.stick_level = lod_level(pixels, quality != 0 ? 1 : 0, min_radius, 3);
    glPushMatrix();
    glMultMatrixf(&place[0][0]);
}

static unsigned int stick_list(unsigned int fine, unsigned int rough, unsigned int tiny)
{
    return frame.stick_level == 0 ? fine : frame.stick_level == 1 ? rough : tiny;
}

static unsigned int element_material(const AtoM *atom)
{
    return element_mat_base + (atom->ord >= 0 && atom->ord < N_ELEMENTS ? atom->ord : 0);
}

static void draw_halves(const Mol *mol, const Bond *bond, int own_colours)
{
    if (own_colours && !mol->bond_col)
        glCallList(element_material(bond->a));
    glCallList(stick_list(stick_object1, rough_stick_object1, frame.tiny_stick_object1));
    if (own_colours && !mol->bond_col)
        glCallList(element_material(bond->b));
    glCallList(stick_list(stick_object2, rough_stick_object2, frame.tiny_stick_object2));
}

void draw_stobj(Mol *mol, Bond *bond) { draw_halves(mol, bond, 1); }

// 1 when `bond` is a hydrogen bond: drawn as a dotted stick when the molecule shows them, the
// caller draws nothing more.
static int draw_if_hydrogen_bond(Mol *mol, Bond *bond)
{
    if (bond->type != BOND_HYDROGEN)
        return 0;
    if (!mol->h_bond)
        return 1;
    push_bond_matrix(bond);
    glCallList(bond_mat);
    glCallList(dot_stick_object);
    glPopMatrix();
    return 1;
}

static void draw_offset_stobj(Mol *mol, Bond *bond, float x)
{
    glPushMatrix();
    glTranslatef(x, 0.0f, 0.0f);
    draw_stobj(mol, bond);
    glPopMatrix();
}

// A bond drawn in its own frame by `body`; a hydrogen bond is dotted (or hidden) instead.
static void in_bond_frame(Mol *mol, Bond *bond, void (*body)(Mol *, Bond *))
{
    if (draw_if_hydrogen_bond(mol, bond))
        return;
    push_bond_matrix(bond);
    body(mol, bond);
    glPopMatrix();
}

// One, two or three sticks by the bond's order, in the bond material when the molecule asks.
static void bond_sticks(Mol *mol, Bond *bond)
{
    if (mol->bond_col)
        glCallList(bond_mat);
    if (mol->multiple_bonds && bond->type == BOND_DOUBLE) {
        draw_offset_stobj(mol, bond, 0.13f);
        draw_offset_stobj(mol, bond, -0.13f);
    } else if (mol->multiple_bonds && bond->type == BOND_TRIPLE) {
        draw_stobj(mol, bond);
        draw_offset_stobj(mol, bond, 0.18f);
        draw_offset_stobj(mol, bond, -0.18f);
    } else {
        draw_stobj(mol, bond);
    }
}

void draw_bond(Mol *mol, Bond *bond) { in_bond_frame(mol, bond, bond_sticks); }

// The stick model's bond: the atoms' two colours, or the pick material.
static void coloured_stick(Mol *, Bond *bond)
{
    if (bond->picked) {
        // Wide enough that its flat sides hold the round stick of the impostors too.
        static const int slices[3] = {12, 6, 4};
        const float widen = 1.0f / cosf(3.14159265f / (float)slices[frame.stick_level]);
        glScalef(widen, widen, 1.0f);
        glCallList(pick_mat);
        glCallList(stick_list(stick_object, rough_stick_object, frame.tiny_stick_object));
    } else {
        // The stick model always shows the atoms' colours.
        glCallList(element_material(bond->a));
        glCallList(stick_list(stick_object1, rough_stick_object1, frame.tiny_stick_object1));
        glCallList(element_material(bond->b));
        glCallList(stick_list(stick_object2, rough_stick_object2, frame.tiny_stick_object2));
    }
}

void draw_color_stick(Mol *mol, Bond *bond) { in_bond_frame(mol, bond, coloured_stick); }

void draw_solidmodel(Mol *mol)
{
    set_scale_factor();
    if (draw_impostor_model(mol))
        return;
    drawAllAtoms(mol);
    const int model = model_of(mol);
    const int sticks = model == MODEL_STICKS || mol->transparent;
    Texture *texture =
        bit.texture && (model == MODEL_BALL_AND_STICK || sticks) ? bond_texture : nullptr;
    if (model == MODEL_BALL_AND_STICK) {
        glCallList(bond_mat);
        if (texture)
            enable_texture(texture, bond_texenv, bond_textype);
        for (Bond *b = mol->firstbond; b; b = b->next)
            if (bond_shown(mol, b))
                draw_bond(mol, b);
    } else if (sticks) {
        if (texture)
            enable_texture(texture, bond_texenv, bond_textype);
        for (Bond *b = mol->firstbond; b; b = b->next)
            if (bond_shown(mol, b))
                draw_color_stick(mol, b);
    }
    if (texture)
        disable_texture();
    if (mol->box_on) {
        glCallList(box_mat);
        draw_solidbox();
    }
}

void draw_structure(Mol *mol)
{
    if (mol->wire_model || rapidmove)
        draw_wiremodel(mol);
    else
        draw_solidmodel(mol);
}

// ---- the calculation box ----

static void box_corners(const Box *b, float c[8][3])
{
    const float xy[4][2] = {{b->x1, b->y1}, {b->x2, b->y1}, {b->x2, b->y2}, {b->x1, b->y2}};
    for (int k = 0; k < 8; k++) {
        c[k][0] = xy[k % 4][0];
        c[k][1] = xy[k % 4][1];
        c[k][2] = k < 4 ? b->z1 : b->z2;
    }
}

void draw_wirebox(void)
{
    const Box *b = &box;
    float c[8][3];
    box_corners(b, c);
    glPushAttrib(GL_LIGHTING_BIT | GL_CURRENT_BIT);
    glDisable(GL_LIGHTING);
    set_color(0xff0000ff);
    for (int face = 0; face < 2; face++) {
        glBegin(GL_LINE_LOOP);
        for (int k = 0; k < 4; k++)
            glVertex3fv(c[4 * face + k]);
        glEnd();
    }
    glBegin(GL_LINES);
    for (int k = 0; k < 4; k++) {
        glVertex3fv(c[k]);
        glVertex3fv(c[k + 4]);
    }
    glEnd();
    glPopAttrib();
}

void draw_solidbox(void)
{
    const Box *b = &box;
    static const int faces[6][4] = {{0, 3, 2, 1}, {0, 1, 5, 4}, {1, 2, 6, 5},
                                    {2, 3, 7, 6}, {3, 0, 4, 7}, {4, 5, 6, 7}};
    static const float normals[6][3] = {{0, 0, -1}, {0, -1, 0}, {1, 0, 0},
                                        {0, 1, 0},  {-1, 0, 0}, {0, 0, 1}};
    float c[8][3];
    box_corners(b, c);
    glPolygonStipple(halftone1);
    glEnable(GL_POLYGON_STIPPLE);
    glBegin(GL_QUADS);
    for (int f = 0; f < 6; f++) {
        glNormal3fv(normals[f]);
        for (int k = 0; k < 4; k++)
            glVertex3fv(c[faces[f][k]]);
    }
    glEnd();
    glDisable(GL_POLYGON_STIPPLE);
}
