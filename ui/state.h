// ui/state.h: the program-wide reset: the model side's, then the view side's (interact's GL
// units, render, the ui units, the window places of platform/). The program's start-up runs it
// first; the GUI tests run it between cases.
#pragma once

// The start values of the ui units: the picking mode and what it collected, the plots, the
// dialogs' values (widgets and windows go with their windows and are not reset).
void reset_ui_state(void);

// Every reset of the program (start-up and tests). The hook tables and handlers the view side
// installs at start-up are installed after it, so it runs before them.
void reset_program_state(void);
