// fuzz/fuzz_ovl.C: read_ovl on arbitrary text: sections missing, cut, reordered or garbled must
// end in a message and a consistent molecule, never past a buffer or in a hang.
#include "fuzz/support.h"

#include "core/orvalis.h"
#include "io/ovl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_start();
    read_ovl(fuzz_input_file(data, size));
    fuzz_reset();
    return 0;
}
