// ui/browser.h: the file browser and the orbital and frequency selectors: three small GLUT
// windows built from platform/mui widgets, created when shown and destroyed on accept or
// cancel; their widget sets live for the whole run.
#pragma once

#include "io/selectors.h" // the selectors' lines and the orbital or vibration of a line

struct Mol;

extern int filewin, orbwin, freqwin; // GLUT windows, 0 while closed
extern int winposition[2];           // screen position of the three windows
extern char **filelist;              // names listed; directories end with "/"
extern int selectedfile;             // last line clicked; -1 before any listing
extern Mol *molptr;                  // molecule whose orbitals are listed
extern char **orblist, **freqlist;
extern int o_nlines, o_choice, f_nlines, f_choice;

#define BROWSER_WIDTH  400
#define BROWSER_HEIGHT 500

// Widget sets, built once at start-up; the browser's ends by changing to `actual_directory`.
void makebrowsergui(void);
void reset_browser_state(void); // start values of the unit's state (start-up and tests)
void makeorbgui(void);
void makefreqgui(void);
// Create the window on first use, otherwise show and raise it.
void makefilewin(void);
void makeorbwin(void);
void makefreqwin(void);

// Change the working directory and list it; 0, or -1 with a message in the information box.
int cd(const char *path);
// List `actual_directory` into `filelist`, filtered by the pending operation's extensions.
void ls(void);
// `actual_directory` = the working directory.
void pwd(void);

// The orbital selector for `mol` (compute menu) and the frequency selector for the current
// molecule (frequency dialog).
void select_mo(Mol *mol);
void select_vib(void);
// The orbital chosen in the open orbital selector (0 when none): its index and spin.
int orbital_selector_choice(int *index, int *beta);
// Chooses the line of orbital `index` (beta) in the open selector, as a click would; `accept`
// goes on as "Accept" does.
void orbital_selector_choose(int index, int beta, int accept);
// Mode `choice` of mol becomes the selected vibration (its arrows, the frequency dialog's
// text), as accepting it in the frequency selector does.
void choose_vibration(Mol *mol, int choice);

// The view side's part of file_select: relabel the filters, list and show the browser.
void show_file_browser(void);
