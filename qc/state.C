// qc/state.C: the reset of the qc units. Each unit keeps its own file-static state in one
// record whose start values are written where it is declared; this only calls their resets.
#include "qc/state.h"

#include "core/codes.h"
#include "qc/adfgrid.h"
#include "qc/calc.h"
#include "qc/evaluate.h"

void reset_qc_state(void)
{
    reset_calc_globals();
    // The evaluation selections (qc/evaluate.h) and this thread's working arrays.
    free_chi();
    free_density();
    molOrb = nullptr;
    datasource = DS_COEFFICIENTS;
    reset_adfgrid_state();
}
