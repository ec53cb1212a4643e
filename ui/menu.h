// ui/menu.h: the main pop-up menu on the right mouse button.
#pragma once

extern int action_key; // operation remembered by the menus and dialogs
void make_main_menu(void);
