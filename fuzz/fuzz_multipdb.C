// fuzz/fuzz_multipdb.C: readmultipdb, the models of a PDB file as trajectory steps.
#include "fuzz/support.h"

#include "core/codes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return fuzz_file_type(LOAD_MULTI_PDB, data, size);
}
