// interact/state.h: one reset for the GL-free units of interact/ (animation ticks, pick
// radii), and the reset of the whole model side. The GL units reset with
// reset_manipulate_state (interact/manipulate.h).
#pragma once

// The start values of the GL-free interact units (start-up and tests).
void reset_interact_state(void);

// Every model-side reset: frees every molecule and gives every global and every unit's state
// of core, qc, io, surface and the GL-free interact units its start value, then wires the
// surface layer into the hooks of io and qc (install_surface_hooks). It lives here because the
// GL-free interact units sit above every model folder. orvalis-cli runs it at start-up, the
// program's start-up reset (ui/state.h) and the tests' fixture call it.
void reset_model_state(void);
