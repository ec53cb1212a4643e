// ui/surface_panel.C: the surface panel and its sub-panels. Every control is bound to a live
// variable or calls back with its code. The plane panel edits copies of the cut plane's centre
// and angles, written into the current molecule's cut plane when a spinner changes: the plane
// is released with its grid, and a control must never write into a plane that is gone.
#include "ui/surface_panel.h"

#include "core/codes.h"
#include "core/log.h"
#include "core/orvalis.h"
#include "core/view_hooks.h"
#include "interact/manipulate.h"
#include "interact/view_math.h"
#include "io/dispatch.h"
#include "platform/glui/glui.h"
#include "surface/cubes.h"
#include "surface/cutplane.h"
#include "surface/grid.h"
#include "surface/surflist.h"
#include "ui/browser.h"
#include "ui/dialogs.h"
#include "ui/mainwin.h"
#include "ui/menu.h"
#include "ui/picking.h"
#include "ui/triangulate.h"

#include <GL/freeglut.h>

// Units that may be missing from a build: their controls say so.

GLUI *surfaceglui = nullptr, *dotsldglui = nullptr, *surf_optglui = nullptr, *planeglui = nullptr,
     *projectglui = nullptr;
GLUI_RadioGroup *format_rbgrp = nullptr;
int projectaxis = 0;
float plane_trans = 0.0f;

static struct SurfacePanelState {
    float plane_centre_live[3] = {0.0f, 0.0f, 0.0f};
    float plane_alpha_live = 0.0f, plane_beta_live = 0.0f;
    float old_plane_trans = 0.0f; // the grid-plane control at its last step
} state;

void reset_surface_panel_state(void) { state = SurfacePanelState(); }

// Shows a panel that exists, makes it current and raises it; 0 when it has to be built.
static void back_to_main_window(void)
{
    if (mainwin > 0)
        glutSetWindow(mainwin);
}

// The copies the plane panel edits, from the current molecule's cut plane.
static void load_plane_copies(void)
{
    const Cutplane *plane = actualmol ? actualmol->plane : nullptr;
    if (!plane)
        return;
    for (int i = 0; i < 3; i++)
        state.plane_centre_live[i] = plane->a[i];
    state.plane_alpha_live = plane->alpha;
    state.plane_beta_live = plane->beta;
}

void refresh_surface_panels(void)
{
    if (planeglui)
        load_plane_copies();
    GLUI_Master.sync_live_all();
}

// ---- the surface panel ----

void makesurfaceglui(void)
{
    GLUI *g = dialog_to_build(&surfaceglui, "surface", winposition[0], winposition[1]);
    if (!g)
        return;
    GLUI_Panel *grid = g->add_panel("grid");
    g->add_button_to_panel(grid, "load", GRID_LOAD, surfaceglui_cb);
    g->add_button_to_panel(grid, "add", GRID_ADD, surfaceglui_cb);
    g->add_button_to_panel(grid, "unload", GRID_UNLOAD, surfaceglui_cb);
    g->add_button_to_panel(grid, "subtract", GRID_SUBTRACT, surfaceglui_cb);
    format_rbgrp = g->add_radiogroup_to_panel(grid, &grid_file_type);
    add_radio_buttons(g, format_rbgrp, {"macu", "gaussian cube", "adf tape41"});
    g->add_checkbox_to_panel(grid, "both signs", &bit.both_signs);
    g->add_checkbox_to_panel(grid, "add surface", &bit.addsurf);
    g->add_spinner_to_panel(grid, "V-min", GLUI_SPINNER_FLOAT, &cubemin);
    g->add_spinner_to_panel(grid, "V-max", GLUI_SPINNER_FLOAT, &cubemax);
    g->add_spinner_to_panel(grid, "cutoff", GLUI_SPINNER_FLOAT, &cutoff);
    g->add_button_to_panel(grid, "reset", PANEL_RESET, surfaceglui_cb);

    g->add_column(1);
    GLUI_Panel *surf = g->add_panel("surfaces");
    g->add_button_to_panel(surf, "pick surface", PICK_SURFACE, surfaceglui_cb);
    g->add_button_to_panel(surf, "switch surface", SURF_SWITCH, surfaceglui_cb);
    g->add_button_to_panel(surf, "create surface", SURF_CREATE, surfaceglui_cb);
    g->add_button_to_panel(surf, "delete surface", SURF_DELETE, surfaceglui_cb);
    g->add_button_to_panel(surf, "grid value", SURF_GRID_VALUE, surfaceglui_cb);
    g->add_button_to_panel(surf, "project", SURF_PROJECT, surfaceglui_cb);
    g->add_button_to_panel(surf, "planes", SURF_PLANES, surfaceglui_cb);
    g->add_button_to_panel(surf, "del projection", SURF_DEL_PROJECTION, surfaceglui_cb);
    GLUI_RadioGroup *legend = g->add_radiogroup_to_panel(surf, &maplegend);
    add_radio_buttons(
        g, legend,
        {"map color legend off", "show surface map color legend", "show plane map color legend"});
    g->add_button_to_panel(surf, "surface option", SURF_OPTIONS, surfaceglui_cb);
    g->add_button_to_panel(surf, "dot/sld", SURF_DOTSLD, surfaceglui_cb);
    g->add_checkbox_to_panel(surf, "surface clip", &bit.surf_clip, SURF_CLIP, surfaceglui_cb);
    g->add_checkbox_to_panel(surf, "move rot clip", &clip_move_rot);
    closing_button(g, "cancel", DIALOG_CANCEL, surfaceglui_cb);
    g->set_main_gfx_window(mainwin);
}

