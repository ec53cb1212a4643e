// fuzz/fuzz_connolly.C: the result file of the surface program (SURFACE in the work directory)
// turned into a .ms dot file by to_molcad_format and read as the molecule's dot surface, the way
// connolly() does after the program has run; the first byte chooses add or replace.
#include "fuzz/support.h"

#include <cstdio>
#include <string>

#include "core/orvalis.h"
#include "surface/connolly.h"
#include "surface/dots.h"
#include "surface/surflist.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_start();
    const char *dir = connolly_directory();
    if (!dir)
        return 0;
    bit.addsurf = size ? data[0] & 1 : 0;
    const std::string surface = std::string(dir) + "/SURFACE";
    FILE *fp = fopen(surface.c_str(), "wb");
    if (!fp)
        return 0;
    if (size > 1)
        fwrite(data + 1, 1, size - 1, fp);
    fclose(fp);
    add_mol("fuzz");
    add_surface('o', nullptr, nullptr, 0.0f, nullptr, 0, 0, 0, "before");
    if (to_molcad_format())
        default_read_dots();
    current_dot_surface();
    fuzz_reset();
    reset_dot_state();
    return 0;
}
