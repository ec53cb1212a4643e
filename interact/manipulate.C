// interact/manipulate.C: turning, moving and scaling with the mouse and the keys, spinning and
// switching molecules. The callbacks only read the events and post redisplays; every step of
// arithmetic is in interact/view_math.C.
#include "interact/manipulate.h"

#include <cmath>

#include <GL/gl.h>
#include <GL/glut.h>

#include "core/log.h"
#include "core/vecmath.h"
#include "core/view_hooks.h"
#include "interact/view_math.h"
#include "render/materials.h"
#include "render/models.h"
#include "render/scene.h"
#include "render/surfaces.h"
#include "render/window.h"

// The start values of the globals below, written once: the definitions and
// reset_manipulate_state both take them from here.
static constexpr struct ManipulateStart {
    int current_button = -1;
    float angle = (float)(3.141592653589793 / 36.0); // radians turned by one arrow key
} START;

int current_button = START.current_button;
long omx = 0, omy = 0, nmx = 0, nmy = 0;
int modifiers = 0;
float spinrot[4] = {0.0f, 0.0f, 0.0f, 1.0f};
int spinning = 0;
int picking_mode = 0;
float angle = START.angle;
short rapidmove = 0;
int clip_move_rot = 0;
int clipplane_moving = 0;
void (*glui_idle_setter)(void (*idle)(void)) = nullptr;

