// ui/settings.C: the option, bond-attribute and box dialogs. Each is built once and raised
// when asked for again; "cancel" (or the window manager) destroys it.
#include "ui/settings.h"

#include "core/bondorder.h"
#include "core/bonds.h"
#include "core/box.h"
#include "core/codes.h"
#include "core/log.h"
#include "core/orvalis.h"
#include "core/view_hooks.h"
#include "interact/view_math.h"
#include "platform/glui/glui.h"
#include "render/models.h"
#include "render/scene.h"
#include "render/text.h"
#include "surface/connolly.h"
#include "ui/browser.h"
#include "ui/dialogs.h"
#include "ui/mainwin.h"
#include "ui/menu.h"
#include "ui/picking.h"
#include "ui/triangulate.h"

#include <GL/freeglut.h>

GLUI *optionglui = nullptr, *bondglui = nullptr, *boxglui = nullptr, *connollyglui = nullptr;
int w_width = 736, w_height = 736;
float zoombox = 0.0f;

static struct SettingsState {
    float previous_zoom = 0.0f;
    int box_on_live = 0; // "show box", written to the current molecule
} state;

void reset_settings_state(void) { state = SettingsState(); }
static GLUI_Spinner *box_spinners[6] = {};
enum { BOX_SHOW = 1 }; // the check box's own id (it has no code of its own)

static void redraw_main(void) { redisplay_if_open(mainwin); }

// ---- option ----

void select_option(void)
{
    GLUI *g = dialog_to_build(&optionglui, "option", winposition[0], winposition[1]);
    if (!g)
        return;
    GLUI_Panel *projection = g->add_panel("projection");
    GLUI_RadioGroup *persp =
        g->add_radiogroup_to_panel(projection, &bit.persp, OPT_PROJECTION, option_cb);
    add_radio_buttons(g, persp, {"orthogonal projection", "perspective projection"});
    GLUI_Checkbox *axes = g->add_checkbox("show x-, y-, z-axis", &bit.coord_sys);
    axes->set_alignment(GLUI_ALIGN_CENTER);

    GLUI_Panel *size = g->add_panel("window size");
    int screen_w = glutGet(GLUT_SCREEN_WIDTH), screen_h = glutGet(GLUT_SCREEN_HEIGHT);
    GLUI_Spinner *width = g->add_spinner_to_panel(size, "width ", GLUI_SPINNER_INT, &w_width);
    width->set_int_limits(16, screen_w > 0 ? screen_w : 736);
    GLUI_Spinner *height = g->add_spinner_to_panel(size, "height", GLUI_SPINNER_INT, &w_height);
    height->set_int_limits(16, screen_h > 0 ? screen_h : 736);
    g->add_button_to_panel(size, "set", OPT_SET_SIZE, option_cb);

    GLUI_Panel *fog = g->add_panel("depthcue range");
    g->add_spinner_to_panel(fog, "start", GLUI_SPINNER_FLOAT, &fogstart, OPT_FOG, option_cb);
    g->add_spinner_to_panel(fog, "end", GLUI_SPINNER_FLOAT, &fogend, OPT_FOG, option_cb);

    GLUI_Panel *text = g->add_panel("text");
    GLUI_Spinner *text_spinner = g->add_spinner_to_panel(text, "text size", GLUI_SPINNER_INT,
                                                         &text_size, OPT_TEXT_SIZE, option_cb);
    text_spinner->set_int_limits(TEXT_SIZE_MIN, TEXT_SIZE_MAX);

    GLUI_Panel *props = g->add_panel("molecular properties");
    g->add_checkbox_to_panel(props, "transparent spacefill", &bit.transparent, OPT_TRANSPARENT,
                             option_cb);
    g->add_checkbox_to_panel(props, "hide hydrogens", &bit.suppress_H, OPT_HIDE_H, option_cb);
    g->add_checkbox_to_panel(props, "backbone only", &bit.residues, OPT_BACKBONE, option_cb);
    g->add_statictext_to_panel(props, "(pdb files only)")->set_alignment(GLUI_ALIGN_RIGHT);

    GLUI_Panel *idle = g->add_panel("idle");
    g->add_checkbox_to_panel(idle, "enable GLUI idle function", &bit.tgl_idle, OPT_GLUI_IDLE,
                             option_cb);
    g->add_statictext_to_panel(idle, "makes spinners really spinning")
        ->set_alignment(GLUI_ALIGN_RIGHT);
    g->add_statictext_to_panel(idle, "(uses resources even ORVALIS is idle)")
        ->set_alignment(GLUI_ALIGN_RIGHT);
    closing_button(g, "cancel", OPT_CANCEL, option_cb);
    g->set_main_gfx_window(mainwin);
}

