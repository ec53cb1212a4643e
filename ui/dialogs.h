// ui/dialogs.h: the small question windows between a menu entry and the file browser or the
// action itself; the pending action waits in `action_key` (ui/menu.h).
#pragma once

#include <initializer_list>

class GLUI;
class GLUI_Control; // a radio group is one (platform/glui/glui.h)
struct Mol;
struct Surface;

extern GLUI *xyzformatglui;     // "xyz format", null while closed
extern GLUI *overwrite_filegui; // "overwrite file", null while closed
extern GLUI *coef_or_matglui;   // "coeff_or_matrix", null while closed
extern GLUI *grid_or_dotglui;   // "3D-grid or map to surface", null while closed
extern GLUI *quitgui;           // "quit", null while closed
extern GLUI *vmin_vmaxglui;     // "set vmin vmax", null while closed
extern GLUI *t41contentglui;    // "t41 content", null while closed

extern int coef_or_mat_live_var; // 0 orbital coefficients, 1 density matrices
extern int grid_or_dot_live_var; // 0 map the potential onto a surface, 1 a 3-D grid
extern int mep_source_live_var;  // 0 the potential of the atomic charges, 1 of the wave function

// Parts of other windows the dialogs and selectors reach; each is null until its owner
// installs it, and then it is called.
struct DialogHooks {
    void (*set_main_panel)(int enabled);     // enable or disable the main control panel
    void (*release_snapshot)(void);          // free a captured snapshot image
    void (*set_freq_text)(const char *text); // text of the frequency dialog
};
extern DialogHooks dialog_hooks;
void set_main_panel_enabled(int enabled);
void release_snapshot_pixels(void);
void set_freq_dialog_text(const char *text);

// The framed button rows: "ok" (DIALOG_OK) and "cancel" (DIALOG_CANCEL); "yes" (DIALOG_YES)
// and "no" (DIALOG_NO). The codes go to `callback`.
void ok_cancel(GLUI *glui, void (*callback)(int));
// Destroys the window *glui points to (if any) and clears the pointer first.
void close_dialog(GLUI **glui);
// 1 when `mol` is there; else 0 after "No molecule loaded" in the log.
int need_molecule(const Mol *mol);
// A button `label` in the window that sends `code` to `callback`; closing the window sends
// the same code.
GLUI_Control *closing_button(GLUI *glui, const char *label, int code, void (*callback)(int));
// Makes `window` current; nothing while it is closed (0).
void set_window_if_open(int window);
// Asks for a redraw of `window`; nothing while it is closed (0).
void redisplay_if_open(int window);
// Runs `action` with `window` current, then makes the window that was current again (when
// there was one); nothing while `window` is closed (0).
void in_window(int window, void (*action)(void));
// Shows, selects and raises an open window; 0 when there is none (it has to be built).
int raise_dialog(GLUI *glui);
// The dialog *glui: raised when it is open (null is returned, nothing is to be built), else a
// new window titled `title` at (x, y), stored in *glui and returned to be filled.
GLUI *dialog_to_build(GLUI **glui, const char *title, int x, int y);
void yes_no(GLUI *glui, void (*callback)(int));
// One radio button per label of `group`, in order (the group's live value counts from 0).
void add_radio_buttons(GLUI *glui, GLUI_Control *group, std::initializer_list<const char *> labels);

// The column layout of XYZ files, then the browser for `action_key`.
void xyzformat_interf(void);
void xyzformatglui_cb(int code);
// "File exists! Overwrite it?" for `name`; "yes" goes on with `action_key`.
void select_overwrite_file(const char *name);
void overwrite_file_cb(int code);

// Where a density comes from (`action_key` CALC_DENSITY, CALC_SPIN, CALC_SPIN_ON_ATOM or
// CALC_ESP): a
// molecule without density matrices goes on with the coefficients at once.
void select_coeff_or_matrix(void);
void coef_or_mat_cb(int code);
// The potential (CALC_MEP) on the molecule's surface or on a grid file, of the atomic charges
// or of the wave function (CALC_ESP, after the density source).
void select_grid_or_dot(void);
void grid_or_dot_cb(int code);
// "Are you sure you want to quit?"; "ok" removes the temporary files and ends the program.
void select_quit(void);
void quit_cb(int code);
// The value range of the property mapped onto `sp`.
void set_vmin_vmax(Surface *sp);
// The field to read from an ADF grid file (t41cont); "ok" opens the browser for action_key.
void t41content_interf(void);
void t41content_cb(int code);
void vmin_vmax_cb(int code);

// Hands the menu's dialog codes (density source, potential target, quit) and the range dialog
// of mapped surfaces to this unit; other codes go to the hook installed before.
void install_dialog_hooks(void);
void reset_dialogs_state(void); // start values of the unit's state (start-up and tests)
