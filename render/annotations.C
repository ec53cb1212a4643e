// render/annotations.C: measurements, arrows, labels, the axes glyph and the text routine.
// Measurement lines use the thick dashed line style, and the stroke font leaves that style
// selected when it is done, since its callers go on drawing dashed lines. Texts of measurements
// and labels skip the depth test when labels are on top.
#include "render/annotations.h"

#include "core/alloc.h"
#include "core/vecmath.h"
#include "core/view_hooks.h"
#include "interact/annotate_math.h"
#include "interact/manipulate.h"
#include "render/materials.h"
#include "render/models.h"
#include "render/projection.h"
#include "render/scene.h"
#include "render/surfaces.h"
#include "render/text.h"
#include "render/tiles.h"
#include "render/windowing.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cstdio>

static const float angleRadius = 0.5f;   // Angstrom from the vertex to the arc of an angle
static const float torsionRadius = 0.5f; // the same for the sector of a dihedral

enum { LINE_NORMAL = 0, LINE_MEASURE = 1, LINE_ARROW = 2, LINE_STROKE_TEXT = 3 };

static void line_style(int n) { glCallList(line_style_base + (unsigned int)n); }

// ---- smoothing and text ----

// Smooth points and lines with blending on or off, when the settings ask for smooth lines.
static void set_smoothing(int on, GLenum source, GLenum destination)
{
    if (!bit.smoothline)
        return;
    for (GLenum cap : {GL_POINT_SMOOTH, GL_LINE_SMOOTH, GL_BLEND})
        if (on)
            glEnable(cap);
        else
            glDisable(cap);
    glBlendFunc(source, destination);
}

void smoothing_on(GLenum source, GLenum destination) { set_smoothing(1, source, destination); }

void smoothing_off(void) { set_smoothing(0, GL_ONE, GL_ZERO); }

static void stroke_string(float x, float y, float z, const char *string)
{
    line_style(LINE_STROKE_TEXT);
    Matrix modelview, facing;
    glGetFloatv(GL_MODELVIEW_MATRIX, &modelview[0][0]);
    facing_matrix(modelview, facing);
    glPushMatrix();
    glTranslatef(x, y, z);
    glMultMatrixf(&facing[0][0]);
    glScalef(0.01f, 0.01f, 0.01f);
    window_stroke_text(string);
    glPopMatrix();
    line_style(LINE_MEASURE);
}

// The text of `string` at (x, y, z) moved by (dx, dy) pixels: TrueType when the font is there,
// else the bitmap font of the label size.
static void place_text(float x, float y, float z, const char *string, bool outline, float dx,
                       float dy)
{
    if (!string)
        return;
    if (label_size == LABEL_SIZE_SCALABLE) {
        stroke_string(x, y, z, string);
        return;
    }
    // In a tile whose origin is off screen the plain raster position would be clipped away.
    if (bit.render && tr)
        trRasterPos3f(tr, x, y, z);
    else
        glRasterPos3f(x, y, z);
    if (text_draw(text_pixels(label_size), string, outline, dx, dy))
        return;
    if (dx != 0.0f || dy != 0.0f)
        glBitmap(0, 0, 0.0f, 0.0f, dx, dy, nullptr);
    window_bitmap_text(label_size, string);
}

void draw_string(float x, float y, float z, const char *string)
{
    place_text(x, y, z, string, false, 0.0f, 0.0f);
}

// A text of a measurement or label, in front of everything when labels are on top; values of
// measurements get a dark outline, so that they read on white atoms too.
static void annotation_text(const float *p, const char *text, bool outline = false, float dx = 0.0f,
                            float dy = 0.0f)
{
    if (bit.lbl_on_top)
        glDisable(GL_DEPTH_TEST);
    place_text(p[0], p[1], p[2], text, outline, dx, dy);
    if (bit.lbl_on_top)
        glEnable(GL_DEPTH_TEST);
}

// ---- measurements ----

static void line(const float *p, const float *q)
{
    glBegin(GL_LINES);
    glVertex3fv(p);
    glVertex3fv(q);
    glEnd();
}

static void begin_measure(const float *colour)
{
    glColor4fv(colour);
    glDisable(GL_LIGHTING);
    line_style(LINE_MEASURE);
}

static void end_measure(void)
{
    line_style(LINE_NORMAL);
    glEnable(GL_LIGHTING);
}

void draw_distances(Mol *mp)
{
    begin_measure(distcolor);
    for (Mon_dist *d = mp->firstdist; d; d = d->next) {
        line(d->a->coord, d->b->coord);
        if (bit.no_measure_lbl)
            continue;
        float mid[3];
        for (int i = 0; i < 3; i++)
            mid[i] = 0.5f * (d->a->coord[i] + d->b->coord[i]);
        char text[32];
        snprintf(text, sizeof text, " %.3f", dist(d->a->coord, d->b->coord));
        annotation_text(mid, text, true);
    }
    end_measure();
}

