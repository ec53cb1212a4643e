// fuzz/fuzz_hondo.C: read_hondo on arbitrary text: coordinate tables, Mulliken rows and the basis
// listing truncated or garbled must end in a message and a consistent molecule.
#include "fuzz/support.h"

#include "core/codes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return fuzz_file_type(LOAD_HONDO, data, size);
}
