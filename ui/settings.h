// ui/settings.h: the dialogs that set how molecules are shown: general options ("option"),
// bond editing and hydrogen bonds ("bond attributes") and the calculation box ("box").
#pragma once

class GLUI;

extern GLUI *optionglui, *bondglui, *boxglui; // null while closed
extern int w_width, w_height;                 // requested main window size (736)
extern float zoombox;                         // "zoom box" (0)

void select_option(void);
void option_cb(int code);
void bond_interf(void);
void bond_interf_cb(int code);
void box_interf(void);
void box_interf_cb(int code);
// The menu's "Adjust box" entry opens the box dialog.
void install_settings_dialogs(void);
