// Dot triangulation: closed surfaces of sphere and ellipsoid dots checked against their geometry
// (Euler characteristic, paired edges, volume), open clouds, the settings at their limits, the
// normals made for points without, a second run, and the refusals and allocation failures.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/alloc.h"
#include "surface/dotfiles.h"
#include "surface/dots.h"
#include "surface/tridot.h"
#include "surface/trinorm.h"
#include "tests/unit/surface/surface_test.h"

namespace
{

class TridotTest : public SurfaceTest
{
  protected:
    void TearDown() override
    {
        mem_fail_after(-1);
        SurfaceTest::TearDown();
    }
};

struct Point {
    float v[3];
    float n[3];
};

// n points evenly spread over the unit sphere (a Fibonacci lattice), outward normals.
std::vector<Point> fibonacci_sphere(int n)
{
    std::vector<Point> points((size_t)n);
    const double golden = M_PI * (3.0 - std::sqrt(5.0));
    for (int i = 0; i < n; i++) {
        const double z = 1.0 - (2.0 * i + 1.0) / n;
        const double r = std::sqrt(1.0 - z * z);
        const double phi = golden * i;
        const float p[3] = {(float)(r * std::cos(phi)), (float)(r * std::sin(phi)), (float)z};
        for (int k = 0; k < 3; k++)
            points[(size_t)i].v[k] = points[(size_t)i].n[k] = p[k];
    }
    return points;
}

// The points scaled by (sx, sy, sz) and moved by `shift`; normals follow the scaling.
std::vector<Point> transformed(std::vector<Point> points, const float scale[3],
                               const float shift[3])
{
    for (Point &p : points) {
        float l = 0.0f;
        for (int k = 0; k < 3; k++) {
            p.v[k] = p.v[k] * scale[k] + shift[k];
            p.n[k] /= scale[k];
            l += p.n[k] * p.n[k];
        }
        for (int k = 0; k < 3; k++)
            p.n[k] /= std::sqrt(l);
    }
    return points;
}

// A dot surface made as the dot readers make one: the points on the heap, the bounding box,
// the area per point (`total_area` shared among them) and the settings that follow from it.
Surface *dot_surface(const std::vector<Point> &points, bool with_normals, double total_area)
{
    if (!actualmol)
        add_mol("dots.ms");
    const int n = (int)points.size();
    Surfdot *dot = (Surfdot *)mem_alloc((size_t)n * sizeof(Surfdot));
    for (int i = 0; i < n; i++)
        for (int k = 0; k < 3; k++) {
            dot[i].v[k] = points[(size_t)i].v[k];
            dot[i].n[k] = with_normals ? points[(size_t)i].n[k] : 0.0f;
        }
    dotstate.dot = dot;
    dotstate.npts = n;
    dotstate.dot_mem = n;
    dotstate.xmin = dotstate.ymin = dotstate.zmin = 1e30f;
    dotstate.xmax = dotstate.ymax = dotstate.zmax = -1e30f;
    for (int i = 0; i < n; i++) {
        dotstate.xmin = std::min(dotstate.xmin, dot[i].v[0]);
        dotstate.xmax = std::max(dotstate.xmax, dot[i].v[0]);
        dotstate.ymin = std::min(dotstate.ymin, dot[i].v[1]);
        dotstate.ymax = std::max(dotstate.ymax, dot[i].v[1]);
        dotstate.zmin = std::min(dotstate.zmin, dot[i].v[2]);
        dotstate.zmax = std::max(dotstate.zmax, dot[i].v[2]);
    }
    dotstate.area = (float)(total_area / n);
    dotstate.nonormals = with_normals ? 0 : 1;
    copy_text(dotstate.dot_name, sizeof dotstate.dot_name, "dots.ms");
    set_dot_surface(
        add_surface(SURFACE_DOTS, dot, nullptr, 0.0f, nullptr, n, 0, 0, dotstate.dot_name));
    got_dots = 1;
    dotcubesize = std::sqrt(dotstate.area) * 0.8f;
    angle_degrees = 10.0f;
    dihedral_degrees = 40.0f;
    return dotstate.surfptr;
}

Surface *sphere_dots(int n, double radius, bool with_normals = true)
{
    const float scale[3] = {(float)radius, (float)radius, (float)radius};
    const float shift[3] = {0.3f, -0.2f, 0.1f};
    return dot_surface(transformed(fibonacci_sphere(n), scale, shift), with_normals,
                       4.0 * M_PI * radius * radius);
}

// Points spread evenly over the surface swept by turning the profile (x(s), rho(s)), s in
// [0, 1], about the x axis: rows `spacing` apart along the profile, each row a circle of points
// `spacing` apart, every other row turned by half a step. Normals point away from the axis side
// the profile encloses (`outward` = the profile's left normal turned about the axis).
std::vector<Point> revolution(const std::function<void(double, double *, double *)> &profile,
                              double spacing)
{
    const int samples = 20000;
    std::vector<double> xs(samples + 1), rs(samples + 1), arc(samples + 1, 0.0);
    for (int i = 0; i <= samples; i++) {
        profile((double)i / samples, &xs[(size_t)i], &rs[(size_t)i]);
        if (i > 0)
            arc[(size_t)i] = arc[(size_t)i - 1] + std::hypot(xs[(size_t)i] - xs[(size_t)i - 1],
                                                             rs[(size_t)i] - rs[(size_t)i - 1]);
    }
    const double total = arc[(size_t)samples];
    const bool closed = std::hypot(xs[0] - xs[(size_t)samples], rs[0] - rs[(size_t)samples]) < 1e-9;
    const int rows =
        closed ? (int)std::lround(total / spacing) : (int)std::lround(total / spacing) + 1;
    std::vector<Point> points;
    size_t at = 0;
    for (int row = 0; row < rows; row++) {
        const double want = closed ? row * total / rows : row * total / (rows - 1);
        while (at < (size_t)samples && arc[at + 1] < want)
            at++;
        const size_t next = std::min(at + 1, (size_t)samples);
        const double f = arc[next] > arc[at] ? (want - arc[at]) / (arc[next] - arc[at]) : 0.0;
        const double x = xs[at] + f * (xs[next] - xs[at]);
        const double rho = rs[at] + f * (rs[next] - rs[at]);
        const double tx = xs[next] - xs[at], tr = rs[next] - rs[at];
        const double tl = std::hypot(tx, tr);
        // The profile runs with the enclosed side on its right: the normal is (tr, -tx).
        const double nx = tl > 0 ? tr / tl : (x > 0 ? 1.0 : -1.0);
        const double nr = tl > 0 ? -tx / tl : 0.0;
        const int around = std::max(1, (int)std::lround(2.0 * M_PI * rho / spacing));
        for (int k = 0; k < around; k++) {
            const double phi = 2.0 * M_PI * (k + 0.5 * (row % 2)) / around;
            Point p;
            p.v[0] = (float)x;
            p.v[1] = (float)(rho * std::cos(phi));
            p.v[2] = (float)(rho * std::sin(phi));
            p.n[0] = (float)nx;
            p.n[1] = (float)(nr * std::cos(phi));
            p.n[2] = (float)(nr * std::sin(phi));
            points.push_back(p);
        }
    }
    return points;
}

long euler_characteristic(const Surface *sp)
{
    std::vector<std::pair<unsigned, unsigned>> edges;
    for (int t = 0; t < sp->ntri; t++) {
        const unsigned p[3] = {sp->tri[t].p1, sp->tri[t].p2, sp->tri[t].p3};
        for (int k = 0; k < 3; k++)
            edges.push_back(std::minmax(p[k], p[(k + 1) % 3]));
    }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    return (long)sp->npts + sp->ntri - (long)edges.size();
}

// Standard output of one run; the error stream's diagnostics are kept out of the test log.
std::string run_tridot(std::string *err = nullptr)
{
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    tridot();
    std::string e = testing::internal::GetCapturedStderr();
    if (err)
        *err = e;
    return testing::internal::GetCapturedStdout();
}

std::vector<std::string> log_lines(void) { return recorded('l'); }

bool logged(const std::string &text)
{
    const std::vector<std::string> lines = log_lines();
    return std::find(lines.begin(), lines.end(), text) != lines.end();
}

// Every triangle names three different points of the surface.
void expect_valid_triangles(const Surface *sp)
{
    for (int t = 0; t < sp->ntri; t++) {
        const unsigned p[3] = {sp->tri[t].p1, sp->tri[t].p2, sp->tri[t].p3};
        for (int k = 0; k < 3; k++) {
            ASSERT_LT(p[k], (unsigned)sp->npts);
            ASSERT_NE(p[k], p[(k + 1) % 3]);
        }
    }
}

void expect_closed(const Surface *sp, long euler)
{
    expect_valid_triangles(sp);
    EXPECT_GT(sp->ntri, 0);
    EXPECT_EQ(surface_unpaired_edges(sp), 0);
    EXPECT_EQ(surface_open_edges(sp), 0);
    EXPECT_EQ(euler_characteristic(sp), euler);
}

// The volume enclosed by turning the profile about the x axis (pi * integral of rho^2 dx).
double revolution_volume(const std::function<void(double, double *, double *)> &profile)
{
    const int samples = 200000;
    double volume = 0.0, x0, r0;
    profile(0.0, &x0, &r0);
    for (int i = 1; i <= samples; i++) {
        double x1, r1;
        profile((double)i / samples, &x1, &r1);
        volume += M_PI * 0.5 * (r0 * r0 + r1 * r1) * (x0 - x1);
        x0 = x1;
        r0 = r1;
    }
    return std::fabs(volume);
}

// Area of the surface swept by the profile (2 pi * integral of rho ds).
double revolution_area(const std::function<void(double, double *, double *)> &profile)
{
    const int samples = 200000;
    double area = 0.0, x0, r0;
    profile(0.0, &x0, &r0);
    for (int i = 1; i <= samples; i++) {
        double x1, r1;
        profile((double)i / samples, &x1, &r1);
        area += M_PI * (r0 + r1) * std::hypot(x1 - x0, r1 - r0);
        x0 = x1;
        r0 = r1;
    }
    return area;
}

void torus_profile(double s, double *x, double *rho)
{
    const double t = 2.0 * M_PI * s; // tube radius 1 about a ring of radius 3
    *x = std::sin(t);
    *rho = 3.0 - std::cos(t);
}

// Two balls of radius about 1.7 grown together through a waist (a Cassini oval turned about
// its long axis), from +x round to -x.
void peanut_profile(double s, double *x, double *rho)
{
    const double c = 1.5, a = 1.6, t = M_PI * s;
    const double c2 = std::cos(2.0 * t);
    const double r2 =
        c * c * c2 + std::sqrt(std::pow(c, 4) * c2 * c2 + std::pow(a, 4) - std::pow(c, 4));
    *x = std::sqrt(r2) * std::cos(t);
    *rho = std::sqrt(r2) * std::sin(t);
}

} // namespace

