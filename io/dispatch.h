// io/dispatch.h: the file-operation dispatcher: an operation code and a path in `filename`
// become one reader or writer run, scheduled on a one-shot timer.
#pragma once

// Runs the operation `code` on `filename` (the GLUT timer callback; the command line calls it
// directly).
void timer_cb(int code);
// Whether `code` reads a molecule (the panels that show molecule data are refreshed after it).
int is_molecule_reader(int code);
