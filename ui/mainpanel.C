// ui/mainpanel.C: the control panels of the interface window. The upper panel's graphics
// window is the main window, so every change there redraws the scene.
#include "ui/mainpanel.h"

#include "core/codes.h"
#include "core/log.h"
#include "core/orvalis.h"
#include "core/view_hooks.h"
#include "interact/manipulate.h"
#include "interact/view_math.h"
#include "platform/glui/glui.h"
#include "ui/dialogs.h"
#include "ui/help.h"
#include "ui/interface.h"
#include "ui/mainwin.h"
#include "ui/menu.h"
#include "ui/picking.h"
#include "ui/settings.h"

#include <GL/freeglut.h>

GLUI *mainglui_top = nullptr, *mainglui_bottom = nullptr;
int molprop_live_var = 1;

static void blank_line(GLUI *g) { g->add_statictext(""); }

static void build_top(void)
{
    GLUI *g = GLUI_Master.create_glui_subwindow(maininterfwin, GLUI_SUBWINDOW_TOP);
    mainglui_top = g;
    g->title = "main panel top"; // subwindows show no title; it names the panel in test output
    GLUI_Panel *models = g->add_panel("molecular models");
    GLUI_RadioGroup *group =
        g->add_radiogroup_to_panel(models, &molprop_live_var, MAIN_MODEL, mainglui_cb);
    add_radio_buttons(g, group, {"wire model", "sticks", "ball&sticks", "spacefill"});
    g->add_column_to_panel(models, 0);
    g->add_checkbox_to_panel(models, "multiplebonds", &bit.multiple_bonds, MAIN_MULTIPLE_BONDS,
                             mainglui_cb);
    g->add_statictext_to_panel(models, "");
    g->add_button_to_panel(models, "bond attributes", MAIN_BOND_ATTRIBUTES, mainglui_cb);

    blank_line(g);
    g->add_checkbox("manipulate all", &bit.manip_all, MAIN_MANIP_ALL, mainglui_cb);
    blank_line(g);
    GLUI_Panel *mols = g->add_panel("");
    g->add_button_to_panel(mols, "switch mol", MAIN_SWITCH_MOL, mainglui_cb);
    g->add_column_to_panel(mols, 0);
    g->add_button_to_panel(mols, "delete mol", MAIN_DELETE_MOL, mainglui_cb);
    blank_line(g);
    g->add_button("pick mol", PICK_MOL, mainglui_cb);
    blank_line(g);

    GLUI_Panel *look = g->add_panel("quality");
    GLUI_RadioGroup *q = g->add_radiogroup_to_panel(look, &quality);
    add_radio_buttons(g, q, {"high", "medium", "low"});
    g->add_column_to_panel(look, 0);
    g->add_checkbox_to_panel(look, "depthcue", &bit.depthcue);
    g->add_checkbox_to_panel(look, "texture", &bit.texture);
    g->add_checkbox_to_panel(look, "smooth line", &bit.smoothline);

    blank_line(g);
    GLUI_Panel *view = g->add_panel("");
    g->add_button_to_panel(view, "center", PICK_CENTER, mainglui_cb);
    g->add_button_to_panel(view, "reset", PANEL_RESET, mainglui_cb);
    g->add_column_to_panel(view, 0);
    g->add_button_to_panel(view, "spin", MAIN_SPIN, mainglui_cb);
    g->add_button_to_panel(view, "fullscreen", MAIN_FULLSCREEN, mainglui_cb);
    blank_line(g);
    g->add_button("option", MAIN_OPTION, mainglui_cb);
    g->set_main_gfx_window(mainwin);
}

static void build_bottom(void)
{
    GLUI *g = GLUI_Master.create_glui_subwindow(maininterfwin, GLUI_SUBWINDOW_BOTTOM);
    mainglui_bottom = g;
    g->title = "main panel bottom";
    GLUI_Panel *row = g->add_panel("");
    GLUI_Button *help = g->add_button_to_panel(row, "help", MAIN_HELP, mainglui_cb);
    help->set_w(92);
    g->add_column_to_panel(row, 0);
    GLUI_Button *info = g->add_button_to_panel(row, "info", MAIN_INFO, mainglui_cb);
    info->set_w(92);
    blank_line(g);
    g->add_button("quit", MENU_QUIT, mainglui_cb);
}

static void enable_panels(int enabled)
{
    for (GLUI *g : {mainglui_top, mainglui_bottom}) {
        if (!g)
            continue;
        if (enabled)
            g->enable();
        else
            g->disable();
    }
}

static void set_model_radio(int value)
{
    molprop_live_var = value;
    if (mainglui_top)
        mainglui_top->sync_live();
}

static void raise_interface(void)
{
    if (maininterfwin <= 0)
        return;
    int was = glutGetWindow();
    glutSetWindow(maininterfwin);
    glutShowWindow();
    glutPopWindow();
    if (was > 0)
        glutSetWindow(was);
}

void makemainglui(void)
{
    if (mainglui_top || maininterfwin <= 0)
        return;
    build_top();
    build_bottom();
    dialog_hooks.set_main_panel = enable_panels;
    menu_hooks.set_model_radio = set_model_radio;
    menu_hooks.pop_interface = raise_interface;
    glutSetWindow(maininterfwin);
}

static void choose_model_by_radio(void)
{
    switch (molprop_live_var) {
        case 0:
            Set_wire();
            break;
        case 1:
            Set_stick();
            break;
        case 2:
            Set_ball_and_stick();
            break;
        case 3:
            Set_spacefill();
            break;
    }
}

void mainglui_cb(int id)
{
    switch (id) {
        case PANEL_RESET:
            reset();
            if (actualmol)
                logprint("Reseting orientation");
            update_logs();
            break;
        case MAIN_SPIN:
            Tgl_spinning();
            update_logs();
            break;
        case PICK_CENTER:
            if (need_molecule(actualmol)) {
                logprint("Reseting rotation center");
                center();
                update_logs();
            }
            break;
        case MAIN_FULLSCREEN:
            Tgl_fullscreen();
            break;
        case MAIN_MULTIPLE_BONDS:
            if (actualmol)
                actualmol->multiple_bonds = bit.multiple_bonds;
            break;
        case MAIN_SWITCH_MOL:
            switch_mol();
            update_logs();
            break;
        case MAIN_MANIP_ALL:
            if (!bit.manip_all)
                reset_globals();
            break;
        case MAIN_DELETE_MOL:
            if (need_molecule(actualmol)) {
                logprint("Deleting molecule");
                free_mol(actualmol);
                update_interface_flags();
                update_logs();
            }
            break;
        case MAIN_MODEL:
            choose_model_by_radio();
            break;
        case MAIN_BOND_ATTRIBUTES:
            bond_interf();
            break;
        case MAIN_OPTION:
            select_option();
            break;
        case MAIN_HELP:
            help_window();
            break;
        case MAIN_INFO:
            info_window();
            break;
        case PICK_MOL: {
            int n = 0;
            for (Mol *m = firstmol; m; m = m->next)
                n++;
            if (actualmol && n >= 2)
                enter_pick(PICK_MOL, "Pick molecule");
            else
                logprint("No or one molecule loaded");
            update_logs();
            break;
        }
        case MENU_QUIT:
            Quit();
            break;
    }
    post_redisplay();
}
