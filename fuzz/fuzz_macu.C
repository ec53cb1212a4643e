// fuzz/fuzz_macu.C: readmacu in every mode, then marching cubes on the grid read; the first byte
// chooses the mode and the cutoff (a quarter of the range per step), the second the sign choice.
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
    int ok = mode == GRID_LOAD ? 1 : readmacu(path, GRID_LOAD);
    if (ok && readmacu(path, mode)) {
        cutoff = actualmol->cubemin + 0.25f * step * (actualmol->cubemax - actualmol->cubemin);
        cubes();
    }
    fuzz_reset();
    return 0;
}
