// core/state.C: the reset of the core units. Each unit keeps its own file-static state in one
// record whose start values are written where it is declared; this only calls their resets.
#include "core/state.h"

#include "core/alloc.h"
#include "core/bonds.h"
#include "core/box.h"
#include "core/log.h"
#include "core/orvalis.h"
#include "core/outside.h"
#include "core/transform.h"
#include "core/vecmath.h"
#include "core/view_hooks.h"

void reset_core_state(void)
{
    reset_model_globals();
    reset_view_globals();
    reset_bond_globals();
    reset_box_state();
    reset_log();
    reset_view_hooks();
    clear_recorded_messages();
    reset_outside_state();
    reset_vecmath_state();
    mem_fail_after(-1);
}
