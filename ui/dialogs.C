// ui/dialogs.C: the questions between a menu entry and the file browser or the action: XYZ
// column format, overwrite, density source, potential target, quit and the value range of a
// mapped surface. Each dialog is a GLUI window built when asked for and destroyed when
// answered; its pointer is non-null exactly while the window exists. Closing one from the
// window manager counts as "cancel" or "no" ("ok" for the range, which has no cancel).
#include "ui/dialogs.h"

#include "core/codes.h"
#include "core/log.h"
#include "core/orvalis.h"
#include "core/view_hooks.h"
#include "io/dispatch.h"
#include "platform/glui/glui.h"
#include "platform/mui/mui.h"
#include "qc/adfgrid.h"
#include "qc/calc.h"
#include "qc/evaluate.h"
#include "surface/connolly.h"
#include "surface/surflist.h"
#include "ui/browser.h"
#include "ui/interface.h"
#include "ui/mainwin.h"
#include "ui/menu.h"
#include "ui/picking.h"

#include <GL/freeglut.h>
#include <cstdlib>
#include <unistd.h>

GLUI *xyzformatglui = nullptr;
GLUI *overwrite_filegui = nullptr;
GLUI *coef_or_matglui = nullptr;
GLUI *grid_or_dotglui = nullptr;
GLUI *quitgui = nullptr;
GLUI *vmin_vmaxglui = nullptr;
GLUI *t41contentglui = nullptr;
int coef_or_mat_live_var = 0;
int grid_or_dot_live_var = 0;
int mep_source_live_var = 0;
static struct DialogsState {
    int esp_on_grid = 0; // the exact potential goes onto a grid file (else onto a surface)
    // The range dialog's spinners edit copies, written to the surface while it is still in a
    // molecule's list, so a surface removed while the dialog is open is never written to.
    Surface *range_surface = nullptr;
    float vmin_live = 0.0f, vmax_live = 0.0f;
} state;
DialogHooks dialog_hooks = {nullptr, nullptr, nullptr};

static GLUI_Control *overwrite_name = nullptr;

void reset_dialogs_state(void) { state = DialogsState(); }

void set_main_panel_enabled(int enabled)
{
    if (dialog_hooks.set_main_panel)
        dialog_hooks.set_main_panel(enabled);
}

void release_snapshot_pixels(void)
{
    if (dialog_hooks.release_snapshot)
        dialog_hooks.release_snapshot();
}

void set_freq_dialog_text(const char *text)
{
    if (dialog_hooks.set_freq_text)
        dialog_hooks.set_freq_text(text);
}

static void button_row(GLUI *glui, const char *first, int first_code, const char *second,
                       int second_code, void (*callback)(int))
{
    GLUI_Panel *row = glui->add_panel("");
    glui->add_button_to_panel(row, first, first_code, callback);
    glui->add_column_to_panel(row, 0);
    glui->add_button_to_panel(row, second, second_code, callback);
}

void ok_cancel(GLUI *glui, void (*callback)(int))
{
    button_row(glui, "ok", DIALOG_OK, "cancel", DIALOG_CANCEL, callback);
}

void yes_no(GLUI *glui, void (*callback)(int))
{
    button_row(glui, "yes", DIALOG_YES, "no", DIALOG_NO, callback);
}

void add_radio_buttons(GLUI *glui, GLUI_Control *group, std::initializer_list<const char *> labels)
{
    for (const char *label : labels)
        glui->add_radiobutton_to_group(group, label);
}

void close_dialog(GLUI **glui)
{
    if (*glui) {
        GLUI *g = *glui;
        *glui = nullptr;
        g->close();
    }
}

int need_molecule(const Mol *mol)
{
    if (mol)
        return 1;
    logprint("No molecule loaded");
    update_logs();
    return 0;
}

GLUI_Control *closing_button(GLUI *glui, const char *label, int code, void (*callback)(int))
{
    GLUI_Control *button = glui->add_button(label, code, callback);
    glui->set_close_callback(callback, code);
    return button;
}

void set_window_if_open(int window)
{
    if (window > 0)
        glutSetWindow(window);
}

void redisplay_if_open(int window)
{
    if (window > 0)
        glutPostWindowRedisplay(window);
}

void in_window(int window, void (*action)(void))
{
    if (window <= 0)
        return;
    const int was = glutGetWindow();
    glutSetWindow(window);
    action();
    if (was > 0)
        glutSetWindow(was);
}

