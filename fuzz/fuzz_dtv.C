// fuzz/fuzz_dtv.C: read_dots_with_val on a .dtv file, then the values written back with
// write_dots_with_value; the first byte chooses whether the surface read replaces the last.
#include "fuzz/support.h"

#include "core/orvalis.h"
#include "surface/dotfiles.h"
#include "surface/dots.h"
#include "surface/surflist.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_start();
    bit.addsurf = size ? data[0] & 1 : 0;
    const char *path = fuzz_scratch_file(size ? data + 1 : data, size ? size - 1 : 0);
    add_mol("fuzz");
    add_surface('o', nullptr, nullptr, 0.0f, nullptr, 0, 0, 0, "before");
    read_dots_with_val(const_cast<char *>(path));
    write_dots_with_value(const_cast<char *>(path));
    fuzz_reset();
    reset_dot_state();
    return 0;
}
