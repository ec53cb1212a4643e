// fuzz/fuzz_msinput.C: the surface program's parameter file (fort.1) read by ms_read_input and,
// when it is taken, the surface computed from it, with the dot density and the atom count cut
// down so that each input stays quick.
#include "fuzz/support.h"

#include "surface/molsurf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_start();
    const char *path = fuzz_scratch_file(data, size);
    MsInput in;
    char err[512];
    if (!path || !ms_read_input(path, &in, err, sizeof err))
        return 0;
    if (in.density > 2.0)
        in.density = 2.0;
    if (in.natoms > 40)
        in.natoms = 40;
    MsSurface s = {nullptr, 0, 0, 0.0};
    if (ms_compute(&in, 1, &s, err, sizeof err)) {
        ms_area(&s);
        ms_volume(&s);
    }
    ms_free_surface(&s);
    ms_free_input(&in);
    return 0;
}
