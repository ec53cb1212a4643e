// The GAMESS (US) and Firefly reader: the real outputs of 1999 to 2019 with the numbers they
// print, orbitals against Molden's cubes of the same runs, the density integrated over an
// atom-centred grid against the electron count, the basis listings of old and new versions,
// optimisation steps, shared shell lists, and truncated, empty, binary and hostile files.
#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "core/alloc.h"
#include "core/log.h"
#include "core/orvalis.h"
#include "io/gamess.h"
#include "qc/basis.h"
#include "qc/evaluate.h"
#include "tests/support/model_test.h"

namespace
{

const double PI = 3.141592653589793;
const double BOHR_TO_ANGSTROM = 0.529177249;

bool logged(const std::string &text)
{
    for (const std::string &line : recorded('l'))
        if (line == text)
            return true;
    return false;
}

int shell_functions(const Mol *mol)
{
    int n = 0;
    for (AtoM *a = mol->firstatom; a; a = a->next)
        for (Shell *s = a->firstshell; s; s = s->next)
            n += shell_function_count(s->n_base);
    return n;
}

AtoM *atom_number(int n)
{
    AtoM *a = actualmol->firstatom;
    for (int i = 1; a && i < n; i++)
        a = a->next;
    return a;
}

std::string replaced(std::string text, const std::string &from, const std::string &to)
{
    size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// ---- the density over an atom-centred grid ----

// Becke's partition of space into atomic cells, each integrated on a spherical product grid:
// Gauss-Chebyshev radial points mapped onto (0, infinity), Gauss-Legendre in cos(theta) and
// equal steps in phi. Polynomials in the angles up to degree 2 * N_THETA - 1 come out exactly,
// and the radial map puts points down to 1e-4 bohr for the core functions.
const int N_RADIAL = 50, N_THETA = 10, N_PHI = 20;

void gauss_legendre(int n, std::vector<double> *x, std::vector<double> *w)
{
    x->assign(n, 0);
    w->assign(n, 0);
    for (int i = 0; i < n; i++) {
        double z = cos(PI * (i + 0.75) / (n + 0.5)), dp = 0;
        for (int iter = 0; iter < 100; iter++) {
            double p0 = 1, p1 = 0;
            for (int k = 1; k <= n; k++) {
                double p2 = p1;
                p1 = p0;
                p0 = ((2 * k - 1) * z * p1 - (k - 1) * p2) / k;
            }
            dp = n * (z * p0 - p1) / (z * z - 1);
            double dz = p0 / dp;
            z -= dz;
            if (fabs(dz) < 1e-15)
                break;
        }
        (*x)[i] = z;
        (*w)[i] = 2 / ((1 - z * z) * dp * dp);
    }
}

double becke_step(double mu)
{
    for (int i = 0; i < 3; i++)
        mu = 1.5 * mu - 0.5 * mu * mu * mu;
    return 0.5 * (1 - mu);
}

// Visits every point of the grid with its weight: visit(x, y, z, w) with the point in Angstrom
// and w in bohr^3, so that the sum of w f(x, y, z) is the integral of f over all space.
template <typename Visit> void for_each_grid_point(const Mol *mol, Visit visit)
{
    std::vector<double> centres; // bohr
    for (AtoM *a = mol->firstatom; a; a = a->next)
        for (int k = 0; k < 3; k++)
            centres.push_back(a->coord[k] / BOHR_TO_ANGSTROM);
    const int n = (int)centres.size() / 3;
    auto distance = [&](const double *p, int b) {
        return sqrt(pow(p[0] - centres[3 * b], 2) + pow(p[1] - centres[3 * b + 1], 2) +
                    pow(p[2] - centres[3 * b + 2], 2));
    };
    std::vector<double> ct, wt;
    gauss_legendre(N_THETA, &ct, &wt);
    std::vector<double> r(n), cell(n);
    for (int a = 0; a < n; a++)
        for (int i = 1; i <= N_RADIAL; i++) {
            double x = cos(i * PI / (N_RADIAL + 1)), s = sin(i * PI / (N_RADIAL + 1));
            double radius = (1 + x) / (1 - x);
            double wr = PI / (N_RADIAL + 1) * s * s / sqrt(1 - x * x) * 2 / ((1 - x) * (1 - x)) *
                        radius * radius;
            for (int t = 0; t < N_THETA; t++)
                for (int p = 0; p < N_PHI; p++) {
                    double phi = 2 * PI * p / N_PHI, st = sqrt(1 - ct[t] * ct[t]);
                    double point[3] = {centres[3 * a] + radius * st * cos(phi),
                                       centres[3 * a + 1] + radius * st * sin(phi),
                                       centres[3 * a + 2] + radius * ct[t]};
                    for (int b = 0; b < n; b++)
                        r[b] = distance(point, b);
                    double total = 0;
                    for (int b = 0; b < n; b++) {
                        cell[b] = 1;
                        for (int c = 0; c < n && cell[b] > 0; c++)
                            if (c != b)
                                cell[b] *= becke_step((r[b] - r[c]) / distance(&centres[3 * b], c));
                        total += cell[b];
                    }
                    if (cell[a] == 0)
                        continue;
                    visit((float)(point[0] * BOHR_TO_ANGSTROM),
                          (float)(point[1] * BOHR_TO_ANGSTROM),
                          (float)(point[2] * BOHR_TO_ANGSTROM),
                          cell[a] / total * wr * wt[t] * (2 * PI / N_PHI));
                }
        }
}

double integrate(const Mol *mol, PointEvaluator f)
{
    double sum = 0;
    for_each_grid_point(mol, [&](float x, float y, float z, double w) { sum += w * f(x, y, z); });
    return sum;
}

// ---- Molden's cubes ----

struct Cube {
    double origin[3];
    int n[3];
    double axis[3][3];
    std::vector<double> values; // x outermost, z innermost
};

// The header, the atoms and the values of a cube; the orbital line that Molden writes after
// the atoms even for a positive atom count is recognised as two integers alone.
bool read_cube(const std::string &path, Cube *cube)
{
    std::istringstream in(read_file(path));
    std::string line;
    std::getline(in, line);
    std::getline(in, line);
    int natoms;
    if (!(in >> natoms >> cube->origin[0] >> cube->origin[1] >> cube->origin[2]))
        return false;
    std::getline(in, line);
    for (int i = 0; i < 3; i++) {
        if (!(in >> cube->n[i] >> cube->axis[i][0] >> cube->axis[i][1] >> cube->axis[i][2]))
            return false;
        std::getline(in, line);
    }
    for (int a = 0; a < std::abs(natoms); a++)
        std::getline(in, line);
    std::streampos values_at = in.tellg();
    std::getline(in, line);
    std::istringstream words(line);
    int count, number;
    std::string rest;
    if (!(words >> count >> number) || (words >> rest) || line.find('.') != std::string::npos)
        in.seekg(values_at);
    double v;
    while (in >> v)
        cube->values.push_back(v);
    return (long)cube->values.size() == (long)cube->n[0] * cube->n[1] * cube->n[2];
}

class GamessTest : public ModelTest
{
  protected:
    void TearDown() override
    {
        free_chi();
        free_density();
        molOrb = nullptr;
        datasource = DS_COEFFICIENTS;
        ModelTest::TearDown();
    }
};

} // namespace

// ---- the real files ----

TEST_F(GamessTest, ReadsTheRealOutputsOfEveryVersion)
{
    struct Case {
        const char *file;
        int natoms, first_ord, steps;
        float charge;
        int multiplicity, nbasis, norbitals, nalpha, nbeta, alpha_beta;
        double e1, alpha_homo, beta_homo; // hartree as printed above the coefficients
        int frequencies;
        float first_frequency, last_frequency; // cm-1
        float first_charge;                    // Mulliken charge of atom 1; NAN: none printed
        float dipole;                          // debye
        const char *box;                       // the one information-box text, or null
    };
    // Counts as printed: "NUMBER OF CARTESIAN GAUSSIAN BASIS FUNCTIONS" (or "TOTAL NUMBER OF
    // BASIS FUNCTIONS"), "NUMBER OF OCCUPIED ORBITALS", the orbital numbers of the last set,
    // "COORDINATES OF ALL ATOMS ARE (ANGS)" tables, " FREQUENCY: " columns, /D/ (DEBYE).
    const Case cases[] = {
        {"gamess/firefly8_C_bigbasis.out",
         1,
         6,
         0,
         0,
         1,
         46,
         46,
         3,
         3,
         0,
         -11.3651,
         -0.3579,
         0,
         0,
         0,
         0,
         0.0f,
         0.0f,
         nullptr},
        {"gamess/firefly8_dvb_un_sp.out",
         20,
         6,
         0,
         1,
         2,
         60,
         60,
         35,
         34,
         1,
         -11.2977,
         -0.4380,
         -0.4316,
         0,
         0,
         0,
         0.050169f,
         0.0f,
         nullptr},
        {"gamess/firefly8_h2o_opt.log",
         3,
         8,
         9,
         0,
         1,
         7,
         7,
         5,
         5,
         0,
         -20.2516,
         -0.3926,
         0,
         0,
         0,
         0,
         -0.330538f,
         1.709235f,
         nullptr},
        {"gamess/gamess1999_CN_ir.out",
         2,
         6,
         0,
         -1,
         1,
         10,
         10,
         7,
         7,
         0,
         -14.8094,
         0.0409,
         0,
         6,
         600.73f,
         2980.06f,
         -0.405900f,
         0.477020f,
         nullptr},
        // The final orbitals of an optimisation: occupied and ten virtual ones.
        {"gamess/gamess2003_bv6010sup1molecule_4.inp.cml_.log",
         5,
         17,
         7,
         0,
         1,
         74,
         39,
         29,
         29,
         0,
         -101.5712,
         -0.3125,
         0,
         0,
         0,
         0,
         0.039669f,
         1.275880f,
         nullptr},
        {"gamess/gamess2004_exam01.out",
         3,
         6,
         0,
         0,
         1,
         7,
         7,
         4,
         4,
         0,
         -10.6188,
         -0.2795,
         0,
         0,
         0,
         0,
         0.006847f,
         1.515763f,
         nullptr},
        {"gamess/gamess2005_exam02_uhf.log",
         3,
         6,
         0,
         0,
         3,
         7,
         7,
         5,
         3,
         1,
         -10.6209,
         -0.3481,
         -0.4428,
         0,
         0,
         0,
         -0.020584f,
         0.016188f,
         nullptr},
        // No basis listing: the geometry, the orbital energies and the modes are still read.
        {"gamess/gamess2006_nh3_ts_ir.out",
         4,
         7,
         0,
         0,
         1,
         7,
         7,
         4,
         4,
         0,
         -1.1849,
         -0.3515,
         0,
         12,
         825.18f,
         3663.97f,
         NAN,
         0.0f,
         "Can't read the basis-set!"},
        {"gamess/gamess2013_N_uhf_quartet.out",
         1,
         7,
         0,
         0,
         4,
         20,
         20,
         5,
         2,
         1,
         -15.6692,
         -0.5696,
         -0.7259,
         0,
         0,
         0,
         0.0f,
         0.0f,
         nullptr},
        // Open shell printed as one set; spherical functions kept: 87 orbitals of 89 functions.
        {"gamess/gamess2014_cu_nh3_4_rohf_631g.out",
         17,
         29,
         0,
         2,
         2,
         89,
         87,
         34,
         33,
         0,
         -329.3214,
         -0.5048,
         0,
         0,
         0,
         0,
         1.328488f,
         0.0f,
         nullptr},
        {"gamess/gamess2018_water_ccsd_631gdp.out",
         3,
         8,
         0,
         0,
         1,
         25,
         25,
         5,
         5,
         0,
         -20.5655,
         -0.4943,
         0,
         0,
         0,
         0,
         -0.686784f,
         2.184312f,
         nullptr},
        // Two SCF stages: the last pair of sets is read.
        {"gamess/gamess2019_h2o_def2svpd_uhf_triplet.out",
         3,
         8,
         0,
         0,
         3,
         41,
         39,
         6,
         4,
         1,
         -19.4290,
         -0.1156,
         -0.5372,
         0,
         0,
         0,
         -0.766977f,
         1.148471f,
         nullptr},
        {"gamess-pairs/avogadro_gamess2013_d-only.out",
         5,
         6,
         0,
         0,
         1,
         126,
         105,
         5,
         5,
         0,
         -2.3155,
         -0.2084,
         0,
         0,
         0,
         0,
         3.583259f,
         0.000004f,
         nullptr},
        {"gamess-pairs/avogadro_gamess2013_f-only.out",
         5,
         6,
         0,
         0,
         1,
         210,
         147,
         5,
         5,
         0,
         -3.0942,
         -0.1141,
         0,
         0,
         0,
         0,
         5.935766f,
         0.000013f,
         nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        std::string path = shared_data(c.file);
        if (!file_present(path))
            FAIL() << "real GAMESS files not present";
        reset_all_globals();
        read_gamess(path.c_str());
        if (c.box) {
            ASSERT_EQ(recorded('i').size(), 1u);
            EXPECT_EQ(recorded('i')[0], c.box);
        } else {
            ASSERT_TRUE(recorded('i').empty()) << recorded('i')[0];
        }
        Mol *mol = actualmol;
        ASSERT_NE(mol, nullptr);
        EXPECT_EQ(mol->natoms, c.natoms);
        EXPECT_EQ(mol->firstatom->ord, c.first_ord);
        EXPECT_EQ(dynamics.ntotalsteps, c.steps);
        if (c.steps) {
            EXPECT_EQ(dynamics.molecule, mol);
            EXPECT_EQ(dynamics.current, c.steps - 1);
        }
        EXPECT_FLOAT_EQ(mol->charge, c.charge);
        EXPECT_EQ(mol->multiplicity, c.multiplicity);
        EXPECT_EQ(mol->nBasisFunctions, c.nbasis);
        EXPECT_EQ(shell_functions(mol), c.box ? 0 : c.nbasis);
        EXPECT_EQ(mol->nMolecularOrbitals, c.norbitals);
        EXPECT_EQ(mol->firstOrbital, 1);
        EXPECT_EQ(mol->lastOrbital, c.norbitals);
        EXPECT_EQ(mol->nAlpha, c.nalpha);
        EXPECT_EQ(mol->nBeta, c.nbeta);
        EXPECT_EQ(mol->nElectrons, c.nalpha + c.nbeta);
        EXPECT_EQ(mol->alphaBeta, c.alpha_beta);
        ASSERT_NE(mol->alphaOrbital, nullptr);
        ASSERT_EQ(mol->betaOrbital != nullptr, c.alpha_beta == 1);
        EXPECT_DOUBLE_EQ(mol->alphaOrbital[0].eigenvalue, c.e1);
        EXPECT_DOUBLE_EQ(mol->alphaOrbital[c.nalpha - 1].eigenvalue, c.alpha_homo);
        if (c.alpha_beta) {
            EXPECT_DOUBLE_EQ(mol->betaOrbital[c.nbeta - 1].eigenvalue, c.beta_homo);
        }
        float electrons = 0;
        for (int i = 0; i < mol->nMolecularOrbitals; i++) {
            EXPECT_EQ(mol->alphaOrbital[i].number, i + 1);
            EXPECT_EQ(mol->alphaOrbital[i].flag, WF_GAMESS);
            electrons += mol->alphaOrbital[i].occ;
            if (mol->betaOrbital)
                electrons += mol->betaOrbital[i].occ;
        }
        EXPECT_FLOAT_EQ(electrons, (float)(c.nalpha + c.nbeta));
        ASSERT_EQ(mol->n_frequencies, c.frequencies);
        if (c.frequencies) {
            EXPECT_FLOAT_EQ(mol->vibration[0].frequency, c.first_frequency);
            EXPECT_FLOAT_EQ(mol->vibration[c.frequencies - 1].frequency, c.last_frequency);
            EXPECT_TRUE(logged("frequencies present"));
        }
        if (std::isnan(c.first_charge)) {
            EXPECT_EQ(mol->charges, 0);
            EXPECT_TRUE(logged("   the atomic charges!"));
        } else {
            EXPECT_EQ(mol->charges, 1);
            EXPECT_FLOAT_EQ(mol->firstatom->charge, c.first_charge);
        }
        ASSERT_NE(mol->dipole, nullptr);
        EXPECT_NEAR(mol->dipole->absolute, c.dipole, 2e-6);
    }
}

TEST_F(GamessTest, BohrCoordinatesAreScaledAndOptimisationsGiveTheirSteps)
{
    std::string single = test_data("gamess/gamess2004_exam01.out");
    read_gamess(single.c_str());
    ASSERT_NE(actualmol, nullptr);
    // " H           1.0    -1.6872904675        0.0000000000        1.0115436711"
    EXPECT_FLOAT_EQ(atom_number(2)->coord[0], (float)(-1.6872904675 * BOHR_TO_ANGSTROM));
    EXPECT_FLOAT_EQ(atom_number(2)->coord[2], (float)(1.0115436711 * BOHR_TO_ANGSTROM));
    EXPECT_EQ(dynamics.ntotalsteps, 0);

    std::string path = shared_data("gamess/firefly8_h2o_opt.log");
    if (!file_present(path))
        FAIL() << "real GAMESS files not present";
    reset_all_globals();
    read_gamess(path.c_str());
    Mol *mol = actualmol;
    ASSERT_NE(mol, nullptr);
    // Nine Angstrom tables after the input geometry in bohr: the first is the start (H at
    // x = -0.7511550951), the last the located minimum (-0.7580713602), which the molecule shows.
    ASSERT_EQ(dynamics.ntotalsteps, 9);
    EXPECT_FLOAT_EQ(dynamics.trajectory[0][1].x, -0.7511550951f);
    EXPECT_FLOAT_EQ(dynamics.trajectory[8][1].x, -0.7580713602f);
    EXPECT_FLOAT_EQ(dynamics.trajectory[8][0].z, -0.1012186151f);
    EXPECT_FLOAT_EQ(atom_number(2)->coord[0], -0.7580713602f);
    EXPECT_FLOAT_EQ(atom_number(3)->coord[0], 0.7580713602f);
    // The final orbitals, printed under "MOLECULAR ORBITALS" after the last geometry.
    EXPECT_DOUBLE_EQ(mol->alphaOrbital[0].eigenvalue, -20.2516);
    EXPECT_DOUBLE_EQ(mol->alphaOrbital[0].coefficient[0], -0.994216);
    EXPECT_DOUBLE_EQ(mol->alphaOrbital[6].coefficient[6], -0.814656);
}

TEST_F(GamessTest, OrbitalsOfAnEarlierGeometryAreNotGivenToTheLastOne)
{
    // An optimisation cut before it converged: the only orbitals printed are those of the first
    // geometry, while the molecule shows the last one reached.
    std::string path = shared_data("gamess/firefly8_h2o_opt.log");
    if (!file_present(path))
        FAIL() << "real GAMESS files not present";
    std::string whole = read_file(path);
    TempFile file(whole.substr(0, whole.find("      ***** EQUILIBRIUM GEOMETRY LOCATED")));
    read_gamess(file.path());
    Mol *mol = actualmol;
    ASSERT_NE(mol, nullptr);
    EXPECT_EQ(dynamics.ntotalsteps, 8);
    EXPECT_EQ(mol->alphaOrbital, nullptr);
    EXPECT_EQ(mol->nMolecularOrbitals, 0);
    EXPECT_TRUE(logged("no orbitals printed for"));
    EXPECT_TRUE(logged("can't read the eigenvalues!"));
}

TEST_F(GamessTest, BasisListingsAreBroughtToTheReferenceNormalisation)
{
    // Older listing (exam01): coefficients of normalised primitives.
    //   "   1   S    1            27.3850330      0.430128498301"
    //   "   2   L    3             1.1367482      0.049471769201      0.511540707616"
    read_gamess(test_data("gamess/gamess2004_exam01.out").c_str());
    ASSERT_NE(actualmol, nullptr);
    Shell *c = actualmol->firstatom->firstshell;
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->n_base, 1);
    EXPECT_DOUBLE_EQ(c->firstgauss->exponent, 27.3850330);
    EXPECT_NEAR(c->firstgauss->coeff, 0.430128498301 * pow(2 * 27.3850330 / PI, 0.75), 1e-12);
    Shell *l = c->next;
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->n_base, 4);
    double a = 1.1367482;
    EXPECT_NEAR(l->firstgauss->coeff, 0.049471769201 * pow(2 * a / PI, 0.75), 1e-12);
    EXPECT_NEAR(l->firstgauss->coeff2, 0.511540707616 * pow(128 * pow(a, 5) / pow(PI, 3), 0.25),
                1e-12);

