// io/state.C: the reset of the io units and of the whole model side. Each unit keeps its own
// file-static state in one record whose start values are written where it is declared; this
// only calls their resets.
#include "io/state.h"

#include "core/state.h"
#include "interact/state.h"
#include "io/adf.h"
#include "io/dispatch.h"
#include "io/gamess.h"
#include "io/gaussian.h"
#include "io/images.h"
#include "io/linereader.h"
#include "io/molden.h"
#include "io/pdb.h"
#include "io/semiempirical.h"
#include "io/trajectory.h"
#include "qc/state.h"
#include "surface/state.h"

void reset_io_state(void)
{
    reset_dispatch_globals();
    reset_adf_globals();
    reset_gaussian_state();
    reset_gamess_state();
    reset_semiempirical_state();
    reset_trajectory_state();
    serve_from_memory(nullptr, nullptr, 0);
    release_pixels();
    reset_molden_state();
    reset_pdb_state();
}

void reset_model_state(void)
{
    // The molecules go first: the other units forget their pointers into them as they go.
    reset_core_state();
    reset_qc_state();
    reset_surface_state();
    reset_io_state();
    reset_interact_state();
}
