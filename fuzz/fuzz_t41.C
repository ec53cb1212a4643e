// fuzz/fuzz_t41.C: read_t41 of the density in every mode, then marching cubes on the grid read; the
// first byte chooses the mode and the cutoff, the second whether both signs are extracted.
#include "fuzz/support.h"

#include "surface/grid.h"

// read_t41 also takes the variable to read: the density.
static int read_density(const char *path, int mode) { return read_t41(path, mode, "Density"); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return fuzz_grid_reader(data, size, read_density);
}
