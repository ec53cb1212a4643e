// ui/menu.C: the main pop-up menu.
#include "ui/menu.h"

int action_key = 0;

void make_main_menu(void) {}
