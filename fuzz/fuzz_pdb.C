// fuzz/fuzz_pdb.C: read_pdb, and what it loads written again in the current orientation and
// read back, so the writers meet whatever the reader lets through.
#include "fuzz/support.h"

#include <cstdio>
#include <string>

#include "core/orvalis.h"
#include "io/pdb.h"
#include "io/writers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_start();
    const char *path = fuzz_scratch_file(data, size);
    read_pdb(path);
    if (actualmol) {
        std::string written = std::string(path) + ".written.pdb";
        write_pdb(written.c_str(), 1);
        read_pdb(written.c_str());
        remove(written.c_str());
    }
    fuzz_reset();
    return 0;
}
