// ui/texture_editor.C: the texture editor window. Texture objects are drawn in the main window,
// so every change to one is made with the main window current; the preview uploads the current
// texture's pixels into a texture object of the editor's own context at every redraw. The list
// boxes follow the current texture at every redraw, so their settings reach a texture only
// when it is assigned.
#include "ui/texture_editor.h"

#include "core/alloc.h"
#include "core/codes.h"
#include "core/log.h"
#include "core/orvalis.h"
#include "core/view_hooks.h"
#include "io/dispatch.h"
#include "platform/glui/glui.h"
#include "platform/places.h"
#include "render/textures.h"
#include "surface/surflist.h"
#include "surface/texmath.h"
#include "ui/browser.h"
#include "ui/dialogs.h"
#include "ui/interface.h"
#include "ui/mainwin.h"
#include "ui/menu.h"
#include "ui/picking.h"

#include <GL/freeglut.h>
#include <GL/glu.h>
#include <cstdlib>

int textureinterfwin = 0;
GLUI *textureinterfglui_right = nullptr, *textureinterfglui_bottom = nullptr;
int texprop_live[4] = {GL_CLAMP, GL_REPEAT, GL_LINEAR, GL_LINEAR};
int texenv_live = GL_MODULATE;

static float ratio = 1.0f;         // width / height of the preview area
static GLuint preview_texture = 0; // the editor's own texture object

struct ListItem {
    int value;
    const char *name;
};

static const ListItem filters_mag[] = {{GL_NEAREST, "GL_NEAREST"}, {GL_LINEAR, "GL_LINEAR"}};
static const ListItem filters_min[] = {{GL_NEAREST, "GL_NEAREST"},
                                       {GL_LINEAR, "GL_LINEAR"},
                                       {GL_NEAREST_MIPMAP_NEAREST, "GL_N_MIPMAP_N"},
                                       {GL_NEAREST_MIPMAP_LINEAR, "GL_N_MIPMAP_L"},
                                       {GL_LINEAR_MIPMAP_NEAREST, "GL_L_MIPMAP_N"},
                                       {GL_LINEAR_MIPMAP_LINEAR, "GL_L_MIPMAP_L"}};
static const ListItem wraps[] = {{GL_CLAMP, "GL_CLAMP"}, {GL_REPEAT, "GL_REPEAT"}};
static const ListItem environments[] = {{GL_DECAL, "GL_DECAL"},
                                        {GL_REPLACE, "GL_REPLACE"},
                                        {GL_MODULATE, "GL_MODULATE"},
                                        {GL_BLEND, "GL_BLEND"}};

// Runs `change` with the main window's context current, then goes back.
static void in_main_window(void (*change)(void))
{
    const int was = glutGetWindow();
    if (mainwin > 0)
        glutSetWindow(mainwin);
    change();
    if (was > 0 && was != mainwin)
        glutSetWindow(was);
}

static void redraw_editor(void) { redisplay_if_open(textureinterfwin); }
static void redraw_main(void) { redisplay_if_open(mainwin); }

// The editor's settings into the current texture (the range first for surfaces).
static void apply_settings(void) { mod_texture(texprop_live); }
static void apply_range_and_settings(void)
{
    set_texture_range();
    mod_texture(texprop_live);
}

// The editor's texture, its environment and `type` onto `target` (a surface or an element),
// `apply` run first in the main window; with "no texture" the target's texture goes.
template <typename T> static void assign_texture(T *target, int type, void (*apply)(void))
{
    if (!target)
        return;
    if (assign_no_tex) {
        target->texture = nullptr;
        return;
    }
    in_main_window(apply);
    target->texture = actual_texture;
    target->texenv = (unsigned int)texenv_live;
    target->textype = type;
    redraw_editor();
}

void texture_to_surface(Surface *sp, int type)
{
    assign_texture(sp, type, apply_range_and_settings);
}

void texture_to_element(Element *e, int type) { assign_texture(e, type, apply_settings); }

