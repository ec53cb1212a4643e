// fuzz/fuzz_fchk.C: read_fchk on arbitrary text: every count, type letter and value garbled must
// end in a message or a consistent molecule, never in an allocation the input cannot back.
#include "fuzz/support.h"

#include "core/codes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return fuzz_file_type(LOAD_FCHK, data, size);
}
