// ui/annotation_dialogs.h: the "labels" dialog (atom labels, charges and spins, labels on top,
// hidden measure values, the global label size) and the "dipole moment" dialog (the arrow and
// its scale). Each is built once and raised when asked for again; "cancel" destroys it.
#pragma once

class GLUI;
class GLUI_Control;

extern GLUI *labelglui;          // "labels", null while closed
extern GLUI *dipoleglui;         // "dipole moment", null while closed
extern GLUI_Control *dipoletext; // the dipole's size, or that there is none; null while closed

// Both need a current molecule; without one they log "No molecule loaded".
void label_interf(void);
void label_interf_cb(int code);
void dipole_interf(void);
void dipole_interf_cb(int code);

// Hands the menu codes MENU_LABELS and MENU_DIPOLE to these dialogs; other codes go to the hook
// installed before.
void install_annotation_dialogs(void);