void option_cb(int code)
{
    Mol *mol = actualmol;
    switch (code) {
        case OPT_PROJECTION:
            in_window(mainwin, init_persp);
            break;
        case OPT_SET_SIZE:
            in_window(mainwin, [] { glutReshapeWindow(w_width, w_height); });
            break;
        case OPT_TEXT_SIZE:
            post_redisplay();
            break;
        case OPT_FOG:
            in_window(mainwin, set_fog_range);
            break;
        case OPT_TRANSPARENT:
            if (mol)
                mol->transparent = bit.transparent;
            break;
        case OPT_HIDE_H:
            if (mol)
                mol->suppress_H = bit.suppress_H;
            break;
        case OPT_BACKBONE:
            if (mol)
                mol->residues = bit.residues;
            break;
        case OPT_GLUI_IDLE:
            if (bit.tgl_idle)
                Set_glui_idle();
            else
                Set_glut_idle();
            update_logs();
            break;
        case OPT_CANCEL:
            close_dialog(&optionglui);
            return;
    }
    redraw_main();
}

// ---- bond attributes ----

static void bond_pick_button(GLUI *g, GLUI_Panel *panel, const char *name, int code)
{
    g->add_button_to_panel(panel, name, code, bond_interf_cb);
}

void bond_interf(void)
{
    GLUI *g = dialog_to_build(&bondglui, "bond attributes", winposition[0], winposition[1]);
    if (!g)
        return;
    GLUI_Panel *row = g->add_panel("", GLUI_PANEL_NONE);
    bond_pick_button(g, row, "del bond", PICK_DEL_BOND);
    g->add_column_to_panel(row, 0);
    bond_pick_button(g, row, "add bond", PICK_ADD_BOND);

    GLUI_Panel *h = g->add_panel("H-bonds");
    g->add_checkbox_to_panel(h, "show H-bonds", &bit.h_bond, BOND_SHOW_H, bond_interf_cb);
    bond_pick_button(g, h, "mod to H-bond", BOND_HYDROGEN);
    g->add_column_to_panel(h, 0);
    GLUI_Spinner *dist =
        g->add_spinner_to_panel(h, "max. distance", GLUI_SPINNER_FLOAT, &max_h_bond);
    dist->set_float_limits(0.1f, 10.0f);
    GLUI_Spinner *ang = g->add_spinner_to_panel(h, "min. angle", GLUI_SPINNER_FLOAT, &min_h_angle);
    ang->set_float_limits(0.1f, 180.0f);
    g->add_button_to_panel(h, "update H-bonds", BOND_UPDATE_H, bond_interf_cb);

    GLUI_Panel *bs = g->add_panel("ball and stick attributes");
    bond_pick_button(g, bs, "mod to single", BOND_SINGLE);
    bond_pick_button(g, bs, "mod to double", BOND_DOUBLE);
    bond_pick_button(g, bs, "mod to tripple", BOND_TRIPLE);
    g->add_checkbox_to_panel(bs, "own bond color", &bit.bond_col, BOND_OWN_COLOR, bond_interf_cb);
    GLUI_Spinner *vdw = g->add_spinner_to_panel(bs, "vdW scale-factor", GLUI_SPINNER_FLOAT,
                                                &vdW_factor, BOND_VDW_FACTOR, bond_interf_cb);
    vdw->set_float_limits(0.0f, 1.0f);
    GLUI_Spinner *thick = g->add_spinner_to_panel(bs, "bond-thickness (A)", GLUI_SPINNER_FLOAT,
                                                  &bond_factor, BOND_THICKNESS, bond_interf_cb);
    thick->set_float_limits(0.0f, 1.0f);
    GLUI_Panel *orders = g->add_panel("bond orders");
    GLUI_RadioGroup *rule =
        g->add_radiogroup_to_panel(orders, &bond_order_rule, BOND_ORDER_RULE, bond_interf_cb);
    g->add_radiobutton_to_group(rule, "valence rule");
    g->add_radiobutton_to_group(rule, "conjugation (Kekule)");
    closing_button(g, "cancel", DIALOG_CANCEL, bond_interf_cb);
}

