// ui/triangulate.C: the "triangulate" dialog and the progress drawing of the dot triangulation.
// The outlines go straight into the front buffer of the main window, in the scene's and the
// dot surface's molecule's transformation, unlit: the seed edge red, the triangles of the first
// pass yellow and of the second green. The next redisplay draws the frame over them.
#include "ui/triangulate.h"

#include "core/codes.h"
#include "core/log.h"
#include "core/orvalis.h"
#include "core/view_hooks.h"
#include "platform/glui/glui.h"
#include "render/scene.h"
#include "surface/cubes.h"
#include "surface/dots.h"
#include "surface/tridot.h"
#include "ui/browser.h"
#include "ui/mainwin.h"

#include <GL/freeglut.h>
#include <GL/gl.h>

#define COLOR_SEED           0x000000ffUL // red
#define COLOR_FIRST_PASS     0x0000ffffUL // yellow
#define COLOR_SECOND_PASS    0x0000ff00UL // green
#define TRIANGLES_PER_FLUSH  64
#define ANGLE_MIN_DEGREES    1.0f
#define ANGLE_MAX_DEGREES    180.0f
#define CUBESIZE_LOW_FACTOR  0.5f
#define CUBESIZE_HIGH_FACTOR 5.0f

GLUI *triangglui = nullptr;
static GLUI_Spinner *cubesize_spinner = nullptr;

// ---- progress drawing ----

static struct TriangulateState {
    int triangles_drawn = 0;
} state;

void reset_triangulate_state(void) { state = TriangulateState(); }

static void begin_outlines(Mol *mol)
{
    if (mainwin <= 0)
        return;
    glutSetWindow(mainwin);
    glDrawBuffer(GL_FRONT);
    // Where the front buffer is emulated (Mesa's software renderers) it does not hold the shown
    // picture after a swap: paint the frame into it first, or the outlines would stand alone on
    // black.
    draw_frame();
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_LINE_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    load_view_base();
    global_move();
    if (mol)
        individual_move(mol);
    state.triangles_drawn = 0;
}

static void draw_seed(const float *q, const float *r)
{
    if (mainwin <= 0)
        return;
    set_color(COLOR_SEED);
    glBegin(GL_LINES);
    glVertex3fv(q);
    glVertex3fv(r);
    glEnd();
    glFlush();
}

static void draw_triangle(const float *a, const float *b, const float *c, int pass)
{
    if (mainwin <= 0)
        return;
    set_color(pass == 1 ? COLOR_FIRST_PASS : COLOR_SECOND_PASS);
    glBegin(GL_LINE_LOOP);
    glVertex3fv(a);
    glVertex3fv(b);
    glVertex3fv(c);
    glEnd();
    // Flushing every outline would make the drawing, not the triangulation, take the time.
    if (++state.triangles_drawn % TRIANGLES_PER_FLUSH == 0)
        glFlush();
}

static void end_outlines(void)
{
    if (mainwin <= 0)
        return;
    glFlush();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
    glDrawBuffer(GL_BACK);
}

void install_triangulate_hooks(void)
{
    tridot_view_hooks.begin = begin_outlines;
    tridot_view_hooks.seed = draw_seed;
    tridot_view_hooks.triangle = draw_triangle;
    tridot_view_hooks.end = end_outlines;
}

// ---- the dialog ----

static void close_dialog(void)
{
    if (triangglui) {
        GLUI *g = triangglui;
        triangglui = nullptr;
        cubesize_spinner = nullptr;
        g->close();
    }
}

// The cube size spinner's limits around the current dotcubesize. Each dot file read sets a new
// size, which may lie outside the limits the spinner was built with: clamped there, it would
// show one size while the triangulation uses another.
static void fit_cubesize_limits(void)
{
    if (!cubesize_spinner)
        return;
    const float size = dotcubesize;
    if (size >= cubesize_spinner->float_low && size <= cubesize_spinner->float_high)
        return;
    // Setting limits writes the spinner's old value to dotcubesize: the size goes back after.
    cubesize_spinner->set_float_limits(CUBESIZE_LOW_FACTOR * size, CUBESIZE_HIGH_FACTOR * size);
    cubesize_spinner->set_float_val(size);
}

void triangglui_interf(void)
{
    if (!actualmol) {
        logprint("No molecule loaded");
        update_logs();
        return;
    }
    if (triangglui) {
        fit_cubesize_limits();
        triangglui->sync_live(); // a dot file read since sets all three
        triangglui->show();
        glutSetWindow(triangglui->get_glut_window_id());
        glutPopWindow();
        return;
    }
    triangglui =
        GLUI_Master.create_glui("triangulate", 0, winposition[0] + 120, winposition[1] + 370);
    GLUI_Panel *panel = triangglui->add_panel("");
    GLUI_Spinner *s =
        triangglui->add_spinner_to_panel(panel, "dot cubesize", GLUI_SPINNER_FLOAT, &dotcubesize);
    s->set_float_limits(CUBESIZE_LOW_FACTOR * dotcubesize, CUBESIZE_HIGH_FACTOR * dotcubesize);
    cubesize_spinner = s;
    s = triangglui->add_spinner_to_panel(panel, "angle", GLUI_SPINNER_FLOAT, &angle_degrees);
    s->set_float_limits(ANGLE_MIN_DEGREES, ANGLE_MAX_DEGREES);
    s = triangglui->add_spinner_to_panel(panel, "dihedral", GLUI_SPINNER_FLOAT, &dihedral_degrees);
    s->set_float_limits(ANGLE_MIN_DEGREES, ANGLE_MAX_DEGREES);
    GLUI_Panel *row = triangglui->add_panel("");
    triangglui->add_button_to_panel(row, "go", DOT_TRIANGULATE, triang_interf_cb);
    triangglui->add_column_to_panel(row, 0);
    triangglui->add_button_to_panel(row, "cancel", DIALOG_CANCEL, triang_interf_cb);
    triangglui->set_close_callback(triang_interf_cb, DIALOG_CANCEL);
}

void triang_interf_cb(int code)
{
    switch (code) {
        case DOT_TRIANGULATE:
            if (mainwin > 0)
                glutSetWindow(mainwin);
            tridot();
            if (triangglui) {
                fit_cubesize_limits();
                triangglui->sync_live(); // the values a dot file read since set
            }
            post_redisplay();
            return;
        case DIALOG_CANCEL:
            close_dialog();
            return;
    }
}