// Bonds (TEXTURE_TO_BOND, REFLECT_ON_BOND) or the background.
static void texture_to_scene(int code)
{
    Texture **target = code == TEXTURE_TO_BACKGROUND ? &back_texture : &bond_texture;
    if (assign_no_tex) {
        *target = nullptr;
    } else {
        in_main_window(apply_settings);
        *target = actual_texture;
        if (code == TEXTURE_TO_BACKGROUND) {
            back_texenv = (GLenum)texenv_live;
            back_textype = TEXGEN_SPHERE_MAP;
        } else {
            bond_texenv = (GLenum)texenv_live;
            bond_textype = code == TEXTURE_TO_BOND ? TEXGEN_OBJECT_LINEAR : TEXGEN_SPHERE_MAP;
        }
        redraw_editor();
    }
    redraw_main();
}

static void start_assign_pick(int code, const char *prompt)
{
    if (!need_molecule(firstmol))
        return;
    if (mainwin > 0)
        glutSetWindow(mainwin);
    enter_pick(code, prompt);
}

static void duplicate_current(void)
{
    Texture *t = actual_texture;
    if (!t)
        return;
    unsigned char *image = copy_texture_image(t);
    if (!image) {
        showinfobox("can't allocate memory for new texture-struct\n");
        return;
    }
    Texture *copy = add_texture(image, t->idepth, t->iwidth, t->iheight, t->texprop);
    if (copy)
        actual_texture = copy;
    else
        mem_free(image);
}

void textureinterfglui_cb(int code)
{
    switch (code) {
        case TEX_LIST_UP:
            texture_up();
            redraw_editor();
            break;
        case TEX_LIST_DOWN:
            texture_down();
            redraw_editor();
            break;
        case LOAD_TEXTURE:
            file_select(LOAD_TEXTURE, rgb_ext);
            break;
        case TEX_DUPLEX:
            in_main_window(duplicate_current);
            redraw_editor();
            break;
        case PICK_TEXTURE_TO_SURFACE:
        case PICK_REFLECT_ON_SURFACE:
        case PICK_PHONG_SURFACE:
            start_assign_pick(code, "assign texture to surface");
            break;
        case PICK_TEXTURE_TO_ATOM:
        case PICK_REFLECT_ON_ATOM:
            start_assign_pick(code, "assign texture to atom type");
            break;
        case TEXTURE_TO_BOND:
        case REFLECT_ON_BOND:
        case TEXTURE_TO_BACKGROUND:
            texture_to_scene(code);
            break;
        case DIALOG_CANCEL:
            if (textureinterfwin > 0) {
                const int was = glutGetWindow();
                glutSetWindow(textureinterfwin);
                glutHideWindow();
                if (was > 0 && was != textureinterfwin)
                    glutSetWindow(was);
            }
            break;
        default:
            break;
    }
}

// ---- the window ----

// The area the control sub-windows leave free, with x from -ratio to ratio and y from -1 to 1.
static void preview_projection(void)
{
    int x = 0, y = 0, vw = 0, vh = 0;
    GLUI_Master.get_viewport_area(&x, &y, &vw, &vh);
    if (vw <= 0 || vh <= 0)
        return;
    glViewport(x, y, vw, vh);
    ratio = (float)vw / (float)vh;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-ratio, ratio, -1.0, 1.0, -3.5, 17.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void draw_textureinterf(void)
{
    glClearColor(200.0f / 255.0f, 200.0f / 255.0f, 200.0f / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The sub-windows take their size from their controls once these are drawn, which may be
    // after the last reshape: the free area is measured again for every preview.
    preview_projection();
    const Texture *t = actual_texture;
    if (t && t->image) {
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        glEnable(GL_TEXTURE_2D);
        if (!preview_texture)
            glGenTextures(1, &preview_texture);
        glBindTexture(GL_TEXTURE_2D, preview_texture);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        gluBuild2DMipmaps(GL_TEXTURE_2D, t->idepth == 4 ? 4 : 2, t->iwidth, t->iheight,
                          t->idepth == 4 ? GL_RGBA : GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE,
                          t->image);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, (GLint)t->texprop[0]);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, (GLint)t->texprop[1]);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, (GLint)t->texprop[2]);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, (GLint)t->texprop[3]);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        for (int k = 0; k < 4; k++)
            texprop_live[k] = (int)t->texprop[k];
        glBegin(GL_QUADS);
        glTexCoord2f(0.0f, 0.0f);
        glVertex3f(-1.0f, -1.0f, -3.5f);
        glTexCoord2f(1.0f, 0.0f);
        glVertex3f(1.0f, -1.0f, -3.5f);
        glTexCoord2f(1.0f, 1.0f);
        glVertex3f(1.0f, 1.0f, -3.5f);
        glTexCoord2f(0.0f, 1.0f);
        glVertex3f(-1.0f, 1.0f, -3.5f);
        glEnd();
        glBindTexture(GL_TEXTURE_2D, 0);
        glDisable(GL_TEXTURE_2D);
    }
    glutSwapBuffers();
    if (textureinterfglui_bottom)
        textureinterfglui_bottom->sync_live();
}

