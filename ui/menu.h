// ui/menu.h: the main pop-up menu on the right mouse button, the short menus that replace it
// while some dialogs are open, and the quick actions shared with the keyboard and the panels.
#pragma once

extern int action_key; // operation remembered by the menus and dialogs; 0 when none
extern int main_menu_id, truncF_menu_id, truncC_menu_id, truncB_menu_id;

// Windows and modes of other units that the menu opens; each is null until its owner installs
// it. An entry whose hook is missing shows "not available in this version".
struct MenuHooks {
    void (*open_dialog)(int code);   // dialogs and panels by menu code (MENU_LABELS, ...)
    void (*start_picking)(int code); // picking mode for a geometry entry (GEOM_ATOM, ...)
    void (*end_picking)(void);
    void (*measure_all_distances)(void);
    void (*remove_dummies)(void);
    void (*fast_surface)(void);
    void (*pop_interface)(void);           // raise the control-panel window
    void (*snapshot)(void);                // read the whole main window into the snapshot image
    void (*set_model_radio)(int value);    // the main panel's model radio group
    void (*(*animation_idle)(void))(void); // idle function of a running vibration or playback
};
extern MenuHooks menu_hooks;

// Makes `open` the window the menu opens for `code` (MENU_LABELS, ...): each dialog unit adds
// its own at start-up. The first call puts the dialogs into menu_hooks.open_dialog; a code no
// unit added goes on to the hook installed before, or shows "not available in this version".
// Adding a code again replaces its window.
void add_dialog(int code, void (*open)(void));

// Builds all menus and attaches the main menu to the right button of the main window.
void make_main_menu(void);
// Attach `menu_id` to the right button of the main window.
void attach_menu(int menu_id);

void main_menu(int code);
void load_menu(int code);
void compute_menu(int code);
void geom_menu(int code);
void animate_menu(int code);
void write_menu(int code);
void snap_menu(int code);
void truncF_menu(int code);
void truncC_menu(int code);
void truncB_menu(int code);

// Quick actions.
void Set_wire(void);
void Set_stick(void);
void Set_ball_and_stick(void);
void Set_spacefill(void);
void Tgl_fullscreen(void);
void Tgl_depth(void);
void Tgl_manip_all(void);
void Tgl_idle(void);
void Set_glui_idle(void);
void Set_glut_idle(void);
void Set_surf_transp(void);
void Set_chickenwire(void);
void Set_dot_surface(void);
void Set_flatshade(void);
void Quit(void);

// Whether the compute entry `code` can run on `mol`: 0, or the log line that says why not.
const char *compute_precondition(int code, const struct Mol *mol);
