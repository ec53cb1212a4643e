// ui/surface_panel.C: the surface panel and its sub-panels.
#include "ui/surface_panel.h"

#include "platform/glui/glui.h"

GLUI *surfaceglui = nullptr, *dotsldglui = nullptr, *surf_optglui = nullptr, *planeglui = nullptr,
     *projectglui = nullptr;
int projectaxis = 0;
float plane_trans = 0.0f;

void install_surface_panel(void) {}