int raise_dialog(GLUI *glui)
{
    if (!glui)
        return 0;
    glui->show();
    glutSetWindow(glui->get_glut_window_id());
    glutPopWindow();
    return 1;
}

GLUI *dialog_to_build(GLUI **glui, const char *title, int x, int y)
{
    if (raise_dialog(*glui))
        return nullptr;
    *glui = GLUI_Master.create_glui(title, 0, x, y);
    return *glui;
}

// ---- xyz format ----

void xyzformat_interf(void)
{
    if (!dialog_to_build(&xyzformatglui, "xyz format", winposition[0], winposition[1]))
        return;
    GLUI_Panel *panel = xyzformatglui->add_panel("");
    GLUI_RadioGroup *group = xyzformatglui->add_radiogroup_to_panel(panel, &xyzformat);
    add_radio_buttons(xyzformatglui, group,
                      {"%s %f %f %f", "%d %f %f %f", "%f %f %f %s", "%f %f %f %d"});
    xyzformatglui->add_column_to_panel(panel, 0);
    xyzformatglui->add_statictext_to_panel(panel, "%s: atomic symbol");
    xyzformatglui->add_statictext_to_panel(panel, "%d: atomic number");
    xyzformatglui->add_statictext_to_panel(panel, "%f: xyz coordinates");
    ok_cancel(xyzformatglui, xyzformatglui_cb);
    xyzformatglui->set_close_callback(xyzformatglui_cb, DIALOG_CANCEL);
}

// The two questions asked before the browser (XYZ columns, TAPE41 content): closed, then the
// browser opens for the waiting action with `extensions` when the answer was "ok".
static void answered_before_browser(GLUI **glui, int code, const char **extensions)
{
    int action = action_key;
    action_key = 0;
    close_dialog(glui);
    if (code == DIALOG_OK && action)
        file_select(action, extensions);
}

void xyzformatglui_cb(int code) { answered_before_browser(&xyzformatglui, code, xyz_ext); }

// ---- overwrite file ----

void select_overwrite_file(const char *name)
{
    set_main_panel_enabled(0);
    if (raise_dialog(overwrite_filegui)) {
        overwrite_name->set_name(name);
        return;
    }
    overwrite_filegui =
        GLUI_Master.create_glui("overwrite file", 0, winposition[0] + 15, winposition[1] + 385);
    overwrite_name = overwrite_filegui->add_statictext(name);
    overwrite_filegui->add_statictext("");
    overwrite_filegui->add_statictext("File exists! Overwrite it?");
    yes_no(overwrite_filegui, overwrite_file_cb);
    overwrite_filegui->set_close_callback(overwrite_file_cb, DIALOG_NO);
}

void overwrite_file_cb(int code)
{
    close_dialog(&overwrite_filegui);
    overwrite_name = nullptr;
    if (code != DIALOG_YES) {
        set_main_panel_enabled(1);
        release_snapshot_pixels();
        action_key = 0;
        return;
    }
    const FileOperation *op = find_file_operation(action_key);
    if (!op)
        return;
    if (op->kind == OP_GRID) {
        confirm_file_operation(action_key); // the job-priority step clears action_key
        return;
    }
    if (op->kind == OP_WRITE || op->kind == OP_RENDER) {
        confirm_file_operation(action_key);
        set_main_panel_enabled(1);
        action_key = 0;
    }
}

// ---- density source ----

static int has_density_matrices(const Mol *mol)
{
    return mol && (mol->alphaDensity || mol->betaDensity);
}

void select_coeff_or_matrix(void)
{
    if (!has_density_matrices(actualmol)) {
        datasource = DS_COEFFICIENTS;
        coef_or_mat_cb(DIALOG_OK);
        return;
    }
    // The source follows the radio button shown, whatever a molecule without matrices left.
    datasource = coef_or_mat_live_var == 1 ? DS_DENSITY_MATRIX : DS_COEFFICIENTS;
    set_main_panel_enabled(0);
    if (!dialog_to_build(&coef_or_matglui, "coeff_or_matrix", winposition[0] + 120,
                         winposition[1] + 370))
        return;
    GLUI_Panel *panel = coef_or_matglui->add_panel("");
    coef_or_matglui->add_statictext_to_panel(panel, "Choose the data for the density");
    GLUI_RadioGroup *group =
        coef_or_matglui->add_radiogroup(&coef_or_mat_live_var, 0, coef_or_mat_cb);
    add_radio_buttons(coef_or_matglui, group,
                      {"Use the MO-coefficients", "Use the density-matrices"});
    ok_cancel(coef_or_matglui, coef_or_mat_cb);
    coef_or_matglui->set_close_callback(coef_or_mat_cb, DIALOG_CANCEL);
}

