// fuzz/fuzz_read_molden.C: read_molden, then the orbital, density and potential evaluators at a
// few points on whatever basis and orbitals the reader kept.
#include "fuzz/support.h"

#include <initializer_list>

#include "core/orvalis.h"
#include "io/molden.h"
#include "qc/esp.h"
#include "qc/evaluate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_start();
    read_molden(fuzz_input_file(data, size));
    if (actualmol && actualmol->alphaOrbital) {
        molOrb = &actualmol->alphaOrbital[actualmol->nMolecularOrbitals - 1];
        for (int key : {CALC_ORBITAL, CALC_DENSITY, CALC_SPIN, CALC_MEP, CALC_ESP}) {
            PointEvaluator evaluate = prepare_evaluator(key, nullptr);
            if (evaluate)
                for (float t : {0.0f, 0.7f, -1.3f})
                    evaluate(t, -t, 0.5f * t);
        }
        free_chi();
        free_density();
        free_esp();
        molOrb = nullptr;
    }
    fuzz_reset();
    return 0;
}
