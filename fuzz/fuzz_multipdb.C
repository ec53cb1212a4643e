// fuzz/fuzz_multipdb.C: readmultipdb, the models of a PDB file as trajectory steps.
#include "fuzz/support.h"

#include "io/pdb.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_start();
    readmultipdb(fuzz_input_file(data, size));
    fuzz_reset();
    return 0;
}