TEST_F(TridotTest, SphereDotsGiveAClosedSurfaceOfTheBallsVolume)
{
    for (int n : {500, 1000, 2000, 5000}) {
        for (bool normals : {true, false}) {
            SCOPED_TRACE(std::to_string(n) + (normals ? " with normals" : " without normals"));
            reset_all_globals();
            const double radius = 3.0;
            Surface *sp = sphere_dots(n, radius, normals);
            run_tridot();
            expect_closed(sp, 2);
            EXPECT_EQ(sp->ntri, 2 * n - 4);
            // The inscribed polyhedron falls short of the ball by less than 1.5% at 500 points.
            const double ball = 4.0 / 3.0 * M_PI * radius * radius * radius;
            EXPECT_LT(compute_volume(sp), ball);
            EXPECT_GT(compute_volume(sp), 0.985 * ball);
        }
    }
}

TEST_F(TridotTest, LogsCountsEulerCharacteristicAndVolume)
{
    Surface *sp = sphere_dots(500, 2.0);
    const std::string out = run_tridot();
    char volume[64];
    snprintf(volume, sizeof volume, "%f", compute_volume(sp));
    EXPECT_EQ(out, std::string("0 free edges\n"
                               "996 triangles 1494 edges\n"
                               "Euler characteristics (Pts+Polygons-Edges): 2\n"
                               "enclosed volume: ") +
                       volume + "\n");
    const int cells[3] = {(int)std::ceil((dotstate.xmax - dotstate.xmin) * (1.0f / dotcubesize)),
                          (int)std::ceil((dotstate.ymax - dotstate.ymin) * (1.0f / dotcubesize)),
                          (int)std::ceil((dotstate.zmax - dotstate.zmin) * (1.0f / dotcubesize))};
    char grid[64];
    snprintf(grid, sizeof grid, "nx = %d ny = %d nz = %d", cells[0], cells[1], cells[2]);
    const std::vector<std::string> expected = {grid, "996 triangles 1494 edges",
                                               "Euler characteristics", " (Pts+Polygons-Edges): 2",
                                               std::string("enclosed volume: ") + volume};
    std::vector<std::string> lines = log_lines();
    ASSERT_GE(lines.size(), expected.size());
    lines.erase(lines.begin(), lines.end() - (long)expected.size());
    EXPECT_EQ(lines, expected);
}

