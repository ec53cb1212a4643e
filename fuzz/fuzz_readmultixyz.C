// fuzz/fuzz_readmultixyz.C: multi-frame XYZ files into trajectory steps.
#include "fuzz/support.h"

#include "io/xyz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_start();
    readmultixyz(fuzz_input_file(data, size));
    fuzz_reset();
    return 0;
}
