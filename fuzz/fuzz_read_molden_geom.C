// fuzz/fuzz_read_molden_geom.C: read_molden_geom (XYZ frames and Z-matrices as trajectory steps).
#include "fuzz/support.h"

#include "io/molden.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_start();
    read_molden_geom(fuzz_input_file(data, size));
    fuzz_reset();
    return 0;
}
