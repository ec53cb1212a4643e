// fuzz/fuzz_prddo.C: read_prddo on arbitrary text: headers, tables and orbital blocks truncated or
// garbled must end in a message and a consistent molecule, never past a buffer or in a hang.
#include "fuzz/support.h"

#include "core/codes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return fuzz_file_type(LOAD_PRDDO, data, size);
}
