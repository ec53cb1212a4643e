// ui/help.h: the help text (mouse, keys, menu roads, file types) and the two windows of the
// main panel's "help" and "info" buttons. `orvalis -help` prints the same text.
#pragma once

#include <cstdio>

// The usage, the file types of the table and the mouse, key and menu help.
void print_help(FILE *out);
// The help window ("help" button, key h, F1); raised when open.
void help_window(void);
// The current molecule's summary ("info" button); raised and refreshed when open.
void info_window(void);
