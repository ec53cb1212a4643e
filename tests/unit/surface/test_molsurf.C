// tests/unit/surface/test_molsurf.C: the molecular surface of surface/molsurf.C against the
// analytic surfaces of one and two spheres, the surface program tools/ms on good and bad
// parameter files, the look-up of outside programs and orvalis-cli surface.
#include "surface/molsurf.h"

#include "core/outside.h"
#include "surface/connolly.h"
#include "tests/support/model_test.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <nlohmann/json.hpp>

namespace
{

const double PI = 3.14159265358979323846;

struct Dots {
    MsSurface s = {nullptr, 0, 0, 0.0};
    ~Dots() { ms_free_surface(&s); }
};

// Computes the surface of the spheres (x y z r each); 0 and the reason in err when refused.
int surface_of(const std::vector<MsAtom> &atoms, double probe, double density, MsSurface *out,
               std::string *err = nullptr, int buried = 0)
{
    MsInput in;
    in.density = density;
    in.probe = probe;
    in.buried = buried;
    in.output = 2;
    in.atom = const_cast<MsAtom *>(atoms.data());
    in.natoms = (int)atoms.size();
    char text[512] = "";
    int ok = ms_compute(&in, 1, out, text, sizeof text);
    if (err)
        *err = text;
    return ok;
}

MsAtom atom(double x, double y, double z, double r, int number, int group = 1)
{
    MsAtom a;
    a.c[0] = x, a.c[1] = y, a.c[2] = z;
    a.r = r;
    a.number = number;
    a.group = group;
    return a;
}

TEST(MolecularSurface, OneAtomIsItsSphereWithRadialNormals)
{
    struct Case {
        double r, probe, density;
    };
    const Case cases[] = {{1.7, 1.4, 6.0}, {1.2, 1.4, 2.0}, {1.52, 0.5, 30.0}, {3.0, 3.0, 1.0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.r);
        Dots s;
        ASSERT_EQ(surface_of({atom(1.0, -2.0, 0.5, c.r, 1)}, c.probe, c.density, &s.s), 1);
        double sphere = 4 * PI * c.r * c.r;
        EXPECT_NEAR(ms_area(&s.s), sphere, 0.005 * sphere);
        EXPECT_NEAR(s.s.ndots, sphere * c.density, 1.0);
        double worst = 0;
        for (int i = 0; i < s.s.ndots; i++) {
            const MsDot &d = s.s.dot[i];
            EXPECT_EQ(d.kind, MS_CONTACT);
            double radial[3] = {(d.pos[0] - 1.0) / c.r, (d.pos[1] + 2.0) / c.r,
                                (d.pos[2] - 0.5) / c.r};
            for (int k = 0; k < 3; k++)
                worst = std::max(worst, std::fabs(radial[k] - d.normal[k]));
        }
        EXPECT_LT(worst, 1e-9);
        double volume = 4.0 / 3.0 * PI * c.r * c.r * c.r;
        EXPECT_NEAR(ms_volume(&s.s), volume, 0.01 * volume);
        double sas = 4 * PI * (c.r + c.probe) * (c.r + c.probe);
        EXPECT_NEAR(s.s.sas_area, sas, 1e-9 * sas);
    }
}

// The surface of two spheres of radii r1 and r2 at distance d rolled over by a probe of radius
// rp. With Ri = ri + rp, the expanded spheres meet in a circle of radius rt in the plane at ai
// from centre i (ai = (d^2 + Ri^2 - Rj^2) / 2d, signed). Contact: 2 pi ri^2 (1 + ai / Ri) on
// each sphere. Saddle: the probe circle sweeps the arc between the contact points; at the
// angle g from the axis the surface lies rt - rp sin g from the axis, so its area is
// 2 pi rp times the integral of (rt - rp sin g) dg from acos(a2 / R2) to acos(-a1 / R1), the
// angles where it is positive only when rt < rp (the probe reaches over the axis).
double two_sphere_area(double r1, double r2, double rp, double d)
{
    double R1 = r1 + rp, R2 = r2 + rp;
    if (d >= R1 + R2)
        return 4 * PI * (r1 * r1 + r2 * r2);
    double a1 = (d * d + R1 * R1 - R2 * R2) / (2 * d), a2 = d - a1;
    double rt = std::sqrt(R1 * R1 - a1 * a1);
    double contact = 2 * PI * r1 * r1 * (1 + a1 / R1) + 2 * PI * r2 * r2 * (1 + a2 / R2);
    double from = std::acos(a2 / R2), to = std::acos(-a1 / R1);
    auto band = [&](double g1, double g2) { return rt * (g2 - g1) + rp * (cos(g2) - cos(g1)); };
    double saddle = 0;
    if (rt >= rp)
        saddle = band(from, to);
    else {
        double cusp = std::asin(rt / rp);
        if (from < cusp)
            saddle += band(from, std::min(cusp, to));
        if (to > PI - cusp)
            saddle += band(std::max(PI - cusp, from), to);
    }
    return contact + 2 * PI * rp * saddle;
}

TEST(MolecularSurface, TwoAtomsFromOverlapToApartMatchTheAnalyticArea)
{
    struct Case {
        double r1, r2, rp, d;
    };
    // Overlapping atoms, touching, a wide torus, a spindle torus (rt < rp), just apart, apart.
    const Case cases[] = {{1.7, 1.7, 1.4, 1.5}, {1.7, 1.52, 1.4, 3.22}, {1.7, 1.7, 1.4, 4.5},
                          {1.7, 1.7, 1.4, 5.8}, {1.7, 1.2, 1.4, 5.6},   {1.7, 1.7, 1.4, 6.19},
                          {1.7, 1.7, 1.4, 6.5}, {1.2, 1.8, 0.6, 2.0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.d);
        Dots s;
        // Along a slanted axis, so that no coordinate axis is special.
        double ux = 0.48, uy = 0.6, uz = 0.64;
        ASSERT_EQ(surface_of({atom(0.3, 0.1, -0.2, c.r1, 1),
                              atom(0.3 + c.d * ux, 0.1 + c.d * uy, -0.2 + c.d * uz, c.r2, 2)},
                             c.rp, 20.0, &s.s),
                  1);
        double expect = two_sphere_area(c.r1, c.r2, c.rp, c.d);
        EXPECT_NEAR(ms_area(&s.s), expect, 0.01 * expect);
        int saddles = 0;
        for (int i = 0; i < s.s.ndots; i++) {
            const MsDot &d = s.s.dot[i];
            EXPECT_NE(d.kind, MS_CONCAVE);
            saddles += d.kind == MS_SADDLE;
            double len = std::sqrt(d.normal[0] * d.normal[0] + d.normal[1] * d.normal[1] +
                                   d.normal[2] * d.normal[2]);
            ASSERT_NEAR(len, 1.0, 1e-9);
            EXPECT_GT(d.area, 0.0);
        }
        EXPECT_EQ(saddles > 0, c.d < c.r1 + c.r2 + 2 * c.rp);
    }
}

TEST(MolecularSurface, ThreeAtomsHaveAConcavePatchFacingTheProbe)
{
    // Three atoms in a triangle with room for the probe to touch all three above and below.
    Dots s;
    ASSERT_EQ(
        surface_of({atom(0, 0, 0, 1.7, 1), atom(3.6, 0, 0, 1.7, 2), atom(1.8, 3.1, 0, 1.7, 3)}, 1.4,
                   10.0, &s.s),
        1);
    int concave = 0;
    for (int i = 0; i < s.s.ndots; i++) {
        const MsDot &d = s.s.dot[i];
        if (d.kind != MS_CONCAVE)
            continue;
        concave++;
        EXPECT_EQ(d.atoms[0] + d.atoms[1] + d.atoms[2], 6);
        // On the probe above or below the triangle's centre, the normal towards its centre.
        double probe[3] = {d.pos[0] + 1.4 * d.normal[0], d.pos[1] + 1.4 * d.normal[1],
                           d.pos[2] + 1.4 * d.normal[2]};
        EXPECT_NEAR(probe[0], 1.8, 1e-6);
        EXPECT_NEAR(std::hypot(probe[0] - 0, probe[1] - 0, probe[2]), 3.1, 1e-6);
        EXPECT_LT(std::fabs(d.pos[2]), std::fabs(probe[2]));
    }
    EXPECT_GT(concave, 10);
    // A closed surface: the divergence theorem's volume lies between the atoms' union and the
    // volume the accessible spheres enclose.
    double v = ms_volume(&s.s);
    EXPECT_GT(v, 3 * 4.0 / 3.0 * PI * 1.7 * 1.7 * 1.7 * 0.9);
    EXPECT_LT(v, 3 * 4.0 / 3.0 * PI * 3.1 * 3.1 * 3.1);
}

TEST(MolecularSurface, AProbeTouchingFourAtomsMakesOnePatch)
{
    // A square of four atoms: the probes on its axis touch all four, so each concave patch is a
    // spherical square, made once (by the lowest three atoms), not by the four triples. Its
    // area is rp^2 times 2 pi - 4 (pi - A), with A the corner angle of a regular spherical
    // square of angular radius t: cot(A / 2) = cos(t) tan(pi / 4).
    const double side = 3.0, r = 1.7, rp = 1.4;
    const double ring = side / std::sqrt(2.0),
                 height = std::sqrt(std::pow(r + rp, 2) - ring * ring);
    std::vector<MsAtom> atoms;
    for (int k = 0; k < 4; k++)
        atoms.push_back(
            atom(ring * std::cos(k * PI / 2), ring * std::sin(k * PI / 2), 0, r, k + 1));
    Dots s;
    ASSERT_EQ(surface_of(atoms, rp, 20.0, &s.s), 1);
    double on_axis = 0;
    for (int i = 0; i < s.s.ndots; i++) {
        const MsDot &d = s.s.dot[i];
        double px = d.pos[0] + rp * d.normal[0], py = d.pos[1] + rp * d.normal[1];
        if (d.kind != MS_CONCAVE || std::hypot(px, py) > 1e-6)
            continue;
        EXPECT_EQ(d.atoms[0] * 100 + d.atoms[1] * 10 + d.atoms[2], 123);
        on_axis += d.area;
    }
    double corner = 2 * std::atan(1.0 / std::cos(std::atan(ring / height)));
    double square = rp * rp * (2 * PI - 4 * (PI - corner));
    EXPECT_NEAR(on_axis, 2 * square, 1e-6 * square);
}

TEST(MolecularSurface, NoDotLiesInsideAProbeOfAnotherDot)
{
    // The surface is the boundary of the union of the free probes: a dot that another dot's
    // probe covers is inside. Where the two probes over a tight triangle overlap (they are
    // 2.26 A apart, closer than two probe radii) and in uracil's ring.
    const std::vector<std::vector<MsAtom>> structures = {
        {atom(0, 0, 0, 1.7, 1), atom(5.0, 0, 0, 1.7, 2), atom(2.5, 4.330127, 0, 1.7, 3)},
        {atom(5.435, 3.248, -0.916, 1.55, 1), atom(4.091, 3.266, -0.635, 1.7, 2),
         atom(6.109, 3.347, -0.144, 1.2, 3), atom(3.647, 3.394, 0.495, 1.52, 4),
         atom(3.253, 3.118, -1.717, 1.55, 5), atom(3.636, 2.955, -3.039, 1.7, 6),
         atom(2.790, 2.842, -3.923, 1.52, 7), atom(5.065, 2.953, -3.239, 1.7, 8),
         atom(5.906, 3.101, -2.202, 1.7, 9), atom(2.243, 3.138, -1.514, 1.2, 10),
         atom(5.448, 2.833, -4.258, 1.2, 11), atom(7.003, 3.119, -2.345, 1.2, 12)}};
    const double rp = 1.4;
    for (const std::vector<MsAtom> &atoms : structures) {
        SCOPED_TRACE(atoms.size());
        Dots s;
        ASSERT_EQ(surface_of(atoms, rp, 10.0, &s.s), 1);
        int inside = 0, concave = 0;
        for (int i = 0; i < s.s.ndots; i++) {
            const MsDot &d = s.s.dot[i];
            concave += d.kind == MS_CONCAVE;
            for (int j = 0; j < s.s.ndots && inside < 5; j++) {
                const MsDot &e = s.s.dot[j];
                double dist = 0;
                for (int k = 0; k < 3; k++)
                    dist += std::pow(d.pos[k] - (e.pos[k] + rp * e.normal[k]), 2);
                if (std::sqrt(dist) < rp - 0.02) {
                    inside++;
                    ADD_FAILURE() << "dot " << i << " (kind " << d.kind << ") inside the probe of "
                                  << j << " (kind " << e.kind << ")";
                }
            }
        }
        EXPECT_GT(concave, 0);
    }
}

TEST(MolecularSurface, BurialMarksTheDotsAnotherGroupCovers)
{
    // Two atoms of different groups 4 A apart: each gets a whole sphere; the dots facing the
    // other group are buried (a probe there would overlap it).
    Dots s;
    ASSERT_EQ(surface_of({atom(0, 0, 0, 1.7, 1, 1), atom(4.0, 0, 0, 1.7, 2, 2)}, 1.4, 6.0, &s.s,
                         nullptr, 1),
              1);
    double sphere = 4 * PI * 1.7 * 1.7;
    EXPECT_NEAR(ms_area(&s.s), 2 * sphere, 0.005 * 2 * sphere);
    int buried = 0;
    for (int i = 0; i < s.s.ndots; i++) {
        const MsDot &d = s.s.dot[i];
        EXPECT_EQ(d.kind, MS_CONTACT);
        double towards = d.atoms[0] == 1 ? d.normal[0] : -d.normal[0];
        // The probe at the dot reaches the other atom's expanded sphere where the normal
        // points towards it by more than cos = (4^2 + 3.1^2 - 3.1^2) / (2 4 3.1) = 0.645.
        if (towards > 0.66) {
            EXPECT_EQ(d.buried, 1);
        } else if (towards < 0.63) {
            EXPECT_EQ(d.buried, 0);
        }
        buried += d.buried;
    }
    EXPECT_GT(buried, 20);
}

TEST(MolecularSurface, RefusedInputsSayWhy)
{
    std::vector<MsAtom> big; // 25 atoms of 20 A apart: about a million dots each at 100 per A^2
    for (int i = 0; i < 25; i++)
        big.push_back(atom(50.0 * i, 0, 0, 20.0, i + 1));
    struct Case {
        std::vector<MsAtom> atoms;
        double probe, density;
        const char *reason;
    };
    const Case cases[] = {
        {{atom(0, 0, 0, 1.7, 1)}, 0.0, 6.0, "the probe radius must be positive (0)"},
        {{atom(0, 0, 0, 1.7, 1)}, -1.0, 6.0, "the probe radius must be positive (-1)"},
        {{atom(0, 0, 0, 1.7, 1)}, 1.4, 0.0, "the dot density must be above 0"},
        {{atom(0, 0, 0, 1.7, 1), atom(1, 1, 1, 1.5, 2), atom(1, 1, 1.0005, 1.5, 5)},
         1.4,
         6.0,
         "atoms 2 and 5 coincide"},
        {{atom(0, 0, 0, 0.0, 1)}, 1.4, 6.0, "atom 1: radius 0 not in (0, 20]"},
        {{atom(0, NAN, 0, 1.7, 3)}, 1.4, 6.0, "atom 3: coordinate nan"},
        {{}, 1.4, 6.0, "no atoms"},
        {big, 1.4, 100.0, "about 25132741 dots, more than 20000000: lower the dot density"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reason);
        Dots s;
        std::string err;
        EXPECT_EQ(surface_of(c.atoms, c.probe, c.density, &s.s, &err), 0);
        EXPECT_EQ(err.compare(0, strlen(c.reason), c.reason), 0) << err;
        EXPECT_EQ(s.s.ndots, 0);
    }
}

// ---- the program ----

class SurfaceProgram : public ModelTest
{
  protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        char pattern[] = "/tmp/orvalis-ms-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override
    {
        for (const char *name : {"fort.1", "SURFACE", "err", "ms", "bin/ms"})
            unlink((dir_ + "/" + name).c_str());
        rmdir((dir_ + "/bin").c_str());
        rmdir(dir_.c_str());
        ModelTest::TearDown();
    }
    // Runs the program on the parameter file text; its status, its error stream in *err.
    int run(const std::string &fort1, std::string *err)
    {
        std::ofstream(dir_ + "/fort.1") << fort1;
        std::string out;
        int status = run_command("cd '" + dir_ + "' && '" + ORVALIS_MS_PATH + "' 2> err", &out);
        *err = read_file(dir_ + "/err");
        return status;
    }
    std::string dir_;
};

std::string header(double density, double probe, int buried, int ntypes)
{
    char line[64];
    snprintf(line, sizeof line, "%10.5f%10.5f%5d%5d%5d\n", density, probe, buried, 2, ntypes);
    return line;
}

std::string atom_line(double x, double y, double z, int type)
{
    char line[80];
    snprintf(line, sizeof line, "%10.5f%10.5f%10.5f%5d%5d%5d\n", x, y, z, type, 2, 1);
    return line;
}

TEST_F(SurfaceProgram, WritesTheDotsInTheLayoutTheDriverReads)
{
    // A dummy (type 0) between the atoms is counted in the numbering but has no sphere; the
    // second atom's fields touch ("-1234.50000" fills its field).
    std::string fort1 = header(4.0, 1.4, 0, 2) + "    6   1.70000\n    8   1.52000\n" +
                        atom_line(0, 0, 0, 6) + atom_line(1, 1, 1, 0) +
                        atom_line(-1234.5, 2.0, 0.0, 8);
    std::string err;
    ASSERT_EQ(run(fort1, &err), 0) << err;
    EXPECT_EQ(err, "");
    std::ifstream in(dir_ + "/SURFACE");
    int lines = 0, numbers[4] = {0, 0, 0, 0};
    double area[4] = {0, 0, 0, 0};
    for (std::string line; std::getline(in, line); lines++) {
        int n1, n2, n3, flag, bury;
        float x, y, z, a, nx, ny, nz;
        ASSERT_EQ(sscanf(line.c_str(), "%d%d%d%d%f%f%f%f%f%f%f%d", &n1, &n2, &n3, &flag, &x, &y, &z,
                         &a, &nx, &ny, &nz, &bury),
                  12)
            << line;
        ASSERT_TRUE(n1 == 1 || n1 == 3) << line;
        EXPECT_EQ(flag, 1);
        EXPECT_EQ(bury, 0);
        numbers[n1]++;
        area[n1] += a;
        if (lines == 0) {
            EXPECT_EQ(line.size(), 85u); // the fixed columns: 4x5, 3x10, 4x8 and 3
        }
    }
    EXPECT_NEAR(area[1], 4 * PI * 1.7 * 1.7, 0.01);
    EXPECT_NEAR(area[3], 4 * PI * 1.52 * 1.52, 0.01);
    EXPECT_EQ(numbers[1] + numbers[3], lines);
}

TEST_F(SurfaceProgram, BadParameterFilesGiveAMessageAStatusAndNoSurface)
{
    std::string types = "    6   1.70000\n";
    std::string two = atom_line(0, 0, 0, 6) + atom_line(3, 0, 0, 6);
    std::string many;
    many.reserve((size_t)(MS_MAX_ATOMS + 1) * 46);
    for (int i = 0; i <= MS_MAX_ATOMS; i++)
        many += atom_line(4.0 * (i % 100), 4.0 * (i / 100 % 100), 4.0 * (i / 10000), 6);
    struct Case {
        std::string fort1;
        const char *message;
    };
    const Case cases[] = {
        {header(6, 0.0, 0, 1) + types + two, "ms: the probe radius must be positive (0)\n"},
        {header(6, -1.4, 0, 1) + types + two, "ms: the probe radius must be positive (-1.4)\n"},
        {header(6, 1.4, 0, 1) + types + two + atom_line(3, 0, 0, 6),
         "ms: atoms 2 and 3 coincide (closer than 0.001 Angstrom)\n"},
        {header(6, 1.4, 0, 1) + types + many, "ms: fort.1: more than 200000 atoms\n"},
        {"", "ms: fort.1 line 1: empty file\n"},
        {header(6, 1.4, 0, 2) + types, "ms: fort.1 line 3: the file ends inside the type list\n"},
        {header(6, 1.4, 0, 1) + types + atom_line(0, 0, 0, 7),
         "ms: fort.1 line 3: an atom type the type list does not give\n"},
        {header(6, 1.4, 0, 1) + types + "   0.00000   0.0\x01\x02\n",
         "ms: fort.1 line 3: not \"x y z type request group\"\n"},
        {header(6, 1.4, 0, 1) + types + atom_line(0, 0, 0, 0), "ms: fort.1: no atoms\n"},
        {header(6, 1.4, 0, 1) + types + std::string(300, '1') + "\n",
         "ms: fort.1 line 3: line too long\n"},
        {header(6, 1.4, 0, 1) + types + std::string(2 * MS_MAX_ATOMS + 1000, '\n'),
         "ms: fort.1 line 401001: more lines than any parameter file has\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        // A SURFACE from an earlier run must not pass for this run's.
        std::ofstream(dir_ + "/SURFACE") << "    1    1    1    1    0.0 0.0 0.0\n";
        std::string err;
        EXPECT_EQ(run(c.fort1, &err), 1);
        EXPECT_EQ(err, c.message);
        EXPECT_FALSE(file_present(dir_ + "/SURFACE"));
    }
    // A parameter file that is a device never ends: refused before it is read.
    unlink((dir_ + "/fort.1").c_str());
    ASSERT_EQ(symlink("/dev/zero", (dir_ + "/fort.1").c_str()), 0);
    std::string out;
    EXPECT_EQ(run_command("cd '" + dir_ + "' && '" + ORVALIS_MS_PATH + "' 2> err", &out), 1);
    EXPECT_EQ(read_file(dir_ + "/err"), "ms: fort.1 is not a regular file\n");
    EXPECT_FALSE(file_present(dir_ + "/SURFACE"));
}

// ---- finding the program ----

class ProgramLookUp : public SurfaceProgram
{
  protected:
    void SetUp() override
    {
        SurfaceProgram::SetUp();
        for (const char *name : {"ORVALIS", "PATH"}) {
            const char *v = getenv(name);
            saved_.push_back(v ? v : "");
            had_.push_back(v != nullptr);
        }
        ASSERT_EQ(mkdir((dir_ + "/bin").c_str(), 0700), 0);
        for (const char *name : {"ms", "bin/ms"}) {
            std::string path = dir_ + "/" + name;
            std::ofstream(path) << "#!/bin/sh\nexit 0\n";
            chmod(path.c_str(), 0700);
        }
        ASSERT_NE(getcwd(cwd_, sizeof cwd_), nullptr);
    }
    void TearDown() override
    {
        const char *names[] = {"ORVALIS", "PATH"};
        for (int i = 0; i < 2; i++) {
            if (had_[i])
                setenv(names[i], saved_[i].c_str(), 1);
            else
                unsetenv(names[i]);
        }
        EXPECT_EQ(chdir(cwd_), 0);
        SurfaceProgram::TearDown();
    }
    std::string found(const char *name)
    {
        char out[4096];
        EXPECT_EQ(outside_program_path(out, sizeof out, name), 1);
        return out;
    }
    std::vector<std::string> saved_;
    std::vector<bool> had_;
    char cwd_[4096];
};

TEST_F(ProgramLookUp, OrvalisFirstThenTheProgramsOwnThenPathNeverTheWorkingDirectory)
{
    std::string installed = std::string(outside_program_directory()) + "/ms";
    if (file_present(installed))
        GTEST_SKIP() << installed << " is installed on this machine";
    std::string built = std::string(ORVALIS_MS_PATH);
    // Started in a directory holding a program "ms", with "." and a relative entry in PATH.
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    setenv("PATH", (std::string(".:bin::") + dir_ + "/nothing").c_str(), 1);

    setenv("ORVALIS", dir_.c_str(), 1); // a user's own program in ORVALIS wins
    EXPECT_EQ(found("ms"), dir_ + "/ms");
    unsetenv("ORVALIS"); // run from the build tree: the build tree's copy
    EXPECT_EQ(found("ms"), built);
    EXPECT_EQ(found("densf"), installed.substr(0, installed.size() - 2) + "densf");
    setenv("ORVALIS", (dir_ + "/nothing").c_str(), 1); // none: the first place looked
    EXPECT_EQ(found("ms"), dir_ + "/nothing/ms");
    setenv("PATH", (dir_ + "/nothing:" + dir_ + "/bin").c_str(), 1);
    EXPECT_EQ(found("ms"), dir_ + "/bin/ms");
}

TEST_F(ProgramLookUp, ComputeConnollyRunsTheBuiltProgramOnWater)
{
    if (file_present(std::string(outside_program_directory()) + "/ms"))
        GTEST_SKIP() << "an installed ms would run instead of the built one";
    unsetenv("ORVALIS");
    reset_connolly_globals();
    Mol *mol = add_mol("water.xyz");
    add_atom(8, 0.0f, 0.117f, 0.0f);
    add_atom(1, 0.757f, -0.467f, 0.0f);
    add_atom(1, -0.757f, -0.467f, 0.0f);
    clear_recorded_messages();
    connolly();
    remove_connolly_files();
    EXPECT_TRUE(recorded('i').empty());
    ASSERT_NE(mol->lastsurf, nullptr);
    Dots ref;
    std::vector<MsAtom> atoms = {atom(0, 0.117, 0, element[8].rvdw, 1),
                                 atom(0.757, -0.467, 0, element[1].rvdw, 2),
                                 atom(-0.757, -0.467, 0, element[1].rvdw, 3)};
    ASSERT_EQ(surface_of(atoms, probe_radius, dot_density, &ref.s), 1);
    EXPECT_EQ(mol->lastsurf->npts, ref.s.ndots);
    // The same dots, through the program's three decimals: each with its outward normal.
    double worst = 0;
    for (int i = 0; i < mol->lastsurf->npts && i < ref.s.ndots; i++) {
        const Surfdot &d = mol->lastsurf->dot[i];
        for (int k = 0; k < 3; k++) {
            worst = std::max(worst, std::fabs(d.v[k] - ref.s.dot[i].pos[k]));
            worst = std::max(worst, std::fabs(d.n[k] - ref.s.dot[i].normal[k]));
        }
    }
    EXPECT_LT(worst, 0.002);
}

// ---- orvalis-cli surface ----

TEST_F(SurfaceProgram, CliPrintsAreaVolumeAndAccessibleArea)
{
    std::string xyz = dir_ + "/ms"; // a name TearDown removes
    std::ofstream(xyz) << "2\ntwo carbons\nC 0 0 0\nC 4.5 0 0\n";
    std::string radii = dir_ + "/fort.1";
    std::ofstream(radii) << "# symbol radius\nc 1.7\n";
    std::string out;
    std::string dots = dir_ + "/SURFACE";
    ASSERT_EQ(run_command(std::string(cli_path()) + " surface -xyz " + xyz +
                              " --probe 1.4 --density 20 --radii " + radii + " --out " + dots,
                          &out),
              0);
    nlohmann::json j = nlohmann::json::parse(out);
    double expect = two_sphere_area(1.7, 1.7, 1.4, 4.5);
    EXPECT_NEAR(j["area"].get<double>(), expect, 0.01 * expect);
    // Two expanded spheres of 3.1 at 4.5: each loses a cap of height 3.1 - 2.25.
    double sas = 2 * (4 * PI * 3.1 * 3.1 - 2 * PI * 3.1 * (3.1 - 2.25));
    EXPECT_NEAR(j["sas_area"].get<double>(), sas, 0.01 * sas);
    EXPECT_GT(j["volume"].get<double>(), 2 * 4.0 / 3.0 * PI * 1.7 * 1.7 * 1.7);
    EXPECT_EQ(j["atoms"].get<int>(), 2);
    // The dot file holds every point and reads back as a dot surface.
    std::ifstream in(dots);
    int lines = 0;
    for (std::string line; std::getline(in, line);)
        lines += line.compare(0, 3, "pff") == 0;
    EXPECT_EQ(lines, j["points"].get<int>());

    std::ofstream(radii) << "Xx 1.7\n";
    EXPECT_EQ(run_command(std::string(cli_path()) + " surface -xyz " + xyz + " --radii " + radii +
                              " 2> " + dir_ + "/err",
                          &out),
              1);
    EXPECT_EQ(read_file(dir_ + "/err"),
              "orvalis-cli surface: " + radii +
                  " line 1: not \"symbol radius\" with a known element and a radius in (0, 20]\n");
    EXPECT_EQ(run_command(std::string(cli_path()) + " surface -xyz " + xyz +
                              " --radii /dev/zero 2> " + dir_ + "/err",
                          &out),
              1);
    EXPECT_EQ(read_file(dir_ + "/err"), "orvalis-cli surface: /dev/zero is not a regular file\n");
    EXPECT_EQ(run_command(std::string(cli_path()) + " surface -xyz " + xyz + " --probe 0 2> " +
                              dir_ + "/err",
                          &out),
              1);
    EXPECT_EQ(read_file(dir_ + "/err"),
              "orvalis-cli surface: the probe radius must be positive (0)\n");
}

} // namespace
