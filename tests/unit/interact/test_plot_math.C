// tests/unit/interact/test_plot_math.C: the IR intensities the readers take from Gaussian,
// GAMESS and Molden files (against cclib's reading of the same files where it reads them), the
// broadened spectrum against the Lorentzian's own shape, the frontier orbitals and degenerate
// levels of the energy-level diagram, and the vibration amplitude.
#include <cmath>
#include <string>
#include <vector>

#include "core/alloc.h"
#include "interact/plot_math.h"
#include "io/gamess.h"
#include "io/gaussian.h"
#include "io/molden.h"
#include "qc/basis.h"
#include "tests/support/model_test.h"

using PlotMathTest = ModelTest;

TEST_F(PlotMathTest, IrIntensitiesAgreeWithCclib)
{
    // cclib 1.7 (python3-cclib) on the same files: vibfreqs and vibirs (km/mol).
    struct Case {
        const char *file;
        void (*reader)(const char *);
        int mode;
        float frequency, intensity;
    };
    const Case cases[] = {
        {"gaussian/g98_NIST_CCCBDB_1himidaz_m21b0.out", read_gauss, 0, 535.0609f, 145.3955f},
        {"gaussian/g98_NIST_CCCBDB_1himidaz_m21b0.out", read_gauss, 3, 838.9894f, 45.6349f},
        // cclib drops the five near-zero modes GAMESS prints first; 42.255 km/mol per D^2/amu/A^2.
        {"gamess/gamess1999_CN_ir.out", read_gamess, 5, 2980.06f, 4.861015f},
        // cclib reads no modes from Molden files: the third lines of [FREQ] and [INT].
        {"molden/molden5.7_dvb_ir.molden", read_molden_freq, 2, 152.30f, 0.341420f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        reset_all_globals();
        c.reader(test_data(c.file).c_str());
        ASSERT_NE(actualmol, nullptr);
        ASSERT_GT(actualmol->n_frequencies, c.mode);
        EXPECT_TRUE(actualmol->ir_intensities);
        EXPECT_NEAR(actualmol->vibration[c.mode].frequency, c.frequency, 0.01f);
        EXPECT_NEAR(actualmol->vibration[c.mode].ir_intensity, c.intensity,
                    2.5e-4f * c.intensity + 1e-5f);
    }
}

TEST_F(PlotMathTest, SpectrumHasTheLorentzianShape)
{
    read_gauss(test_data("gaussian/g98_NIST_CCCBDB_1himidaz_m21b0.out").c_str());
    ASSERT_NE(actualmol, nullptr);
    Mol *mol = actualmol;
    ASSERT_EQ(mol->n_frequencies, 21);
    // One mode alone: its intensity at its wavenumber, half of it half a width away, and the
    // area pi w I / 2 of a Lorentzian of full width w.
    const float keep = mol->vibration[0].ir_intensity;
    for (int k = 1; k < mol->n_frequencies; k++)
        mol->vibration[k].ir_intensity = 0.0f;
    const double nu = mol->vibration[0].frequency, w = 20.0;
    double at[3];
    ir_spectrum(mol, w, nu - w / 2, nu + w / 2, 3, at);
    EXPECT_NEAR(at[1], keep, 1e-9 * keep);
    EXPECT_NEAR(at[0], keep / 2, 1e-9 * keep);
    EXPECT_NEAR(at[2], keep / 2, 1e-9 * keep);
    const int n = 200001;
    std::vector<double> curve(n);
    ir_spectrum(mol, w, nu - 20000.0, nu + 20000.0, n, curve.data());
    double area = 0.0;
    for (double y : curve)
        area += y * (40000.0 / (n - 1));
    EXPECT_NEAR(area, 3.141592653589793 * w * keep / 2, 0.002 * area); // tails beyond 2e4 cut
    // No width or no molecule: nothing.
    ir_spectrum(mol, 0.0, 0.0, 4000.0, 3, at);
    EXPECT_EQ(at[0] + at[1] + at[2], 0.0);
    ir_spectrum(nullptr, 10.0, 0.0, 4000.0, 3, at);
    EXPECT_EQ(at[0] + at[1] + at[2], 0.0);
}

TEST_F(PlotMathTest, FrontierOrbitalsAndLabelsOfARealFile)
{
    // cclib: homos [4], mosyms A1 A1 B2 A1 B1 ... for water cc-pVDZ.
    read_gauss(test_data("gaussian/g09_qp2_h2o_ccpvdz_gfprint.log").c_str());
    ASSERT_NE(actualmol, nullptr);
    const Mol *mol = actualmol;
    ASSERT_GT(mol->nMolecularOrbitals, 6);
    EXPECT_EQ(homo_index(mol->alphaOrbital, mol->nMolecularOrbitals), 4);
    EXPECT_EQ(lumo_index(mol->alphaOrbital, mol->nMolecularOrbitals), 5);
    const char *expected[] = {"A1", "A1", "B2", "A1", "B1"};
    for (int i = 0; i < 5; i++)
        EXPECT_STREQ(mol->alphaOrbital[i].type, expected[i]) << i;
    EXPECT_NEAR(mol->alphaOrbital[5].eigenvalue, 0.18675, 1e-5);
}

TEST_F(PlotMathTest, LevelsGroupDegenerateOrbitalsInTheirColumn)
{
    Mol *mol = add_mol("levels");
    ASSERT_NE(mol, nullptr);
    const double alpha[] = {-1.0, -0.5, -0.5 + 5e-5, 0.2, 0.3};
    const double beta[] = {-0.9, -0.4, 0.1, 0.1, 0.1};
    const float occ_alpha[] = {1, 1, 1, 0, 0}, occ_beta[] = {1, 1, 0, 0, 0};
    mol->nMolecularOrbitals = 5;
    mol->alphaBeta = 1;
    mol->alphaOrbital = (MolecularOrbital *)mem_calloc(5, sizeof(MolecularOrbital));
    mol->betaOrbital = (MolecularOrbital *)mem_calloc(5, sizeof(MolecularOrbital));
    for (int i = 0; i < 5; i++) {
        // Listed out of energy order: the diagram sorts.
        const int j = (i + 2) % 5;
        mol->alphaOrbital[j].eigenvalue = alpha[i], mol->alphaOrbital[j].occ = occ_alpha[i];
        mol->betaOrbital[j].eigenvalue = beta[i], mol->betaOrbital[j].occ = occ_beta[i];
    }
    std::vector<EnergyLevel> levels = energy_levels(mol);
    ASSERT_EQ(levels.size(), 10u);
    int alpha_pairs = 0, beta_triples = 0;
    for (size_t i = 0; i < levels.size(); i++) {
        const EnergyLevel &l = levels[i];
        const MolecularOrbital &o = (l.beta ? mol->betaOrbital : mol->alphaOrbital)[l.orbital];
        EXPECT_EQ(l.energy, o.eigenvalue);
        EXPECT_EQ(l.occupied, o.occ > 0.0f);
        if (i > 0 && levels[i - 1].beta == l.beta) {
            EXPECT_LE(levels[i - 1].energy, l.energy);
        }
        alpha_pairs += !l.beta && l.slots == 2;
        beta_triples += l.beta && l.slots == 3;
        EXPECT_LT(l.slot, l.slots);
    }
    EXPECT_EQ(alpha_pairs, 2);
    EXPECT_EQ(beta_triples, 3);
    // The HOMO of each spin is its highest occupied level, the LUMO the lowest empty one.
    EXPECT_EQ(mol->alphaOrbital[homo_index(mol->alphaOrbital, 5)].eigenvalue, -0.5 + 5e-5);
    EXPECT_EQ(mol->alphaOrbital[lumo_index(mol->alphaOrbital, 5)].eigenvalue, 0.2);
    EXPECT_EQ(mol->betaOrbital[homo_index(mol->betaOrbital, 5)].eigenvalue, -0.4);
    EXPECT_EQ(lumo_index(nullptr, 5), -1);
}

TEST_F(PlotMathTest, AmplitudeMakesTheLargestDisplacementTheGivenLength)
{
    read_gauss(test_data("gaussian/g98_NIST_CCCBDB_1himidaz_m21b0.out").c_str());
    ASSERT_NE(actualmol, nullptr);
    const Mol *mol = actualmol;
    const Vibration *v = &mol->vibration[mol->n_frequencies - 1]; // the N-H stretch
    const float f = vibration_amplitude_factor(v, mol->natoms, VIBRATION_AMPLITUDE);
    double largest = 0.0;
    for (int i = 0; i < mol->natoms; i++)
        largest = std::fmax(largest, f * std::sqrt(v->coord[i].x * v->coord[i].x +
                                                   v->coord[i].y * v->coord[i].y +
                                                   v->coord[i].z * v->coord[i].z));
    EXPECT_NEAR(largest, VIBRATION_AMPLITUDE, 1e-6);
    Vector still[2] = {};
    Vibration none = {"A", 10.0f, still, 0.0f};
    EXPECT_EQ(vibration_amplitude_factor(&none, 2, 0.25f), 0.0f);
    EXPECT_EQ(mode_near(mol, v->frequency + 3.0, 5.0), mol->n_frequencies - 1);
    EXPECT_EQ(mode_near(mol, 5000.0, 5.0), -1);
}