// Window position of a point of the current frame.
static void window_point(const float *p, double *w)
{
    GLdouble modelview[16], projection[16];
    GLint viewport[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    gluProject(p[0], p[1], p[2], modelview, projection, viewport, &w[0], &w[1], &w[2]);
}

void drawAngle(float *a, float *b, float *c, float radius, int sign)
{
    char text[32];
    snprintf(text, sizeof text, "%.1f", valence_angle(a, b, c) * (float)sign);
    float arc[ANGLE_ARC_POINTS][3];
    angle_arc(a, b, c, radius, arc);
    glBegin(GL_LINE_LOOP);
    glVertex3fv(b);
    for (const auto &p : arc)
        glVertex3fv(p);
    glEnd();
    if (bit.no_measure_lbl)
        return;
    // Outside the arc, beyond its middle, with the text box on the far side of that point.
    float at[3];
    angle_text_point(b, arc[ANGLE_ARC_POINTS / 2], ANGLE_TEXT_MARGIN, at);
    double wb[3], wa[3];
    window_point(b, wb);
    window_point(at, wa);
    const int pixels = text_pixels(label_size);
    float offset[2];
    text_box_offset((float)(wa[0] - wb[0]), (float)(wa[1] - wb[1]), (float)text_width(pixels, text),
                    (float)text_cap_height(pixels), offset);
    annotation_text(at, text, true, offset[0], offset[1]);
}

void draw_angles(Mol *mp)
{
    begin_measure(anglecolor);
    for (Mon_ang *a = mp->firstang; a; a = a->next)
        drawAngle(a->a->coord, a->b->coord, a->c->coord, angleRadius, 1);
    end_measure();
}

void draw_torsions(Mol *mp)
{
    begin_measure(dihedcolor);
    for (Mon_tor *t = mp->firsttor; t; t = t->next) {
        float a_proj[3], mid[3], d_proj[3];
        const float phi =
            torsion_sector(t->a->coord, t->b->coord, t->c->coord, t->d->coord, a_proj, mid, d_proj);
        drawAngle(a_proj, mid, d_proj, torsionRadius, phi < 0.0f ? -1 : 1);
    }
    end_measure();
}

void drawIntermolecularDistance(Int_dist *ip)
{
    float p[3], q[3];
    getMovedPoints(ip, p, q);
    begin_measure(distcolor);
    line(p, q);
    // Hiding measure labels leaves these values: they are the only sign of which pair it is.
    float mid[3];
    for (int i = 0; i < 3; i++)
        mid[i] = 0.5f * (p[i] + q[i]);
    char text[32];
    snprintf(text, sizeof text, "%.3f", dist(p, q));
    annotation_text(mid, text, true);
    end_measure();
}

void drawIntermolecularDistances(void)
{
    for (Int_dist *ip = first_intermolecular_distance; ip; ip = ip->next)
        drawIntermolecularDistance(ip);
}

// ---- arrows and axes ----

// Two atoms and a bond that only place the unit shaft and cone objects between two points.
struct ArrowParts {
    AtoM *from, *to;
    Bond *bond;
};

static int alloc_arrow_parts(ArrowParts *parts)
{
    parts->from = (AtoM *)mem_calloc(1, sizeof(AtoM));
    parts->to = (AtoM *)mem_calloc(1, sizeof(AtoM));
    parts->bond = (Bond *)mem_calloc(1, sizeof(Bond));
    if (parts->from && parts->to && parts->bond) {
        parts->bond->a = parts->from;
        parts->bond->b = parts->to;
        return 1;
    }
    mem_free(parts->from);
    mem_free(parts->to);
    mem_free(parts->bond);
    showinfobox("can't allocate enough memory\n");
    return 0;
}

static void free_arrow_parts(ArrowParts *parts)
{
    mem_free(parts->from);
    mem_free(parts->to);
    mem_free(parts->bond);
}

// The display list `object` (a unit object along +z) stretched from p to q.
static void place_object(ArrowParts *parts, const float *p, const float *q, unsigned int object)
{
    vcopy(p, parts->from->coord);
    vcopy(q, parts->to->coord);
    Matrix place;
    getBondMatrix(parts->bond, place);
    glPushMatrix();
    glMultMatrixf(&place[0][0]);
    glCallList(object);
    glPopMatrix();
}

// A shaft from p to tip and a cone beyond the tip; nothing for an arrow without length.
static void solid_arrow(ArrowParts *parts, const float *p, const float *tip)
{
    float cone_end[3];
    if (!arrow_cone_end(p, tip, cone_end))
        return;
    const int rough = quality != 0;
    place_object(parts, p, tip, rough ? rough_stick_object_thin : stick_object_thin);
    place_object(parts, tip, cone_end, rough ? rough_cone_object : cone_object);
}

void draw_freq_arrow(Mol *mp)
{
    smoothing_on(GL_SRC_ALPHA, GL_ZERO);
    glCallList(arrow_mat);
    float colour[4];
    glGetMaterialfv(GL_FRONT, GL_DIFFUSE, colour);
    glColor4fv(colour);
    glDisable(GL_LIGHTING);
    line_style(LINE_ARROW);
    glBegin(GL_LINES);
    int i = 0;
    for (AtoM *a = mp->firstatom; a && i < mp->natoms; a = a->next, i++) {
        float tip[3];
        arrow_tip(a->coord, &mp->freq_arrow->coord[i], mp->sc_freq_ar, tip);
        glVertex3fv(a->coord);
        glVertex3fv(tip);
    }
    glEnd();
    line_style(LINE_NORMAL);
    glEnable(GL_LIGHTING);
    smoothing_off();
}

void draw_solid_freq_arrow(Mol *mp)
{
    ArrowParts parts;
    if (!alloc_arrow_parts(&parts))
        return;
    glCallList(arrow_mat);
    int i = 0;
    for (AtoM *a = mp->firstatom; a && i < mp->natoms; a = a->next, i++) {
        float tip[3];
        arrow_tip(a->coord, &mp->freq_arrow->coord[i], mp->sc_freq_ar, tip);
        solid_arrow(&parts, a->coord, tip);
    }
    free_arrow_parts(&parts);
}

void draw_dipole(Mol *mp)
{
    ArrowParts parts;
    if (!alloc_arrow_parts(&parts))
        return;
    glCallList(arrow_mat);
    float start[3], end[3];
    dipole_shaft(mp->dipole, mp->sc_dipole_ar, start, end);
    solid_arrow(&parts, start, end);
    free_arrow_parts(&parts);
}

void draw_coord_system(Mol *)
{
    ArrowParts parts;
    if (!alloc_arrow_parts(&parts))
        return;
    static const char *const letters[3] = {"X", "Y", "Z"};
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    for (int i = 0; i < 3; i++) {
        float axis[3] = {0.0f, 0.0f, 0.0f}, letter_at[3] = {0.0f, 0.0f, 0.0f};
        axis[i] = 1.0f;
        letter_at[i] = AXIS_LABEL_DISTANCE;
        glCallList(def_mat_base + (unsigned int)i + 1);
        solid_arrow(&parts, origin, axis);
        glColor4fv(labelcolor);
        glDisable(GL_LIGHTING);
        smoothing_on(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        annotation_text(letter_at, letters[i]);
        smoothing_off();
        glEnable(GL_LIGHTING);
    }
    // The scalable font leaves the dashed style behind; nothing after the glyph wants it.
    line_style(LINE_NORMAL);
    free_arrow_parts(&parts);
}

// ---- labels ----

void draw_labels(Matrix rot, Mol *mp)
{
    smoothing_on(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glPushMatrix();
    glTranslatef(mp->tvec[0], mp->tvec[1], mp->tvec[2]);
    glTranslatef(0.0f, 0.0f, label_lift(mp));
    glMultMatrixf(&rot[0][0]);
    glTranslatef(mp->centervec[0], mp->centervec[1], mp->centervec[2]);
    glColor4fv(labelcolor);
    glDisable(GL_LIGHTING);
    for (AtoM *a = mp->firstatom; a; a = a->next) {
        if (!label_shown(mp, a))
            continue;
        char text[64];
        atom_label_text(mp, a, text, sizeof text);
        annotation_text(a->coord, text);
    }
    glPopMatrix();
    line_style(LINE_NORMAL);
    glEnable(GL_LIGHTING);
    smoothing_off();
}

// ---- the order of a molecule's properties ----

static void draw_measures(Mol *mp)
{
    smoothing_on(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    if (mp->firstdist)
        draw_distances(mp);
    if (mp->firstang)
        draw_angles(mp);
    if (mp->firsttor)
        draw_torsions(mp);
    smoothing_off();
}

void draw_properties(Mol *mp)
{
    int steps[PROPERTY_STEP_COUNT];
    const int n = property_steps(mp, rapidmove, steps);
    for (int k = 0; k < n; k++) {
        switch (steps[k]) {
            case PROPERTY_MEASURES:
                draw_measures(mp);
                break;
            case PROPERTY_SURFACES:
                draw_surfaces(mp);
                break;
            case PROPERTY_CUBEPLANES:
                draw_cubeplanes(mp);
                break;
            case PROPERTY_FREQ_ARROWS:
                draw_freq_arrow(mp);
                break;
            case PROPERTY_SOLID_FREQ_ARROWS:
                draw_solid_freq_arrow(mp);
                break;
            case PROPERTY_DIPOLE:
                draw_dipole(mp);
                break;
            case PROPERTY_2DGRID:
                draw_2Dgrid(mp);
                break;
        }
    }
}
