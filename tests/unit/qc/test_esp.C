// The exact electrostatic potential: the Boys function against its integral, the potential
// against psi4's exact one (tests/data/esp, made by tests/psi4/make_esp_references.sh), the far
// field against the dipole and the charge, the multipole road against the integrals at every
// product, and the same values on any number of threads.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "core/alloc.h"
#include "core/orvalis.h"
#include "io/molden.h"
#include "qc/calc.h"
#include "qc/esp.h"
#include "qc/evaluate.h"
#include "tests/support/model_test.h"

namespace
{

const double B = 1.88972599; // the program's Angstrom to bohr

struct Reference {
    std::vector<std::vector<double>> points; // x, y, z (Angstrom), psi4's potential
    double dipole[3];
};

bool read_reference(const std::string &path, Reference *ref)
{
    std::istringstream in(read_file(path));
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("# dipole (e bohr)", 0) == 0) {
            if (sscanf(line.c_str() + 17, "%lf %lf %lf", &ref->dipole[0], &ref->dipole[1],
                       &ref->dipole[2]) != 3)
                return false;
            continue;
        }
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<double> row(4);
        if (sscanf(line.c_str(), "%lf %lf %lf %lf", &row[0], &row[1], &row[2], &row[3]) != 4)
            return false;
        ref->points.push_back(row);
    }
    return !ref->points.empty();
}

double nearest_nucleus_bohr(const double *p)
{
    double best = 1e30;
    for (AtoM *a = actualmol->firstatom; a; a = a->next) {
        double d2 = 0.0;
        for (int x = 0; x < 3; x++) {
            double d = (p[x] - a->coord[x]) * B;
            d2 += d * d;
        }
        best = std::min(best, sqrt(d2));
    }
    return best;
}

// F_n(T) = int_0^1 t^2n exp(-T t^2) dt by Gauss-Legendre quadrature (16 nodes, found by Newton's
// method in long double) on 64 panels.
double boys_by_quadrature(int n, double t)
{
    const int k = 16, panels = 64;
    static long double node[k], weight[k];
    static bool ready = false;
    if (!ready) {
        for (int i = 0; i < k; i++) {
            long double x = cosl(M_PI * (i + 0.75L) / (k + 0.5L)), dp = 0.0L;
            for (int it = 0; it < 100; it++) {
                long double p0 = 1.0L, p1 = x;
                for (int j = 2; j <= k; j++) {
                    long double p2 = ((2 * j - 1) * x * p1 - (j - 1) * p0) / j;
                    p0 = p1;
                    p1 = p2;
                }
                dp = k * (x * p1 - p0) / (x * x - 1.0L);
                long double step = p1 / dp;
                x -= step;
                if (fabsl(step) < 1e-19L)
                    break;
            }
            node[i] = x;
            weight[i] = 2.0L / ((1.0L - x * x) * dp * dp);
        }
        ready = true;
    }
    long double sum = 0.0L;
    for (int p = 0; p < panels; p++) {
        long double a = (long double)p / panels, half = 0.5L / panels;
        for (int i = 0; i < k; i++) {
            long double x = a + half * (1.0L + node[i]);
            sum += weight[i] * half * powl(x, 2 * n) * expl(-(long double)t * x * x);
        }
    }
    return (double)sum;
}

class Esp : public ModelTest
{
  protected:
    void TearDown() override
    {
        free_esp();
        esp_integrals_only = 0;
        datasource = DS_COEFFICIENTS;
        ModelTest::TearDown();
    }
    void load(const char *name)
    {
        read_molden(test_data(std::string("esp/") + name + ".molden").c_str());
        ASSERT_NE(actualmol, nullptr);
        const char *why = nullptr;
        ASSERT_TRUE(prepare_esp(&why)) << (why ? why : "");
    }
};

} // namespace

TEST(Boys, AgreesWithItsIntegral)
{
    // Table nodes, midpoints between them, both sides of the switch to the asymptotic form.
    const double ts[] = {0.0,    1e-9,  0.025, 0.0249999, 0.5,   1.0,  7.3,
                         17.975, 29.99, 35.99, 36.0,      36.01, 50.0, 300.0};
    for (double t : ts) {
        double f[2 * ESP_MAX_DEGREE + 1];
        boys_function(2 * ESP_MAX_DEGREE, t, f);
        for (int n = 0; n <= 2 * ESP_MAX_DEGREE; n++) {
            double expected = boys_by_quadrature(n, t);
            EXPECT_NEAR(f[n], expected, 2e-14 * expected) << "F_" << n << "(" << t << ")";
        }
        // The highest order alone gives the same value as with the others.
        double g[1];
        boys_function(0, t, g);
        EXPECT_NEAR(g[0], f[0], 4e-15 * f[0]);
    }
    // F_0 in closed form.
    for (double t : {0.3, 3.0, 30.0, 40.0}) {
        double f[1];
        boys_function(0, t, f);
        EXPECT_NEAR(f[0], 0.5 * sqrt(M_PI / t) * erf(sqrt(t)), 1e-15);
    }
}

