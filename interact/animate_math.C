// interact/animate_math.C: vibration phase, trajectory stepping, showing a step and the
// superposition of a step on the structure shown. A step array holds trajectory_step_atoms()
// points, which may be fewer than the molecule's atoms once a dummy atom is added: every loop
// over a step stops at the shorter of the two.
#include "interact/animate_math.h"

#include "core/bonds.h"
#include "core/codes.h"
#include "core/log.h"
#include "core/vecmath.h"
#include "core/view_hooks.h"
#include "interact/plot_math.h"
#include "io/trajectory.h"

#include <cmath>

// The start values of the settings below, written once: the definitions and
// reset_animation_globals both take them from here.
static constexpr struct AnimationStart {
    int speed_live_var = 1;
    int playback_step_ms = 100;
} START;

int vibrating = 0;
int playing = 0;
int speed_live_var = START.speed_live_var;
float vibration_amplitude = VIBRATION_AMPLITUDE;
int playback_step_ms = START.playback_step_ms;

// What the last ticks did, for the next one.
static struct AnimationState {
    float step = 0.0f; // phase increment of the last vibration tick
    int increment = 0; // step increment of the last playback tick
} state;
static const float PI_F = 3.14159265358979f;

void reset_animation_globals(void)
{
    vibrating = playing = 0;
    speed_live_var = START.speed_live_var;
    vibration_amplitude = VIBRATION_AMPLITUDE;
    playback_step_ms = START.playback_step_ms;
    state = AnimationState();
}

// ---- vibration ----

float vibration_step(int slow_down)
{
    if (slow_down < 1)
        slow_down = 1;
    return PI_F / (float)(slow_down * 10);
}

int vibration_of_mol(const Mol *mol, const Vibration *vib)
{
    return mol && vib && mol->vibration && vib >= mol->vibration &&
           vib < mol->vibration + mol->n_frequencies && vib->coord;
}

int start_vibration(void)
{
    if (vibrating)
        return 0;
    Mol *mol = actualmol;
    if (!vibration_of_mol(mol, actualvib)) {
        logprint("No vibration selected");
        return 0;
    }
    // A backup left for another molecule would put its coordinates onto this one.
    if (!save_coords(mol) || coord_backup_mol != mol)
        return 0;
    vibrating = 1;
    return 1;
}

int vibration_tick(void)
{
    Mol *mol = coord_backup_mol;
    if (!vibrating || !coord_backup || !vibration_of_mol(mol, actualvib))
        return 0;
    state.step = vibration_step(speed_live_var);
    // The sine is taken before the phase advances, so the first tick shows the rest geometry.
    const float f = sinf(freq_pos) * vibration_factor(mol, actualvib);
    freq_pos += state.step;
    const Vector *d = actualvib->coord;
    int i = 0;
    for (AtoM *a = mol->firstatom; a && i < coord_backup_natoms && i < mol->natoms;
         a = a->next, i++) {
        a->coord[0] = coord_backup[i].x + f * d[i].x;
        a->coord[1] = coord_backup[i].y + f * d[i].y;
        a->coord[2] = coord_backup[i].z + f * d[i].z;
    }
    return 1;
}

float vibration_factor(const Mol *mol, const Vibration *vib)
{
    return mol ? vibration_amplitude_factor(vib, mol->natoms, vibration_amplitude) : 0.0f;
}

int stop_vibration(void)
{
    if (!vibrating)
        return 0;
    vibrating = 0;
    freq_pos = 0.0f;
    restore_coords(coord_backup_mol);
    return 1;
}

// ---- trajectory ----

const char *trajectory_refusal(void)
{
    if (!dynamics.trajectory || dynamics.ntotalsteps <= 0 || !dynamics.molecule)
        return "no structures to animate!";
    if (actualmol != dynamics.molecule)
        return "wrong molecule!";
    if (dynamics.end == 0)
        dynamics.end = dynamics.ntotalsteps - 1;
    return nullptr;
}

int trajectory_of_current(const char *wrong_molecule)
{
    if (!dynamics.trajectory || dynamics.ntotalsteps <= 0) {
        showinfobox("no structures to animate!");
        return 0;
    }
    if (actualmol != dynamics.molecule) {
        showinfobox(wrong_molecule);
        return 0;
    }
    return 1;
}

void start_playback(int direction, int frame_ms)
{
    if (frame_ms < 10)
        frame_ms = 10;
    playing = 1;
    dynamics.direction = direction < 0 ? -1 : 1;
    int ms = playback_step_ms < 10 ? 10 : playback_step_ms;
    dynamics.stepsize = dynamics.timestep = (float)(ms / frame_ms);
}

void stop_playback(void)
{
    playing = 0;
    dynamics.isrunning = 0;
}

// The run went past `edge`, the end it was heading for (`other` is the far one): by its run
// type it stops there (0), starts again from `other` (1) or turns back, the direction becoming
// `turned` (2).
static void passed_the_end(Dynamics &d, long edge, long other, int turned)
{
    switch (d.runtype) {
        case 0:
            d.isrunning = 0;
            d.current = edge;
            state.increment = 0;
            break;
        case 1:
            d.current = other - d.direction;
            break;
        default:
            d.current = edge + d.direction;
            state.increment = -d.direction;
            d.direction = turned;
            break;
    }
}

