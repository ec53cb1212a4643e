// ui/browser.h: the file browser and the orbital and frequency selectors.
#pragma once

extern int filewin, orbwin, freqwin; // GLUT windows, 0 until first opened
void makebrowsergui(void);
void makeorbgui(void);
void makefreqgui(void);
