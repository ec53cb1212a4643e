// core/vecmath.C: vectors, matrices, quaternions and the virtual trackball.
// Matrices are float[4][4] as OpenGL stores them: m[j][i] is row i of column j. Quaternions keep
// the scalar last. Degenerate input (a zero axis, a zero-length bond, a singular matrix) gives a
// defined result, never NaN.
#include "core/vecmath.h"

#include <cmath>
#include <cstdio>

// The start values of the globals below, written once: the definitions and
// reset_vecmath_state both take them from here.
static constexpr struct VecmathStart {
    float trackballsize = 0.4f;
    float scale_factor = 1.0f;
} START;

float trackballsize = START.trackballsize;
float scale_factor = START.scale_factor;

static const double PI = 3.141592653589793;

static struct VecmathState {
    int eulers_count = 0; // compositions since the last renormalisation
} state;

void reset_eulers_counter(void) { state = VecmathState(); }

void reset_vecmath_state(void)
{
    trackballsize = START.trackballsize;
    scale_factor = START.scale_factor;
    reset_eulers_counter();
}

// ---- vectors ----

void vcopy(const float a[3], float b[3])
{
    b[0] = a[0];
    b[1] = a[1];
    b[2] = a[2];
}

void vadd(const float a[3], const float b[3], float out[3])
{
    out[0] = a[0] + b[0];
    out[1] = a[1] + b[1];
    out[2] = a[2] + b[2];
}

void vsub(const float a[3], const float b[3], float out[3])
{
    out[0] = a[0] - b[0];
    out[1] = a[1] - b[1];
    out[2] = a[2] - b[2];
}

void vscale(float v[3], float s)
{
    v[0] *= s;
    v[1] *= s;
    v[2] *= s;
}

float dot_product(const float a[3], const float b[3])
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