static void start_bond_picking(int code, const char *instruction)
{
    if (mainwin > 0)
        glutSetWindow(mainwin);
    enter_pick(code, instruction);
}

static int count_bonds_of(const Mol *mol, short type)
{
    int n = 0;
    for (const Bond *b = mol->firstbond; b; b = b->next)
        n += b->type == type;
    return n;
}

// The buttons of the bond dialog that start picking, with what the status line asks for.
static const struct {
    int code;
    const char *prompt;
} bond_picks[] = {{PICK_DEL_BOND, "Del bond: pick a bond"},
                  {PICK_ADD_BOND, "Add bond: pick two atoms"},
                  {BOND_SINGLE, "change to single: pick a bond"},
                  {BOND_DOUBLE, "change to double: pick a bond"},
                  {BOND_TRIPLE, "change to triple: pick a bond"},
                  {BOND_HYDROGEN, "change to H-bond: pick a bond"}};

void bond_interf_cb(int code)
{
    for (const auto &pick : bond_picks)
        if (pick.code == code) {
            start_bond_picking(code, pick.prompt);
            return;
        }
    Mol *mol = actualmol;
    switch (code) {
        case BOND_SHOW_H:
            if (mol)
                mol->h_bond = bit.h_bond;
            break;
        case BOND_UPDATE_H:
            if (mol)
                create_Hbonds();
            break;
        case BOND_OWN_COLOR:
            if (mol)
                mol->bond_col = bit.bond_col;
            break;
        case BOND_VDW_FACTOR:
            break;
        case BOND_ORDER_RULE:
            if (mol) {
                reperceive_bond_orders();
                log_printf("%d double, %d triple bonds", count_bonds_of(mol, BOND_DOUBLE),
                           count_bonds_of(mol, BOND_TRIPLE));
                update_logs();
            }
            break;
        case BOND_THICKNESS:
            in_window(mainwin, [] {
                generate_stick_object();
                scale_line(xsize, ysize);
            });
            break;
        case DIALOG_CANCEL:
            close_dialog(&bondglui);
            return;
    }
    redraw_main();
}

// ---- box ----

static void refresh_box_controls(void)
{
    if (boxglui)
        boxglui->sync_live();
}

