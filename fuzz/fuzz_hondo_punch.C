// fuzz/fuzz_hondo_punch.C: read_hondo_punch on arbitrary text after a small HONDO output (H2,
// one s shell per atom) has been read, so that the eigenvalue and vector groups meet a molecule
// with a basis set.
#include <cstring>

#include "fuzz/support.h"

#include "core/orvalis.h"
#include "io/hondo.h"

static const char H2_OUTPUT[] =
    " HONDO\n"
    " THE POINT GROUP OF THE MOLECULE IS     C1\n"
    " COORDINATES (BOHR)\n"
    " ATOM     ZNUC       X             Y             Z\n"
    " ----------\n\n"
    "    1 H         1.0   0.0   0.0   0.0\n"
    "    2 H         1.0   1.4   0.0   0.0\n\n"
    " MOLECULAR BASIS SET\n CONTRACTED PRIMITIVE FUNCTIONS\n"
    " ATOM  I SHELL TYPE  PRIMITIVE    EXPONENT    CONTRACTION COEFFICIENTS\n"
    " ----------\n\n H\n\n"
    "     1   S    1        1.0000000    1.000000000 (   0.71270547 )\n\n"
    " H\n\n"
    "     2   S    2        1.0000000    1.000000000 (   0.71270547 )\n\n"
    " TOTAL NUMBER OF BASIS FUNCTIONS           2\n";

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_start();
    read_hondo(fuzz_input_file((const uint8_t *)H2_OUTPUT, strlen(H2_OUTPUT)));
    read_hondo_punch(fuzz_input_file(data, size));
    fuzz_reset();
    return 0;
}