    // Newer listing (Firefly): the value before the parentheses has the normalisation of the
    // x^l component in it; d and f take sqrt(3) and sqrt(15) more for xy and xyz.
    //   "  10   D   19       2.880000   10.479639 (  1.000000)"
    //   "  13   F   22       0.800000    0.891060 (  1.000000)"
    std::string path = shared_data("gamess/firefly8_C_bigbasis.out");
    if (!file_present(path))
        FAIL() << "real GAMESS files not present";
    reset_all_globals();
    read_gamess(path.c_str());
    ASSERT_NE(actualmol, nullptr);
    const Shell *d = nullptr, *f = nullptr;
    for (Shell *s = actualmol->firstatom->firstshell; s; s = s->next) {
        if (s->n_base == 6 && !d)
            d = s;
        if (s->n_base == 10 && !f)
            f = s;
    }
    ASSERT_NE(d, nullptr);
    ASSERT_NE(f, nullptr);
    EXPECT_DOUBLE_EQ(d->firstgauss->exponent, 2.88);
    EXPECT_DOUBLE_EQ(d->firstgauss->coeff, 10.479639 * 1.7320508);
    EXPECT_DOUBLE_EQ(f->firstgauss->exponent, 0.8);
    EXPECT_DOUBLE_EQ(f->firstgauss->coeff, 0.891060 * 3.8729833);
    // One-primitive shells: the normalised primitives of xy and xyz, to the printed digits.
    EXPECT_NEAR(d->firstgauss->coeff, gauss_norm_d(2.88), 1e-6 * d->firstgauss->coeff);
    EXPECT_NEAR(f->firstgauss->coeff, gauss_norm_f(0.8), 1e-6 * f->firstgauss->coeff);
}

