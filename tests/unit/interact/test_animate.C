// tests/unit/interact/test_animate.C: the vibration against x(t) = x0 + A sin(2 pi t / T) of
// each atom along its mode, the exact restore at "stop", trajectory stepping in every run type
// and direction through both ends, the player's checks and jumps, bonds perceived again on a
// real reaction path, and the superposition checked against rotations built here.
#include <cmath>
#include <string>
#include <vector>

#include "core/alloc.h"
#include "core/codes.h"
#include "interact/animate_math.h"
#include "interact/measure.h"
#include "io/gaussian.h"
#include "io/molden.h"
#include "io/trajectory.h"
#include "io/xyz.h"
#include "tests/support/model_test.h"

namespace
{

const double PI = 3.141592653589793;

class AnimateTest : public ModelTest
{
};

// Water with one invented stretching mode (three displacement vectors).
Mol *water_with_mode(void)
{
    Mol *mol = add_mol("water");
    add_atom(8, 0.0f, 0.0f, 0.1173f);
    add_atom(1, 0.0f, 0.7572f, -0.4692f);
    add_atom(1, 0.0f, -0.7572f, -0.4692f);
    mol->vibration = (Vibration *)mem_calloc(1, sizeof(Vibration));
    mol->n_frequencies = 1;
    Vibration *v = &mol->vibration[0];
    v->frequency = 3657.0f;
    copy_text(v->type, sizeof v->type, "A1");
    v->coord = (Vector *)mem_calloc(3, sizeof(Vector));
    v->coord[0] = {0.0f, 0.0f, -0.07f};
    v->coord[1] = {0.0f, 0.58f, 0.55f};
    v->coord[2] = {0.0f, -0.58f, 0.55f};
    return mol;
}

std::vector<Vector> positions(const Mol *mol)
{
    std::vector<Vector> out;
    for (const AtoM *a = mol->firstatom; a; a = a->next)
        out.push_back({a->coord[0], a->coord[1], a->coord[2]});
    return out;
}

void expect_displaced(const Mol *mol, const std::vector<Vector> &rest, const Vector *mode,
                      double amplitude)
{
    int i = 0;
    for (const AtoM *a = mol->firstatom; a; a = a->next, i++) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(a->coord[0], rest[i].x + amplitude * mode[i].x, 1e-5);
        EXPECT_NEAR(a->coord[1], rest[i].y + amplitude * mode[i].y, 1e-5);
        EXPECT_NEAR(a->coord[2], rest[i].z + amplitude * mode[i].z, 1e-5);
    }
}

TEST_F(AnimateTest, VibrationFollowsTheSineOverOnePeriod)
{
    // Tick k shows the phase of k - 1 ticks; one period lasts 20 * slow_down ticks, and at the
    // crest the atom that moves most (a hydrogen, 0.799 of a displacement vector) is
    // `amplitude` Angstrom from its place.
    struct Case {
        int slow_down;
        float amplitude;
        double period_fraction;
        double sine;
    };
    const Case cases[] = {{1, 0.25f, 0.0, 0.0},   {1, 0.25f, 0.25, 1.0}, {1, 0.25f, 0.5, 0.0},
                          {1, 0.25f, 0.75, -1.0}, {3, 0.25f, 0.25, 1.0}, {3, 0.25f, 0.5, 0.0},
                          {1, 0.5f, 0.25, 1.0},   {2, 0.1f, 0.25, 1.0}};
    const double largest = std::sqrt(0.58 * 0.58 + 0.55 * 0.55);
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.slow_down << " " << c.amplitude << " " << c.period_fraction);
        reset_all_globals();
        Mol *mol = water_with_mode();
        vibration_amplitude = c.amplitude;
        actualvib = &mol->vibration[0];
        speed_live_var = c.slow_down;
        const std::vector<Vector> rest = positions(mol);
        ASSERT_EQ(start_vibration(), 1);
        const int ticks = (int)std::lround(c.period_fraction * 20 * c.slow_down) + 1;
        for (int k = 0; k < ticks; k++)
            ASSERT_EQ(vibration_tick(), 1);
        EXPECT_NEAR(vibration_step(c.slow_down), PI / (10.0 * c.slow_down), 1e-7);
        expect_displaced(mol, rest, mol->vibration[0].coord, c.sine * c.amplitude / largest);
    }
}

