// fuzz/fuzz_nbo.C: read_nbo on arbitrary text over a molecule whose shape the first two bytes
// choose: orbital and basis-function counts (1 to 16 each) and open or closed shell.
#include "fuzz/support.h"

#include "core/codes.h"
#include "core/orvalis.h"
#include "io/nbo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_start();
    if (size < 2)
        return 0;
    const int norb = 1 + (data[0] & 15), nbasis = 1 + (data[1] & 15);
    const bool open_shell = data[0] & 16;
    Mol *mol = add_mol("fuzz");
    add_atom(8, 0.0f, 0.0f, 0.0f);
    mol->nMolecularOrbitals = norb;
    mol->nBasisFunctions = nbasis;
    mol->alphaBeta = open_shell;
    mol->alphaOrbital = allocOrbital(norb, nbasis, WF_GAUSSIAN);
    if (open_shell)
        mol->betaOrbital = allocOrbital(norb, nbasis, WF_GAUSSIAN);
    read_nbo(fuzz_input_file(data + 2, size - 2));
    fuzz_reset();
    return 0;
}