void reshape_textureinterf(int w, int h)
{
    if (w != TEXTURE_EDITOR_WIDTH || h != TEXTURE_EDITOR_HEIGHT)
        glutReshapeWindow(TEXTURE_EDITOR_WIDTH, TEXTURE_EDITOR_HEIGHT);
    preview_projection();
}

static void add_list(GLUI *g, GLUI_Panel *panel, const char *name, int *live, const ListItem *items,
                     int n)
{
    // The first item added becomes the box's value and is written to the live variable.
    const int value = *live;
    GLUI_Listbox *box = g->add_listbox_to_panel(panel, name, live);
    for (int i = 0; i < n; i++)
        box->add_item(items[i].value, items[i].name);
    box->set_int_val(value);
}

#define N_ITEMS(a) ((int)(sizeof(a) / sizeof((a)[0])))

// The widget kit lays the bottom sub-window out across the whole width and the right one in
// the height left above it, so the range spinners sit in the bottom one, beside the property
// list boxes: every control then fits the fixed window.
static void build_right(void)
{
    GLUI *g = GLUI_Master.create_glui_subwindow(textureinterfwin, GLUI_SUBWINDOW_RIGHT);
    textureinterfglui_right = g;
    g->title = "texture interface right";
    g->add_button("tex list up", TEX_LIST_UP, textureinterfglui_cb);
    g->add_button("tex list down", TEX_LIST_DOWN, textureinterfglui_cb);
    g->add_statictext("");
    g->add_button("load rgb", LOAD_TEXTURE, textureinterfglui_cb);
    g->add_button("duplex texture", TEX_DUPLEX, textureinterfglui_cb);
    g->add_statictext("");
    GLUI_Panel *add = g->add_panel("add texture to");
    g->add_button_to_panel(add, "surface", PICK_TEXTURE_TO_SURFACE, textureinterfglui_cb);
    g->add_button_to_panel(add, "bond", TEXTURE_TO_BOND, textureinterfglui_cb);
    g->add_button_to_panel(add, "atom type", PICK_TEXTURE_TO_ATOM, textureinterfglui_cb);
    g->add_button_to_panel(add, "background", TEXTURE_TO_BACKGROUND, textureinterfglui_cb);
    GLUI_Panel *reflect = g->add_panel("reflect texture from");
    g->add_button_to_panel(reflect, "surface", PICK_REFLECT_ON_SURFACE, textureinterfglui_cb);
    g->add_button_to_panel(reflect, "bond", REFLECT_ON_BOND, textureinterfglui_cb);
    g->add_button_to_panel(reflect, "atom type", PICK_REFLECT_ON_ATOM, textureinterfglui_cb);
    g->add_button_to_panel(reflect, "surface phong", PICK_PHONG_SURFACE, textureinterfglui_cb);
}

