// ui/animation_dialogs.h: the "frequencies" dialog (show, scale and animate a vibrational mode)
// and the "play" dialog (play the trajectory once, in a loop or back and forth). Each is built
// once and raised when asked for again; "cancel" (or the window manager) destroys it.
#pragma once

class GLUI;
class GLUI_Control;

extern GLUI *freqglui, *playglui;  // null while closed
extern GLUI_Control *freqtext;     // the selected mode, or "no frequency selected"
extern GLUI_Control *freq_choose;  // "choose": disabled while the vibration runs
extern GLUI_Control *play_no;      // "structure # = %d"
extern GLUI_Control *coord_cancel; // the player's "cancel": disabled while it plays

void freq_interf(void);
void freq_interf_cb(int code);
// Stops a running vibration and animates the selected mode (a click in the spectrum).
void animate_chosen_mode(void);
// Needs a trajectory of the current molecule; opening disables the main panel and attaches
// the short trajectory menu until "cancel".
void play_interf(void);
void play_interf_cb(int code);

// The menu entries "Frequency" and "Series of coords" open the dialogs; the menu's idle
// switching learns about the running animation.
void install_animation(void);
