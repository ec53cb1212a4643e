// ui/mainwin.h: the main graphics window (its globals are in render/window.h, defined in
// ui/main.C).
#pragma once

#include "render/window.h"

// Creates the main window and registers its callbacks (glutInit gets the whole command line).
void glutwin(int *pargc, char **argv);
