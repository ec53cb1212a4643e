// Orbitals and densities from Gaussian logs against cubes computed by other programs from the
// same runs: Gaussian's cubegen (water, spherical cc-pVDZ) and Molden (CH4 in bases of pure
// d and pure f shells). The cube is parsed here; nodes on nuclei are skipped, since cubegen's
// value on a nucleus is not the basis-set value.
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "core/codes.h"
#include "core/orvalis.h"
#include "io/gaussian.h"
#include "qc/evaluate.h"
#include "tests/support/model_test.h"

namespace
{

const double BOHR_TO_ANGSTROM = 0.529177249;

struct Cube {
    double origin[3];
    int n[3];
    double axis[3][3];
    std::vector<double> nuclei; // bohr, three per atom
    std::vector<double> values; // x outermost, z innermost
};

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
    for (int a = 0; a < std::abs(natoms); a++) {
        double z, charge, x, y, zz;
        if (!(in >> z >> charge >> x >> y >> zz))
            return false;
        cube->nuclei.insert(cube->nuclei.end(), {x, y, zz});
        std::getline(in, line);
    }
    std::streampos values_at = in.tellg();
    // An orbital line ("1 5") follows the atoms for orbital cubes: two integers alone.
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

struct Comparison {
    double largest = 0, worst = 0;
    int compared = 0;
};

// Every `stride`-th node in each direction, the evaluator against the cube times `sign`.
Comparison compare(const Cube &cube, PointEvaluator f, double sign, int stride)
{
    Comparison c;
    std::vector<double> ours, theirs;
    for (int i = 0; i < cube.n[0]; i += stride)
        for (int j = 0; j < cube.n[1]; j += stride)
            for (int k = 0; k < cube.n[2]; k += stride) {
                double p[3];
                for (int d = 0; d < 3; d++)
                    p[d] = cube.origin[d] + i * cube.axis[0][d] + j * cube.axis[1][d] +
                           k * cube.axis[2][d];
                bool on_nucleus = false;
                for (size_t a = 0; a < cube.nuclei.size(); a += 3)
                    on_nucleus |= std::fabs(p[0] - cube.nuclei[a]) < 1e-6 &&
                                  std::fabs(p[1] - cube.nuclei[a + 1]) < 1e-6 &&
                                  std::fabs(p[2] - cube.nuclei[a + 2]) < 1e-6;
                if (on_nucleus)
                    continue;
                double value = cube.values[((size_t)i * cube.n[1] + j) * cube.n[2] + k];
                ours.push_back(f((float)(p[0] * BOHR_TO_ANGSTROM), (float)(p[1] * BOHR_TO_ANGSTROM),
                                 (float)(p[2] * BOHR_TO_ANGSTROM)));
                theirs.push_back(sign * value);
            }
    // The scale is the cube's largest value, nodes on nuclei included.
    for (double value : cube.values)
        c.largest = std::fmax(c.largest, std::fabs(value));
    for (size_t i = 0; i < ours.size(); i++)
        c.worst = std::fmax(c.worst, std::fabs(ours[i] - theirs[i]));
    c.compared = (int)ours.size();
    return c;
}

} // namespace

TEST_F(ModelTest, GaussianOrbitalsAndDensityAgreeWithCubegen)
{
    struct Case {
        const char *log, *cube;
        int key;     // CALC_ORBITAL or CALC_DENSITY
        int orbital; // for CALC_ORBITAL
        double sign; // the cube's sign convention against the log's coefficients
        int stride;
        double tolerance; // relative to the largest value compared
    };
    // cubegen works from the checkpoint, the log prints coefficients to five decimals: their
    // rounding alone moves the HOMO by up to 8.4e-9 here, 1.07e-5 of its largest value.
    const Case cases[] = {
        {"gaussian-pairs/orbkit_g09_h2o_rhf_sph.inp.log",
         "gaussian-pairs/orbkit_g09_h2o_rhf_sph_mo.cube", CALC_ORBITAL, 5, 1.0, 1, 1.1e-5},
        {"gaussian-pairs/orbkit_g09_h2o_rhf_sph.inp.log",
         "gaussian-pairs/orbkit_g09_h2o_rhf_sph.cube", CALC_DENSITY, 0, 1.0, 1, 1e-5},
        // Molden's cube from the GAMESS run of the same CH4 in pure d shells: MO 1 with the
        // opposite sign.
        {"gaussian-pairs/avogadro_g09_d-only.log", "gamess-pairs/avogadro_molden_d-only_mo1.cube",
         CALC_ORBITAL, 1, -1.0, 6, 1e-5},
        // The same for pure f shells; the two programs' SCF solutions differ by 3.4e-4 here,
        // while a wrong f order or normalisation shows as errors of 0.2 and more.
        {"gaussian-pairs/avogadro_g09_f-only.log", "gamess-pairs/avogadro_molden_f-only_mo1.cube",
         CALC_ORBITAL, 1, -1.0, 6, 1e-3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.cube);
        std::string log = shared_data(c.log), cube_path = shared_data(c.cube);
        if (!file_present(log) || !file_present(cube_path))
            FAIL() << "real Gaussian files not present";
        reset_all_globals();
        Cube cube;
        ASSERT_TRUE(read_cube(cube_path, &cube));
        read_gauss(log.c_str());
        Mol *mol = actualmol;
        ASSERT_NE(mol, nullptr);
        ASSERT_NE(mol->alphaOrbital, nullptr);
        ASSERT_EQ((int)cube.nuclei.size(), 3 * mol->natoms);
        if (c.key == CALC_ORBITAL) {
            ASSERT_GE(c.orbital, mol->firstOrbital);
            molOrb = &mol->alphaOrbital[c.orbital - mol->firstOrbital];
        }
        datasource = DS_COEFFICIENTS;
        const char *why = nullptr;
        PointEvaluator f = prepare_evaluator(c.key, &why);
        ASSERT_NE(f, nullptr) << (why ? why : "");
        Comparison r = compare(cube, f, c.sign, c.stride);
        EXPECT_GT(r.compared, 20);
        EXPECT_LE(r.worst, c.tolerance * r.largest)
            << "worst " << r.worst << " of largest " << r.largest;
        free_chi();
        free_density();
    }
}
