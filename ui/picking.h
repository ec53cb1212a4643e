// ui/picking.h: picking mode of the main window: a left click hits the nearest atom,
// bond, surface or molecule along the mouse ray and hands it to the action of the pick code;
// the middle button or "Done picking" ends the mode and completes the collecting actions.
#pragma once

#include "core/orvalis.h"

extern int pick_key; // pick code of the current mode, -1 when none
// Forgets every atom collected and leaves the mode (start-up and tests).
void reset_picking_state(void);

// Starts picking mode with code `value`; `string` is the instruction shown in the log.
int enter_pick(int value, char *string);
int enter_pick(int value, const char *string);
// One click at window position (x, y) for code `key`; MENU_DONE_PICKING ends the mode.
void pick_action(int key, int x, int y);
// The nearest object of kind `key` (PICK_KIND_ATOM, PICK_KIND_BOND, PICK_SURFACE, PICK_MOL)
// under pixel (x, y), highlighted; its molecule becomes current. Null for no hit.
void *my_pick(int key, int x, int y);
// The ray through pixel (ix, iy) (origin bottom left) from the current projection, and into the
// object space of the current model-view.
void getWorldSpaceRay(long ix, long iy, float *rayStart, float *rayEnd);
void getObjectSpaceRay(float *wsStart, float *wsEnd, float *osStart, float *osEnd);
// Draws a hit object highlighted straight into the front buffer; the next frame replaces it.
void highLight(unsigned long objName, int key, Mol *mp, Triangle *trip);
// A surface computation (CALC_MEP or SURF_GRID_VALUE) on the current molecule's only surface,
// or picking mode to choose one of several.
void pick_surface(int key);
// Picking mode for the rotation centre.
void center(void);

// Mouse and motion callbacks of the main window while picking.
void picking_mouse(int button, int state, int x, int y);
void picking_motion(int x, int y);

// Hooks the geometry menu's picking, "Done picking", "All distances" and "Remove dummies".
void install_picking_hooks(void);
