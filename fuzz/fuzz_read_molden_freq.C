// fuzz/fuzz_read_molden_freq.C: read_molden_freq (geometry, frequencies and normal modes).
#include "fuzz/support.h"

#include "io/molden.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_start();
    read_molden_freq(fuzz_input_file(data, size));
    fuzz_reset();
    return 0;
}
