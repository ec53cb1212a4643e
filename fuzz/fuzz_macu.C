// fuzz/fuzz_macu.C: readmacu in every mode, then marching cubes on the grid read; the first byte
// chooses the mode and the cutoff (a quarter of the range per step), the second the sign choice.
#include "fuzz/support.h"

#include "surface/grid.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return fuzz_grid_reader(data, size, readmacu);
}