// The last mouse step, as a translation and a rotation, and whether spinning was asked for.
static struct ManipulateState {
    float t[3] = {0.0f, 0.0f, 0.0f};
    float r[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    int spin_mode = 0;
} drag;

KeyCommands key_commands = {};

void reset_manipulate_state(void)
{
    current_button = START.current_button;
    omx = omy = nmx = nmy = 0;
    modifiers = 0;
    const float no_turn[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    for (int k = 0; k < 4; k++)
        spinrot[k] = no_turn[k];
    spinning = 0;
    picking_mode = 0;
    angle = START.angle;
    rapidmove = 0;
    clip_move_rot = 0;
    clipplane_moving = 0;
    drag = ManipulateState();
}

static const long MOVE_MS_FOR_WIRE = 600; // slower frames switch dragging to the wire model

void set_idle_function(void (*idle)(void))
{
    if (bit.tgl_idle && glui_idle_setter)
        glui_idle_setter(idle);
    else
        glutIdleFunc(idle);
}

static void identity_euler(float q[4])
{
    q[0] = q[1] = q[2] = 0.0f;
    q[3] = 1.0f;
}

static int clip_mode(void) { return actualsurf && clip_move_rot && actualsurf->surf_clip; }

void new_trackballcenter(Mol *mol)
{
    trackball_center_of(mol, clip_mode(), bit.persp, xsize, ysize, trackballcenter);
}

void mouse_rotation(long *ox, long *oy, long *nx, long *ny)
{
    if (*ox == *nx && *oy == *ny)
        return;
    new_trackballcenter(actualmol);
    drag_rotation(*ox, *oy, *nx, *ny, xsize, ysize, drag.r);
    apply_rotation(drag.r);
}

void spinmouse_rotation(long *ox, long *oy, long *nx, long *ny)
{
    if (*ox == *nx && *oy == *ny)
        return;
    new_trackballcenter(actualmol);
    drag_rotation(*ox, *oy, *nx, *ny, xsize, ysize, drag.r);
    for (int k = 0; k < 4; k++)
        spinrot[k] = drag.r[k];
    apply_rotation(drag.r);
}

void mouse_clip_rotation(long *ox, long *oy, long *nx, long *ny)
{
    if ((*ox == *nx && *oy == *ny) || !actualmol)
        return;
    new_trackballcenter(actualmol);
    drag_rotation(*ox, *oy, *nx, *ny, xsize, ysize, drag.r);
    float zero[3] = {0.0f, 0.0f, 0.0f};
    if (!bit.manip_all) {
        if (actualsurf)
            set_clipplane_matrix(actualsurf, actualmol, drag.r, zero);
    } else if (bit.independent) {
        for (Surface *s = actualmol->firstsurf; s; s = s->next)
            set_clipplane_matrix(s, actualmol, drag.r, zero);
    }
}

void mouse_translation(void) { apply_translation(drag.t); }

void mouse_clip_translation(void)
{
    if (!actualmol)
        return;
    float none[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    if (!bit.manip_all) {
        if (actualsurf)
            set_clipplane_matrix(actualsurf, actualmol, none, drag.t);
    } else {
        for (Surface *s = actualmol->firstsurf; s; s = s->next)
            set_clipplane_matrix(s, actualmol, none, drag.t);
    }
}

#define MOUSE_WHEEL_UP   3 // GLUT's button numbers of the wheel's two directions
#define MOUSE_WHEEL_DOWN 4

void mouse(int button, int state, int x, int y)
{
    if (!firstmol)
        return;
    // The wheel (buttons 3 and 4) zooms about the window centre in the steps of Ctrl+Up/Down.
    if (button == MOUSE_WHEEL_UP || button == MOUSE_WHEEL_DOWN) {
        if (state == GLUT_DOWN) {
            sfac *= button == MOUSE_WHEEL_UP ? 1.04f : 0.96f;
            scale_line(xsize, ysize);
            post_redisplay();
        }
        return;
    }
    if (current_button == -1 && state == GLUT_DOWN) {
        omx = x;
        omy = y;
        current_button = button;
        modifiers = glutGetModifiers();
        const int shift = modifiers & GLUT_ACTIVE_SHIFT, ctrl = modifiers & GLUT_ACTIVE_CTRL,
                  alt = modifiers & GLUT_ACTIVE_ALT;
        if (button == GLUT_LEFT_BUTTON && shift && alt)
            green_note("z-translation");
        else if (button == GLUT_LEFT_BUTTON && shift && ctrl)
            green_note("scaling");
        else if (button == GLUT_MIDDLE_BUTTON && shift)
            green_note("z-translation");
        else if (button == GLUT_MIDDLE_BUTTON && ctrl)
            green_note("scaling");
    } else if (state == GLUT_UP && button == current_button) {
        current_button = -1;
        update_logs();
    }
    if (state == GLUT_UP && rapidmove) {
        rapidmove = 0;
        post_redisplay();
    }
}

static void xy_translation(long dx, long dy)
{
    drag.t[0] = 2.0f * (float)dx / (float)xsize;
    drag.t[1] = -2.0f * (float)dy / (float)ysize;
    drag.t[2] = 0.0f;
    mouse_translation();
}

static void z_translation(long dy)
{
    drag.t[0] = drag.t[1] = 0.0f;
    drag.t[2] = -(float)dy / (float)ysize;
    mouse_translation();
}

static void scaling(long dy)
{
    // A drag down the whole window height enlarges four times.
    sfac *= powf(2.0f, 2.0f * (float)dy / (float)ysize);
    scale_line(xsize, ysize);
}

// The middle button moves and scales the same way in both motion callbacks.
static void middle_drag(long dx, long dy)
{
    if (modifiers & GLUT_ACTIVE_SHIFT)
        z_translation(dy);
    else if (modifiers & GLUT_ACTIVE_CTRL)
        scaling(dy);
    else
        xy_translation(dx, dy);
}

static void finish_motion(void)
{
    omx = nmx;
    omy = nmy;
    post_redisplay();
    clipplane_moving = 0;
}

// 0 without a molecule; else takes the new mouse position, and a slow frame makes the drag show
// the wire model.
static int start_motion(int x, int y)
{
    if (!firstmol)
        return 0;
    nmx = x;
    nmy = y;
    if (drawingtime > MOVE_MS_FOR_WIRE)
        rapidmove = 1;
    return 1;
}

void motion(int x, int y)
{
    if (!start_motion(x, y))
        return;
    const long dx = nmx - omx, dy = nmy - omy;
    const int shift = modifiers & GLUT_ACTIVE_SHIFT, ctrl = modifiers & GLUT_ACTIVE_CTRL,
              alt = modifiers & GLUT_ACTIVE_ALT;
    if (clip_mode()) {
        if (current_button == GLUT_LEFT_BUTTON && ctrl) {
            mouse_rotation(&omx, &omy, &nmx, &nmy);
        } else if ((current_button == GLUT_LEFT_BUTTON && shift) ||
                   current_button == GLUT_MIDDLE_BUTTON) {
            drag.t[0] = 2.0f * (float)dx / (float)xsize;
            drag.t[1] = -2.0f * (float)dy / (float)ysize;
            drag.t[2] = 0.0f;
            clipplane_moving = 1;
            mouse_clip_translation();
        } else if (current_button == GLUT_LEFT_BUTTON) {
            mouse_clip_rotation(&omx, &omy, &nmx, &nmy);
        }
    } else if (current_button == GLUT_LEFT_BUTTON) {
        if (shift && alt)
            z_translation(dy);
        else if (shift && ctrl)
            scaling(dy);
        else if (shift)
            xy_translation(dx, dy);
        else
            mouse_rotation(&omx, &omy, &nmx, &nmy);
    } else if (current_button == GLUT_MIDDLE_BUTTON) {
        middle_drag(dx, dy);
    }
    finish_motion();
}

void spinmotion(int x, int y)
{
    if (!start_motion(x, y))
        return;
    if (current_button == GLUT_LEFT_BUTTON) {
        drag.t[0] = drag.t[1] = drag.t[2] = 0.0f;
        identity_euler(drag.r);
        identity_euler(spinrot);
        spinmouse_rotation(&omx, &omy, &nmx, &nmy);
        spinning = 1;
    } else if (current_button == GLUT_MIDDLE_BUTTON) {
        middle_drag(nmx - omx, nmy - omy);
    }
    finish_motion();
}

void idle_spin(void)
{
    if (!firstmol || !spinning)
        return;
    apply_rotation(spinrot);
    if (mainwin)
        glutSetWindow(mainwin);
    glutPostRedisplay();
}

void Tgl_spinning(void)
{
    if (drag.spin_mode) {
        drag.spin_mode = 0;
        spinning = 0;
        glutMotionFunc(motion);
        set_idle_function(nullptr);
        logprint("Spinning stoped");
        return;
    }
    if (!actualmol) {
        logprint("No molecule loaded");
        return;
    }
    drag.spin_mode = 1;
    logprint("Left mouse to rotate/spin");
    logprint("Click spin again to stop");
    if (mainwin)
        glutSetWindow(mainwin);
    glutMotionFunc(spinmotion);
    set_idle_function(idle_spin);
}

void switch_mol(void)
{
    Mol *next = next_molecule();
    if (!next) {
        logprint("No molecule to switch with");
        return;
    }
    actualmol = next;
    actualsurf = next->firstsurf;
    update_interface_flags();
    // Flash the new current molecule: one frame with all its atoms highlighted.
    for (AtoM *a = next->firstatom; a; a = a->next)
        a->picked = 1;
    picking_mode = 1;
    drawit();
    if (actualsurf) {
        glDrawBuffer(GL_FRONT);
        glCallList(pick_mat);
        glPushMatrix();
        global_move();
        individual_move(next);
        draw_highlight_surf(actualsurf);
        glPopMatrix();
        glFlush();
        glDrawBuffer(GL_BACK);
    }
    picking_mode = 0;
    for (AtoM *a = next->firstatom; a; a = a->next)
        a->picked = 0;
}

void switch_surf(void)
{
    Mol *mol = actualmol;
    if (!mol || !mol->firstsurf || !mol->firstsurf->next) {
        logprint("No surface to switch with");
        return;
    }
    Surface *next = nullptr;
    for (Surface *s = mol->firstsurf; s; s = s->next)
        if (s == actualsurf)
            next = s->next;
    actualsurf = next ? next : mol->firstsurf;
    update_interface_flags();
    drawit();
    glDrawBuffer(GL_FRONT);
    glCallList(pick_mat);
    glPushMatrix();
    global_move();
    individual_move(mol);
    draw_highlight_surf(actualsurf);
    glPopMatrix();
    glFlush();
    glDrawBuffer(GL_BACK);
}

static void set_model_by_key(int model)
{
    if (key_commands.set_model)
        key_commands.set_model(model);
    else
        choose_model(model);
}

// The menu's quick action of a key when the menus are there, else the flag it stands for
// toggled.
static void command_or_toggle(void (*command)(void), int *flag)
{
    if (command)
        command();
    else
        *flag = !*flag;
}

void keyboard(unsigned char key, int, int)
{
    switch (key) {
        case 27:
            if (key_commands.fullscreen)
                key_commands.fullscreen();
            break;
        case 'a':
            if (key_commands.manip_all) {
                key_commands.manip_all();
            } else if (bit.manip_all) {
                reset_globals();
                bit.manip_all = 0;
            } else {
                bit.manip_all = 1;
            }
            break;
        case 'b':
            set_model_by_key(2);
            break;
        case 'd':
            command_or_toggle(key_commands.depth, &bit.depthcue);
            break;
        case 'f':
            set_model_by_key(3);
            break;
        case 'h':
            if (key_commands.help)
                key_commands.help();
            return;
        case 'i':
            command_or_toggle(key_commands.idle, &bit.tgl_idle);
            break;
        case 's':
            set_model_by_key(1);
            break;
        case 't':
            switch_mol();
            break;
        case 'w':
            set_model_by_key(0);
            break;
        default:
            return;
    }
    refresh_panels();
    post_redisplay();
}

void spec_keyboard(int key, int, int)
{
    if (key == GLUT_KEY_F1) {
        if (key_commands.help)
            key_commands.help();
        return;
    }
    if (!firstmol)
        return;
    const int mods = glutGetModifiers();
    const int ctrl = mods & GLUT_ACTIVE_CTRL, shift = mods & GLUT_ACTIVE_SHIFT,
              alt = mods & GLUT_ACTIVE_ALT;
    const float w = (float)xsize, h = (float)ysize;
    drag.t[0] = drag.t[1] = drag.t[2] = 0.0f;
    switch (key) {
        case GLUT_KEY_LEFT:
            if (ctrl)
                flip("z", -angle);
            else if (shift)
                drag.t[0] = -10.0f / w, mouse_translation();
            else
                flip("y", angle);
            break;
        case GLUT_KEY_RIGHT:
            if (ctrl)
                flip("z", angle);
            else if (shift)
                drag.t[0] = 10.0f / w, mouse_translation();
            else
                flip("y", -angle);
            break;
        case GLUT_KEY_UP:
            if (ctrl)
                sfac *= 1.04f, scale_line(xsize, ysize);
            else if (shift)
                drag.t[1] = 10.0f / h, mouse_translation();
            else if (alt)
                drag.t[2] = -20.0f / h, mouse_translation();
            else
                flip("x", angle);
            break;
        case GLUT_KEY_DOWN:
            if (ctrl)
                sfac *= 0.96f, scale_line(xsize, ysize);
            else if (shift)
                drag.t[1] = -10.0f / h, mouse_translation();
            else if (alt)
                drag.t[2] = 20.0f / h, mouse_translation();
            else
                flip("x", -angle);
            break;
        default:
            return;
    }
    post_redisplay();
}
