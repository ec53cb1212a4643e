// surface/state.C: the reset of the surface units. Each unit keeps its own file-static state
// in one record whose start values are written where it is declared; this only calls them.
#include "surface/state.h"

#include "surface/connolly.h"
#include "surface/cubes.h"
#include "surface/cutplane.h"
#include "surface/dotfiles.h"
#include "surface/dots.h"
#include "surface/grid.h"
#include "surface/surflist.h"
#include "surface/tridot.h"

void reset_surface_state(void)
{
    reset_grid_globals();
    reset_cubes_globals();
    reset_surface_list_globals();
    reset_connolly_globals();
    reset_dot_state();
    reset_dotfiles_state();
    reset_tridot_globals();
    reset_cutplane_state();
}