int playback_tick(void)
{
    Dynamics &d = dynamics;
    // The trajectory may have gone with its molecule while the run was going.
    if (!d.trajectory || d.ntotalsteps <= 0 || !d.molecule) {
        stop_playback();
        return 0;
    }
    d.isrunning = 1;
    state.increment = d.direction;
    if (d.current > d.end && d.direction > 0)
        passed_the_end(d, d.end, d.start, -1);
    else if (d.current < d.start && d.direction < 0)
        passed_the_end(d, d.start, d.end, 1);
    d.timestep -= 1.0f;
    if (d.timestep < 0.0f) {
        d.current += state.increment;
        d.timestep = d.stepsize;
    }
    dynamicsGoto(d.current);
    if (!d.isrunning) {
        playing = 0;
        return 0;
    }
    return 1;
}

void playback_jump(int code)
{
    Dynamics &d = dynamics;
    switch (code) {
        case PLAY_FIRST:
            d.current = d.start;
            break;
        case PLAY_LAST:
            d.current = d.end;
            break;
        case PLAY_NEXT:
            if (d.current < d.end)
                d.current++;
            break;
        case PLAY_PREVIOUS:
            if (d.current > d.start)
                d.current--;
            break;
        default:
            return;
    }
    dynamicsGoto(d.current);
}

long shown_step_number(void)
{
    if (dynamics.current < 0)
        return 1;
    if (dynamics.current < dynamics.ntotalsteps)
        return dynamics.current + 1;
    return dynamics.ntotalsteps;
}

// Points of a step that have an atom of the trajectory's molecule.
static int step_points(const Mol *mol)
{
    int n = trajectory_step_atoms();
    return mol->natoms < n ? mol->natoms : n;
}

static void perceive_bonds_again(Mol *mol)
{
    free_bonds(mol->firstbond);
    mol->firstbond = mol->lastbond = nullptr;
    mol->nbonds = mol->n_h_bonds = 0;
    for (AtoM *a = mol->firstatom; a; a = a->next)
        a->nbonds = 0;
    // Perception works on the current molecule.
    Mol *current = actualmol;
    actualmol = mol;
    create_bonds();
    actualmol = current;
}

void dynamicsGoto(long s)
{
    Mol *mol = dynamics.molecule;
    if (s < 0 || s >= dynamics.ntotalsteps || !dynamics.trajectory || !mol)
        return;
    const Vector *coords = dynamics.trajectory[s];
    const int n = step_points(mol);
    if (bit.superimpose) {
        Matrix rt;
        if (!superImposeTraj(s, rt))
            return;
        int i = 0;
        for (AtoM *a = mol->firstatom; a && i < n; a = a->next, i++) {
            const float p[4] = {coords[i].x, coords[i].y, coords[i].z, 1.0f};
            float q[4];
            vecxmat(p, rt, q);
            a->coord[0] = q[0];
            a->coord[1] = q[1];
            a->coord[2] = q[2];
        }
    } else {
        int i = 0;
        for (AtoM *a = mol->firstatom; a && i < n; a = a->next, i++) {
            a->coord[0] = coords[i].x;
            a->coord[1] = coords[i].y;
            a->coord[2] = coords[i].z;
        }
    }
    dynamics.current = s;
    if (!bit.keepbonds)
        perceive_bonds_again(mol);
}

void get_center_traj(int n, float c[3], const Vector *v)
{
    if (n <= 0 || !v)
        return;
    double sum[3] = {0.0, 0.0, 0.0};
    for (int i = 0; i < n; i++) {
        sum[0] += v[i].x;
        sum[1] += v[i].y;
        sum[2] += v[i].z;
    }
    for (int k = 0; k < 3; k++)
        c[k] = (float)(sum[k] / n);
}

void get_center_mol(int n, float c[3], const Mol *mol)
{
    if (n <= 0 || !mol)
        return;
    double sum[3] = {0.0, 0.0, 0.0};
    int i = 0;
    for (const AtoM *a = mol->firstatom; a && i < n; a = a->next, i++)
        for (int k = 0; k < 3; k++)
            sum[k] += a->coord[k];
    for (int k = 0; k < 3; k++)
        c[k] = (float)(sum[k] / n);
}

int superImposeTraj(long s, Matrix rt)
{
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            rt[i][j] = i == j ? 1.0f : 0.0f;
    Mol *mol = dynamics.molecule;
    if (s < 0 || s >= dynamics.ntotalsteps || !dynamics.trajectory || !mol)
        return 0;
    const Vector *coords = dynamics.trajectory[s];
    const int n = step_points(mol);
    if (n <= 0)
        return 1;
    float cm[3] = {0.0f, 0.0f, 0.0f}, cf[3] = {0.0f, 0.0f, 0.0f};
    get_center_traj(n, cm, coords);
    get_center_mol(n, cf, mol);
    // a[j][k] correlates coordinate j of the step with coordinate k of the structure shown.
    double a[3][3] = {}, r[3][3];
    int i = 0;
    for (const AtoM *atom = mol->firstatom; atom && i < n; atom = atom->next, i++) {
        const double d[3] = {coords[i].x - cm[0], coords[i].y - cm[1], coords[i].z - cm[2]};
        const double e[3] = {atom->coord[0] - cf[0], atom->coord[1] - cf[1],
                             atom->coord[2] - cf[2]};
        for (int j = 0; j < 3; j++)
            for (int k = 0; k < 3; k++)
                a[j][k] += d[j] * e[k];
    }
    if (!superpose_rotation(a, r))
        return 0;
    // OpenGL order: rt[column][row], so vecxmat gives R p + t with t = cf - R cm.
    for (int row = 0; row < 3; row++) {
        double t = cf[row];
        for (int k = 0; k < 3; k++) {
            rt[k][row] = (float)r[row][k];
            t -= r[row][k] * cm[k];
        }
        rt[3][row] = (float)t;
        rt[row][3] = 0.0f;
    }
    rt[3][3] = 1.0f;
    return 1;
}
