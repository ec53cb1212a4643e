// ui/plots.h: the two plot windows. The energy-level diagram opens beside the orbital selector
// and closes with it: alpha and beta columns, occupied levels filled, degenerate levels side
// by side; a click selects that orbital in the selector, a double click accepts it. The
// vibrational spectrum opens below the main window with the frequency dialog: the stick
// spectrum and its Lorentzian broadening against a wavenumber axis decreasing to the right; a
// click on a peak selects and animates that mode.
#pragma once

#include "core/orvalis.h"

extern int levelswin, spectrumwin; // their GLUT windows, 0 while closed
extern float spectrum_fwhm;        // full width at half maximum of the broadening, 1/cm (20)

void open_levels_window(const Mol *mol);
void close_levels_window(void);
void redraw_levels_window(void); // the selection changed

void open_spectrum_window(void); // for the current molecule
void close_spectrum_window(void);
void redraw_spectrum_window(void); // the width or the selected mode changed
// Closes both windows and forgets what they showed (start-up and tests).
void reset_plots_state(void);
