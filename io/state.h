// io/state.h: one reset for every unit of io/. The reset of the whole model side is
// reset_model_state (interact/state.h), above every model folder.
#pragma once

// The start values of the io units: the dispatcher's settings and handlers, the reads in
// progress, the trajectory's step size, the served buffer and the image buffer.
void reset_io_state(void);