TEST_F(TridotTest, ClosedShapesReportTheirTopologyAndVolume)
{
    const float ellipsoid_axes[3] = {3.0f, 2.0f, 1.5f}, no_shift[3] = {0.0f, 0.0f, 0.0f};
    // Knud Thomsen's approximation of the ellipsoid's area, within about 1%.
    const double p = 1.6075;
    const double ellipsoid_area =
        4.0 * M_PI *
        std::pow((std::pow(6.0, p) + std::pow(4.5, p) + std::pow(3.0, p)) / 3.0, 1.0 / p);
    struct Case {
        const char *name;
        std::vector<Point> points;
        double area, volume;
        long euler;
    };
    const Case cases[] = {
        {"ellipsoid", transformed(fibonacci_sphere(3000), ellipsoid_axes, no_shift), ellipsoid_area,
         4.0 / 3.0 * M_PI * 3.0 * 2.0 * 1.5, 2},
        {"torus", revolution(torus_profile, 0.25), revolution_area(torus_profile),
         revolution_volume(torus_profile), 0},
        {"peanut", revolution(peanut_profile, 0.15), revolution_area(peanut_profile),
         revolution_volume(peanut_profile), 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        reset_all_globals();
        Surface *sp = dot_surface(c.points, true, c.area);
        const std::string out = run_tridot();
        expect_closed(sp, c.euler);
        EXPECT_NE(out.find("Euler characteristics (Pts+Polygons-Edges): " +
                           std::to_string(c.euler) + "\n"),
                  std::string::npos);
        EXPECT_NEAR(compute_volume(sp), c.volume, 0.02 * c.volume);
    }
}

TEST_F(TridotTest, HemisphereKeepsItsRimFreeAndLogsNoVolume)
{
    std::vector<Point> dome;
    for (const Point &p : fibonacci_sphere(2000))
        if (p.v[2] > -0.05f)
            dome.push_back(p);
    Surface *sp = dot_surface(dome, false, 2.1 * M_PI);
    static int second_pass;
    second_pass = 0;
    tridot_view_hooks.triangle = [](const float *, const float *, const float *, int pass) {
        second_pass += pass == 2;
    };
    const std::string out = run_tridot();
    expect_valid_triangles(sp);
    const long rim = surface_unpaired_edges(sp);
    EXPECT_GT(rim, 20);
    EXPECT_EQ(surface_open_edges(sp), rim); // the rim only, no seam of wrongly wound triangles
    EXPECT_EQ(out.substr(0, out.find('\n')), std::to_string(rim) + " free edges");
    EXPECT_EQ(euler_characteristic(sp), 1); // a disc
    EXPECT_TRUE(logged(" (Pts+Polygons-Edges): 1"));
    EXPECT_EQ(out.find("enclosed volume"), std::string::npos);
    for (const std::string &line : log_lines())
        EXPECT_EQ(line.find("enclosed volume"), std::string::npos);
    EXPECT_GT(second_pass, 0); // the rim is tried again with the wider search
}

TEST_F(TridotTest, SettingsDecideWhichTrianglesTheFirstPassMakes)
{
    struct Case {
        float angle, dihedral;
        bool closed;     // the sphere still closes
        bool first_pass; // the first pass makes triangles
    };
    const Case cases[] = {{10, 40, true, true}, {30, 40, true, true},  {10, 90, true, true},
                          {1, 1, true, true},   {60, 60, true, false}, {0, 0, false, false}};
    static int first;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.angle) + " " + std::to_string(c.dihedral));
        reset_all_globals();
        Surface *sp = sphere_dots(1000, 3.0);
        angle_degrees = c.angle;
        dihedral_degrees = c.dihedral;
        first = 0;
        tridot_view_hooks.triangle = [](const float *, const float *, const float *, int pass) {
            first += pass == 1;
        };
        run_tridot();
        expect_valid_triangles(sp);
        if (c.closed)
            expect_closed(sp, 2);
        else
            EXPECT_GT(surface_unpaired_edges(sp), 0);
        EXPECT_EQ(first > 0, c.first_pass);
    }
}

