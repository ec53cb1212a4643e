// interact/view_math.C: the global view transform and the arithmetic of manipulating it.
// Positions are drawn at B T(global_trans) S(sfac) R(global_rot) T(tvec) R(rvec) T(centervec) p,
// B being the viewer offset; the window side multiplies exactly these matrices.
#include "interact/view_math.h"

#include <cmath>
#include <cstring>

#include "core/log.h"
#include "core/vecmath.h"
#include "core/view_hooks.h"
#include "surface/dots.h"
#include "surface/surflist.h"

static void identity_euler(float q[4])
{
    q[0] = q[1] = q[2] = 0.0f;
    q[3] = 1.0f;
}

// ---- matrices ----

void mat_identity(Matrix m)
{
    for (int j = 0; j < 4; j++)
        for (int i = 0; i < 4; i++)
            m[j][i] = i == j ? 1.0f : 0.0f;
}

void mat_copy(Matrix from, Matrix to) { memcpy(to, from, sizeof(Matrix)); }

void mat_mult(Matrix a, Matrix b, Matrix out)
{
    Matrix p;
    // Element (row i, column j) is [j][i].
    for (int j = 0; j < 4; j++)
        for (int i = 0; i < 4; i++) {
            float s = 0.0f;
            for (int k = 0; k < 4; k++)
                s += a[k][i] * b[j][k];
            p[j][i] = s;
        }
    mat_copy(p, out);
}

void mat_translate(Matrix m, float x, float y, float z)
{
    for (int i = 0; i < 4; i++)
        m[3][i] += m[0][i] * x + m[1][i] * y + m[2][i] * z;
}

void mat_scale(Matrix m, float sx, float sy, float sz)
{
    for (int i = 0; i < 4; i++) {
        m[0][i] *= sx;
        m[1][i] *= sy;
        m[2][i] *= sz;
    }
}

void mat_rotate_deg(Matrix m, float angle_deg, float x, float y, float z)
{
    double a = angle_deg * 3.141592653589793 / 180.0;
    float c = (float)cos(a), s = (float)sin(a), d = 1.0f - c;
    Matrix r;
    mat_identity(r);
    r[0][0] = x * x * d + c;
    r[0][1] = y * x * d + z * s;
    r[0][2] = x * z * d - y * s;
    r[1][0] = x * y * d - z * s;
    r[1][1] = y * y * d + c;
    r[1][2] = y * z * d + x * s;
    r[2][0] = x * z * d + y * s;
    r[2][1] = y * z * d - x * s;
    r[2][2] = z * z * d + c;
    mat_mult(m, r, m);
}

void mat_rotate_euler(Matrix m, const float q[4])
{
    Matrix r;
    build_rotmatrix(r, q);
    mat_mult(m, r, m);
}

void mat_apply(Matrix m, const float p[3], float out[4])
{
    const float a[4] = {p[0], p[1], p[2], 1.0f};
    vecxmat(a, m, out);
}

void get_translation(Matrix m, float t[3])
{
    t[0] = m[3][0];
    t[1] = m[3][1];
    t[2] = m[3][2];
}

// The inverse of build_rotmatrix: its off-diagonal sums and differences are 4 times the
// products xy, zx, yz, xw, yw, zw. Dividing by the largest component keeps every sign.
void get_rotation(Matrix mat, float q[4])
{
    const float *m = &mat[0][0];
    const float sq[4] = {1.0f + m[0] - m[5] - m[10], 1.0f - m[0] + m[5] - m[10],
                         1.0f - m[0] - m[5] + m[10], 1.0f + m[0] + m[5] + m[10]};
    int big = 0;
    for (int k = 1; k < 4; k++)
        if (sq[k] > sq[big])
            big = k;
    float ref = 0.5f * sqrtf(fabsf(sq[big]));
    float f = 0.25f / ref;
    const float xy = m[1] + m[4], zx = m[2] + m[8], yz = m[6] + m[9];
    const float xw = m[9] - m[6], yw = m[2] - m[8], zw = m[4] - m[1];
    switch (big) {
        case 0:
            q[0] = ref, q[1] = xy * f, q[2] = zx * f, q[3] = xw * f;
            break;
        case 1:
            q[0] = xy * f, q[1] = ref, q[2] = yz * f, q[3] = yw * f;
            break;
        case 2:
            q[0] = zx * f, q[1] = yz * f, q[2] = ref, q[3] = zw * f;
            break;
        default:
            q[0] = xw * f, q[1] = yw * f, q[2] = zw * f, q[3] = ref;
            break;
    }
    // The same sign as the classic x-first decomposition wherever that one is defined.
    if (q[0] < 0.0f)
        for (int k = 0; k < 4; k++)
            q[k] = -q[k];
    double n =
        sqrt((double)q[0] * q[0] + (double)q[1] * q[1] + (double)q[2] * q[2] + (double)q[3] * q[3]);
    if (n > 0.0)
        for (int k = 0; k < 4; k++)
            q[k] = (float)(q[k] / n);
}