TEST_F(GamessTest, AtomsWithOneLabelShareOneShellList)
{
    // Firefly lists the basis of the symmetry-unique H once; both hydrogens use it, and freeing
    // the molecule releases it once (the sanitizer build checks that).
    std::string path = shared_data("gamess/firefly8_h2o_opt.log");
    if (!file_present(path))
        FAIL() << "real GAMESS files not present";
    read_gamess(path.c_str());
    Mol *mol = actualmol;
    ASSERT_NE(mol, nullptr);
    int records = 0;
    for (Amoss_basis *b = mol->firstamoss; b; b = b->next)
        records++;
    EXPECT_EQ(records, 2);
    EXPECT_STREQ(mol->firstamoss->basis, "O");
    EXPECT_EQ(atom_number(1)->firstshell, mol->firstamoss->firstshell);
    ASSERT_NE(atom_number(2)->firstshell, nullptr);
    EXPECT_EQ(atom_number(2)->firstshell, atom_number(3)->firstshell);
    EXPECT_EQ(atom_number(2)->firstshell, mol->firstamoss->next->firstshell);
    free_mol(mol);
    EXPECT_EQ(firstmol, nullptr);
}

TEST_F(GamessTest, ModesFollowWhateverLinesNewerVersionsPrintAboveThem)
{
    // Newer versions print a symmetry line under the frequencies and Raman lines under the
    // intensities; the displacements follow the first blank line in every layout.
    std::string cn = read_file(test_data("gamess/gamess1999_CN_ir.out"));
    cn = replaced(cn, "    REDUCED MASS:     12.84814    12.84814",
                  "        SYMMETRY:      PIu         PIu         SG          SG          SG\r\n"
                  "    REDUCED MASS:     12.84814    12.84814");
    cn = replaced(cn, "    IR INTENSITY:      0.11504\r\n",
                  "    IR INTENSITY:      0.11504\r\n RAMAN ACTIVITY:      1.00000\r\n");
    TempFile file(cn);
    read_gamess(file.path());
    Mol *mol = actualmol;
    ASSERT_NE(mol, nullptr);
    ASSERT_EQ(mol->n_frequencies, 6);
    //   "  1   C            X  0.00000000  0.21184035 ..." and, in the last block,
    //   "  2   N            Z -0.18153764"
    EXPECT_FLOAT_EQ(mol->vibration[1].coord[0].x, 0.21184035f);
    EXPECT_FLOAT_EQ(mol->vibration[0].coord[0].y, 0.21184035f);
    EXPECT_FLOAT_EQ(mol->vibration[5].frequency, 2980.06f);
    EXPECT_FLOAT_EQ(mol->vibration[5].coord[1].z, -0.18153764f);
    EXPECT_EQ(mol->vibration[5].type[0], '\0');
}

