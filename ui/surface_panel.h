// ui/surface_panel.h: the surface panel and its sub-panels ("dot/sld", "surface options",
// "plane", "project"): grids, isosurfaces, grid and cut planes, projections, the colour
// legend, surface files and styles, the clip plane of the current surface.
#pragma once

class GLUI;

extern GLUI *surfaceglui, *dotsldglui, *surf_optglui, *planeglui, *projectglui;
extern int projectaxis;   // axis of the next projection: 0 x, 1 y, 2 z
extern float plane_trans; // live value of "move axis plane"

void makesurfaceglui(void);
void surfaceglui_cb(int code);
void makedotsldglui(void);
void makesurf_optglui(void);
void surf_optglui_cb(int code);
void makeplaneglui(void);
void planeglui_cb(int code);
void makeprojectglui(void);
void projectglui_cb(int code);
// Refreshes the live values of the open surface and plane panels (after a grid read or release).
void refresh_surface_panels(void);
// The menu's "Surface" entry opens the panel.
void install_surface_panel(void);
void reset_surface_panel_state(void); // start values of the unit's state (start-up and tests)