TEST_F(AnimateTest, StopPutsEveryAtomBackExactly)
{
    Mol *mol = water_with_mode();
    actualvib = &mol->vibration[0];
    speed_live_var = 7;
    const std::vector<Vector> rest = positions(mol);
    EXPECT_EQ(stop_vibration(), 0); // nothing runs: nothing changes
    ASSERT_EQ(start_vibration(), 1);
    EXPECT_EQ(start_vibration(), 0); // a second "animate" starts nothing more
    for (int k = 0; k < 37; k++)
        vibration_tick();
    ASSERT_NE(positions(mol)[1].y, rest[1].y);
    EXPECT_EQ(stop_vibration(), 1);
    const std::vector<Vector> back = positions(mol);
    for (size_t i = 0; i < rest.size(); i++) {
        EXPECT_EQ(back[i].x, rest[i].x);
        EXPECT_EQ(back[i].y, rest[i].y);
        EXPECT_EQ(back[i].z, rest[i].z);
    }
    EXPECT_EQ(vibrating, 0);
    EXPECT_EQ(freq_pos, 0.0f);
    EXPECT_EQ(coord_backup, nullptr);
    EXPECT_EQ(vibration_tick(), 0);
}

TEST_F(AnimateTest, AnimateWithoutAModeOfTheCurrentMoleculeChangesNothing)
{
    Mol *first = water_with_mode();
    Mol *second = water_with_mode();
    ASSERT_EQ(actualmol, second);
    const Vibration *modes[] = {nullptr, &first->vibration[0]}; // none; another molecule's
    for (const Vibration *mode : modes) {
        clear_recorded_messages();
        actualvib = (Vibration *)mode;
        EXPECT_EQ(start_vibration(), 0);
        EXPECT_EQ(recorded('l'), std::vector<std::string>{"No vibration selected"});
        EXPECT_EQ(vibrating, 0);
        EXPECT_EQ(coord_backup, nullptr);
    }
}

TEST_F(AnimateTest, VibrationEndsWhenItsMoleculeIsDeleted)
{
    Mol *mol = water_with_mode();
    actualvib = &mol->vibration[0];
    ASSERT_EQ(start_vibration(), 1);
    vibration_tick();
    free_mol(mol);
    EXPECT_EQ(vibration_tick(), 0);
    EXPECT_EQ(stop_vibration(), 1);
    EXPECT_EQ(vibrating, 0);
}

TEST_F(AnimateTest, ModesReadFromFilesMoveEachAtomByItsDisplacement)
{
    // One mode of each file, with one displacement as the file prints it: the first mode of
    // divinylbenzene moves the first carbon along -z; the first of imidazole moves its N-H
    // hydrogen (atom 2) by 0.96 along z.
    struct Case {
        const char *file;
        void (*reader)(const char *);
        int natoms;
        int atom;
        double z;
    };
    const Case cases[] = {{"molden/molden5.7_dvb_ir.molden", read_molden_freq, 20, 0, -0.04456069},
                          {"gaussian/g98_NIST_CCCBDB_1himidaz_m21b0.out", read_gauss, 9, 1, 0.96}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = shared_data(c.file);
        if (!file_present(path))
            FAIL() << path << " is absent";
        reset_all_globals();
        c.reader(path.c_str());
        Mol *mol = actualmol;
        ASSERT_NE(mol, nullptr);
        ASSERT_EQ(mol->natoms, c.natoms);
        ASSERT_GT(mol->n_frequencies, 0);
        EXPECT_NEAR(mol->vibration[0].coord[c.atom].z, c.z, 1e-7);
        actualvib = &mol->vibration[0];
        const std::vector<Vector> rest = positions(mol);
        ASSERT_EQ(start_vibration(), 1);
        for (int k = 0; k < 6; k++) // phase pi / 2 at speed 1
            vibration_tick();
        expect_displaced(mol, rest, mol->vibration[0].coord,
                         vibration_factor(mol, &mol->vibration[0]));
        for (int k = 0; k < 10; k++) // phase 3 pi / 2
            vibration_tick();
        expect_displaced(mol, rest, mol->vibration[0].coord,
                         -vibration_factor(mol, &mol->vibration[0]));
        stop_vibration();
        expect_displaced(mol, rest, mol->vibration[0].coord, 0.0);
    }
}

