// fuzz/fuzz_prddo.C: read_prddo on arbitrary text: headers, tables and orbital blocks truncated or
// garbled must end in a message and a consistent molecule, never past a buffer or in a hang.
#include "fuzz/support.h"

#include "core/orvalis.h"
#include "io/semiempirical.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_start();
    read_prddo(fuzz_input_file(data, size));
    fuzz_reset();
    return 0;
}