TEST_F(TridotTest, NearlyFlatDihedralCannotFoldTheSeedOntoItself)
{
    // A dihedral near 180 degrees admits the point the first seed triangle took for the
    // second seed edge too; the back face would close a surface of two triangles.
    Surface *sp = sphere_dots(1000, 3.0);
    angle_degrees = 0.0f;
    dihedral_degrees = 180.0f;
    run_tridot();
    expect_valid_triangles(sp);
    EXPECT_GT(sp->ntri, 100);
    EXPECT_FALSE(logged("enclosed volume: 0.000000"));
}

TEST_F(TridotTest, NormalsAreKeptOrMadeFromTheTriangles)
{
    Surface *sp = sphere_dots(1000, 3.0, true);
    const std::vector<Surfdot> read(sp->dot, sp->dot + sp->npts);
    run_tridot();
    EXPECT_EQ(memcmp(read.data(), sp->dot, read.size() * sizeof(Surfdot)), 0);

    reset_all_globals();
    sp = sphere_dots(1000, 3.0, false);
    run_tridot();
    const float centre[3] = {0.3f, -0.2f, 0.1f};
    for (int i = 0; i < sp->npts; i++) {
        float radial[3], dot = 0.0f, len = 0.0f;
        for (int k = 0; k < 3; k++) {
            radial[k] = (sp->dot[i].v[k] - centre[k]) / 3.0f;
            dot += radial[k] * sp->dot[i].n[k];
            len += sp->dot[i].n[k] * sp->dot[i].n[k];
        }
        ASSERT_NEAR(len, 1.0f, 1e-5f) << "point " << i;
        ASSERT_GT(dot, 0.995f) << "point " << i; // within 6 degrees of the outward radius
    }
}