// ---- physics ----

TEST_F(GamessTest, OrbitalsAgreeWithMoldensCubesOfTheSameRuns)
{
    // CH4 in bases of Cartesian d and f shells only (printed in the order XX YY ZZ XY XZ YZ and
    // XXX YYY ZZZ XXY XXZ YYX YYZ ZZX ZZY XYZ, each component normalised on its own). A wrong
    // order or normalisation of the components shows as errors of 0.2 and more.
    const char *const runs[] = {"d", "f"};
    for (const char *run : runs) {
        SCOPED_TRACE(run);
        std::string out =
            shared_data(std::string("gamess-pairs/avogadro_gamess2013_") + run + "-only.out");
        std::string cube_path =
            shared_data(std::string("gamess-pairs/avogadro_molden_") + run + "-only_mo1.cube");
        if (!file_present(out) || !file_present(cube_path))
            FAIL() << "real GAMESS files not present";
        reset_all_globals();
        Cube cube;
        ASSERT_TRUE(read_cube(cube_path, &cube));
        read_gamess(out.c_str());
        ASSERT_NE(actualmol, nullptr);
        ASSERT_NE(actualmol->alphaOrbital, nullptr);
        molOrb = &actualmol->alphaOrbital[0];
        PointEvaluator f = prepare_evaluator(CALC_ORBITAL, nullptr);
        ASSERT_NE(f, nullptr);
        double worst = 0, largest = 0;
        int compared = 0;
        for (int i = 0; i < cube.n[0]; i += 6)
            for (int j = 0; j < cube.n[1]; j += 6)
                for (int k = 0; k < cube.n[2]; k += 6) {
                    double p[3];
                    for (int d = 0; d < 3; d++)
                        p[d] = cube.origin[d] + i * cube.axis[0][d] + j * cube.axis[1][d] +
                               k * cube.axis[2][d];
                    double theirs = cube.values[((size_t)i * cube.n[1] + j) * cube.n[2] + k];
                    double ours =
                        f((float)(p[0] * BOHR_TO_ANGSTROM), (float)(p[1] * BOHR_TO_ANGSTROM),
                          (float)(p[2] * BOHR_TO_ANGSTROM));
                    worst = std::fmax(worst, fabs(ours - theirs));
                    largest = std::fmax(largest, fabs(theirs));
                    compared++;
                }
        EXPECT_EQ(compared, 11 * 11 * 11);
        EXPECT_GT(largest, 0.4);
        // The cube prints six digits: 2.7e-6 (d) and 3.3e-6 (f) remain.
        EXPECT_LT(worst, 1e-5 * largest) << "worst " << worst << " of " << largest;
        free_chi();
    }
}

