// fuzz/fuzz_readmultixyz.C: multi-frame XYZ files into trajectory steps.
#include "fuzz/support.h"

#include "core/codes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return fuzz_file_type(LOAD_MULTI_XYZ, data, size);
}