void cross_product(const float a[3], const float b[3], float c[3])
{
    float t[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    vcopy(t, c);
}

float triple_product(const float a[3], const float b[3], const float c[3])
{
    float t[3];
    cross_product(a, b, t);
    return dot_product(t, c);
}

float length(const float a[3]) { return sqrtf(dot_product(a, a)); }

// A zero vector stays zero.
void vnormal(float v[3])
{
    float l = length(v);
    if (l > 0.0f)
        vscale(v, 1.0f / l);
}

void get_center(int n, float c[3], AtoM **atoms)
{
    if (n <= 0 || !atoms)
        return;
    float sum[3] = {0.0f, 0.0f, 0.0f};
    for (int i = 0; i < n; i++)
        vadd(sum, atoms[i]->coord, sum);
    for (int k = 0; k < 3; k++)
        c[k] = sum[k] / n;
}

// The angle a-b-c at b. Rounding can push the cosine of collinear points past -1 or 1; a point
// on top of b leaves the angle undefined, and 0 is given.
float valence_angle(const float a[3], const float b[3], const float c[3])
{
    // In double: near 0 and 180 degrees acos magnifies the rounding of the cosine.
    double v[3], w[3], vw = 0.0, vv = 0.0, ww = 0.0;
    for (int i = 0; i < 3; i++) {
        v[i] = (double)a[i] - b[i];
        w[i] = (double)c[i] - b[i];
        vw += v[i] * w[i];
        vv += v[i] * v[i];
        ww += w[i] * w[i];
    }
    if (!(vv > 0.0) || !(ww > 0.0))
        return 0.0f;
    double cosine = vw / sqrt(vv) / sqrt(ww);
    if (cosine > 1.0)
        cosine = 1.0;
    else if (cosine < -1.0)
        cosine = -1.0;
    return (float)(acos(cosine) * 180.0 / PI);
}

// Sine of the angle below which three atoms count as on one line: float coordinates of atoms
// placed on a line are off it by rounding only, far below this.
static const float COLLINEAR_SINE = 1e-4f;

static int spans_a_plane(const float u[3], const float v[3])
{
    float p[3];
    cross_product(u, v, p);
    const float lu = length(u), lv = length(v);
    return lu > 0.0f && lv > 0.0f && length(p) > COLLINEAR_SINE * lu * lv;
}

int dihedral_defined(const float a[3], const float b[3], const float c[3], const float d[3])
{
    float u[3], v[3], w[3];
    vsub(b, a, u);
    vsub(c, b, v);
    vsub(d, c, w);
    return spans_a_plane(u, v) && spans_a_plane(v, w);
}

// Three collinear atoms leave a plane undefined: the dihedral is then 0.
float dihedral_angle(const float a[3], const float b[3], const float c[3], const float d[3])
{
    float u[3], v[3], w[3], p[3], q[3], pq[3];
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    vsub(b, a, u);
    vsub(c, b, v);
    vsub(d, c, w);
    cross_product(u, v, p);
    cross_product(v, w, q);
    if (!(length(p) > 0.0f) || !(length(q) > 0.0f))
        return 0.0f;
    float angle = valence_angle(p, origin, q);
    cross_product(p, q, pq);
    if (dot_product(pq, v) < 0.0f)
        angle = -angle;
    return angle;
}

// ---- matrices ----

void vecxmat(const float a[4], Matrix m, float b[4])
{
    float t[4];
    for (int i = 0; i < 4; i++)
        t[i] = a[0] * m[0][i] + a[1] * m[1][i] + a[2] * m[2][i] + a[3] * m[3][i];
    for (int i = 0; i < 4; i++)
        b[i] = t[i];
}

void vec3mat(const float a[3], float m[3][3], float b[3])
{
    float t[3];
    for (int i = 0; i < 3; i++)
        t[i] = a[0] * m[0][i] + a[1] * m[1][i] + a[2] * m[2][i];
    vcopy(t, b);
}

float determinant(const float a[3], const float b[3], const float c[3])
{
    // Columns a, b, c: det = a . (b x c).
    float t[3];
    cross_product(b, c, t);
    return dot_product(a, t);
}

// Signed cofactor of m[k][l]: the minor without row k and column l of the C array.
float adjunct4x4(Matrix m, int k, int l)
{
    float minor[3][3];
    for (int i = 0, r = 0; i < 4; i++) {
        if (i == k)
            continue;
        for (int j = 0, s = 0; j < 4; j++) {
            if (j == l)
                continue;
            minor[r][s++] = m[i][j];
        }
        r++;
    }
    float det = determinant(minor[0], minor[1], minor[2]);
    return ((k + l) % 2) ? -det : det;
}

// n = the inverse of the N x N matrix m from its cofactors (`adjunct`); n may be m. A singular
// m leaves n as it was, after a console line.
template <int N>
static void invert_by_cofactors(float (*m)[N], float (*n)[N],
                                float (*adjunct)(float (*)[N], int, int))
{
    float det = 0.0f;
    for (int l = 0; l < N; l++)
        det += m[0][l] * adjunct(m, 0, l);
    if (det == 0.0f) {
        printf("singular matrix!\n");
        return;
    }
    float t[N][N];
    for (int i = 0; i < N; i++)
        for (int j = 0; j < N; j++)
            t[i][j] = adjunct(m, j, i) / det;
    for (int i = 0; i < N; i++)
        for (int j = 0; j < N; j++)
            n[i][j] = t[i][j];
}

void invert4x4(Matrix m, Matrix n) { invert_by_cofactors<4>(m, n, adjunct4x4); }

float adjunct3x3(float m[3][3], int k, int l)
{
    float minor[4];
    int r = 0;
    for (int i = 0; i < 3; i++) {
        if (i == k)
            continue;
        for (int j = 0; j < 3; j++)
            if (j != l)
                minor[r++] = m[i][j];
    }
    float det = minor[0] * minor[3] - minor[1] * minor[2];
    return ((k + l) % 2) ? -det : det;
}

void invert3x3(float m[3][3], float n[3][3]) { invert_by_cofactors<3>(m, n, adjunct3x3); }

void transpose(Matrix m)
{
    for (int i = 0; i < 4; i++)
        for (int j = i + 1; j < 4; j++) {
            float t = m[i][j];
            m[i][j] = m[j][i];
            m[j][i] = t;
        }
}

// A mirroring matrix has a negative determinant; its scale is that of the mirror image.
float scale_factor_of(Matrix m)
{
    float det = determinant(m[0], m[1], m[2]);
    return (float)pow(fabs((double)det), 0.3333333333333);
}

// ---- quaternions and the trackball ----

float tb_project_to_sphere(float size, float x, float y)
{
    return expf(-(x * x + y * y) / (size * size));
}

void axis_to_euler(float a[3], float phi, float q[4])
{
    vnormal(a);
    vcopy(a, q);
    vscale(q, sinf(phi / 2.0f));
    q[3] = cosf(phi / 2.0f);
}

void trackball(float q[4], float p1x, float p1y, float p2x, float p2y)
{
    q[0] = q[1] = q[2] = 0.0f;
    q[3] = 1.0f;
    if (p1x == p2x && p1y == p2y)
        return;
    float p1[3] = {p1x, p1y, tb_project_to_sphere(trackballsize, p1x, p1y)};
    float p2[3] = {p2x, p2y, tb_project_to_sphere(trackballsize, p2x, p2y)};
    float axis[3], d[3];
    cross_product(p2, p1, axis);
    float axis_length = length(axis);
    // Points on one line through the origin, or a drag from far outside, give no axis.
    if (!(axis_length > 0.0f) || !std::isfinite(axis_length))
        return;
    vsub(p1, p2, d);
    float phi = sinf(length(d) / (2.0f * trackballsize));
    axis_to_euler(axis, phi, q);
}

void normalize_euler(float q[4])
{
    int largest = 0;
    for (int i = 1; i < 4; i++)
        if (fabsf(q[i]) > fabsf(q[largest]))
            largest = i;
    float rest = 0.0f;
    for (int i = 0; i < 4; i++)
        if (i != largest)
            rest += q[i] * q[i];
    if (rest > 1.0f) {
        // Too far from unit length to mend one component: scale all four.
        float l = sqrtf(rest + q[largest] * q[largest]);
        for (int i = 0; i < 4; i++)
            q[i] /= l;
        return;
    }
    float value = sqrtf(1.0f - rest);
    q[largest] = q[largest] < 0.0f ? -value : value;
}

void add_eulers(const float q1[4], const float q2[4], float dest[4])
{
    float t1[3], t2[3], t3[3], tf[4];
    vcopy(q1, t1);
    vscale(t1, q2[3]);
    vcopy(q2, t2);
    vscale(t2, q1[3]);
    cross_product(q2, q1, t3);
    vadd(t1, t2, tf);
    vadd(t3, tf, tf);
    tf[3] = q1[3] * q2[3] - dot_product(q1, q2);
    for (int i = 0; i < 4; i++)
        dest[i] = tf[i];
    if (++state.eulers_count > 100) {
        state.eulers_count = 0;
        normalize_euler(dest);
    }
}

void build_rotmatrix(Matrix m, const float q[4])
{
    const float x = q[0], y = q[1], z = q[2], w = q[3];
    m[0][0] = 1.0f - 2.0f * (y * y + z * z);
    m[0][1] = 2.0f * (x * y - z * w);
    m[0][2] = 2.0f * (z * x + y * w);
    m[0][3] = 0.0f;
    m[1][0] = 2.0f * (x * y + z * w);
    m[1][1] = 1.0f - 2.0f * (z * z + x * x);
    m[1][2] = 2.0f * (y * z - x * w);
    m[1][3] = 0.0f;
    m[2][0] = 2.0f * (z * x - y * w);
    m[2][1] = 2.0f * (y * z + x * w);
    m[2][2] = 1.0f - 2.0f * (y * y + x * x);
    m[2][3] = 0.0f;
    m[3][0] = m[3][1] = m[3][2] = 0.0f;
    m[3][3] = 1.0f;
}

// ---- superposition (Horn's closed form with unit quaternions) ----

// Eigenvalues (into w) and eigenvectors (columns of v) of a symmetric 4x4 matrix by cyclic
// Jacobi rotations; a is destroyed.
static void symmetric_eigen4(double a[4][4], double w[4], double v[4][4])
{
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            v[i][j] = i == j ? 1.0 : 0.0;
    for (int sweep = 0; sweep < 100; sweep++) {
        double off = 0.0, scale = 0.0;
        for (int i = 0; i < 4; i++)
            for (int j = 0; j < 4; j++)
                (i == j ? scale : off) += a[i][j] * a[i][j];
        if (off <= 1e-30 * scale || off == 0.0)
            break;
        for (int p = 0; p < 3; p++)
            for (int q = p + 1; q < 4; q++) {
                if (a[p][q] == 0.0)
                    continue;
                const double theta = (a[q][q] - a[p][p]) / (2.0 * a[p][q]);
                const double t = (theta >= 0.0 ? 1.0 : -1.0) /
                                 (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
                const double c = 1.0 / std::sqrt(t * t + 1.0), s = t * c;
                for (int k = 0; k < 4; k++) {
                    const double akp = a[k][p], akq = a[k][q];
                    a[k][p] = c * akp - s * akq;
                    a[k][q] = s * akp + c * akq;
                }
                for (int k = 0; k < 4; k++) {
                    const double apk = a[p][k], aqk = a[q][k];
                    a[p][k] = c * apk - s * aqk;
                    a[q][k] = s * apk + c * aqk;
                }
                for (int k = 0; k < 4; k++) {
                    const double vkp = v[k][p], vkq = v[k][q];
                    v[k][p] = c * vkp - s * vkq;
                    v[k][q] = s * vkp + c * vkq;
                }
            }
    }
    for (int i = 0; i < 4; i++)
        w[i] = a[i][i];
}

int superpose_rotation(const double s[3][3], double r[3][3])
{
    for (int j = 0; j < 3; j++)
        for (int k = 0; k < 3; k++)
            if (!std::isfinite(s[j][k]))
                return 0;
    // Horn's symmetric matrix: its eigenvector of the largest eigenvalue is the quaternion of
    // the rotation that maximises the sum of e . (R d); the result is always a proper rotation,
    // for planar, linear and single points too.
    const double sxx = s[0][0], sxy = s[0][1], sxz = s[0][2], syx = s[1][0], syy = s[1][1],
                 syz = s[1][2], szx = s[2][0], szy = s[2][1], szz = s[2][2];
    double n[4][4] = {{sxx + syy + szz, syz - szy, szx - sxz, sxy - syx},
                      {syz - szy, sxx - syy - szz, sxy + syx, szx + sxz},
                      {szx - sxz, sxy + syx, -sxx + syy - szz, syz + szy},
                      {sxy - syx, szx + sxz, syz + szy, -sxx - syy + szz}};
    double w[4], v[4][4];
    symmetric_eigen4(n, w, v);
    int best = 0;
    for (int i = 1; i < 4; i++)
        if (w[i] > w[best])
            best = i;
    double q0 = v[0][best], qx = v[1][best], qy = v[2][best], qz = v[3][best];
    const double norm = std::sqrt(q0 * q0 + qx * qx + qy * qy + qz * qz);
    if (!(norm > 0.0))
        return 0;
    q0 /= norm;
    qx /= norm;
    qy /= norm;
    qz /= norm;
    r[0][0] = q0 * q0 + qx * qx - qy * qy - qz * qz;
    r[0][1] = 2.0 * (qx * qy - q0 * qz);
    r[0][2] = 2.0 * (qx * qz + q0 * qy);
    r[1][0] = 2.0 * (qy * qx + q0 * qz);
    r[1][1] = q0 * q0 - qx * qx + qy * qy - qz * qz;
    r[1][2] = 2.0 * (qy * qz - q0 * qx);
    r[2][0] = 2.0 * (qz * qx - q0 * qy);
    r[2][1] = 2.0 * (qz * qy + q0 * qx);
    r[2][2] = q0 * q0 - qx * qx - qy * qy + qz * qz;
    return 1;
}