// ---- trajectories ----

// Two atoms far apart; in step s atom 0 is at x = s, so the x of atom 0 tells the step shown.
Mol *numbered_trajectory(int nsteps)
{
    begin_trajectory();
    for (int s = 0; s < nsteps; s++) {
        Vector *v = add_trajectory_step(2);
        v[0] = {(float)s, 0.0f, 0.0f};
        v[1] = {(float)s, 10.0f, 0.0f};
    }
    Mol *mol = add_mol("steps");
    add_atom(6, (float)(nsteps - 1), 0.0f, 0.0f);
    add_atom(6, (float)(nsteps - 1), 10.0f, 0.0f);
    attach_trajectory(mol);
    return mol;
}

int shown(const Mol *mol) { return (int)std::lround(mol->firstatom->coord[0]); }

TEST_F(AnimateTest, PlaybackTurnsOrStopsAtBothEnds)
{
    // One step per tick (frames of 100 ms or more). At each end the run asks once for the
    // step just beyond it, which is not shown, so the end step stays on screen.
    struct Case {
        const char *name;
        int runtype;
        int direction;
        long first;
        std::vector<int> steps; // shown after each tick
        int stops_at;           // tick (from 1) that ends the run, 0 for none
    };
    const Case cases[] = {
        {"single >", 0, 1, 0, {1, 2, 3, 3, 3}, 5},
        {"single <", 0, -1, 3, {2, 1, 0, 0, 0}, 5},
        {"loop >", 1, 1, 0, {1, 2, 3, 3, 0, 1, 2, 3, 3, 0}, 0},
        {"loop <", 1, -1, 3, {2, 1, 0, 0, 3, 2, 1, 0, 0, 3}, 0},
        {"swing >", 2, 1, 0, {1, 2, 3, 3, 3, 2, 1, 0, 0, 0, 1}, 0},
        {"swing <", 2, -1, 3, {2, 1, 0, 0, 0, 1, 2, 3, 3, 3, 2}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        reset_all_globals();
        Mol *mol = numbered_trajectory(4);
        ASSERT_EQ(trajectory_refusal(), nullptr);
        EXPECT_EQ(dynamics.end, 3);
        dynamics.runtype = c.runtype;
        playback_jump(c.first == 0 ? PLAY_FIRST : PLAY_LAST);
        ASSERT_EQ(shown(mol), c.first);
        start_playback(c.direction, 250);
        EXPECT_EQ(dynamics.stepsize, 0.0f);
        std::vector<int> seen;
        int stopped = 0;
        for (size_t k = 0; k < c.steps.size(); k++) {
            if (!playback_tick() && !stopped)
                stopped = (int)k + 1;
            seen.push_back(shown(mol));
        }
        EXPECT_EQ(seen, c.steps);
        EXPECT_EQ(stopped, c.stops_at);
        EXPECT_EQ(playing, c.stops_at ? 0 : 1);
        if (c.stops_at) {
            EXPECT_EQ(dynamics.current, c.steps.back());
        }
    }
}

TEST_F(AnimateTest, SingleRunStopsOnTheLastStepAndPlaysBackToTheFirst)
{
    Mol *mol = numbered_trajectory(5);
    ASSERT_EQ(trajectory_refusal(), nullptr);
    dynamics.runtype = 0;
    playback_jump(PLAY_FIRST);
    start_playback(1, 30); // three ticks left, so a step every fourth tick
    EXPECT_EQ(dynamics.stepsize, 3.0f);
    int ticks = 0;
    while (playback_tick() && ticks < 1000)
        ticks++;
    EXPECT_EQ(ticks, 4 * 5);
    EXPECT_EQ(shown(mol), 4);
    EXPECT_EQ(shown_step_number(), 5);
    start_playback(-1, 30);
    while (playback_tick() && ticks < 1000)
        ticks++;
    EXPECT_EQ(shown(mol), 0);
    EXPECT_EQ(dynamics.current, 0);
    EXPECT_EQ(shown_step_number(), 1);
    EXPECT_EQ(playing, 0);
}

TEST_F(AnimateTest, PlaybackStopsWhenItsMoleculeIsDeleted)
{
    Mol *mol = numbered_trajectory(3);
    dynamics.runtype = 1;
    start_playback(1, 100);
    EXPECT_EQ(playback_tick(), 1);
    free_mol(mol);
    EXPECT_EQ(playback_tick(), 0);
    EXPECT_EQ(playing, 0);
    EXPECT_EQ(dynamics.isrunning, 0);
}

TEST_F(AnimateTest, FramesFasterThanTenMillisecondsCountAsTen)
{
    numbered_trajectory(2);
    start_playback(1, 0);
    EXPECT_EQ(dynamics.stepsize, 10.0f);
    EXPECT_EQ(dynamics.timestep, 10.0f);
    EXPECT_EQ(dynamics.direction, 1);
    EXPECT_EQ(playing, 1);
    stop_playback();
    EXPECT_EQ(playing, 0);
}

TEST_F(AnimateTest, TheSpeedSetsHowManyFramesEachStructureStays)
{
    // ms per structure / ms per frame: 500 ms at 50 ms frames is ten ticks; the 10 ms floor
    // of the speed keeps at least one tick.
    struct Case {
        int step_ms, frame_ms;
        float ticks;
    };
    const Case cases[] = {{100, 50, 2.0f}, {500, 50, 10.0f}, {2000, 100, 20.0f}, {1, 10, 1.0f}};
    numbered_trajectory(3);
    for (const Case &c : cases) {
        playback_step_ms = c.step_ms;
        start_playback(1, c.frame_ms);
        EXPECT_EQ(dynamics.stepsize, c.ticks) << c.step_ms << " " << c.frame_ms;
        EXPECT_EQ(dynamics.timestep, c.ticks);
        stop_playback();
    }
}

TEST_F(AnimateTest, OneStepTrajectoryPlaysInEveryRunType)
{
    for (int runtype = 0; runtype < 3; runtype++) {
        SCOPED_TRACE(runtype);
        reset_all_globals();
        Mol *mol = numbered_trajectory(1);
        ASSERT_EQ(trajectory_refusal(), nullptr);
        EXPECT_EQ(dynamics.end, 0);
        dynamics.runtype = runtype;
        start_playback(1, 100);
        for (int k = 0; k < 12 && playback_tick(); k++)
            EXPECT_EQ(shown(mol), 0);
        EXPECT_EQ(shown(mol), 0);
        EXPECT_EQ(shown_step_number(), 1);
    }
}

TEST_F(AnimateTest, PlayerRefusesWithoutItsTrajectoryAndJumpsWithinTheRange)
{
    EXPECT_STREQ(trajectory_refusal(), "no structures to animate!");
    Mol *mol = numbered_trajectory(4);
    add_mol("other");
    add_atom(1, 0, 0, 0);
    EXPECT_STREQ(trajectory_refusal(), "wrong molecule!");
    actualmol = mol;
    ASSERT_EQ(trajectory_refusal(), nullptr);
    struct Jump {
        int code;
        int step;
    };
    const Jump jumps[] = {{PLAY_FIRST, 0},    {PLAY_PREVIOUS, 0}, {PLAY_NEXT, 1},
                          {PLAY_NEXT, 2},     {PLAY_LAST, 3},     {PLAY_NEXT, 3},
                          {PLAY_PREVIOUS, 2}, {ANIMATION_STOP, 2}};
    for (const Jump &j : jumps) {
        SCOPED_TRACE(j.code);
        playback_jump(j.code);
        EXPECT_EQ(dynamics.current, j.step);
        EXPECT_EQ(shown(mol), j.step);
        EXPECT_EQ(shown_step_number(), j.step + 1);
    }
    dynamics.current = -1;
    EXPECT_EQ(shown_step_number(), 1);
    dynamics.current = 4;
    EXPECT_EQ(shown_step_number(), 4);
    dynamicsGoto(4); // outside the trajectory: nothing
    dynamicsGoto(-1);
    EXPECT_EQ(shown(mol), 2);
}

TEST_F(AnimateTest, StepsOfFewerPointsThanAtomsMoveOnlyTheirOwnAtoms)
{
    Mol *mol = numbered_trajectory(3);
    AtoM *dummy = add_atom(0, 7.0f, 7.0f, 7.0f); // a dummy atom added after the read
    for (int superimpose = 0; superimpose < 2; superimpose++) {
        bit.superimpose = superimpose;
        dynamicsGoto(1);
        EXPECT_EQ(mol->natoms, 3);
        EXPECT_EQ(dummy->coord[0], 7.0f);
    }
}

// ---- bonds along a real reaction path ----

const Bond *find_bond(const Mol *mol, int name_a, int name_b)
{
    for (const Bond *b = mol->firstbond; b; b = b->next)
        if ((b->a->name == name_a && b->b->name == name_b) ||
            (b->a->name == name_b && b->b->name == name_a))
            return b;
    return nullptr;
}

TEST_F(AnimateTest, BondsFollowTheStepsUnlessKept)
{
    const std::string path = shared_data("xyz/orca_example_MEP_trj.xyz");
    if (!file_present(path))
        FAIL() << path << " is absent";
    readmultixyz(path.c_str());
    Mol *mol = actualmol;
    ASSERT_NE(mol, nullptr);
    ASSERT_EQ(dynamics.ntotalsteps, 10);
    ASSERT_EQ(dynamics.molecule, mol);
    // The proton H12 of the water (O13) is 0.97 A from it in the first step and 3.09 A away
    // in the last; the step shown after reading is the last.
    EXPECT_EQ(find_bond(mol, 12, 13), nullptr);
    int doubles = 0;
    for (const Bond *b = mol->firstbond; b; b = b->next)
        doubles += b->type == BOND_DOUBLE;
    ASSERT_GT(doubles, 0); // the carbonyl as read
    bit.keepbonds = 1;
    dynamicsGoto(0);
    EXPECT_EQ(find_bond(mol, 12, 13), nullptr); // kept as they were
    bit.keepbonds = 0;
    dynamicsGoto(0);
    ASSERT_NE(find_bond(mol, 12, 13), nullptr);
    int covalent = 0, counted_orders = 0;
    for (const Bond *b = mol->firstbond; b; b = b->next) {
        EXPECT_NE(b->type, BOND_DOUBLE);
        EXPECT_NE(b->type, BOND_TRIPLE);
        if (b->type != BOND_HYDROGEN)
            covalent++;
    }
    for (const AtoM *a = mol->firstatom; a; a = a->next)
        counted_orders += a->nbonds;
    EXPECT_EQ(counted_orders, 2 * covalent);
    EXPECT_EQ(mol->nbonds - mol->n_h_bonds, covalent);
    dynamicsGoto(9);
    EXPECT_EQ(find_bond(mol, 12, 13), nullptr);
    EXPECT_NE(find_bond(mol, 14, 13), nullptr); // the other water O-H stays
}

// ---- superposition ----

// Rotation by angle_rad about the unit axis u (Rodrigues), row-major R[i][k].
void rotation(const double u_in[3], double angle_rad, double R[3][3])
{
    const double len = std::sqrt(u_in[0] * u_in[0] + u_in[1] * u_in[1] + u_in[2] * u_in[2]);
    const double u[3] = {u_in[0] / len, u_in[1] / len, u_in[2] / len};
    const double c = std::cos(angle_rad), s = std::sin(angle_rad);
    const double K[3][3] = {{0, -u[2], u[1]}, {u[2], 0, -u[0]}, {-u[1], u[0], 0}};
    for (int i = 0; i < 3; i++)
        for (int k = 0; k < 3; k++) {
            double kk = 0;
            for (int j = 0; j < 3; j++)
                kk += K[i][j] * K[j][k];
            R[i][k] = (i == k ? 1.0 : 0.0) + s * K[i][k] + (1 - c) * kk;
        }
}

// Methane-like five points (no symmetry plane in the frame) and a rotated, shifted copy.
Mol *rigid_pair(const double R[3][3], const double t[3])
{
    const double p[5][3] = {{0.1, -0.2, 0.05},
                            {0.73, 0.61, 0.42},
                            {-0.88, 0.31, -0.47},
                            {0.52, -0.97, -0.66},
                            {-0.21, -0.52, 1.07}};
    const short ord[5] = {6, 1, 1, 1, 8};
    begin_trajectory();
    Vector *first = add_trajectory_step(5);
    Vector *moved = add_trajectory_step(5);
    for (int i = 0; i < 5; i++) {
        first[i] = {(float)p[i][0], (float)p[i][1], (float)p[i][2]};
        double q[3];
        for (int r = 0; r < 3; r++)
            q[r] = R[r][0] * p[i][0] + R[r][1] * p[i][1] + R[r][2] * p[i][2] + t[r];
        moved[i] = {(float)q[0], (float)q[1], (float)q[2]};
    }
    Mol *mol = add_mol("rigid");
    for (int i = 0; i < 5; i++)
        add_atom(ord[i], first[i].x, first[i].y, first[i].z);
    attach_trajectory(mol);
    return mol;
}

TEST_F(AnimateTest, SuperpositionUndoesARigidRotationAndShift)
{
    struct Case {
        double axis[3];
        double angle_deg;
    };
    const Case cases[] = {{{0, 0, 1}, 30},       {{1, 2, 3}, 50}, {{-1, 0.5, 0.2}, 120},
                          {{0.3, -1, 0.7}, 170}, {{1, 1, 0}, 5},  {{1, 0, 0}, 180}};
    const double t[3] = {3.0, -2.0, 1.5};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.angle_deg << " degrees");
        reset_all_globals();
        double R[3][3];
        rotation(c.axis, c.angle_deg * PI / 180.0, R);
        Mol *mol = rigid_pair(R, t);
        bit.superimpose = 0;
        dynamicsGoto(0);
        const std::vector<Vector> reference = positions(mol);
        Matrix rt;
        ASSERT_EQ(superImposeTraj(1, rt), 1);
        // rt holds the inverse rotation R^T in OpenGL order (rt[column][row]).
        for (int i = 0; i < 3; i++)
            for (int k = 0; k < 3; k++)
                EXPECT_NEAR(rt[k][i], R[k][i], 2e-3) << i << "," << k;
        for (int i = 0; i < 3; i++)
            EXPECT_EQ(rt[i][3], 0.0f);
        EXPECT_EQ(rt[3][3], 1.0f);
        bit.superimpose = 1;
        dynamicsGoto(1);
        EXPECT_EQ(dynamics.current, 1);
        double sum = 0;
        const std::vector<Vector> now = positions(mol);
        for (size_t i = 0; i < now.size(); i++) {
            const double dx = now[i].x - reference[i].x, dy = now[i].y - reference[i].y,
                         dz = now[i].z - reference[i].z;
            sum += dx * dx + dy * dy + dz * dz;
        }
        EXPECT_LT(std::sqrt(sum / now.size()), 2e-3);
    }
}

