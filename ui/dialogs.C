// ui/dialogs.C: the XYZ column-format question and the overwrite question. Each dialog is a
// GLUI window built when asked for and destroyed when answered; its pointer is non-null exactly
// while the window exists. Closing one from the window manager counts as "cancel" or "no".
#include "ui/dialogs.h"

#include "core/codes.h"
#include "core/orvalis.h"
#include "io/dispatch.h"
#include "platform/glui/glui.h"
#include "ui/browser.h"
#include "ui/menu.h"

#include <GL/freeglut.h>

GLUI *xyzformatglui = nullptr;
GLUI *overwrite_filegui = nullptr;
DialogHooks dialog_hooks = {nullptr, nullptr, nullptr};

static GLUI_Control *overwrite_name = nullptr;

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

static void close_dialog(GLUI **glui)
{
    if (*glui) {
        GLUI *g = *glui;
        *glui = nullptr;
        g->close();
    }
}

static int raise_dialog(GLUI *glui)
{
    if (!glui)
        return 0;
    glui->show();
    glutSetWindow(glui->get_glut_window_id());
    glutPopWindow();
    return 1;
}

// ---- xyz format ----

void xyzformat_interf(void)
{
    if (raise_dialog(xyzformatglui))
        return;
    xyzformatglui = GLUI_Master.create_glui("xyz format", 0, winposition[0], winposition[1]);
    GLUI_Panel *panel = xyzformatglui->add_panel("");
    GLUI_RadioGroup *group = xyzformatglui->add_radiogroup_to_panel(panel, &xyzformat);
    xyzformatglui->add_radiobutton_to_group(group, "%s %f %f %f");
    xyzformatglui->add_radiobutton_to_group(group, "%d %f %f %f");
    xyzformatglui->add_radiobutton_to_group(group, "%f %f %f %s");
    xyzformatglui->add_radiobutton_to_group(group, "%f %f %f %d");
    xyzformatglui->add_column_to_panel(panel, 0);
    xyzformatglui->add_statictext_to_panel(panel, "%s: atomic symbol");
    xyzformatglui->add_statictext_to_panel(panel, "%d: atomic number");
    xyzformatglui->add_statictext_to_panel(panel, "%f: xyz coordinates");
    ok_cancel(xyzformatglui, xyzformatglui_cb);
    xyzformatglui->set_close_callback(xyzformatglui_cb, DIALOG_CANCEL);
}

void xyzformatglui_cb(int code)
{
    int action = action_key;
    action_key = 0;
    close_dialog(&xyzformatglui);
    if (code == DIALOG_OK && action)
        file_select(action, xyz_ext);
}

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
