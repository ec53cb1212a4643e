// fuzz/fuzz_gcubecoor.C: read_gcubecoor on arbitrary bytes, then read_gcube on the same file when
// a molecule was made: counts, atom lines and axes of any shape must end in a message or a
// molecule, never past a buffer or in a hang.
#include "fuzz/support.h"

#include "core/codes.h"
#include "core/orvalis.h"
#include "io/gcubecoor.h"
#include "surface/grid.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_start();
    const char *path = fuzz_input_file(data, size);
    read_gcubecoor(path);
    if (actualmol)
        read_gcube(path, GRID_LOAD);
    fuzz_reset();
    return 0;
}