TEST_F(AnimateTest, SuperpositionFindsAHalfTurnOfASymmetricTop)
{
    // Principal axes along x, y and z: a frame turned by half a turn about one of them is a
    // saddle for plane-by-plane rotations, which stopped 4.16 A away and called it a success.
    const double p[6][3] = {{2, 0, 0},  {-2, 0, 0},  {0, 1, 0},
                            {0, -1, 0}, {0, 0, 0.5}, {0, 0, -0.5}};
    const double half_turns[3][3] = {{1, -1, -1}, {-1, 1, -1}, {-1, -1, 1}};
    for (const double *turn : half_turns) {
        SCOPED_TRACE(testing::Message() << turn[0] << " " << turn[1] << " " << turn[2]);
        reset_all_globals();
        begin_trajectory();
        Vector *first = add_trajectory_step(6);
        Vector *turned = add_trajectory_step(6);
        for (int i = 0; i < 6; i++) {
            first[i] = {(float)p[i][0], (float)p[i][1], (float)p[i][2]};
            turned[i] = {(float)(turn[0] * p[i][0]) + 1.0f, (float)(turn[1] * p[i][1]),
                         (float)(turn[2] * p[i][2]) - 2.0f};
        }
        Mol *mol = add_mol("top");
        for (int i = 0; i < 6; i++)
            add_atom(6, first[i].x, first[i].y, first[i].z);
        attach_trajectory(mol);
        bit.superimpose = 0;
        dynamicsGoto(0);
        const std::vector<Vector> reference = positions(mol);
        bit.superimpose = 1;
        dynamicsGoto(1);
        double sum = 0;
        const std::vector<Vector> now = positions(mol);
        for (size_t i = 0; i < now.size(); i++) {
            const double dx = now[i].x - reference[i].x, dy = now[i].y - reference[i].y,
                         dz = now[i].z - reference[i].z;
            sum += dx * dx + dy * dy + dz * dz;
        }
        EXPECT_LT(std::sqrt(sum / now.size()), 1e-4);
    }
}

