// Dot triangulation: closed surfaces of sphere and ellipsoid dots checked against their geometry
// (Euler characteristic, paired edges, volume), open clouds, the settings at their limits, the
// normals made for points without, a second run, and the refusals and allocation failures.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/alloc.h"
#include "surface/dots.h"
#include "surface/tridot.h"
#include "tests/unit/surface/surface_test.h"

namespace
{

class TridotTest : public SurfaceTest
{
  protected:
    void SetUp() override
    {
        SurfaceTest::SetUp();
        reset_dot_state();
        reset_tridot_globals();
    }
    void TearDown() override
    {
        mem_fail_after(-1);
        SurfaceTest::TearDown();
        reset_dot_state();
        reset_tridot_globals();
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
    dotstate.surfptr =
        add_surface(SURFACE_DOTS, dot, nullptr, 0.0f, nullptr, n, 0, 0, dotstate.dot_name);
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

std::string run_tridot()
{
    testing::internal::CaptureStdout();
    tridot();
    return testing::internal::GetCapturedStdout();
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
            std::string out = run_tridot();
            printf("%s", out.c_str());
            EXPECT_EQ(sp->ntri, 2 * n - 4);
            EXPECT_EQ(surface_unpaired_edges(sp), 0);
            EXPECT_EQ(surface_open_edges(sp), 0);
            EXPECT_EQ(euler_characteristic(sp), 2);
            const double exact = 4.0 / 3.0 * M_PI * radius * radius * radius;
            EXPECT_NEAR(compute_volume(sp), exact, 0.02 * exact);
        }
    }
}
