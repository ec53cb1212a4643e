// ui/interface.h: the interface window beside the main window (molecule header and log) and
// the information box; installs the program's message hooks.
#pragma once

class GLUI;
class GLUI_Control;

extern int maininterfwin;           // GLUT window of the interface, 0 until it exists
extern GLUI *infoglui;              // the information box while it is open
extern GLUI_Control *infotext[5];   // its five text lines
extern int topbar[2], bottombar[2]; // y ranges of the two scroll zones of the log
extern int oy;                      // y of the last drag position in the log
extern char active_mol_nbr[12];     // the current molecule's number as text
extern char active_mol_name[30];    // the current molecule's file name as shown

// Creates the interface window (once, after the main window).
void maininterf(void);
// Makes showinfobox, green_note, update_logs, post_redisplay, start_timer and the view reset
// reach the windows.
void install_view_hooks(void);

void draw_maininterf(void);
void reshape_maininterf(int w, int h);
void mouse_maininterf(int button, int state, int x, int y);
void motion_maininterf(int x, int y);
void passivemotion_maininterf(int x, int y);
// Text of the log's size at a raster position: TrueType at 11 pixels, or the 12-point
// Helvetica bitmap font without it.
void logstring(int x, int y, const char *text);

void dummy_gluiMouseFunc(int button, int state, int x, int y);
void dummy_gluiKeyboardFunc(unsigned char key, int x, int y);
void dummy_gluiSpecialFunc(int key, int x, int y);
// A new window of an editor, made current: `title`, `width` x `height` in display `mode`,
// placed by platform/places beside the dialogs, with its display and reshape callbacks; the
// mouse and the keys go to its GLUI controls only. Returns the GLUT window id.
int create_editor_window(const char *title, int width, int height, unsigned int mode,
                         void (*display)(void), void (*reshape)(int, int));