TEST_F(AnimateTest, CentresAreMeansOfTheFirstPoints)
{
    const Vector v[3] = {{1, 2, 3}, {3, 2, 1}, {100, 100, 100}};
    float c[3] = {-7, -7, -7};
    get_center_traj(0, c, v);
    EXPECT_EQ(c[0], -7.0f); // nothing for no points
    get_center_traj(2, c, v);
    EXPECT_EQ(c[0], 2.0f);
    EXPECT_EQ(c[1], 2.0f);
    EXPECT_EQ(c[2], 2.0f);
    Mol *mol = add_mol("m");
    add_atom(6, 1, 0, 0);
    add_atom(6, 0, 4, 0);
    get_center_mol(mol->natoms, c, mol);
    EXPECT_EQ(c[0], 0.5f);
    EXPECT_EQ(c[1], 2.0f);
    EXPECT_EQ(c[2], 0.0f);
}

} // namespace

TEST_F(AnimateTest, AnAddedDummyStaysStillWhileTheMoleculeVibrates)
{
    // "Add dummy" appends an atom the vibration's displacements did not cover: the animation
    // and the arrows read one displacement past their end.
    Mol *mol = water_with_mode();
    AtoM *dummy = add_atom(0, 1.0f, 2.0f, 3.0f);
    ASSERT_EQ(extend_atom_entries(mol), 1);
    actualvib = &mol->vibration[0];
    ASSERT_EQ(start_vibration(), 1);
    for (int tick = 0; tick < 10; tick++)
        ASSERT_EQ(vibration_tick(), 1);
    EXPECT_EQ(dummy->coord[0], 1.0f);
    EXPECT_EQ(dummy->coord[1], 2.0f);
    EXPECT_EQ(dummy->coord[2], 3.0f);
    EXPECT_NE(mol->firstatom->coord[2], 0.1173f); // the oxygen does move
    const Vector d = mol->vibration[0].coord[3];
    EXPECT_EQ(d.x, 0.0f);
    EXPECT_EQ(d.y, 0.0f);
    EXPECT_EQ(d.z, 0.0f);
    stop_vibration();
}

