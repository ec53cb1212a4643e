// interact/state.h: one reset for the GL-free units of interact/ (animation ticks, pick
// radii). The GL units reset with reset_manipulate_state (interact/manipulate.h).
#pragma once

// The start values of the GL-free interact units (start-up and tests).
void reset_interact_state(void);
