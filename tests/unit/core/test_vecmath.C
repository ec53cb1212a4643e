// Quaternions, the trackball, matrices in OpenGL order and the angles of three and four points.
#include "core/vecmath.h"

#include <cmath>
#include <string>

#include "core/orvalis.h"
#include "tests/support/model_test.h"

namespace
{

const float EPS = 1e-5f;

float qlength(const float q[4])
{
    return sqrtf(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
}

// The rotation matrix applied to a vector, the way OpenGL applies it.
void rotate(const float q[4], const float v[3], float out[3])
{
    Matrix m;
    build_rotmatrix(m, q);
    float a[4] = {v[0], v[1], v[2], 1.0f}, b[4];
    vecxmat(a, m, b);
    out[0] = b[0];
    out[1] = b[1];
    out[2] = b[2];
}

void expect_vec(const float *got, const float *want, int n, float eps = EPS)
{
    for (int i = 0; i < n; i++)
        EXPECT_NEAR(got[i], want[i], eps) << "component " << i;
}

class Vecmath : public ModelTest
{
};

} // namespace

TEST_F(Vecmath, AxisAngleGivesAUnitQuaternionThatTurnsTheRightWay)
{
    float axis[3] = {0.0f, 0.0f, 5.0f}, q[4];
    axis_to_euler(axis, (float)M_PI / 2, q);
    EXPECT_NEAR(qlength(q), 1.0f, EPS);
    EXPECT_NEAR(length(axis), 1.0f, EPS); // normalised in place
    const float x[3] = {1.0f, 0.0f, 0.0f}, y[3] = {0.0f, 1.0f, 0.0f};
    float r[3];
    rotate(q, x, r);
    // (0, 0, sin 45, cos 45) turns x to -y: the matrix is the transpose of the textbook one.
    const float want[3] = {0.0f, -1.0f, 0.0f};
    expect_vec(r, want, 3);
    rotate(q, y, r);
    expect_vec(r, x, 3);
}

TEST_F(Vecmath, CompositionWithTheIdentityAndInOrder)
{
    const float identity[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float axis[3] = {1.0f, 2.0f, -0.5f}, q[4], out[4];
    axis_to_euler(axis, 0.7f, q);
    add_eulers(q, identity, out);
    expect_vec(out, q, 4);
    add_eulers(identity, q, out);
    expect_vec(out, q, 4);

    // With the transposed matrices the composite of q1 followed by q2 is M(q1) M(q2).
    float ax1[3] = {0.0f, 0.0f, 1.0f}, ax2[3] = {1.0f, 0.0f, 0.0f}, q1[4], q2[4], q12[4];
    axis_to_euler(ax1, 0.9f, q1);
    axis_to_euler(ax2, -0.4f, q2);
    add_eulers(q1, q2, q12);
    const float v[3] = {0.3f, -1.2f, 0.8f};
    float step[3], twice[3], once[3];
    rotate(q2, v, step);
    rotate(q1, step, twice);
    rotate(q12, v, once);
    expect_vec(once, twice, 3);
    // dest may be one of the inputs.
    float alias[4] = {q1[0], q1[1], q1[2], q1[3]};
    add_eulers(alias, q2, alias);
    expect_vec(alias, q12, 4);
}

TEST_F(Vecmath, EveryHundredAndFirstCompositionRenormalises)
{
    const float identity[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float q[4] = {0.1f, 0.2f, 0.3f, -1.2f};
    for (int i = 0; i < 100; i++)
        add_eulers(q, identity, q);
    EXPECT_FLOAT_EQ(q[3], -1.2f);
    add_eulers(q, identity, q);
    EXPECT_NEAR(qlength(q), 1.0f, EPS);
    // The largest component is rebuilt with its sign; the others stay as they were.
    EXPECT_NEAR(q[3], -sqrtf(1.0f - 0.14f), EPS);
    EXPECT_FLOAT_EQ(q[0], 0.1f);
    EXPECT_FLOAT_EQ(q[2], 0.3f);

    float far[4] = {2.0f, 2.0f, 2.0f, 2.0f}; // too long to mend one component
    normalize_euler(far);
    const float half[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    expect_vec(far, half, 4);
}

TEST_F(Vecmath, RotationMatrixOfNoRotationIsTheIdentity)
{
    const float identity[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    Matrix m;
    build_rotmatrix(m, identity);
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            EXPECT_EQ(m[i][j], i == j ? 1.0f : 0.0f);
}

TEST_F(Vecmath, TrackballSurfaceAndDrags)
{
    EXPECT_FLOAT_EQ(tb_project_to_sphere(0.4f, 0.0f, 0.0f), 1.0f);
    EXPECT_NEAR(tb_project_to_sphere(0.4f, 0.4f, 0.0f), expf(-1.0f), EPS);
    EXPECT_NEAR(tb_project_to_sphere(0.4f, 0.2f, -0.2f), expf(-0.5f), EPS);

    const float identity[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float q[4] = {9, 9, 9, 9};
    trackball(q, 0.3f, -0.2f, 0.3f, -0.2f);
    expect_vec(q, identity, 4);

    // From the centre 0.1 to the right: the lifted points are (0, 0, 1) and
    // (0.1, 0, e^-0.0625); the axis p2 x p1 points along -y.
    trackball(q, 0.0f, 0.0f, 0.1f, 0.0f);
    float z2 = expf(-0.0625f);
    float d = sqrtf(0.01f + (1.0f - z2) * (1.0f - z2));
    float phi = sinf(d / 0.8f);
    const float want[4] = {0.0f, -sinf(phi / 2), 0.0f, cosf(phi / 2)};
    expect_vec(q, want, 4);
    EXPECT_NEAR(qlength(q), 1.0f, EPS);

    // Far outside the window both points lie flat on one line: no axis, no turn, no NaN.
    trackball(q, 100.0f, 0.0f, 200.0f, 0.0f);
    expect_vec(q, identity, 4);
    trackball(q, 1e30f, 0.0f, 0.0f, 1e30f);
    expect_vec(q, identity, 4);
}

TEST_F(Vecmath, InversesAndASingularMatrix)
{
    float axis[3] = {0.2f, 1.0f, 0.4f}, q[4];
    axis_to_euler(axis, 1.1f, q);
    Matrix m, n, p;
    build_rotmatrix(m, q);
    m[0][0] *= 2.0f;
    m[3][0] = 1.0f;
    m[3][1] = -2.0f;
    m[3][2] = 0.5f;
    invert4x4(m, n);
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) {
            float s = 0.0f;
            for (int k = 0; k < 4; k++)
                s += m[i][k] * n[k][j];
            p[i][j] = s;
            EXPECT_NEAR(p[i][j], i == j ? 1.0f : 0.0f, EPS);
        }

    float a[3][3] = {{2, 0, 1}, {1, 3, 0}, {0, 1, 4}}, b[3][3];
    invert3x3(a, b);
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) {
            float s = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
            EXPECT_NEAR(s, i == j ? 1.0f : 0.0f, EPS);
        }

    Matrix singular = {{1, 2, 3, 4}, {2, 4, 6, 8}, {0, 1, 0, 1}, {5, 0, 2, 1}};
    Matrix out;
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            out[i][j] = 7.0f;
    testing::internal::CaptureStdout();
    invert4x4(singular, out);
    float flat[3][3] = {{1, 2, 3}, {2, 4, 6}, {0, 1, 0}},
          out3[3][3] = {{7, 7, 7}, {7, 7, 7}, {7, 7, 7}};
    invert3x3(flat, out3);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "singular matrix!\nsingular matrix!\n");
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            EXPECT_EQ(out[i][j], 7.0f);
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            EXPECT_EQ(out3[i][j], 7.0f);
}

TEST_F(Vecmath, VectorsAndMatricesInOpenGLOrder)
{
    // A translation sits in the fourth column, m[3] in memory.
    Matrix t = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {5, -1, 2, 1}};
    const float a[4] = {1, 2, 3, 1};
    float b[4];
    vecxmat(a, t, b);
    const float moved[4] = {6, 1, 5, 1};
    expect_vec(b, moved, 4);
    transpose(t);
    EXPECT_EQ(t[0][3], 5.0f);
    EXPECT_EQ(t[3][0], 0.0f);

    const float x[3] = {1, 0, 0}, y[3] = {0, 1, 0}, z[3] = {0, 0, 1};
    float c[3];
    cross_product(x, y, c);
    expect_vec(c, z, 3);
    EXPECT_FLOAT_EQ(triple_product(x, y, z), 1.0f);
    EXPECT_FLOAT_EQ(determinant(x, y, z), 1.0f);
    EXPECT_FLOAT_EQ(determinant(y, x, z), -1.0f);
    const float u[3] = {3, 4, 0};
    EXPECT_FLOAT_EQ(length(u), 5.0f);
    EXPECT_FLOAT_EQ(dot_product(u, x), 3.0f);
    float zero[3] = {0, 0, 0};
    vnormal(zero);
    EXPECT_EQ(zero[0], 0.0f);
    EXPECT_FALSE(std::isnan(zero[1]));

    AtoM atoms[2] = {};
    atoms[0].coord[0] = 1.0f;
    atoms[1].coord[0] = 3.0f;
    atoms[1].coord[2] = 4.0f;
    AtoM *list[2] = {&atoms[0], &atoms[1]};
    float centre[3] = {9, 9, 9};
    get_center(0, centre, list);
    EXPECT_EQ(centre[0], 9.0f);
    get_center(2, centre, list);
    const float mid[3] = {2, 0, 2};
    expect_vec(centre, mid, 3);
}

TEST_F(Vecmath, ValenceAngles)
{
    const float o[3] = {0, 0, 0}, c1[3] = {-1.16f, 0, 0}, c2[3] = {1.16f, 0, 0};
    EXPECT_FLOAT_EQ(valence_angle(c1, o, c2), 180.0f); // CO2
    const float along[3] = {2.32f, 0, 0};
    EXPECT_FLOAT_EQ(valence_angle(along, o, c2), 0.0f);
    // Water, 104.5 degrees.
    const float h1[3] = {0.9572f, 0, 0};
    const float h2[3] = {0.9572f * cosf(104.5f * (float)M_PI / 180),
                         0.9572f * sinf(104.5f * (float)M_PI / 180), 0};
    EXPECT_NEAR(valence_angle(h1, o, h2), 104.5f, 1e-3f);
    // Points whose difference rounds the cosine past -1.
    const float p[3] = {1e-3f, 3e-4f, 0}, q[3] = {-2e-3f, -6e-4f, 0};
    float angle = valence_angle(p, o, q);
    EXPECT_FALSE(std::isnan(angle));
    EXPECT_NEAR(angle, 180.0f, 0.1f);
    EXPECT_EQ(valence_angle(o, o, c2), 0.0f); // a point on the vertex
}

TEST_F(Vecmath, DihedralAngles)
{
    const float a[3] = {1, 0, 0}, b[3] = {0, 0, 0}, c[3] = {0, 0, 1.5f};
    struct Case {
        float d[3];
        float angle;
    };
    const Case cases[] = {
        {{1, 0, 1.5f}, 0.0f},  // cis
        {{0, 1, 1.5f}, 90.0f}, // d a quarter turn clockwise seen along b->c
        {{0, -1, 1.5f}, -90.0f},
        {{-1, 0, 1.5f}, 180.0f}, // trans
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.angle);
        float got = dihedral_angle(a, b, c, k.d);
        if (k.angle == 180.0f)
            EXPECT_NEAR(fabsf(got), 180.0f, 1e-3f);
        else
            EXPECT_NEAR(got, k.angle, 1e-3f);
    }
    const float straight[3] = {0, 0, 3};
    EXPECT_EQ(dihedral_angle(a, b, c, straight), 0.0f); // b, c, d on one line
    const float on_axis[3] = {0, 0, -1};
    EXPECT_EQ(dihedral_angle(on_axis, b, c, cases[1].d), 0.0f);
}

TEST_F(Vecmath, ScaleFactorOfAUniformlyScaledRotation)
{
    float axis[3] = {0.3f, -0.5f, 0.8f}, q[4];
    axis_to_euler(axis, 2.0f, q);
    for (float s : {2.5f, 0.04f, 1.0f}) {
        Matrix m;
        build_rotmatrix(m, q);
        for (int i = 0; i < 3; i++)
            for (int j = 0; j < 3; j++)
                m[i][j] *= s;
        m[3][0] = 7.0f; // a translation does not count
        EXPECT_NEAR(scale_factor_of(m), s, 1e-5f * s * 10);
        // A mirror image has the same scale.
        for (int j = 0; j < 3; j++)
            m[0][j] = -m[0][j];
        EXPECT_NEAR(scale_factor_of(m), s, 1e-5f * s * 10);
    }
}
