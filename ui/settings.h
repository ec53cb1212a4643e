// ui/settings.h: the dialogs that set how molecules are shown: general options ("option"),
// bond editing and hydrogen bonds ("bond attributes"), the calculation box ("box") and the
// outside surface program ("connolly").
#pragma once

class GLUI;

extern GLUI *optionglui, *bondglui, *boxglui, *connollyglui; // null while closed
extern int w_width, w_height;                                // requested main window size (736)
extern float zoombox;                                        // "zoom box" (0)

void select_option(void);
void option_cb(int code);
void bond_interf(void);
void bond_interf_cb(int code);
void box_interf(void);
void box_interf_cb(int code);
// The settings of the outside surface program, its "go" and the triangulation dialog.
void connolly_interf(void);
void connolly_interf_cb(int code);
// The menu's "Adjust box" and "Connolly" entries open their dialogs.
void install_settings_dialogs(void);
void reset_settings_state(void); // start values of the unit's state (start-up and tests)
