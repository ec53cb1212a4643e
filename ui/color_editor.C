// ui/color_editor.C: the colour and material editor. The material lists belong to the main
// window's GL context, so every recompile and every read-back happens with the main window
// current; the editor only previews the edited material on its own lit sphere. A surface gets
// a list of its own the first time a material is assigned to it: new surfaces share the lists
// of the surface colours, and one surface's material must not recolour the others.
#include "ui/color_editor.h"

#include "core/codes.h"
#include "core/log.h"
#include "core/materials_math.h"
#include "core/orvalis.h"
#include "core/view_hooks.h"
#include "platform/glui/glui.h"
#include "platform/places.h"
#include "render/materials.h"
#include "render/scene.h"
#include "ui/browser.h"
#include "ui/dialogs.h"
#include "ui/interface.h"
#include "ui/mainwin.h"
#include "ui/menu.h"
#include "ui/picking.h"

#include <GL/freeglut.h>
#include <GL/gl.h>
#include <GL/glu.h>
#include <cstdio>

#define COLORINTERF_WIDTH  360
#define COLORINTERF_HEIGHT 660

float diffuse_live[4] = {0.7f, 0.7f, 0.7f, 1.0f};
float specular_live[4] = {1.0f, 1.0f, 1.0f, 1.0f};
float ambient_live[4] = {0.0f, 0.0f, 0.0f, 1.0f};
float emission_live[4] = {0.0f, 0.0f, 0.0f, 1.0f};
float shininess_live = 100.0f;
int def_live = 0;
int colorinterfwin = 0;
GLUI *colorinterfglui_right = nullptr, *colorinterfglui_bottom = nullptr;
float ratio = 1.0f;

static GLUquadricObj *preview_quadric = nullptr;
static struct ColorEditorState {
    int material_loaded = 0; // the first opening loads default material 0
} state;

void reset_color_editor_state(void) { state = ColorEditorState(); }

static void control_cb(int code) { colorinterfglui_cb(code); }

// ---- the edited material and the material lists ----

static void make_main_window_current(void) { set_window_if_open(mainwin); }
static void make_editor_current(void) { set_window_if_open(colorinterfwin); }
static void redisplay_editor(void) { redisplay_if_open(colorinterfwin); }

static void edited_material(Material *mat)
{
    for (int i = 0; i < 4; i++) {
        mat->diffuse[i] = diffuse_live[i];
        mat->specular[i] = specular_live[i];
        mat->ambient[i] = ambient_live[i];
        mat->emission[i] = emission_live[i];
    }
    mat->shininess = shininess_live;
}

// Recompiles `list` with the edited material in the main window's context.
static void assign_to_list(unsigned int list)
{
    Material mat;
    edited_material(&mat);
    make_main_window_current();
    compile_material_list(list, &mat);
}

// The colours of the edited material by their GL names; the diffuse colour first.
static const struct {
    GLenum name;
    float *live;
} edited_colours[] = {{GL_DIFFUSE, diffuse_live},
                      {GL_SPECULAR, specular_live},
                      {GL_AMBIENT, ambient_live},
                      {GL_EMISSION, emission_live}};

// Calls `list` in the main window's context and reads the front material it set back into the
// edited material.
static void read_from_list(unsigned int list)
{
    if (!list)
        return;
    make_main_window_current();
    glCallList(list);
    for (const auto &c : edited_colours)
        glGetMaterialfv(GL_FRONT, c.name, c.live);
    glGetMaterialfv(GL_FRONT, GL_SHININESS, &shininess_live);
}

static void refresh_controls(void)
{
    if (colorinterfglui_bottom)
        colorinterfglui_bottom->sync_live();
}

static int element_list(const AtoM *ap)
{
    if (!ap || !element_mat_base || ap->ord < 0 || ap->ord >= N_ELEMENTS)
        return 0;
    return (int)element_mat_base + ap->ord;
}

static int is_shared_surface_list(int list)
{
    return surface_mat_base && (unsigned int)list >= surface_mat_base &&
           (unsigned int)list < surface_mat_base + 2 * N_SURFACE_COLOURS;
}

void assign_color_to_atom(AtoM *ap)
{
    int list = element_list(ap);
    if (!list)
        return;
    assign_to_list((unsigned int)list);
    post_redisplay();
}

