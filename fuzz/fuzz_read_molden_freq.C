// fuzz/fuzz_read_molden_freq.C: read_molden_freq (geometry, frequencies and normal modes).
#include "fuzz/support.h"

#include "core/codes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return fuzz_file_type(LOAD_MOLDEN_FREQ, data, size);
}
