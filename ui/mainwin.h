// ui/mainwin.h: the main graphics window's globals (defined in ui/main.C). `reshape`
// (render/scene.C) keeps the size and the output size up to date.
#pragma once

extern int xsize, ysize;                         // size of the main window in pixels
extern int xorig, yorig;                         // requested position of its top-left corner
extern int mainwin;                              // its GLUT window
extern float fogstart, fogend;                   // linear depth-cue range
extern unsigned int output_width, output_height; // window size rounded down to a multiple of 4

// Creates the main window and registers its callbacks (glutInit gets the whole command line).
void glutwin(int *pargc, char **argv);
