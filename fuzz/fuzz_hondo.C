// fuzz/fuzz_hondo.C: read_hondo on arbitrary text: coordinate tables, Mulliken rows and the basis
// listing truncated or garbled must end in a message and a consistent molecule.
#include "fuzz/support.h"

#include "core/orvalis.h"
#include "io/hondo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_start();
    read_hondo(fuzz_input_file(data, size));
    fuzz_reset();
    return 0;
}
