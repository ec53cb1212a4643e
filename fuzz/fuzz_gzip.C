// fuzz/fuzz_gzip.C: the gzip layer: gunzip_buffer on the bytes, then the same bytes opened as a
// compressed PDB file (the first byte chooses plain PDB or mmCIF), so the inflated text meets a
// reader and the memory stream its seeks.
#include "fuzz/support.h"

#include <cstdlib>

#include "core/alloc.h"
#include "core/orvalis.h"
#include "io/cif.h"
#include "io/gzip.h"
#include "io/pdb.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_start();
    if (size < 1)
        return 0;
    char *out = nullptr;
    size_t out_size = 0;
    const char *error = nullptr;
    if (gunzip_buffer(data + 1, size - 1, &out, &out_size, &error)) {
        if (out[out_size] != '\0')
            abort();
        mem_free(out);
    } else if (!error) {
        abort();
    }
    const char *path = fuzz_input_file(data + 1, size - 1);
    if (data[0] & 1)
        read_cif(path);
    else
        readmultipdb(path);
    fuzz_reset();
    return 0;
}