TEST_F(Esp, AgreesWithPsi4)
{
    // water 6-31G* (Cartesian d), formaldehyde cc-pVDZ Cartesian and spherical, UHF triplet
    // methylene, water cc-pVTZ (f) and cc-pVQZ (g), hydrogen cc-pV6Z (h), hydronium
    const char *names[] = {"h2o_631gs", "h2co_dz_cart", "h2co_dz_pure", "ch2_uhf_dz",
                           "h2o_tz",    "h2o_qz",       "h2_6z",        "h3o_631gs"};
    for (const char *name : names) {
        SCOPED_TRACE(name);
        Reference ref;
        ASSERT_TRUE(read_reference(test_data(std::string("esp/") + name + ".esp"), &ref));
        load(name);
        double worst = 0.0, worst_nucleus = 0.0;
        int near = 0, on = 0;
        for (const std::vector<double> &p : ref.points) {
            double v = calc_esp((float)p[0], (float)p[1], (float)p[2]);
            double r = nearest_nucleus_bohr(p.data());
            if (r > 0.1) {
                worst = std::max(worst, fabs(v - p[3]));
                near++;
            } else if (r == 0.0) {
                // On a nucleus: the electrons and the other nuclei, as psi4 gives it too.
                worst_nucleus = std::max(worst_nucleus, fabs(v - p[3]));
                on++;
            }
        }
        // every point is a nucleus or beyond 0.1 bohr from all of them
        EXPECT_EQ(on, actualmol->natoms);
        EXPECT_EQ(near + on, (int)ref.points.size());
        EXPECT_LT(worst, 1e-7);
        EXPECT_LT(worst_nucleus, 1e-7);
        free_esp();
    }
}

