// ui/triangulate.h: the "triangulate" dialog: the three settings of the dot triangulation and
// its "go"; and the outlines the triangulation draws into the main window while it runs.
#pragma once

class GLUI;

extern GLUI *triangglui; // "triangulate", null while closed

// Builds the dialog (or raises it when open); needs a current molecule. The cube-size limits,
// half and five times the cube size, are those of the opening that built it.
void triangglui_interf(void);
// DOT_TRIANGULATE ("go"): triangulates with the main window current and redraws it;
// DIALOG_CANCEL (also closing the window): closes the dialog.
void triang_interf_cb(int code);
// Hands the progress drawing of the triangulation to the main window (called at start-up).
void install_triangulate_hooks(void);
void reset_triangulate_state(void); // start values of the unit's state (start-up and tests)