static void read_grid(int code)
{
    switch (grid_file_type) {
        case 1:
            file_select(code, gcube_ext);
            break;
        case 2:
            action_key = code;
            t41content_interf();
            break;
        default:
            file_select(code, macu_ext);
            break;
    }
}

static void save_surface_file(int code, const char **extensions)
{
    action_key = code;
    file_select(code, extensions);
}

void surfaceglui_cb(int code)
{
    switch (code) {
        case DIALOG_CANCEL:
            close_dialog(&planeglui);
            close_dialog(&dotsldglui);
            close_dialog(&projectglui);
            close_dialog(&surf_optglui);
            clip_move_rot = 0;
            format_rbgrp = nullptr;
            close_dialog(&surfaceglui);
            return;
        case PLANE_CANCEL:
            close_dialog(&planeglui);
            return;
        case DOTSLD_CANCEL:
            close_dialog(&dotsldglui);
            return;
        case SURF_OPT_CANCEL:
            close_dialog(&surf_optglui);
            return;
    }
    if (!need_molecule(actualmol))
        return;
    Mol *mol = actualmol;
    switch (code) {
        case GRID_LOAD:
            bit.both_signs = 0;
            GLUI_Master.sync_live_all();
            read_grid(code);
            break;
        case GRID_ADD:
        case GRID_SUBTRACT:
            read_grid(code);
            break;
        case GRID_UNLOAD:
            free_3D(mol);
            break;
        case PANEL_RESET:
            cubemin = mol->got_macufile ? mol->cubemin : 0.0f;
            cubemax = mol->got_macufile ? mol->cubemax : 0.0f;
            cutoff = 0.0f;
            GLUI_Master.sync_live_all();
            break;
        case PICK_SURFACE:
            enter_pick(PICK_SURFACE, "Pick surface");
            break;
        case SURF_SWITCH:
            switch_surf();
            update_interface_flags();
            break;
        case SURF_CREATE:
            cubes();
            update_interface_flags();
            break;
        case SURF_DELETE:
            del_actualsurf(actualsurf);
            update_interface_flags();
            break;
        case SURF_GRID_VALUE:
            pick_surface(SURF_GRID_VALUE);
            update_interface_flags();
            break;
        case SURF_PROJECT:
            makeprojectglui();
            break;
        case SURF_PLANES:
            if (!mol->plane) {
                logprint("No grid data loaded");
                update_logs();
                break;
            }
            makeplaneglui();
            break;
        case SURF_DEL_PROJECTION:
            free_projection();
            break;
        case SURF_OPTIONS:
            makesurf_optglui();
            break;
        case SURF_DOTSLD:
            makedotsldglui();
            break;
        case SURF_CLIP:
            if (actualsurf)
                actualsurf->surf_clip = bit.surf_clip;
            break;
        // The surface files' extensions are those of their rows in the dispatcher's table.
        case LOAD_MS:
        case LOAD_SLD:
        case LOAD_DOTS_WITH_VALUE:
            file_select(code, find_file_operation(code)->ext);
            break;
        case SAVE_MS:
        case SAVE_SLD:
        case SAVE_DOTS_WITH_VALUE:
            save_surface_file(code, find_file_operation(code)->ext);
            break;
        case DOT_TRIANGULATE:
            triangglui_interf();
            break;
    }
    post_redisplay();
}

