// surface/state.h: one reset for every unit of surface/: each unit's settings and run state
// return to their start values and the projection is released.
#pragma once

// The start values of the surface units: grid, fast surface, surface list, surface program,
// dot surface and triangulation, projection (start-up and tests).
void reset_surface_state(void);
