// io/dispatch.C: the dispatcher's timer step.
#include "io/dispatch.h"

#include "core/codes.h"
#include "core/orvalis.h"
#include "core/view_hooks.h"
#include "io/readers.h"

int is_molecule_reader(int code)
{
    switch (code) {
        case LOAD_GAUSSIAN:
        case LOAD_OVL:
        case LOAD_ADF:
        case LOAD_HONDO:
        case LOAD_MOS:
        case LOAD_ZINDO:
        case LOAD_PDB:
        case LOAD_GCUBE_COORDS:
        case LOAD_MULTI_PDB:
        case LOAD_XYZ:
        case LOAD_GAMESS:
        case LOAD_HONDO_PUNCH:
        case SELECT_T21:
        case LOAD_PRDDO:
        case LOAD_MULTI_XYZ:
        case LOAD_MOLDEN:
        case LOAD_MOLDEN_FREQ:
        case LOAD_MOLDEN_GEOM:
            return 1;
        default:
            return 0;
    }
}

void timer_cb(int code)
{
    green_note("reading/writing");
    if (is_molecule_reader(code)) {
        if (!run_molecule_reader(code, filename))
            showinfobox("not available in this version");
        refresh_panels(); // update_interf_wread
    } else {
        showinfobox("not available in this version");
    }
    post_redisplay();
}
