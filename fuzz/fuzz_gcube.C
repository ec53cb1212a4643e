// fuzz/fuzz_gcube.C: read_gcube in every mode, then marching cubes on the grid read; the first byte
// chooses the mode and the cutoff, the second whether both signs are extracted.
#include "fuzz/support.h"

#include "surface/grid.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return fuzz_grid_reader(data, size, read_gcube);
}