TEST_F(TridotTest, SecondRunReplacesTheTriangles)
{
    static int ranged;
    static Texture texture;
    ranged = 0;
    surface_view_hooks.set_vmin_vmax = [](Surface *) { ranged++; };
    surface_view_hooks.first_texture = [] { return &texture; };
    Surface *sp = sphere_dots(800, 2.5, false);
    run_tridot();
    ASSERT_EQ(sp->ntri, 1596);
    const std::vector<Triangle> first(sp->tri, sp->tri + sp->ntri);
    const std::vector<Surfdot> normals(sp->dot, sp->dot + sp->npts);
    ASSERT_EQ(make_trinorm(sp), 1);
    EXPECT_EQ(sp->texture, &texture);
    EXPECT_EQ(sp->texenv, TEXENV_MODULATE);
    EXPECT_EQ(sp->textype, TEXTYPE_OBJECT_LINEAR);

    run_tridot();
    EXPECT_EQ(sp->ntri, 1596);
    EXPECT_EQ(memcmp(first.data(), sp->tri, first.size() * sizeof(Triangle)), 0);
    EXPECT_EQ(sp->trinorm, nullptr); // the flat-shading normals of the old triangles are gone
    // The normals are made anew, not added to those of the first run.
    for (int i = 0; i < sp->npts; i++)
        for (int k = 0; k < 3; k++)
            ASSERT_FLOAT_EQ(sp->dot[i].n[k], normals[(size_t)i].n[k]);
    EXPECT_EQ(ranged, 2);

    dotcubesize *= 1.5f; // coarser cells: the same surface from a wider search
    run_tridot();
    expect_closed(sp, 2);
    EXPECT_EQ(actualmol->nsurfs, 1);
}

