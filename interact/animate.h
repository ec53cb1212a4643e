// interact/animate.h: the idle callbacks of the vibration animation and the trajectory
// playback, and their installation as the one idle function (through the widget layer or
// GLUT, by bit.tgl_idle). The arithmetic of each tick is in interact/animate_math.h.
#pragma once

// What the dialogs do when an animation ends by itself; null hooks do nothing.
struct AnimationHooks {
    void (*vibration_ended)(void);       // the vibrating molecule or its mode went away
    void (*playback_shown)(int stopped); // a playback tick showed a step; 1 once a run stopped
};
extern AnimationHooks animation_hooks;

void idle_freq(void);  // one tick of the vibration, then a redisplay of the main window
void idle_coord(void); // one tick of the playback, then a redisplay of the main window

// The idle function that is due while an animation runs (idle_freq, then idle_coord), or null.
void (*animation_idle(void))(void);
// Installs the animation's idle function, or, with none running, gives the idle back to the
// spin when one runs, else to nothing.
void update_animation_idle(void);
