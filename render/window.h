// render/window.h: the main graphics window's size, position and depth cue. The program's
// start-up (ui/main.C) defines them; `reshape` (render/scene.C) keeps the size and the output
// size up to date.
#pragma once

extern int xsize, ysize;                         // size of the main window in pixels
extern int xorig, yorig;                         // requested position of its top-left corner
extern int mainwin;                              // its GLUT window
extern float fogstart, fogend;                   // linear depth-cue range
extern unsigned int output_width, output_height; // window size rounded down to a multiple of 4
