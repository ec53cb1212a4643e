// interact/state.C: the reset of the GL-free interact units and of the whole model side. Each keeps
// its own state with its start values written where it is declared; this only calls them.
#include "interact/state.h"

#include "core/state.h"
#include "interact/animate_math.h"
#include "interact/pick_math.h"
#include "io/state.h"
#include "qc/state.h"
#include "surface/fileops.h"
#include "surface/state.h"

void reset_interact_state(void)
{
    reset_animation_globals();
    reset_pick_state();
}

void reset_model_state(void)
{
    // The molecules go first: the other units forget their pointers into them as they go.
    reset_core_state();
    reset_qc_state();
    reset_surface_state();
    reset_io_state();
    reset_interact_state();
    install_surface_hooks();
}