TEST_F(Esp, FarFieldIsTheDipoleOrTheCharge)
{
    struct Case {
        const char *name;
        double charge;
    } cases[] = {{"h2o_631gs", 0.0}, {"h2co_dz_pure", 0.0}, {"h3o_631gs", 1.0}};
    const double dirs[][3] = {{0, 0, 1}, {0.6, 0, 0.8}, {0.48, 0.6, 0.64}, {1, 0, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Reference ref;
        ASSERT_TRUE(read_reference(test_data(std::string("esp/") + c.name + ".esp"), &ref));
        load(c.name);
        for (const double *u : dirs) {
            for (double r : {300.0, 1000.0}) {
                float a[3], b[3];
                for (int x = 0; x < 3; x++) {
                    a[x] = (float)(u[x] * r / B);
                    b[x] = -a[x];
                }
                // the exact distances of the points as held
                double ra = 0.0;
                for (int x = 0; x < 3; x++)
                    ra += (double)a[x] * a[x];
                ra = sqrt(ra) * B;
                double va = calc_esp(a[0], a[1], a[2]), vb = calc_esp(b[0], b[1], b[2]);
                // odd part: the dipole over r^2 (the octupole falls as r^-4); even part: the
                // charge over r (the quadrupole falls as r^-3)
                double mu = 0.0;
                for (int x = 0; x < 3; x++)
                    mu += ref.dipole[x] * a[x] * B / ra;
                EXPECT_NEAR(0.5 * (va - vb) * ra * ra, mu, 2e-4) << "r " << r;
                EXPECT_NEAR(0.5 * (va + vb) * ra, c.charge, 1e-4) << "r " << r;
            }
        }
        free_esp();
    }
}

TEST_F(Esp, EcpAtomsCountTheirCoreCharge)
{
    // "Br 1 7": bromine whose core potential leaves 7 electrons, and a hydrogen; four doubly
    // occupied orbitals of one s function each hold 8 electrons, so the molecule is neutral and
    // far away only its dipole is left (with Br's 35 protons the potential would be 28 / r).
    std::string text = "[Molden Format]\n[Atoms] AU\nBr 1 7 0 0 0\nH 2 1 0 0 2.7\n[GTO]\n"
                       "  1 0\n s 1 1.00\n  2.0 1.0\n s 1 1.00\n  0.5 1.0\n s 1 1.00\n"
                       "  0.2 1.0\n\n  2 0\n s 1 1.00\n  0.8 1.0\n\n[MO]\n";
    for (int k = 0; k < 4; k++) {
        text += " Sym= A\n Ene= -1.0\n Spin= Alpha\n Occup= 2.0\n";
        for (int f = 0; f < 4; f++)
            text += "   " + std::to_string(f + 1) + (f == k ? " 1.0\n" : " 0.0\n");
    }
    TempFile file(text, ".molden");
    read_molden(file.path());
    ASSERT_NE(actualmol, nullptr);
    ASSERT_EQ(actualmol->firstatom->ord, 35);
    const char *why = nullptr;
    ASSERT_TRUE(prepare_esp(&why)) << (why ? why : "");
    const float z = (float)(1000.0 / B);
    double up = calc_esp(0.0f, 0.0f, z), down = calc_esp(0.0f, 0.0f, -z);
    double r = (double)z * B;
    EXPECT_NEAR(0.5 * (up + down) * r, 0.0, 1e-4);   // no charge
    EXPECT_GT(fabs(0.5 * (up - down) * r * r), 0.1); // a dipole
}

TEST_F(Esp, MultipolesGiveWhatTheIntegralsGive)
{
    // benzene 6-31G*, the molecule of the benchmarks, has the most products moved
    const std::string benzene = std::string(ORVALIS_SOURCE_DIR) + "/bench/data/benzene_631gd";
    for (const std::string &name : {test_data("esp/h2co_dz_cart"), test_data("esp/h2o_tz"),
                                    test_data("esp/ch2_uhf_dz"), benzene}) {
        SCOPED_TRACE(name);
        std::vector<float> points;
        unsigned seed = 12345;
        auto next = [&seed] {
            seed = seed * 1103515245u + 12345u;
            return (seed >> 8) / 16777216.0;
        };
        for (int i = 0; i < 1500; i++)
            for (int x = 0; x < 3; x++)
                points.push_back((float)(-6.0 + 12.0 * next() * (i < 1000 ? 0.5 : 1.0)));
        const long n = (long)points.size() / 3;
        std::vector<double> fast(n), exact(n);
        const char *why = nullptr;
        esp_integrals_only = 0;
        read_molden((name + ".molden").c_str());
        ASSERT_TRUE(prepare_esp(&why));
        ASSERT_TRUE(esp_values(points.data(), n, fast.data(), 1, nullptr));
        esp_integrals_only = 1;
        ASSERT_TRUE(prepare_esp(&why));
        ASSERT_TRUE(esp_values(points.data(), n, exact.data(), 1, nullptr));
        double worst = 0.0;
        for (long i = 0; i < n; i++)
            worst = std::max(worst, fabs(fast[i] - exact[i]));
        EXPECT_LT(worst, 1e-8);
        EXPECT_GT(worst, 0.0); // the multipoles did take part
    }
}

TEST_F(Esp, ValuesDoNotDependOnTheThreads)
{
    load("h2o_tz");
    std::vector<float> points;
    for (int i = 0; i < 2000; i++) {
        points.push_back(0.01f * (i % 37) - 0.2f);
        points.push_back(0.013f * (i % 53) - 0.3f);
        points.push_back(0.004f * i - 4.0f);
    }
    std::vector<double> one(2000), three(2000);
    ASSERT_TRUE(esp_values(points.data(), 2000, one.data(), 1, nullptr));
    ASSERT_TRUE(esp_values(points.data(), 2000, three.data(), 3, nullptr));
    EXPECT_EQ(0, memcmp(one.data(), three.data(), one.size() * sizeof(double)));
    for (int i = 0; i < 2000; i += 97)
        EXPECT_EQ(one[i], calc_esp(points[3 * i], points[3 * i + 1], points[3 * i + 2]));
}

TEST_F(Esp, TheDensitySourceIsTheFilesMatrixWhenAsked)
{
    // A density matrix made from the same orbitals gives the same potential; a molecule
    // without one has none to give.
    read_molden(test_data("esp/h2o_631gs.molden").c_str());
    Mol *mol = actualmol;
    ASSERT_NE(mol, nullptr);
    datasource = DS_DENSITY_MATRIX;
    const char *why = nullptr;
    EXPECT_FALSE(prepare_esp(&why));
    EXPECT_STREQ(why, "Can't generate the density matrix!");
    const int n = mol->nBasisFunctions;
    mol->alphaDensity = (float **)alloc_trimat(n, sizeof(float));
    ASSERT_NE(mol->alphaDensity, nullptr);
    for (int k = 0; k < mol->nAlpha; k++) {
        const double *c = mol->alphaOrbital[k].coefficient;
        for (int i = 0; i < n; i++)
            for (int j = 0; j <= i; j++)
                mol->alphaDensity[i][j] += (float)(2.0 * c[i] * c[j]);
    }
    ASSERT_TRUE(prepare_esp(&why));
    double from_matrix = calc_esp(0.3f, 0.4f, 0.5f);
    datasource = DS_COEFFICIENTS;
    ASSERT_TRUE(prepare_esp(&why));
    double from_orbitals = calc_esp(0.3f, 0.4f, 0.5f);
    EXPECT_NEAR(from_matrix, from_orbitals, 1e-5); // the matrix is held in single precision
    EXPECT_NE(from_matrix, from_orbitals);
}

TEST_F(Esp, NoBasisSetNoPotential)
{
    TempFile xyz("3\nwater\nO 0 0 0.1173\nH 0 0.7572 -0.4692\nH 0 -0.7572 -0.4692\n", ".xyz");
    const char *why = nullptr;
    EXPECT_FALSE(prepare_esp(&why));
    EXPECT_STREQ(why, "no basis set: the exact potential needs a wave function");
    EXPECT_EQ(calc_esp(0, 0, 0), 0.0);
    // orvalis-cli: a message naming the reason, status 1 and no file written.
    std::string out;
    OutFile grid(".cube"), macu(".macu");
    const std::string cli = cli_path();
    for (const std::string &command :
         {cli + " values -xyz " + xyz.path() + " --what esp <<< '0 0 0' 2>&1",
          cli + " grid -xyz " + xyz.path() + " --what esp --out " + grid.path + " 2>&1",
          cli + " grid -xyz " + xyz.path() + " --what esp --out " + macu.path + " 2>&1"}) {
        SCOPED_TRACE(command);
        int status = run_command("bash -c \"" + command + "\"", &out);
        EXPECT_NE(status, 0);
        EXPECT_NE(out.find("no basis set: the exact potential needs a wave function"),
                  std::string::npos)
            << out;
    }
    EXPECT_FALSE(file_present(grid.path));
    EXPECT_FALSE(file_present(macu.path));
    // Slater-type orbitals (ZINDO) have no Gaussian integrals: they say so.
    int status = run_command("bash -c \"" + cli + " values -zin " + test_data("zindo/water.zindo") +
                                 " --what esp <<< '0 0 0' 2>&1\"",
                             &out);
    EXPECT_NE(status, 0);
    EXPECT_NE(out.find("the exact potential needs Gaussian basis functions"), std::string::npos)
        << out;
}

TEST_F(Esp, CliGridAndValuesAgree)
{
    // A cube of the exact potential holds what values gives at its nodes.
    std::string file = test_data("esp/h2o_631gs.molden");
    OutFile cube(".cube");
    std::string out;
    ASSERT_EQ(run_command(std::string(cli_path()) + " grid -mld " + file +
                              " --what esp --box -1 1 -1 1 -1 1 --points 3 4 5 --threads 2 --out " +
                              cube.path + " 2>/dev/null",
                          &out),
              0);
    std::istringstream in(read_file(cube.path));
    std::string line;
    for (int i = 0; i < 6 + 3; i++) // title, comment, origin, three axes, three atoms
        std::getline(in, line);
    std::vector<double> values;
    double v;
    while (in >> v)
        values.push_back(v);
    ASSERT_EQ(values.size(), 60u);
    load("h2o_631gs");
    size_t at = 0;
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 4; j++)
            for (int k = 0; k < 5; k++, at++) {
                float x = -1.0f + i * 1.0f, y = -1.0f, z = -1.0f;
                for (int s = 0; s < j; s++)
                    y += 2.0f / 3.0f;
                for (int s = 0; s < k; s++)
                    z += 0.5f;
                double expected = calc_esp(x, y, z);
                EXPECT_NEAR(values[at], expected, 1e-5 * fabs(expected) + 1e-12) << i << j << k;
            }
}