// ---- transforms of the frame ----

void global_move_matrix(Matrix m)
{
    mat_identity(m);
    mat_translate(m, global_trans[0], global_trans[1], global_trans[2]);
    mat_scale(m, sfac, sfac, sfac);
    mat_rotate_euler(m, global_rot);
}

void individual_move_matrix(const Mol *mol, Matrix m)
{
    mat_identity(m);
    mat_translate(m, mol->tvec[0], mol->tvec[1], mol->tvec[2]);
    mat_rotate_euler(m, mol->rvec);
    mat_translate(m, mol->centervec[0], mol->centervec[1], mol->centervec[2]);
}

void view_base_matrix(Matrix m)
{
    mat_identity(m);
    m[3][2] = -VIEWER_DISTANCE;
}

static float aspect_of(int w, int h) { return h > 0 ? (float)w / (float)h : 1.0f; }

void projection_matrix(int persp, int w, int h, Matrix m)
{
    const float aspect = aspect_of(w, h);
    memset(m, 0, sizeof(Matrix));
    if (persp) {
        // 30 degrees in y, near 0.23 and far 20 from the viewer.
        const double n = 0.23, f = 20.0;
        const double cot = 1.0 / tan(15.0 * 3.141592653589793 / 180.0);
        m[0][0] = (float)(cot / aspect);
        m[1][1] = (float)cot;
        m[2][2] = (float)((f + n) / (n - f));
        m[2][3] = -1.0f;
        m[3][2] = (float)(2.0 * f * n / (n - f));
    } else {
        // Depth -3.5 to 17 about the origin, which stands VIEWER_DISTANCE in front.
        const double n = -3.5 + VIEWER_DISTANCE, f = 17.0 + VIEWER_DISTANCE;
        m[0][0] = 1.0f / aspect;
        m[1][1] = 1.0f;
        m[2][2] = (float)(-2.0 / (f - n));
        m[3][2] = (float)(-(f + n) / (f - n));
        m[3][3] = 1.0f;
    }
}

void drawn_position(const Mol *mol, const float p[3], float eye[3])
{
    Matrix total, part;
    view_base_matrix(total);
    global_move_matrix(part);
    mat_mult(total, part, total);
    individual_move_matrix(mol, part);
    mat_mult(total, part, total);
    float out[4];
    mat_apply(total, p, out);
    eye[0] = out[0];
    eye[1] = out[1];
    eye[2] = out[2];
}

void project_to_window(const float eye[3], int persp, int w, int h, float win[2])
{
    Matrix proj;
    projection_matrix(persp, w, h, proj);
    float clip[4];
    mat_apply(proj, eye, clip);
    float x = clip[3] != 0.0f ? clip[0] / clip[3] : clip[0];
    float y = clip[3] != 0.0f ? clip[1] / clip[3] : clip[1];
    win[0] = (x + 1.0f) * 0.5f * (float)w;
    win[1] = (y + 1.0f) * 0.5f * (float)h;
}

// ---- manipulation ----

void u_to_world(long sx, long sy, int w, int h, float *wx, float *wy)
{
    if (w <= 0 || h <= 0)
        w = h = 1;
    *wx = 2.0f * (float)sx / (float)w - 1.0f - trackballcenter[0];
    *wy = -2.0f * (float)sy / (float)h + 1.0f - trackballcenter[1];
}

void trackball_center_of(const Mol *mol, int clip_mode, int persp, int w, int h, float center[2])
{
    center[0] = center[1] = 0.0f;
    if (!mol || (bit.manip_all && !clip_mode))
        return;
    Matrix proj, base;
    projection_matrix(persp, w, h, proj);
    view_base_matrix(base);
    mat_mult(proj, base, proj);
    const float p[3] = {mol->tvec[0] * sfac, mol->tvec[1] * sfac, mol->tvec[2] * sfac};
    float c[4];
    mat_apply(proj, p, c);
    if (c[3] != 1.0f && c[3] != 0.0f) {
        c[0] /= c[3];
        c[1] /= c[3];
    }
    center[0] = c[0];
    center[1] = c[1];
}

void drag_rotation(long ox, long oy, long nx, long ny, int w, int h, float q[4])
{
    float p1x, p1y, p2x, p2y;
    u_to_world(ox, oy, w, h, &p1x, &p1y);
    u_to_world(nx, ny, w, h, &p2x, &p2y);
    trackball(q, p1x, p1y, p2x, p2y);
}

void apply_rotation(const float q[4])
{
    if (bit.manip_all)
        add_eulers(q, global_rot, global_rot);
    else if (actualmol)
        add_eulers(q, actualmol->rvec, actualmol->rvec);
}

