// surface/fileops.C: the grid files and the surface files as operations of the dispatcher, and
// the read-back of a finished grid job, filled into the hooks of io/ and qc/.
#include "surface/fileops.h"

#include "core/codes.h"
#include "core/orvalis.h"
#include "io/dispatch.h"
#include "qc/calc.h"
#include "surface/cubes.h"
#include "surface/dotfiles.h"
#include "surface/grid.h"

static const PathOperation surface_operations[] = {
    {LOAD_MS, read_dots},  {LOAD_SLD, read_sld}, {LOAD_DOTS_WITH_VALUE, read_dots_with_val},
    {SAVE_SLD, write_sld}, {SAVE_MS, write_ms},  {SAVE_DOTS_WITH_VALUE, write_dots_with_value},
};

// Grid reads (the kind the surface panel chose in `grid_file_type`) and surface files. 0 when
// `code` is neither.
static int run_surface_operation(int code, const char *path)
{
    if (code == GRID_LOAD || code == GRID_ADD || code == GRID_SUBTRACT) {
        if (grid_file_type == 1)
            read_gcube(path, code);
        else if (grid_file_type == 2)
            read_t41(path, code, t41cont);
        else
            readmacu(path, code);
        return 1;
    }
    const int count = (int)(sizeof surface_operations / sizeof surface_operations[0]);
    return run_path_operation(surface_operations, count, code, path);
}

void install_surface_hooks(void)
{
    model_file_hooks.run = run_surface_operation;
    calc_model_hooks.grid_written = defaultSurfaces;
}