static void build_bottom(void)
{
    GLUI *g = GLUI_Master.create_glui_subwindow(textureinterfwin, GLUI_SUBWINDOW_BOTTOM);
    textureinterfglui_bottom = g;
    g->title = "texture interface bottom";
    g->add_checkbox("assign no texture", &assign_no_tex);
    g->add_statictext("");
    GLUI_Spinner *start = g->add_spinner("start texture", GLUI_SPINNER_FLOAT, &start_texture);
    start->set_float_limits(0.0f, 1.0f, GLUI_LIMIT_CLAMP);
    GLUI_Spinner *end = g->add_spinner("end texture", GLUI_SPINNER_FLOAT, &end_texture);
    end->set_float_limits(0.0f, 1.0f, GLUI_LIMIT_CLAMP);
    g->add_statictext("");
    GLUI_Button *cancel = g->add_button("cancel", DIALOG_CANCEL, textureinterfglui_cb);
    cancel->set_alignment(GLUI_ALIGN_LEFT);
    g->add_column(0);
    GLUI_Panel *props = g->add_panel("texture properties");
    add_list(g, props, "MAG_FILTER", &texprop_live[2], filters_mag, N_ITEMS(filters_mag));
    add_list(g, props, "MIN_FILTER", &texprop_live[3], filters_min, N_ITEMS(filters_min));
    add_list(g, props, "WRAP_S", &texprop_live[0], wraps, N_ITEMS(wraps));
    add_list(g, props, "WRAP_T", &texprop_live[1], wraps, N_ITEMS(wraps));
    add_list(g, props, "ENV_MOD", &texenv_live, environments, N_ITEMS(environments));
}

static void make_contour_textures(void)
{
    init_texture();
    add_contour_textures();
}

// Closed from the window manager: the window and its controls go; the list stays. GLUT has
// destroyed the control sub-windows already, so closing them only forgets them.
static void textureinterf_closed(void)
{
    remember_window_place("texture interface");
    for (GLUI **g : {&textureinterfglui_right, &textureinterfglui_bottom}) {
        if (*g) {
            GLUI *window = *g;
            *g = nullptr;
            window->close();
        }
    }
    textureinterfwin = 0;
    preview_texture = 0; // it went with the window's context
}

// At exit GLUT destroys every window: the editor's goes without its close function then.
static void forget_close_at_exit(void)
{
    if (textureinterfwin <= 0)
        return;
    glutSetWindow(textureinterfwin);
    glutCloseFunc(nullptr);
}

void textureinterf(void)
{
    if (textureinterfwin > 0) {
        const int was = glutGetWindow();
        glutSetWindow(textureinterfwin);
        glutShowWindow();
        glutPopWindow();
        glutPostRedisplay();
        if (was > 0 && was != textureinterfwin)
            glutSetWindow(was);
        return;
    }
    in_main_window(make_contour_textures);
    if (actual_texture)
        for (int k = 0; k < 4; k++)
            texprop_live[k] = (int)actual_texture->texprop[k];
    textureinterfwin = create_editor_window(
        "texture interface", TEXTURE_EDITOR_WIDTH, TEXTURE_EDITOR_HEIGHT,
        GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH, draw_textureinterf, reshape_textureinterf);
    glutCloseFunc(textureinterf_closed);
    static int exit_hook = 0;
    if (!exit_hook) {
        // Registered after glutInit, so it runs before GLUT's own clean-up.
        atexit(forget_close_at_exit);
        exit_hook = 1;
    }
    build_right();
    build_bottom();
    glutSetWindow(textureinterfwin);
}

// ---- start-up ----

static const char *image_path = nullptr;
static void load_texture(void) { read_img(image_path); }

static void load_texture_file(int, const char *path)
{
    // The browser's window may be current: the texture object must belong to the main window.
    image_path = path;
    in_main_window(load_texture);
    image_path = nullptr;
}

static Texture *first_texture_made(void)
{
    if (!firsttexture)
        in_main_window(init_texture);
    return firsttexture;
}

static Texture *current_texture(void) { return actual_texture; }

void install_textures(void)
{
    add_dialog(MENU_TEXTURE, textureinterf);
    set_file_operation_handler(LOAD_TEXTURE, load_texture_file);
    surface_view_hooks.first_texture = first_texture_made;
    surface_view_hooks.actual_texture = current_texture;
    texture_list_changed = redraw_editor;
}