void coef_or_mat_cb(int code)
{
    if (code == 0) { // the radio group
        datasource = coef_or_mat_live_var == 1 ? DS_DENSITY_MATRIX : DS_COEFFICIENTS;
        return;
    }
    int action = action_key;
    close_dialog(&coef_or_matglui);
    if (code == DIALOG_OK && (action == CALC_DENSITY || action == CALC_SPIN)) {
        file_select(action, macu_ext); // the grid computation keeps action_key
        return;
    }
    if (code == DIALOG_OK && action == CALC_SPIN_ON_ATOM) {
        spin_on_atoms();
        post_redisplay();
    }
    if (code == DIALOG_OK && action == CALC_ESP) {
        if (state.esp_on_grid) {
            file_select(CALC_ESP, macu_ext);
        } else {
            action_key = 0;
            set_main_panel_enabled(1);
            pick_surface(CALC_ESP);
            post_redisplay();
        }
        return;
    }
    action_key = 0;
    set_main_panel_enabled(1);
}

// ---- potential target ----

// The potential on the current molecule's only surface; with several, the user picks one.
static void mep_on_surface(void)
{
    action_key = 0;
    set_main_panel_enabled(1);
    pick_surface(CALC_MEP);
    post_redisplay();
}

void select_grid_or_dot(void)
{
    set_main_panel_enabled(0);
    if (!dialog_to_build(&grid_or_dotglui, "3D-grid or map to surface", winposition[0],
                         winposition[1]))
        return;
    GLUI_Panel *panel = grid_or_dotglui->add_panel("");
    grid_or_dotglui->add_statictext_to_panel(panel, "Calculate the MEP");
    GLUI_RadioGroup *group = grid_or_dotglui->add_radiogroup(&grid_or_dot_live_var);
    add_radio_buttons(grid_or_dotglui, group, {"map to surface", "3D-grid"});
    GLUI_Panel *source = grid_or_dotglui->add_panel("");
    grid_or_dotglui->add_statictext_to_panel(source, "The potential of");
    GLUI_RadioGroup *of = grid_or_dotglui->add_radiogroup_to_panel(source, &mep_source_live_var);
    add_radio_buttons(grid_or_dotglui, of, {"the atomic charges", "the wave function"});
    ok_cancel(grid_or_dotglui, grid_or_dot_cb);
    grid_or_dotglui->set_close_callback(grid_or_dot_cb, DIALOG_CANCEL);
}

void grid_or_dot_cb(int code)
{
    int action = action_key;
    close_dialog(&grid_or_dotglui);
    if (code != DIALOG_OK || action != CALC_MEP) {
        action_key = 0;
        set_main_panel_enabled(1);
        return;
    }
    if (mep_source_live_var == 1) {
        // The exact potential: the density source first (at once without density matrices).
        state.esp_on_grid = grid_or_dot_live_var == 1;
        action_key = CALC_ESP;
        select_coeff_or_matrix();
        return;
    }
    if (grid_or_dot_live_var == 1)
        file_select(CALC_MEP, macu_ext);
    else
        mep_on_surface();
}

// ---- quit ----

// The scratch directories this run made for the outside programs, with what is in them;
// nothing else in $TMPDIR is ours to delete.
static void remove_temporary_files(void)
{
    remove_connolly_files();
    remove_adf_files();
}

// Destroys a window without its close callback, which would end the program or cancel.
static void destroy_window(int *window)
{
    int w = *window;
    *window = 0;
    if (w <= 0)
        return;
    muiForgetWindow(w);
    glutSetWindow(w);
    glutCloseFunc(nullptr);
    glutDestroyWindow(w);
}

static void end_program(int) { exit(0); }

void select_quit(void)
{
    if (!dialog_to_build(&quitgui, "quit", winposition[0] + 240, winposition[1] + 300))
        return;
    GLUI_Panel *panel = quitgui->add_panel("");
    quitgui->add_statictext_to_panel(panel, "Are you sure you want to quit?");
    ok_cancel(quitgui, quit_cb);
    quitgui->set_close_callback(quit_cb, DIALOG_CANCEL);
}