TEST_F(TridotTest, ViewHooksSeeTheSeedEveryTriangleAndTheEnd)
{
    static std::vector<int> calls; // 0 begin, 1 seed, 2 triangle, 3 end
    static Mol *drawn_mol;
    static float seed[2][3];
    calls.clear();
    tridot_view_hooks.begin = [](Mol *mol) {
        calls.push_back(0);
        drawn_mol = mol;
    };
    tridot_view_hooks.seed = [](const float *q, const float *r) {
        calls.push_back(1);
        memcpy(seed[0], q, sizeof seed[0]);
        memcpy(seed[1], r, sizeof seed[1]);
    };
    tridot_view_hooks.triangle = [](const float *, const float *, const float *, int) {
        calls.push_back(2);
    };
    tridot_view_hooks.end = [] { calls.push_back(3); };
    Mol *owner = add_mol("dots.ms");
    Surface *sp = sphere_dots(600, 2.0);
    add_mol("other.xyz"); // the current molecule is not the surface's
    got_dots = 1;
    run_tridot();
    ASSERT_GE(calls.size(), 4u);
    EXPECT_EQ(drawn_mol, owner);
    EXPECT_EQ(calls.front(), 0);
    EXPECT_EQ(calls[1], 1);
    EXPECT_EQ(calls.back(), 3);
    EXPECT_EQ((long)std::count(calls.begin(), calls.end(), 2), sp->ntri);
    // The seed runs from the topmost point to its nearest neighbour.
    int top = 0;
    for (int i = 1; i < sp->npts; i++)
        if (sp->dot[i].v[2] > sp->dot[top].v[2])
            top = i;
    EXPECT_EQ(memcmp(seed[0], sp->dot[top].v, sizeof seed[0]), 0);
    float nearest = 1e30f, d_seed = 0.0f;
    for (int i = 0; i < sp->npts; i++) {
        float d = 0.0f, e = 0.0f;
        for (int k = 0; k < 3; k++) {
            d += std::pow(sp->dot[i].v[k] - seed[0][k], 2.0f);
            e += std::pow(seed[1][k] - seed[0][k], 2.0f);
        }
        if (i != top)
            nearest = std::min(nearest, d);
        d_seed = e;
    }
    EXPECT_FLOAT_EQ(d_seed, nearest);
}

