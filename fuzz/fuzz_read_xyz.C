// fuzz/fuzz_read_xyz.C: read_xyz in every column order; the first byte chooses the order.
#include "fuzz/support.h"

#include "core/orvalis.h"
#include "io/xyz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_start();
    int format = size ? data[0] % 4 : 0;
    const char *path = fuzz_input_file(size ? data + 1 : data, size ? size - 1 : 0);
    xyzformat = format;
    read_xyz(path);
    fuzz_reset();
    return 0;
}
