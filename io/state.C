// io/state.C: the reset of the io units. Each unit keeps its own
// file-static state in one record whose start values are written where it is declared; this
// only calls their resets.
#include "io/state.h"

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