void apply_translation(const float t[3])
{
    if (bit.manip_all) {
        vadd(global_trans, t, global_trans);
    } else if (actualmol && sfac != 0.0f) {
        // Divided by the scale, so the molecule follows the mouse at any zoom.
        for (int i = 0; i < 3; i++)
            actualmol->tvec[i] += t[i] / sfac;
    }
}

void flip(const char *axis, float angle_rad)
{
    if (!actualmol) {
        logprint("no molecule loaded!");
        return;
    }
    float q[4] = {0.0f, 0.0f, 0.0f, cosf(angle_rad / 2.0f)};
    int k = axis && axis[0] == 'x' ? 0 : axis && axis[0] == 'y' ? 1 : 2;
    q[k] = sinf(angle_rad / 2.0f);
    if (bit.manip_all) {
        for (Mol *mol = firstmol; mol; mol = mol->next)
            add_eulers(q, mol->rvec, mol->rvec);
    } else {
        add_eulers(q, actualmol->rvec, actualmol->rvec);
    }
}

void reset_globals(void)
{
    if (sfac == 0.0f)
        return;
    for (Mol *mol = firstmol; mol; mol = mol->next) {
        Matrix fold;
        mat_identity(fold);
        mat_scale(fold, 1.0f / sfac, 1.0f / sfac, 1.0f / sfac);
        mat_translate(fold, global_trans[0], global_trans[1], global_trans[2]);
        mat_scale(fold, sfac, sfac, sfac);
        mat_rotate_euler(fold, global_rot);
        mat_translate(fold, mol->tvec[0], mol->tvec[1], mol->tvec[2]);
        mat_rotate_euler(fold, mol->rvec);
        get_translation(fold, mol->tvec);
        get_rotation(fold, mol->rvec);
    }
    global_trans[0] = global_trans[1] = global_trans[2] = 0.0f;
    identity_euler(global_rot);
}

// ---- molecule settings ----

int model_radio_value(const Mol *mol)
{
    if (!mol)
        return 1;
    if (mol->wire_model)
        return 0;
    if (mol->ball_and_stick)
        return 2;
    if (mol->spacefill)
        return 3;
    return 1;
}

void choose_model(int model)
{
    bit.wire_model = model == 0;
    bit.sticks = model == 1;
    bit.ball_and_stick = model == 2;
    bit.spacefill = model == 3;
    if (actualmol) {
        actualmol->wire_model = bit.wire_model;
        actualmol->sticks = bit.sticks;
        actualmol->ball_and_stick = bit.ball_and_stick;
        actualmol->spacefill = bit.spacefill;
    }
}

Mol *next_molecule(void)
{
    if (!firstmol || !firstmol->next)
        return nullptr;
    if (!actualmol || !actualmol->next)
        return firstmol;
    return actualmol->next;
}

void update_interface_flags(void)
{
    Mol *mol = actualmol;
    // A dot surface read for this molecule stays ready for the triangulation; one of another
    // molecule (or one since removed) does not.
    Surface *dots = current_dot_surface();
    if (!mol || !dots || surface_owner(dots) != mol)
        got_dots = 0;
    if (mol) {
        bit.wire_model = mol->wire_model;
        bit.sticks = mol->sticks;
        bit.ball_and_stick = mol->ball_and_stick;
        bit.spacefill = mol->spacefill;
        bit.transparent = mol->transparent;
        bit.suppress_H = mol->suppress_H;
        bit.residues = mol->residues;
        bit.bond_col = mol->bond_col;
        bit.h_bond = mol->h_bond;
        bit.multiple_bonds = mol->multiple_bonds;
        bit.show_freq_arrow = mol->show_freq_arrow;
        bit.show_dipole = mol->show_dipole;
        bit.labels = mol->labels;
        bit.atm_char = mol->atm_char;
        bit.atm_spin = mol->atm_spin;
        bit.cubeplanes = mol->cubeplanes;
        sc_freq_ar = mol->sc_freq_ar / 5.0f;
        sc_dipole_ar = mol->sc_dipole_ar / 2.0f;
        if (actualsurf) {
            bit.surf_clip = actualsurf->surf_clip;
            bit.surf_transp = actualsurf->surf_transp;
            bit.dot_surf = actualsurf->dot_surf;
            bit.chickenwire = actualsurf->chickenwire;
            bit.flatshade = actualsurf->flatshade;
        }
        if (mol->got_macufile) {
            cubemin = mol->cubemin;
            cubemax = mol->cubemax;
            cutoff = mol->cutoff;
        } else {
            cubemin = cubemax = cutoff = 0.0f;
        }
        actualvib = mol->freq_arrow;
    }
    refresh_panels();
    update_logs();
}
