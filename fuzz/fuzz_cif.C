// fuzz/fuzz_cif.C: the CIF tokenizer on its own (every token inside the input, each one moving
// on), then read_cif on the same bytes.
#include "fuzz/support.h"

#include <cstdlib>

#include "core/orvalis.h"
#include "io/cif.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_start();
    const char *begin = (const char *)data, *end = begin + size;
    CifTokenizer t;
    start_cif_tokens(&t, begin, size);
    CifToken token;
    size_t count = 0;
    const char *last = begin;
    while (next_cif_token(&t, &token) != CIF_END && token.kind != CIF_ERROR) {
        if (token.text < begin || token.text + token.length > end || t.p < last || t.p > end)
            abort();
        if (++count > size + 1)
            abort(); // a token that consumed nothing
        last = t.p;
    }
    read_cif(fuzz_input_file(data, size));
    fuzz_reset();
    return 0;
}
