// qc/state.h: one reset for every unit of qc/: the calculation settings and the potential's
// plan, the evaluation selections and their working arrays, the grid utility's scratch files.
#pragma once

// The start values of the qc units (start-up and tests).
void reset_qc_state(void);