void box_interf(void)
{
    if (!need_molecule(actualmol))
        return;
    set_main_panel_enabled(0);
    attach_menu(truncB_menu_id);
    state.box_on_live = actualmol->box_on;
    if (raise_dialog(boxglui)) {
        refresh_box_controls();
        return;
    }
    GLUI *g = GLUI_Master.create_glui("box", 0, winposition[0], winposition[1]);
    boxglui = g;
    GLUI_Checkbox *show = g->add_checkbox("show box", &state.box_on_live, BOX_SHOW, box_interf_cb);
    show->set_alignment(GLUI_ALIGN_CENTER);
    GLUI_Spinner *cube = g->add_spinner("cubesize", GLUI_SPINNER_FLOAT, &box.cubesize);
    cube->set_float_limits(0.01f, 2.5f);
    g->add_spinner("zoom box", GLUI_SPINNER_FLOAT, &zoombox, BOX_ZOOM, box_interf_cb);
    g->add_button("update values", BOX_UPDATE, box_interf_cb);
    GLUI_Panel *limits = g->add_panel("");
    float *low[3] = {&box.x1, &box.y1, &box.z1}, *high[3] = {&box.x2, &box.y2, &box.z2};
    static const char *const low_names[3] = {"x-min", "y-min", "z-min"};
    static const char *const high_names[3] = {"x-max", "y-max", "z-max"};
    for (int i = 0; i < 3; i++)
        box_spinners[i] = g->add_spinner_to_panel(limits, low_names[i], GLUI_SPINNER_FLOAT, low[i],
                                                  BOX_LIMITS, box_interf_cb);
    g->add_column_to_panel(limits, 0);
    for (int i = 0; i < 3; i++)
        box_spinners[3 + i] = g->add_spinner_to_panel(limits, high_names[i], GLUI_SPINNER_FLOAT,
                                                      high[i], BOX_LIMITS, box_interf_cb);
    g->add_button("reset box", BOX_RESET, box_interf_cb);
    closing_button(g, "cancel", DIALOG_CANCEL, box_interf_cb);
    g->set_main_gfx_window(mainwin);
}

void box_interf_cb(int code)
{
    switch (code) {
        case BOX_SHOW:
            if (actualmol)
                actualmol->box_on = state.box_on_live;
            break;
        case BOX_LIMITS:
            box_keep_open(&box);
            refresh_box_controls();
            break;
        case BOX_ZOOM:
            if (zoombox != state.previous_zoom) {
                box_zoom(&box, zoombox - state.previous_zoom);
                state.previous_zoom = zoombox;
            }
            refresh_box_controls();
            break;
        case BOX_UPDATE:
            refresh_box_controls();
            break;
        case BOX_RESET:
            reset_box();
            zoombox = state.previous_zoom = 0.0f;
            refresh_box_controls();
            break;
        case DIALOG_CANCEL:
            close_dialog(&boxglui);
            set_main_panel_enabled(1);
            attach_menu(main_menu_id);
            return;
    }
    redraw_main();
}

// ---- connolly ----

void connolly_interf(void)
{
    if (!need_molecule(actualmol))
        return;
    GLUI *g = dialog_to_build(&connollyglui, "connolly", winposition[0], winposition[1]);
    if (!g)
        return;
    g->add_spinner("dot density", GLUI_SPINNER_FLOAT, &dot_density)
        ->set_float_limits(CONNOLLY_MIN_DOT_DENSITY, CONNOLLY_MAX_DOT_DENSITY);
    g->add_spinner("probe radius", GLUI_SPINNER_FLOAT, &probe_radius)
        ->set_float_limits(CONNOLLY_MIN_PROBE_RADIUS, CONNOLLY_MAX_PROBE_RADIUS);
    g->add_spinner("R increment", GLUI_SPINNER_FLOAT, &radius_increment);
    g->add_checkbox("burried surf", &conflag.bury);
    g->add_checkbox("long output", &conflag.lon);
    g->add_button("go", MENU_CONNOLLY, connolly_interf_cb);
    g->add_button("dot triangulate", DOT_TRIANGULATE, connolly_interf_cb);
    closing_button(g, "cancel", DIALOG_CANCEL, connolly_interf_cb);
}

void connolly_interf_cb(int code)
{
    switch (code) {
        case MENU_CONNOLLY:
            if (mainwin > 0)
                glutSetWindow(mainwin);
            connolly();
            update_logs();
            break;
        case DOT_TRIANGULATE:
            triangglui_interf();
            break;
        case DIALOG_CANCEL:
            close_dialog(&connollyglui);
            return;
    }
    redraw_main();
}

// ---- hooks ----

void install_settings_dialogs(void)
{
    add_dialog(MENU_ADJUST_BOX, box_interf);
    add_dialog(MENU_CONNOLLY, connolly_interf);
}
