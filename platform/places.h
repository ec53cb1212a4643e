// platform/places.h: where the dialogs open. Each top-level window opens where the user last
// left the window of its title during this run, else at the place the program asks for; either
// is moved left or up as far as the window must be to lie on the screen.
#pragma once

// The position for a window titled `title`, w x h pixels (0: size not known yet, only kept on
// the screen's left and top), asked for at (x, y).
void place_window(const char *title, int w, int h, int *x, int *y);
// Keeps the screen position of the current GLUT window as the place of `title`.
void remember_window_place(const char *title);
// Forgets every place remembered (tests).
void forget_window_places(void);
// The position (x, y) moved so that a w x h window lies on the screen (when it fits at all).
void clamp_to_screen(int w, int h, int *x, int *y);