void assign_color_to_actualsurf(void)
{
    Surface *sp = actualsurf;
    if (!sp)
        return;
    make_main_window_current();
    if (is_shared_surface_list(sp->matindex) || sp->matindex <= 0) {
        unsigned int own = glGenLists(1);
        if (own)
            sp->matindex = (int)own;
        else
            fprintf(stderr, "can't get new listindex\n");
    }
    if (sp->matindex > 0)
        assign_to_list((unsigned int)sp->matindex);
    sp->alpha = surface_alpha_byte(diffuse_live[3]);
    post_redisplay();
}

// After a read-back: the controls and the preview show it, the main window stays current.
static void show_read_material(void)
{
    refresh_controls();
    redisplay_editor();
    make_main_window_current();
}

void get_color_from_atom(AtoM *ap)
{
    int list = element_list(ap);
    if (!list)
        return;
    post_redisplay();
    read_from_list((unsigned int)list);
    show_read_material();
}

void get_color_from_actualsurf(void)
{
    Surface *sp = actualsurf;
    if (!sp || sp->matindex <= 0)
        return;
    post_redisplay();
    read_from_list((unsigned int)sp->matindex);
    show_read_material();
}

// ---- the editor window ----

// Viewport and projection of the preview: the part of the window the sub-windows leave free,
// which changes once they know their sizes, so every frame sets it again.
static void set_preview_view(void)
{
    int x, y, vw, vh;
    GLUI_Master.get_viewport_area(&x, &y, &vw, &vh);
    glViewport(x, y, vw, vh);
    ratio = vh > 0 ? (float)vw / (float)vh : 1.0f;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // A narrow area keeps the whole sphere: x over +-1 and y over +-1/ratio, as the
    // background quad is drawn.
    if (ratio >= 1.0f)
        glOrtho(-ratio, ratio, -1.0, 1.0, -3.5, 17.0);
    else
        glOrtho(-1.0, 1.0, -1.0 / ratio, 1.0 / ratio, -3.5, 17.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void reshape_colorinterf(int w, int h)
{
    if (w != COLORINTERF_WIDTH || h != COLORINTERF_HEIGHT)
        glutReshapeWindow(COLORINTERF_WIDTH, COLORINTERF_HEIGHT);
    set_preview_view();
}

static void draw_preview_background(void)
{
    if (backcolor1 == backcolor2) {
        set_clear_color(backcolor1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        return;
    }
    set_clear_color(backcolor1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    float xr = 1.0f, yr = 1.0f;
    if (ratio >= 1.0f)
        xr = ratio;
    else if (ratio > 0.0f)
        yr = 1.0f / ratio;
    glDepthMask(GL_FALSE);
    glBegin(GL_QUADS);
    set_color(backcolor1);
    glVertex3f(-xr, -yr, -3.5f);
    glVertex3f(xr, -yr, -3.5f);
    set_color(backcolor2);
    glVertex3f(xr, yr, -3.5f);
    glVertex3f(-xr, yr, -3.5f);
    glEnd();
    glDepthMask(GL_TRUE);
}

void draw_colorinterf(void)
{
    set_preview_view();
    glDisable(GL_LIGHTING);
    draw_preview_background();

    // The swatch shows the plain diffuse colour, unlit.
    glColor4fv(diffuse_live);
    glBegin(GL_QUADS);
    glVertex3f(0.7f, -0.6f, 0.0f);
    glVertex3f(0.95f, -0.6f, 0.0f);
    glVertex3f(0.95f, -0.85f, 0.0f);
    glVertex3f(0.7f, -0.85f, 0.0f);
    glEnd();

    // The preview's lit parts; its diffuse colour is set per sphere below.
    glEnable(GL_LIGHTING);
    for (const auto &c : edited_colours)
        if (c.name != GL_DIFFUSE)
            glMaterialfv(GL_FRONT, c.name, c.live);
    glMaterialf(GL_FRONT, GL_SHININESS, shininess_live);
    if (!preview_quadric)
        preview_quadric = gluNewQuadric();
    if (preview_quadric) {
        if (alphablending) {
            // An opaque inner sphere, so that a translucent material shows it through.
            glEnable(GL_BLEND);
            glMaterialfv(GL_FRONT, GL_DIFFUSE, def_materials[10].diffuse);
            gluSphere(preview_quadric, 0.3, 24, 24);
        }
        glMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse_live);
        gluSphere(preview_quadric, 0.8, 24, 24);
    }
    glDisable(GL_BLEND);
    glutSwapBuffers();
}

static void build_right(void)
{
    GLUI *g = GLUI_Master.create_glui_subwindow(colorinterfwin, GLUI_SUBWINDOW_RIGHT);
    colorinterfglui_right = g;
    g->title = "color interface right"; // subwindows show no title; it names them in test output
    GLUI_Panel *assign = g->add_panel("assign material to");
    g->add_button_to_panel(assign, "atom type", PICK_COLOR_TO_ATOM, control_cb);
    g->add_button_to_panel(assign, "bond", COLOR_TO_BOND, control_cb);
    g->add_button_to_panel(assign, "surface", PICK_COLOR_TO_SURFACE, control_cb);
    g->add_column_to_panel(assign, 0);
    g->add_button_to_panel(assign, "arrow", COLOR_TO_ARROW, control_cb);
    g->add_button_to_panel(assign, "box", COLOR_TO_BOX, control_cb);

    GLUI_Panel *diffuse = g->add_panel("assign diffuse color to");
    g->add_statictext_to_panel(diffuse, "background");
    g->add_button_to_panel(diffuse, "top", COLOR_TO_BACK_TOP, control_cb);
    g->add_button_to_panel(diffuse, "bottom", COLOR_TO_BACK_BOTTOM, control_cb);
    g->add_statictext_to_panel(diffuse, "labels");
    g->add_button_to_panel(diffuse, "label", COLOR_TO_LABEL, control_cb);
    g->add_button_to_panel(diffuse, "distance", COLOR_TO_DISTANCE, control_cb);
    g->add_button_to_panel(diffuse, "angel", COLOR_TO_ANGLE, control_cb);
    g->add_button_to_panel(diffuse, "dihedral", COLOR_TO_DIHEDRAL, control_cb);

    g->add_checkbox("enable alpha blending", &alphablending, COLOR_ALPHA_BLENDING, control_cb);
    g->add_statictext("      (surface only)");

    GLUI_Panel *get = g->add_panel("get material from");
    g->add_button_to_panel(get, "atom type", PICK_COLOR_FROM_ATOM, control_cb);
    g->add_button_to_panel(get, "bond", COLOR_FROM_BOND, control_cb);
    g->add_button_to_panel(get, "surface", PICK_COLOR_FROM_SURFACE, control_cb);
    g->add_column_to_panel(get, 0);
    g->add_button_to_panel(get, "arrow", COLOR_FROM_ARROW, control_cb);
    g->add_button_to_panel(get, "box", COLOR_FROM_BOX, control_cb);
}

static void add_rgb(GLUI *g, GLUI_Panel *panel, const char *title, float *color)
{
    g->add_statictext_to_panel(panel, title);
    const char *names[3] = {"r", "g", "b"};
    for (int i = 0; i < 3; i++) {
        GLUI_Spinner *s = g->add_spinner_to_panel(panel, names[i], GLUI_SPINNER_FLOAT, &color[i]);
        s->set_float_limits(0.0f, 1.0f);
    }
}

static void build_bottom(void)
{
    GLUI *g = GLUI_Master.create_glui_subwindow(colorinterfwin, GLUI_SUBWINDOW_BOTTOM);
    colorinterfglui_bottom = g;
    g->title = "color interface bottom";
    g->set_main_gfx_window(colorinterfwin);
    GLUI_Panel *materials = g->add_panel("materials");
    GLUI_Spinner *def = g->add_spinner_to_panel(materials, "default materials", GLUI_SPINNER_INT,
                                                &def_live, COLOR_DEFAULT_MATERIAL, control_cb);
    def->set_int_limits(0, N_DEF_MATERIALS - 1);
    def->set_alignment(GLUI_ALIGN_CENTER);
    GLUI_Panel *colors = g->add_panel_to_panel(materials, "", GLUI_PANEL_NONE);
    add_rgb(g, colors, "diffuse color", diffuse_live);
    add_rgb(g, colors, "specular color", specular_live);
    g->add_column_to_panel(colors, 0);
    add_rgb(g, colors, "ambient color", ambient_live);
    add_rgb(g, colors, "emission color", emission_live);
    GLUI_Spinner *shininess =
        g->add_spinner_to_panel(materials, "shininess", GLUI_SPINNER_FLOAT, &shininess_live);
    shininess->set_float_limits(0.0f, 100.0f);
    GLUI_Spinner *alpha =
        g->add_spinner_to_panel(materials, "alpha value", GLUI_SPINNER_FLOAT, &diffuse_live[3]);
    alpha->set_float_limits(0.0f, 1.0f);
    g->add_button("cancel", DIALOG_CANCEL, control_cb)->set_alignment(GLUI_ALIGN_CENTER);
}

// Closing the editor from the window manager destroys its window with the sub-windows (GLUT
// has already destroyed those when this runs, and says so when they are closed here): forget
// them, so the next "Color" builds the editor again. The edited material stays.
static void colorinterf_closed(void)
{
    remember_window_place("color interface");
    GLUI *right = colorinterfglui_right, *bottom = colorinterfglui_bottom;
    colorinterfglui_right = colorinterfglui_bottom = nullptr;
    if (right)
        right->close();
    if (bottom)
        bottom->close();
    colorinterfwin = 0;
}

void colorinterf(void)
{
    if (colorinterfwin > 0) {
        glutSetWindow(colorinterfwin);
        glutShowWindow();
        glutPopWindow();
        return;
    }
    colorinterfwin = create_editor_window("color interface", COLORINTERF_WIDTH, COLORINTERF_HEIGHT,
                                          GLUT_DOUBLE | GLUT_RGB | GLUT_DEPTH, draw_colorinterf,
                                          reshape_colorinterf);
    glutCloseFunc(colorinterf_closed);

    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glShadeModel(GL_SMOOTH);
    glEnable(GL_NORMALIZE);
    glEnable(GL_DEPTH_TEST);
    set_light();

    if (!state.material_loaded) {
        state.material_loaded = 1;
        def_live = 0;
        read_from_list(def_mat_base + (unsigned int)def_live);
    }
    build_right();
    build_bottom();
    make_editor_current();
}

// ---- the controls ----

static void pick_for_editor(int code, const char *instruction)
{
    if (!need_molecule(actualmol))
        return;
    make_main_window_current();
    enter_pick(code, instruction);
}

static void copy_to_annotation(float *color)
{
    copy_rgb(color, diffuse_live);
    post_redisplay();
}

static void named_list_to_editor(unsigned int list)
{
    read_from_list(list);
    refresh_controls();
    redisplay_editor();
    make_editor_current();
}

int colorinterfglui_cb(int code)
{
    switch (code) {
        case PICK_COLOR_TO_SURFACE:
        case PICK_COLOR_FROM_SURFACE:
            pick_for_editor(code, "assign color to surface");
            break;
        case PICK_COLOR_TO_ATOM:
        case PICK_COLOR_FROM_ATOM:
            pick_for_editor(code, "assign color to atom type");
            break;
        case COLOR_TO_BOND:
            assign_to_list(bond_mat);
            post_redisplay();
            break;
        case COLOR_TO_ARROW:
            assign_to_list(arrow_mat);
            post_redisplay();
            break;
        case COLOR_TO_BOX:
            assign_to_list(box_mat);
            post_redisplay();
            break;
        case COLOR_TO_BACK_BOTTOM:
        case COLOR_TO_BACK_TOP:
            if (code == COLOR_TO_BACK_BOTTOM)
                backcolor1 = pack_diffuse_color(diffuse_live);
            else
                backcolor2 = pack_diffuse_color(diffuse_live);
            redisplay_editor();
            post_redisplay();
            break;
        case COLOR_TO_LABEL:
            copy_to_annotation(labelcolor);
            break;
        case COLOR_TO_DISTANCE:
            copy_to_annotation(distcolor);
            break;
        case COLOR_TO_ANGLE:
            copy_to_annotation(anglecolor);
            break;
        case COLOR_TO_DIHEDRAL:
            copy_to_annotation(dihedcolor);
            break;
        case COLOR_ALPHA_BLENDING:
            redisplay_editor();
            post_redisplay();
            break;
        case COLOR_DEFAULT_MATERIAL:
            if (def_live < 0 || def_live >= N_DEF_MATERIALS)
                break;
            named_list_to_editor(def_mat_base + (unsigned int)def_live);
            break;
        case COLOR_FROM_BOND:
            named_list_to_editor(bond_mat);
            break;
        case COLOR_FROM_ARROW:
            named_list_to_editor(arrow_mat);
            break;
        case COLOR_FROM_BOX:
            named_list_to_editor(box_mat);
            break;
        case DIALOG_CANCEL:
            if (colorinterfwin > 0) {
                glutSetWindow(colorinterfwin);
                glutHideWindow();
            }
            make_main_window_current();
            break;
        default:
            return 0;
    }
    return 1;
}

// ---- hooks ----

void install_color_editor(void) { add_dialog(MENU_COLOR, colorinterf); }