TEST_F(GamessTest, DensityIntegratesToTheElectronCount)
{
    // Every listing style and shell kind: L shells old and new, d and f of the newer listing,
    // d of the older one, open shells as two sets and as one, spherical runs over Cartesian
    // coefficients, diffuse functions. The spin density integrates to nAlpha - nBeta.
    const char *const files[] = {
        "gamess/gamess2004_exam01.out",
        "gamess/gamess1999_CN_ir.out",
        "gamess/firefly8_C_bigbasis.out",
        "gamess/firefly8_h2o_opt.log",
        "gamess/gamess2005_exam02_uhf.log",
        "gamess/gamess2013_N_uhf_quartet.out",
        "gamess/gamess2018_water_ccsd_631gdp.out",
        "gamess/gamess2019_h2o_def2svpd_uhf_triplet.out",
    };
    for (const char *file : files) {
        SCOPED_TRACE(file);
        std::string path = shared_data(file);
        if (!file_present(path))
            FAIL() << "real GAMESS files not present";
        reset_all_globals();
        read_gamess(path.c_str());
        Mol *mol = actualmol;
        ASSERT_NE(mol, nullptr);
        ASSERT_NE(mol->alphaOrbital, nullptr);
        PointEvaluator rho = prepare_evaluator(CALC_DENSITY, nullptr);
        ASSERT_NE(rho, nullptr);
        double electrons = integrate(mol, rho);
        // The grid integrates these to 1e-5 of the count; a shell kind normalised wrongly
        // misses it by a tenth or more.
        EXPECT_NEAR(electrons, mol->nAlpha + mol->nBeta, 5e-5 * (mol->nAlpha + mol->nBeta));
        free_density();
        if (mol->nAlpha != mol->nBeta) {
            PointEvaluator spin = prepare_evaluator(CALC_SPIN, nullptr);
            ASSERT_NE(spin, nullptr);
            EXPECT_NEAR(integrate(mol, spin), mol->nAlpha - mol->nBeta, 5e-5 * mol->nAlpha);
            free_density();
        }
        free_chi();
    }
}

