// ui/dialogs.h: the small question windows between a menu entry and the file browser or the
// action itself; the pending action waits in `action_key` (ui/menu.h).
#pragma once

class GLUI;

extern GLUI *xyzformatglui;     // "xyz format", null while closed
extern GLUI *overwrite_filegui; // "overwrite file", null while closed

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
void yes_no(GLUI *glui, void (*callback)(int));

// The column layout of XYZ files, then the browser for `action_key`.
void xyzformat_interf(void);
void xyzformatglui_cb(int code);
// "File exists! Overwrite it?" for `name`; "yes" goes on with `action_key`.
void select_overwrite_file(const char *name);
void overwrite_file_cb(int code);
