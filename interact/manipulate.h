// interact/manipulate.h: mouse and key callbacks of the main window, spinning, switching the
// current molecule. The arithmetic behind them is in interact/view_math.h.
#pragma once

#include "core/orvalis.h"

extern int current_button; // GLUT button held down, -1 when none
extern long omx, omy;      // pointer at the previous mouse event
extern long nmx, nmy;      // pointer at the current mouse event
extern int modifiers;      // GLUT modifier mask read when the button went down
extern float spinrot[4];   // rotation of each idle tick while spinning
extern int spinning;       // a spin is running
extern int picking_mode;   // the mouse picks instead of manipulating
extern float angle;        // rotation step of the arrow keys in radians (5 degrees)
extern short rapidmove;    // draw every molecule as wire while dragging slowly
extern int clip_move_rot;  // drags move the current surface's clipping plane
extern int clipplane_moving;

// The widget layer routes idle work through its master object when bit.tgl_idle is on; it
// installs its setter here at start-up. Without one, idle work goes to GLUT directly.
extern void (*glui_idle_setter)(void (*idle)(void));
void set_idle_function(void (*idle)(void)); // through the widget layer or GLUT, by bit.tgl_idle

// The menu's quick actions that keys share (ui/menu.C installs them with its menus). A key
// whose command is missing changes only its flag or the drawing model.
struct KeyCommands {
    void (*set_model)(int model); // w s b f: wire, stick, ball and stick, spacefill
    void (*fullscreen)(void);     // Esc
    void (*manip_all)(void);      // a
    void (*depth)(void);          // d
    void (*idle)(void);           // i
    void (*help)(void);           // h, F1
};
extern KeyCommands key_commands;

void mouse(int button, int state, int x, int y);
void motion(int x, int y);
void spinmotion(int x, int y);
void keyboard(unsigned char key, int x, int y);
void spec_keyboard(int key, int x, int y);
void idle_spin(void);

void mouse_rotation(long *ox, long *oy, long *nx, long *ny);
void spinmouse_rotation(long *ox, long *oy, long *nx, long *ny);
void mouse_clip_rotation(long *ox, long *oy, long *nx, long *ny);
void mouse_translation(void);
void mouse_clip_translation(void);
void new_trackballcenter(Mol *mol);

void Tgl_spinning(void); // start or end spin mode
// Start values of this unit's globals and of its last mouse step (start-up and tests); the
// key commands and the idle setter, filled in at start-up, are kept.
void reset_manipulate_state(void);
void switch_mol(void);  // make the next molecule current and flash it
void switch_surf(void); // make the next surface of the current molecule current and flash it