TEST_F(TridotTest, WithoutADotSurfaceLogsAndChangesNothing)
{
    struct Case {
        const char *name;
        std::function<void()> setup;
    };
    const Case cases[] = {
        {"nothing read", [] {}},
        {"removed since it was read", [] { del_actualsurf(sphere_dots(300, 2.0)); }},
        {"flag cleared",
         [] {
             sphere_dots(300, 2.0);
             got_dots = 0;
         }},
        {"its molecule freed",
         [] {
             sphere_dots(300, 2.0);
             free_mol(actualmol);
             got_dots = 1;
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        reset_all_globals();
        c.setup();
        clear_recorded_messages();
        const std::string out = run_tridot();
        EXPECT_EQ(out, "");
        EXPECT_EQ(log_lines(),
                  (std::vector<std::string>{"dot triangulation :", " load a dot-surface first"}));
        for (Mol *m = firstmol; m; m = m->next)
            for (Surface *s = m->firstsurf; s; s = s->next)
                EXPECT_EQ(s->ntri, 0);
    }
}

TEST_F(TridotTest, CloudsThatCannotBeTriangulatedAreRefused)
{
    struct Case {
        const char *name;
        std::vector<Point> points;
        float cubesize; // 0: as the readers set it
        const char *line;
    };
    const Point origin = {{0, 0, 0}, {0, 0, 1}};
    const Point apart = {{1, 0, 0}, {0, 0, 1}};
    std::vector<Point> far = fibonacci_sphere(300);
    far.push_back({{1e7f, 0, 0}, {1, 0, 0}});
    const Case cases[] = {
        {"two points", {origin, apart}, 0, " too few dots"},
        {"one place", {origin, origin, origin, origin}, 0.5f, " no seed edge"},
        {"cell size zero", fibonacci_sphere(300), -1, " dot cubesize must be > 0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        reset_all_globals();
        Surface *sp = dot_surface(c.points, true, 4.0 * M_PI);
        if (c.cubesize > 0)
            dotcubesize = c.cubesize;
        if (c.cubesize < 0)
            dotcubesize = 0.0f;
        run_tridot();
        EXPECT_EQ(sp->ntri, 0);
        EXPECT_EQ(sp->tri, nullptr);
        const std::vector<std::string> lines = log_lines();
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[lines.size() - 2], "dot triangulation :");
        EXPECT_EQ(lines.back(), c.line);
    }
    // A far outlier asks for a grid that cannot be had.
    reset_all_globals();
    Surface *sp = dot_surface(far, true, 4.0 * M_PI);
    run_tridot();
    EXPECT_EQ(sp->ntri, 0);
    EXPECT_EQ(recorded('i'),
              std::vector<std::string>{"Can't allocate enough memory for the subspace"});
}

TEST_F(TridotTest, OddCloudsNeverBreakTheRun)
{
    struct Case {
        const char *name;
        std::vector<Point> points;
        long euler; // -1: open, or not checked
    };
    std::vector<Point> doubled = fibonacci_sphere(600);
    const std::vector<Point> once = doubled;
    doubled.insert(doubled.end(), once.begin(), once.end());
    std::vector<Point> line, flat, with_nan = fibonacci_sphere(600);
    for (int i = 0; i < 50; i++)
        line.push_back({{0.1f * i, 0.0f, 0.0f}, {0, 0, 1}});
    for (int i = 0; i < 20; i++)
        for (int j = 0; j < 20; j++)
            flat.push_back({{0.1f * i + 0.05f * (j % 2), 0.0866f * j, 0.0f}, {0, 0, 1}});
    with_nan[0].v[2] = NAN; // the first candidate for the top of the seed
    with_nan[10].v[0] = NAN;
    const Case cases[] = {
        // The copies and the points not a number are left out: the Euler characteristic
        // counts them as lone points.
        {"every point twice", doubled, 2 + 600},
        {"one line", line, -1},
        {"a flat sheet", flat, 1},
        {"points not a number", with_nan, 2 + 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        reset_all_globals();
        Surface *sp = dot_surface(c.points, true, c.points.size() * 0.01);
        if (std::string(c.name) == "points not a number") {
            dotstate.xmin = dotstate.ymin = dotstate.zmin = -1.0f;
            dotstate.xmax = dotstate.ymax = dotstate.zmax = 1.0f;
        }
        run_tridot();
        expect_valid_triangles(sp);
        if (c.euler >= 0) {
            EXPECT_EQ(euler_characteristic(sp), c.euler);
        }
        if (c.euler > 2) { // closed, with the points left out
            EXPECT_EQ(surface_unpaired_edges(sp), 0);
        }
    }
}

TEST_F(TridotTest, RunningOutOfMemoryLeavesTheSurfaceAsItWas)
{
    Surface *sp = sphere_dots(120, 2.0, false);
    run_tridot();
    ASSERT_EQ(surface_unpaired_edges(sp), 0);
    ASSERT_EQ(make_trinorm(sp), 1);
    dotcubesize *= 2.5f; // cells of several points, so the cell lists grow
    const Triangle *tri = sp->tri;
    const Vector *trinorm = sp->trinorm;
    const int ntri = sp->ntri;
    const std::vector<Surfdot> dots(sp->dot, sp->dot + sp->npts);
    std::set<std::string> seen;
    for (long n = 0; n < 100000; n++) {
        clear_recorded_messages();
        std::string err;
        mem_fail_after(n);
        const std::string out = run_tridot(&err);
        mem_fail_after(-1);
        if (sp->tri != tri) {
            EXPECT_TRUE(recorded('i').empty());
            expect_closed(sp, 2);
            break;
        }
        SCOPED_TRACE("allocation " + std::to_string(n));
        EXPECT_EQ(sp->ntri, ntri);
        EXPECT_EQ(sp->trinorm, trinorm);
        EXPECT_EQ(memcmp(dots.data(), sp->dot, dots.size() * sizeof(Surfdot)), 0);
        EXPECT_EQ(out, "");
        for (const std::string &message : recorded('i'))
            seen.insert(message);
        for (const char *line : {"no place for sp->p\n", "no realloc place for sp->p\n"})
            if (err.find(line) != std::string::npos)
                seen.insert(line);
    }
    EXPECT_EQ(seen, (std::set<std::string>{"Can't allocate enough memory for the edges",
                                           "Can't allocate enough memory for the triangles",
                                           "Can't allocate enough memory for the subspace",
                                           "no place for sp->p\n", "no realloc place for sp->p\n",
                                           "no place for sp->e", "can't reallocate sp->e"}));
}

TEST_F(TridotTest, DotFileReadByTheReaderTriangulatesClosed)
{
    // The layout the dot writer uses, with the three normal columns a surface program adds.
    const double radius = 3.0;
    const int n = 1000;
    std::string text;
    for (const Point &p : fibonacci_sphere(n)) {
        char line[128];
        snprintf(line, sizeof line, "XXX    1   H%9.3f%9.3f%9.3f SC%7.3f %7.3f %7.3f %7.3f\n",
                 radius * p.v[0], radius * p.v[1], radius * p.v[2],
                 4.0 * M_PI * radius * radius / n, p.n[0], p.n[1], p.n[2]);
        text += line;
    }
    TempFile file(text, ".ms");
    add_mol("molecule.xyz");
    std::vector<char> name(file.path(), file.path() + strlen(file.path()) + 1);
    read_dots(name.data());
    Surface *sp = current_dot_surface();
    ASSERT_NE(sp, nullptr);
    ASSERT_EQ(sp->npts, n);
    ASSERT_EQ(dotstate.nonormals, 0);
    const std::vector<Surfdot> read(sp->dot, sp->dot + n);
    const std::string out = run_tridot();
    expect_closed(sp, 2);
    EXPECT_NE(out.find("0 free edges\n1996 triangles 2994 edges\n"), std::string::npos);
    EXPECT_EQ(memcmp(read.data(), sp->dot, read.size() * sizeof(Surfdot)), 0);
    const double ball = 4.0 / 3.0 * M_PI * radius * radius * radius;
    EXPECT_NEAR(compute_volume(sp), ball, 0.02 * ball);
}

TEST_F(TridotTest, PointsOnTheUpperFacesGoIntoTheLastCells)
{
    // The six points where the unit sphere touches its box, and cells of exactly a quarter:
    // the box is 8 cells wide and the points at +1 lie on the far faces of the last cells.
    std::vector<Point> points = fibonacci_sphere(400);
    for (int axis = 0; axis < 3; axis++)
        for (float side : {-1.0f, 1.0f}) {
            Point p = {{0, 0, 0}, {0, 0, 0}};
            p.v[axis] = p.n[axis] = side;
            points.push_back(p);
        }
    Surface *sp = dot_surface(points, true, 4.0 * M_PI);
    ASSERT_EQ(dotstate.xmax - dotstate.xmin, 2.0f);
    ASSERT_EQ(dotstate.zmax - dotstate.zmin, 2.0f);
    dotcubesize = 0.25f;
    run_tridot();
    EXPECT_TRUE(logged("nx = 8 ny = 8 nz = 8"));
    expect_closed(sp, 2);
}