// ---- dot/sld ----

void makedotsldglui(void)
{
    GLUI *g = dialog_to_build(&dotsldglui, "dot/sld", winposition[0] + 350, winposition[1] + 450);
    if (!g)
        return;
    g->add_button("load ms", LOAD_MS, surfaceglui_cb);
    g->add_button("load sld", LOAD_SLD, surfaceglui_cb);
    g->add_button("load dots with value", LOAD_DOTS_WITH_VALUE, surfaceglui_cb);
    g->add_button("save ms", SAVE_MS, surfaceglui_cb);
    g->add_button("save sld", SAVE_SLD, surfaceglui_cb);
    g->add_button("save dots with value", SAVE_DOTS_WITH_VALUE, surfaceglui_cb);
    g->add_button("dot triangulate", DOT_TRIANGULATE, surfaceglui_cb);
    closing_button(g, "cancel", DOTSLD_CANCEL, surfaceglui_cb);
}

// ---- surface options ----

void makesurf_optglui(void)
{
    GLUI *g = dialog_to_build(&surf_optglui, "surface options", winposition[0] + 350,
                              winposition[1] + 450);
    if (!g)
        return;
    g->add_checkbox("transparent", &bit.surf_transp, SURF_OPT_TRANSPARENT, surf_optglui_cb);
    g->add_checkbox("dots", &bit.dot_surf, SURF_OPT_DOTS, surf_optglui_cb);
    g->add_checkbox("chickenwire", &bit.chickenwire, SURF_OPT_CHICKENWIRE, surf_optglui_cb);
    g->add_checkbox("flatshade", &bit.flatshade, SURF_OPT_FLATSHADE, surf_optglui_cb);
    closing_button(g, "cancel", SURF_OPT_CANCEL, surfaceglui_cb);
    g->set_main_gfx_window(mainwin);
}

void surf_optglui_cb(int code)
{
    switch (code) {
        case SURF_OPT_TRANSPARENT:
            Set_surf_transp();
            break;
        case SURF_OPT_DOTS:
            Set_dot_surface();
            break;
        case SURF_OPT_CHICKENWIRE:
            Set_chickenwire();
            break;
        case SURF_OPT_FLATSHADE:
            Set_flatshade();
            break;
        default:
            return;
    }
    GLUI_Master.sync_live_all();
    post_redisplay();
}

// ---- plane ----

void makeplaneglui(void)
{
    load_plane_copies();
    GLUI *g = dialog_to_build(&planeglui, "plane", winposition[0] + 200, winposition[1] + 350);
    if (!g)
        return;
    GLUI_Panel *which = g->add_panel("");
    GLUI_RadioGroup *axis = g->add_radiogroup_to_panel(which, &cubeplane_axis);
    add_radio_buttons(g, axis, {"x-axis", "y-axis", "z-axis", "def. plane:"});
    g->add_statictext_to_panel(which, "      plane center position:");
    static const char *const names[3] = {"x", "y", "z"};
    for (int i = 0; i < 3; i++)
        g->add_spinner_to_panel(which, names[i], GLUI_SPINNER_FLOAT, &state.plane_centre_live[i],
                                PLANE_SET_CUTPLANE, planeglui_cb);
    g->add_checkbox("show plane", &bit.cubeplanes, PLANE_SHOW, planeglui_cb);
    g->add_column(1);
    GLUI_Panel *turn = g->add_panel("");
    g->add_statictext_to_panel(turn, "rotate around:");
    GLUI_Spinner *alpha =
        g->add_spinner_to_panel(turn, "y-axis", GLUI_SPINNER_FLOAT, &state.plane_alpha_live,
                                PLANE_SET_CUTPLANE, planeglui_cb);
    alpha->set_float_limits(0.0f, 360.0f, GLUI_LIMIT_WRAP);
    GLUI_Spinner *beta =
        g->add_spinner_to_panel(turn, "z-axis", GLUI_SPINNER_FLOAT, &state.plane_beta_live,
                                PLANE_SET_CUTPLANE, planeglui_cb);
    beta->set_float_limits(0.0f, 360.0f, GLUI_LIMIT_WRAP);
    g->add_translation("move axis plane", GLUI_TRANSLATION_Z, &plane_trans, PLANE_MOVE,
                       planeglui_cb);
    g->add_button("reset position", PANEL_RESET, planeglui_cb);
    closing_button(g, "cancel", PLANE_CANCEL, surfaceglui_cb);
    g->set_main_gfx_window(mainwin);
}

