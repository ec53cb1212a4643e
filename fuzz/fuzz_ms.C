// fuzz/fuzz_ms.C: read_dots on a .ms dot file into a molecule; the first byte chooses whether
// the dot surface is added to the molecule's surface or replaces it.
#include "fuzz/support.h"

#include "core/orvalis.h"
#include "surface/dotfiles.h"
#include "surface/dots.h"
#include "surface/surflist.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_start();
    bit.addsurf = size ? data[0] & 1 : 0;
    const char *path = fuzz_input_file(size ? data + 1 : data, size ? size - 1 : 0);
    add_mol("fuzz");
    add_surface('o', nullptr, nullptr, 0.0f, nullptr, 0, 0, 0, "before");
    read_dots(const_cast<char *>(path));
    current_dot_surface();
    fuzz_reset();
    reset_dot_state();
    return 0;
}
