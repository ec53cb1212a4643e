// ui/render_dialog.h: the render dialog (size, format, single image or series) and the start-up
// wiring of snapshots and renderings into the menu, the dispatcher and the dialogs.
#pragma once

class GLUI;
class GLUI_Control;

extern GLUI *renderglui; // "render", null while closed
extern GLUI_Control *framenbr_spinner, *jpegqual_spinner;
extern int keep_ratio;             // keep the window's aspect ratio (1)
extern int img_ff_live_var;        // 0 rgb, 1 tiff, 2 tiff lzw, 3 tiff packbits, 4 jpeg, 5 ppm
extern int render_action_live_var; // 0 current image, 1 vibration series, 2 structure series

// Opens the dialog, or raises it when it is open.
void render_interf(void);
void render_cb(int code);
// The rendering operation for a format and an action of the dialog's radio groups.
int render_action_code(int format, int action);

// Snapshot and render operations, the menu's snapshot and "Render" entries, and the release
// of a snapshot nobody saves.
void install_image_output(void);
