// interact/state.C: the reset of the GL-free interact units. Each keeps its own state with its
// start values written where it is declared; this only calls them.
#include "interact/state.h"

#include "interact/animate_math.h"
#include "interact/pick_math.h"

void reset_interact_state(void)
{
    reset_animation_globals();
    reset_pick_state();
}
