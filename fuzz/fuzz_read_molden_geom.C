// fuzz/fuzz_read_molden_geom.C: read_molden_geom (XYZ frames and Z-matrices as trajectory steps).
#include "fuzz/support.h"

#include "core/codes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return fuzz_file_type(LOAD_MOLDEN_GEOM, data, size);
}