TEST_F(AnimateTest, RemovingADummyKeepsEveryPerAtomArrayInStep)
{
    // O, a dummy, H, H: two trajectory steps, a vibration and the coordinate backup, each
    // entry marked by its atom (x = atom number, y = step or array).
    const int ords[4] = {8, 0, 1, 1};
    begin_trajectory();
    for (int s = 0; s < 2; s++) {
        Vector *step = add_trajectory_step(4);
        ASSERT_NE(step, nullptr);
        for (int i = 0; i < 4; i++)
            step[i] = {(float)(i + 1), (float)s, 0.0f};
    }
    Mol *mol = add_mol("with dummy");
    for (int i = 0; i < 4; i++)
        add_atom(ords[i], (float)(i + 1), 1.0f, 0.0f);
    ASSERT_EQ(attach_trajectory(mol), 1);
    mol->vibration = (Vibration *)mem_calloc(1, sizeof(Vibration));
    mol->n_frequencies = 1;
    mol->vibration[0].coord = (Vector *)mem_calloc(4, sizeof(Vector));
    for (int i = 0; i < 4; i++)
        mol->vibration[0].coord[i] = {(float)(i + 1), 10.0f, 0.0f};
    ASSERT_EQ(save_coords(mol), 1);
    remove_dummies();
    ASSERT_EQ(mol->natoms, 3);
    const float kept[3] = {1.0f, 3.0f, 4.0f}; // the atoms left, by their old numbers
    EXPECT_EQ(trajectory_step_atoms(), 3);
    for (int i = 0; i < 3; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(mol->vibration[0].coord[i].x, kept[i]);
        EXPECT_EQ(dynamics.trajectory[1][i].x, kept[i]);
        EXPECT_EQ(dynamics.trajectory[0][i].x, kept[i]);
    }
    ASSERT_EQ(coord_backup_natoms, 3);
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(coord_backup[i].x, kept[i]);
    // Step 2 shown: every hydrogen where its own entry says, none at the dummy's.
    bit.superimpose = 0;
    dynamicsGoto(1);
    int i = 0;
    for (AtoM *a = mol->firstatom; a; a = a->next, i++)
        EXPECT_EQ(a->coord[0], kept[i]);
}