void quit_cb(int code)
{
    close_dialog(&quitgui);
    if (code != DIALOG_OK)
        return;
    remove_temporary_files();
    destroy_window(&filewin);
    destroy_window(&freqwin);
    destroy_window(&orbwin);
    destroy_window(&maininterfwin);
    destroy_window(&mainwin);
    // The window system processes the destruction before the timer runs.
    glutTimerFunc(1, end_program, 0);
}

// ---- value range ----

enum { RANGE_OK = 0, RANGE_VMAX = 1, RANGE_VMIN = 2 };

static GLUI_Spinner *vmin_spinner = nullptr, *vmax_spinner = nullptr;

static Surface *live_range_surface(void)
{
    return state.range_surface && surface_owner(state.range_surface) ? state.range_surface
                                                                     : nullptr;
}

void set_vmin_vmax(Surface *sp)
{
    if (!sp)
        return;
    state.range_surface = sp;
    state.vmin_live = sp->vmin;
    state.vmax_live = sp->vmax;
    if (raise_dialog(vmin_vmaxglui)) {
        vmax_spinner->set_float_val(state.vmax_live);
        vmin_spinner->set_float_val(state.vmin_live);
        return;
    }
    vmin_vmaxglui = GLUI_Master.create_glui("set vmin vmax", 0, winposition[0], winposition[1]);
    GLUI_Panel *panel = vmin_vmaxglui->add_panel("");
    vmin_vmaxglui->add_statictext_to_panel(panel, "set vmin vmax");
    vmax_spinner = vmin_vmaxglui->add_spinner("vmax", GLUI_SPINNER_FLOAT, &state.vmax_live,
                                              RANGE_VMAX, vmin_vmax_cb);
    vmin_spinner = vmin_vmaxglui->add_spinner("vmin", GLUI_SPINNER_FLOAT, &state.vmin_live,
                                              RANGE_VMIN, vmin_vmax_cb);
    vmin_vmaxglui->add_button("ok", RANGE_OK, vmin_vmax_cb);
    vmin_vmaxglui->set_close_callback(vmin_vmax_cb, RANGE_OK);
    vmin_vmaxglui->set_main_gfx_window(mainwin);
}

void vmin_vmax_cb(int code)
{
    Surface *sp = live_range_surface();
    if (sp) {
        sp->vmax = state.vmax_live;
        sp->vmin = state.vmin_live;
    }
    if (code != RANGE_OK) {
        post_redisplay();
        return;
    }
    close_dialog(&vmin_vmaxglui);
    vmin_spinner = vmax_spinner = nullptr;
    state.range_surface = nullptr;
    post_redisplay();
    if (!sp)
        return;
    logprint("");
    logprint("Mapping grid values:");
    log_printf("vmin = %f", sp->vmin);
    log_printf("vmax = %f", sp->vmax);
    update_logs();
}

// ---- ADF grid content ----

void t41content_interf(void)
{
    if (!dialog_to_build(&t41contentglui, "t41 content", winposition[0], winposition[1]))
        return;
    GLUI_Panel *panel = t41contentglui->add_panel("");
    GLUI_EditText *field =
        t41contentglui->add_edittext_to_panel(panel, "tape41 content", GLUI_EDITTEXT_TEXT, t41cont);
    field->set_w(200);
    t41contentglui->add_column_to_panel(panel, 0);
    t41contentglui->add_statictext_to_panel(panel, "enter:");
    t41contentglui->add_statictext_to_panel(panel, "\"Density\",");
    t41contentglui->add_statictext_to_panel(panel, "\"Spin\" if A and B density present");
    t41contentglui->add_statictext_to_panel(panel, "or the orbital e.g. \"SCF_B2\"");
    t41contentglui->add_statictext_to_panel(panel, "(check the tape41 file!)");
    ok_cancel(t41contentglui, t41content_cb);
    t41contentglui->set_close_callback(t41content_cb, DIALOG_CANCEL);
}

void t41content_cb(int code) { answered_before_browser(&t41contentglui, code, t41_ext); }

// ---- hooks ----

void install_dialog_hooks(void)
{
    add_dialog(CALC_DENSITY, select_coeff_or_matrix);
    add_dialog(CALC_SPIN, select_coeff_or_matrix);
    add_dialog(CALC_SPIN_ON_ATOM, select_coeff_or_matrix);
    add_dialog(CALC_MEP, select_grid_or_dot);
    add_dialog(MENU_QUIT, select_quit);
    surface_view_hooks.set_vmin_vmax = set_vmin_vmax;
}
