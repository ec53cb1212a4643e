// io/state.h: one reset for every unit of io/, and the reset of the whole model side. The
// dispatcher in io/ is the top of the model side, so the model-wide reset lives beside it.
#pragma once

// The start values of the io units: the dispatcher's settings and handlers, the reads in
// progress, the trajectory's step size, the served buffer and the image buffer.
void reset_io_state(void);

// Every model-side reset: frees every molecule and gives every global and every unit's state
// of core, io, qc, surface and the GL-free interact units its start value. orvalis-cli runs
// it at start-up, the program's start-up reset (ui/state.h) and the tests' fixture call it.
void reset_model_state(void);
