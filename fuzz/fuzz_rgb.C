// fuzz/fuzz_rgb.C: read_sgi_add_alpha on an SGI image, verbatim or run-length encoded; every
// byte of the result is touched so that a short fill shows under the sanitizers.
#include "fuzz/support.h"

#include "core/alloc.h"
#include "io/images.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_start();
    const char *path = fuzz_input_file(data, size);
    int width = 0, height = 0, components = 0;
    unsigned char *image = read_sgi_add_alpha(path, &width, &height, &components);
    if (image) {
        volatile unsigned sum = 0;
        for (size_t i = 0; i < (size_t)width * height * components; i++)
            sum = sum + image[i];
        mem_free(image);
    }
    fuzz_reset();
    return 0;
}
