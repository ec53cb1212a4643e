// fuzz/fuzz_t41.C: read_t41 of the density in every mode, then marching cubes on the grid read; the
// first byte chooses the mode and the cutoff, the second whether both signs are extracted.
#include "fuzz/support.h"

#include "core/orvalis.h"
#include "surface/cubes.h"
#include "surface/grid.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_start();
    if (size < 2)
        return 0;
    const int modes[3] = {GRID_LOAD, GRID_ADD, GRID_SUBTRACT};
    const int mode = modes[data[0] % 3];
    const int step = (data[0] / 3) % 5;
    bit.both_signs = data[1] & 1;
    const char *path = fuzz_input_file(data + 2, size - 2);
    add_mol("fuzz");
    // Add and subtract need a grid of the same counts: the input itself.
    int ok = mode == GRID_LOAD ? 1 : read_t41(path, GRID_LOAD, "Density");
    if (ok && read_t41(path, mode, "Density")) {
        cutoff = actualmol->cubemin + 0.25f * step * (actualmol->cubemax - actualmol->cubemin);
        cubes();
    }
    fuzz_reset();
    return 0;
}
