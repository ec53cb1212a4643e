// fuzz/fuzz_sld.C: read_sld2 on an SLD file of either version; the first byte chooses the two
// properties (0 to 3 each, 0 for none) and whether the surface read replaces the last. A surface
// read is written back with write_sld and read again.
#include "fuzz/support.h"

#include "core/orvalis.h"
#include "surface/dotfiles.h"
#include "surface/surflist.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_start();
    const int choice = size ? data[0] : 0;
    bit.addsurf = choice >> 4 & 1;
    char *path = const_cast<char *>(fuzz_scratch_file(size ? data + 1 : data, size ? size - 1 : 0));
    Mol *mol = add_mol("fuzz");
    add_surface('o', nullptr, nullptr, 0.0f, nullptr, 0, 0, 0, "before");
    Surface *before = mol->lastsurf;
    read_sld2(path, choice & 3, choice >> 2 & 3);
    if (actualsurf && actualsurf != before) {
        write_sld(path);
        read_sld2(path, 1, 0);
    }
    fuzz_reset();
    return 0;
}
