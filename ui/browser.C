// ui/browser.C: the file browser and the list selectors.
#include "ui/browser.h"

int filewin = 0, orbwin = 0, freqwin = 0;

void makebrowsergui(void) {}
void makeorbgui(void) {}
void makefreqgui(void) {}
