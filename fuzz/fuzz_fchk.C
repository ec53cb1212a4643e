// fuzz/fuzz_fchk.C: read_fchk on arbitrary text: every count, type letter and value garbled must
// end in a message or a consistent molecule, never in an allocation the input cannot back.
#include "fuzz/support.h"

#include "core/orvalis.h"
#include "io/fchk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_start();
    read_fchk(fuzz_input_file(data, size));
    fuzz_reset();
    return 0;
}