TEST_F(GamessTest, EveryOrbitalOfTheNewerListingIsNormalised)
{
    // One carbon atom in a basis of s, p, d and f shells: each orbital, occupied or not,
    // integrates to one in square, which holds only when every Cartesian component of the d
    // and f shells is normalised as the orbital coefficients assume.
    std::string path = shared_data("gamess/firefly8_C_bigbasis.out");
    if (!file_present(path))
        FAIL() << "real GAMESS files not present";
    read_gamess(path.c_str());
    Mol *mol = actualmol;
    ASSERT_NE(mol, nullptr);
    ASSERT_EQ(mol->nMolecularOrbitals, 46);
    ASSERT_TRUE(alloc_chi());
    const int n = mol->nBasisFunctions;
    std::vector<double> norms(mol->nMolecularOrbitals, 0.0);
    for_each_grid_point(mol, [&](float x, float y, float z, double w) {
        calc_chi(x, y, z);
        for (int i = 0; i < mol->nMolecularOrbitals; i++) {
            double v = 0;
            for (int k = 0; k < n; k++)
                v += mol->alphaOrbital[i].coefficient[k] * chi[k];
            norms[i] += w * v * v;
        }
    });
    // The coefficients are printed to six decimals: 5e-5 remains. A component normalised
    // like x^l in place of xy or xyz would be off by 3 (d) or 15 (f) in square.
    for (int i = 0; i < mol->nMolecularOrbitals; i++)
        EXPECT_NEAR(norms[i], 1.0, 1e-4) << "orbital " << i + 1;
}

// ---- failures ----

