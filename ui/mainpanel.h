// ui/mainpanel.h: the two control panels of the interface window: models, quality and view
// at the top; help, info and quit at the bottom.
#pragma once

class GLUI;

extern GLUI *mainglui_top, *mainglui_bottom;
extern int
    molprop_live_var; // model radio group: 0 wire, 1 sticks, 2 ball and stick, 3 space filling

// Builds both panels inside the interface window (after maininterf made it).
void makemainglui(void);
void mainglui_cb(int id);