static void place_cutplane(Mol *mol)
{
    if (mol->plane && mol->cube_value)
        set_cutplane(mol);
}

// One step of the shown grid plane: +1 when the control moved up since the last call.
static void step_plane(Mol *mol)
{
    int *index = nullptr, n = 0;
    switch (cubeplane_axis) {
        case 0:
            index = &mol->plane_ix;
            n = mol->box.nx;
            break;
        case 1:
            index = &mol->plane_iy;
            n = mol->box.ny;
            break;
        case 2:
            index = &mol->plane_iz;
            n = mol->box.nz;
            break;
    }
    if (index) {
        int i = *index + (plane_trans > state.old_plane_trans ? 1 : -1);
        if (i > n - 1)
            i = n - 1;
        if (i < 0)
            i = 0;
        *index = i;
    }
    state.old_plane_trans = plane_trans;
}

static void reset_planes(Mol *mol)
{
    const Box &b = mol->box;
    mol->plane_ix = b.nx / 2;
    mol->plane_iy = b.ny / 2;
    mol->plane_iz = b.nz / 2;
    if (Cutplane *plane = mol->plane) {
        plane->alpha = plane->beta = 0.0f;
        const float lo[3] = {b.x1, b.y1, b.z1}, hi[3] = {b.x2, b.y2, b.z2};
        const int n[3] = {b.nx, b.ny, b.nz};
        for (int i = 0; i < 3; i++)
            plane->a[i] =
                n[i] > 1 ? lo[i] + (hi[i] - lo[i]) / (n[i] - 1) * (n[i] - 1) / 2.0f : lo[i];
        place_cutplane(mol);
    }
    load_plane_copies();
    GLUI_Master.sync_live_all();
}

void planeglui_cb(int code)
{
    Mol *mol = actualmol;
    if (!mol)
        return;
    switch (code) {
        case PANEL_RESET:
            reset_planes(mol);
            break;
        case PLANE_SHOW:
            mol->cubeplanes = bit.cubeplanes;
            break;
        case PLANE_MOVE:
            step_plane(mol);
            break;
        case PLANE_SET_CUTPLANE:
            if (Cutplane *plane = mol->plane) {
                for (int i = 0; i < 3; i++)
                    plane->a[i] = state.plane_centre_live[i];
                plane->alpha = state.plane_alpha_live;
                plane->beta = state.plane_beta_live;
                place_cutplane(mol);
            }
            break;
    }
    post_redisplay();
}

// ---- project ----

void makeprojectglui(void)
{
    GLUI *g = dialog_to_build(&projectglui, "project", winposition[0] + 350, winposition[1] + 450);
    if (!g)
        return;
    GLUI_RadioGroup *axis = g->add_radiogroup(&projectaxis);
    add_radio_buttons(g, axis, {"x-axis", "y-axis", "z-axis"});
    g->add_button("go", SURF_PROJECT, projectglui_cb);
    closing_button(g, "cancel", DIALOG_CANCEL, projectglui_cb);
}

void projectglui_cb(int code)
{
    if (code == DIALOG_CANCEL) {
        close_dialog(&projectglui);
        return;
    }
    if (code != SURF_PROJECT)
        return;
    project_macu(projectaxis);
    update_logs();
    back_to_main_window();
    post_redisplay();
}

// ---- hooks ----

void install_surface_panel(void)
{
    add_dialog(MENU_SURFACE, makesurfaceglui);
    view_hooks.refresh_panels = refresh_surface_panels;
}