TEST_F(GamessTest, FilesThatAreNotGamessOutputsAreRefused)
{
    std::string exam01 = read_file(test_data("gamess/gamess2004_exam01.out"));
    std::string no_geometry = exam01;
    for (const char *key : {"COORDINATES (BOHR)", "COORDINATES OF ALL ATOMS ARE (ANGS)"}) {
        size_t at;
        while ((at = no_geometry.find(key)) != std::string::npos)
            no_geometry.replace(at, strlen(key), "");
    }
    // The table header is followed at once by a line that is not an atom row.
    std::string no_atoms =
        replaced(exam01,
                 " C           6.0     0.0000000000        0.0000000000       -0.1699098334\n"
                 " H           1.0    -1.6872904675        0.0000000000        1.0115436711\n"
                 " H           1.0     1.6872904675        0.0000000000        1.0115436711\n",
                 "");
    std::string binary;
    for (int i = 0; i < 4000; i++)
        binary += (char)((i * 7919) % 256);
    struct Case {
        const char *what;
        std::string content;
        const char *message; // "%s" stands for the path
    };
    const Case cases[] = {
        {"empty", "", "%s is not a GAMESS (US) output file"},
        {"binary", binary, "%s is not a GAMESS (US) output file"},
        {"binary after the word", "GAMESS\n" + binary, "Can't read the atomic coordinates!"},
        {"a Gaussian output", " Entering Gaussian System, Link 0=g09\n",
         "%s is not a GAMESS (US) output file"},
        {"no geometry", no_geometry, "Can't read the atomic coordinates!"},
        {"no atoms", no_atoms, "No atoms in %s!"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        reset_all_globals();
        TempFile file(c.content);
        read_gamess(file.path());
        std::vector<std::string> boxes = recorded('i');
        ASSERT_FALSE(boxes.empty());
        std::string message = c.message;
        size_t at = message.find("%s");
        if (at != std::string::npos)
            message.replace(at, 2, file.path());
        EXPECT_EQ(boxes.back(), message);
        EXPECT_EQ(firstmol, nullptr);
        EXPECT_EQ(dynamics.ntotalsteps, 0);
    }
    reset_all_globals();
    read_gamess("/nonexistent/dir/run.log");
    ASSERT_EQ(recorded('i').size(), 1u);
    EXPECT_EQ(recorded('i')[0], "Can't open file\n/nonexistent/dir/run.log !");
    EXPECT_EQ(firstmol, nullptr);
}

TEST_F(GamessTest, ABasisItCannotReadLeavesTheAtomsWithoutShells)
{
    std::string exam01 = read_file(test_data("gamess/gamess2004_exam01.out"));
    struct Case {
        const char *what, *from, *to;
        const char *log; // a line the failure logs, or null
    };
    const Case cases[] = {
        {"a g shell", "   4   S    5             1.3097564", "   4   G    5             1.3097564",
         "   gaussian primitives"},
        {"a negative exponent", "   1   S    2             4.8745221",
         "   1   S    2            -4.8745221", "   gaussian primitives"},
        {"an exponent past the float range", "   2   L    4             0.2883094",
         "   2   L    4             1e300    ", "   gaussian primitives"},
        {"an L shell with one coefficient", "      0.963782408119      0.612819896119",
         "      0.963782408119                 ", "   gaussian primitives"},
        {"letters changing inside a shell", "   1   S    2", "   1   P    2",
         "   gaussian primitives"},
        {"a label the geometry does not use", "\n H         \n", "\n Q         \n", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        reset_all_globals();
        TempFile file(replaced(exam01, c.from, c.to));
        read_gamess(file.path());
        Mol *mol = actualmol;
        if (strcmp(c.what, "a label the geometry does not use") == 0) {
            // An atom without its basis cannot be placed: the geometry step fails.
            EXPECT_EQ(recorded('i').back(), "Can't read the atomic coordinates!");
            EXPECT_EQ(mol, nullptr);
            continue;
        }
        ASSERT_EQ(recorded('i').size(), 1u);
        EXPECT_EQ(recorded('i')[0], "Can't read the basis-set!");
        if (c.log) {
            EXPECT_TRUE(logged(c.log));
        }
        ASSERT_NE(mol, nullptr);
        EXPECT_EQ(mol->natoms, 3);
        EXPECT_EQ(mol->firstamoss, nullptr);
        for (AtoM *a = mol->firstatom; a; a = a->next)
            EXPECT_EQ(a->firstshell, nullptr);
        // The orbitals are read without a basis: their energies stay to be seen.
        EXPECT_EQ(mol->nMolecularOrbitals, 7);
    }
}

TEST_F(GamessTest, HostileNumbersAreRefusedWhereTheyAreRead)
{
    std::string exam01 = read_file(test_data("gamess/gamess2004_exam01.out"));
    std::string cn = read_file(test_data("gamess/gamess1999_CN_ir.out"));
    struct Case {
        const char *what;
        const std::string *text;
        const char *from, *to;
        const char *log; // a line logged for the failed step
    };
    const Case cases[] = {
        {"a basis larger than the listing", &exam01,
         "NUMBER OF CARTESIAN GAUSSIAN BASIS FUNCTIONS =    7",
         "NUMBER OF CARTESIAN GAUSSIAN BASIS FUNCTIONS = 9999", "  do not match"},
        {"more occupied orbitals than functions", &exam01,
         "NUMBER OF OCCUPIED ORBITALS (ALPHA)          =    4",
         "NUMBER OF OCCUPIED ORBITALS (ALPHA)          =   40", "can't read the eigenvalues!"},
        {"a coefficient that does not scan", &exam01, "    2  C  1  S    0.063273",
         "    2  C  1  S    0.06x273", "can't read the eigenvalues!"},
        {"orbital numbers out of order", &exam01,
         "                      1          2          3          4          5\n"
         "                  -10.6188",
         "                      2          3          4          5          6\n"
         "                  -10.6188",
         "can't read the eigenvalues!"},
        {"a Mulliken row without its charge", &exam01,
         "    3 H             1.003423   -0.003423         1.022342   -0.022342",
         "    3 H             1.003423", "   the atomic charges!"},
        {"a mode row off its column", &cn, "                   Y  0.21184035  0.00000000",
         "                  Y  0.21184035  0.00000000", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        reset_all_globals();
        TempFile file(replaced(*c.text, c.from, c.to));
        read_gamess(file.path());
        Mol *mol = actualmol;
        ASSERT_NE(mol, nullptr);
        if (c.log) {
            EXPECT_TRUE(logged(c.log));
        }
        if (strcmp(c.what, "a Mulliken row without its charge") == 0) {
            EXPECT_EQ(mol->charges, 0);
            for (AtoM *a = mol->firstatom; a; a = a->next)
                EXPECT_EQ(a->charge, 0.0f);
            EXPECT_NE(mol->alphaOrbital, nullptr);
        } else if (strcmp(c.what, "a mode row off its column") == 0) {
            EXPECT_EQ(mol->n_frequencies, 0);
            EXPECT_EQ(mol->vibration, nullptr);
            EXPECT_FALSE(logged("frequencies present"));
        } else {
            EXPECT_EQ(mol->alphaOrbital, nullptr);
            EXPECT_EQ(mol->nMolecularOrbitals, 0);
        }
    }
}

TEST_F(GamessTest, SurvivesEveryTruncationOfARealFile)
{
    // Cut inside every section: basis, geometry, orbitals, charges, modes. The reader reports,
    // keeps what it read consistent, frees the rest and never reads past a buffer.
    const char *const files[] = {"gamess1999_CN_ir.out", "gamess2004_exam01.out"};
    for (const char *name : files) {
        std::string whole = read_file(test_data(std::string("gamess/") + name));
        ASSERT_FALSE(whole.empty());
        const size_t step = whole.size() / 151 + 1;
        for (size_t cut = 0; cut < whole.size(); cut += step) {
            SCOPED_TRACE(std::string(name) + " cut at " + std::to_string(cut));
            reset_all_globals();
            TempFile file(whole.substr(0, cut));
            read_gamess(file.path());
            Mol *mol = actualmol;
            if (!mol) {
                EXPECT_FALSE(recorded('i').empty());
                continue;
            }
            if (mol->alphaOrbital) {
                EXPECT_GT(mol->nMolecularOrbitals, 0);
                EXPECT_EQ(mol->lastOrbital, mol->nMolecularOrbitals);
                if (mol->firstamoss) {
                    EXPECT_EQ(shell_functions(mol), mol->nBasisFunctions);
                }
            }
            for (int i = 0; i < mol->n_frequencies; i++)
                EXPECT_NE(mol->vibration[i].coord, nullptr);
        }
    }
}

TEST_F(GamessTest, LinesLongerThanTheBufferAndCarriageReturns)
{
    // exam01 with CRLF line ends, a title of 600 characters and an orbital row whose part
    // beyond the buffer would read as a row of its own.
    std::string text = read_file(test_data("gamess/gamess2004_exam01.out"));
    text = replaced(text, "    3  C  1  X    0.000000   0.000000   0.520733   0.000000   0.000000",
                    "    3  C  1  X    0.000000   0.000000   0.520733   0.000000   0.000000" +
                        std::string(300, ' ') + "    4  C  1  Y    9.0 9.0 9.0 9.0 9.0");
    text = replaced(text, " EXECUTION OF GAMESS BEGUN",
                    std::string(600, 'x') + "\n EXECUTION OF GAMESS BEGUN");
    std::string crlf;
    for (char ch : text) {
        if (ch == '\n')
            crlf += '\r';
        crlf += ch;
    }
    TempFile file(crlf);
    read_gamess(file.path());
    Mol *mol = actualmol;
    ASSERT_NE(mol, nullptr);
    EXPECT_TRUE(recorded('i').empty());
    EXPECT_EQ(mol->natoms, 3);
    ASSERT_EQ(mol->nMolecularOrbitals, 7);
    EXPECT_DOUBLE_EQ(mol->alphaOrbital[2].coefficient[2], 0.520733);
    EXPECT_DOUBLE_EQ(mol->alphaOrbital[4].coefficient[3], 1.0);
    EXPECT_EQ(mol->charges, 1);
    EXPECT_FLOAT_EQ(mol->lastatom->charge, -0.003423f);
}

TEST_F(GamessTest, ShowsTheMessageWhenOrbitalsCannotBeAllocated)
{
    std::string path = test_data("gamess/gamess2004_exam01.out");
    // Count the allocations of a good read: what is left of a large allowance afterwards.
    const long allowance = 100000;
    mem_fail_after(allowance);
    read_gamess(path.c_str());
    long left = 0;
    for (void *p; (p = mem_alloc(1)) != nullptr; left++)
        mem_free(p);
    mem_fail_after(-1);
    const long used = allowance - left;
    ASSERT_GT(used, 10);
    // The orbitals are among the last allocations (only the dipole follows), so counting down
    // from the last one reaches them before the molecule's own records, whose failure would
    // end the program.
    bool shown = false;
    for (long n = used - 1; n >= used - 40 && !shown; n--) {
        reset_all_globals();
        mem_fail_after(n);
        read_gamess(path.c_str());
        mem_fail_after(-1);
        // The message is longer than a log line: it comes in two pieces.
        shown = logged("can't allocate the MO-structu") && logged("res");
        if (shown) {
            ASSERT_NE(actualmol, nullptr);
            EXPECT_EQ(actualmol->alphaOrbital, nullptr);
            EXPECT_EQ(actualmol->nMolecularOrbitals, 0);
            EXPECT_TRUE(logged("can't read the eigenvalues!"));
        }
    }
    EXPECT_TRUE(shown);
}

TEST_F(GamessTest, CliInfoReadsGamessOutputs)
{
    std::string out;
    std::string path = test_data("gamess/gamess1999_CN_ir.out");
    ASSERT_EQ(run_command(std::string(cli_path()) + " info -gam '" + path + "' 2>/dev/null", &out),
              0);
    EXPECT_NE(out.find("\"natoms\": 2"), std::string::npos) << out.substr(0, 400);
    EXPECT_NE(out.find("\"nBasisFunctions\": 10"), std::string::npos);
    EXPECT_NE(out.find("\"frequency\": 2980.06"), std::string::npos);
}

TEST_F(ModelTest, GamessNumericalGradientKeepsItsInputGeometry)
{
    // RUNTYP=GRADIENT with a numerical gradient prints each displaced geometry in Angstrom:
    // those are no trajectory, and the run's geometry is the input one (C-N 2.2143809 bohr).
    read_gamess(test_data("gamess/gamess2009_exam42_head.log").c_str());
    Mol *mol = actualmol;
    ASSERT_NE(mol, nullptr);
    ASSERT_EQ(mol->natoms, 2);
    EXPECT_EQ(mol->lastatom->ord, 7);
    EXPECT_NEAR(mol->firstatom->coord[2], 0.0f, 1e-6f);
    EXPECT_NEAR(mol->lastatom->coord[2], 2.2143809124 * 0.529177249, 1e-5);
    EXPECT_EQ(dynamics.ntotalsteps, 0);
}

TEST_F(ModelTest, GamessCrLfCopyKeepsItsOrbitals)
{
    // The file already ends some lines in CR LF; its CR LF copy ends them in CR CR LF, and
    // "MOLECULAR ORBITALS" was no longer found ("can't read the eigenvalues!").
    std::string crlf;
    for (char ch : read_file(test_data("gamess/firefly8_h2o_opt.log"))) {
        if (ch == '\n')
            crlf += '\r';
        crlf += ch;
    }
    for (const std::string &text : {read_file(test_data("gamess/firefly8_h2o_opt.log")), crlf}) {
        SCOPED_TRACE(text.size());
        reset_all_globals();
        TempFile file(text, ".log");
        read_gamess(file.path());
        ASSERT_NE(actualmol, nullptr);
        EXPECT_EQ(actualmol->nMolecularOrbitals, 7);
        EXPECT_TRUE(actualmol->alphaOrbital && actualmol->alphaOrbital[0].coefficient);
        for (const std::string &line : recorded('l'))
            EXPECT_NE(line, "can't read the eigenvalues!");
    }
}
