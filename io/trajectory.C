// io/trajectory.C: trajectory steps. The step array grows by exactly one pointer per step; each
// step holds one Vector per atom. Every step has the atom count of the first, which is kept here
// while steps exist, so a step can never be shorter than the molecule that shows it.
#include "io/trajectory.h"

#include <cstdio>

#include "core/alloc.h"
#include "core/view_hooks.h"

static struct TrajectoryState {
    int step_atoms = 0; // valid while dynamics.ntotalsteps > 0
} state;

void reset_trajectory_state(void) { state = TrajectoryState(); }

void begin_trajectory(void)
{
    free_dyna();
    state.step_atoms = 0;
}

int trajectory_step_atoms(void) { return dynamics.ntotalsteps > 0 ? state.step_atoms : 0; }

Vector *add_trajectory_step(int natoms)
{
    if (natoms <= 0)
        return nullptr;
    if (dynamics.ntotalsteps > 0 && natoms != state.step_atoms)
        return nullptr;
    long index = dynamics.ntotalsteps;
    dynamics.ntotalsteps++;
    if (!dynamics.trajectory) {
        dynamics.trajectory = (Vector **)mem_alloc(sizeof(Vector *));
        if (!dynamics.trajectory) {
            showinfobox("can't allocate dyna pointer\n");
            dynamics.ntotalsteps = index;
            return nullptr;
        }
    } else {
        Vector **grown = (Vector **)mem_realloc(dynamics.trajectory,
                                                (size_t)dynamics.ntotalsteps * sizeof(Vector *));
        if (!grown) {
            showinfobox("can't reallocate dyna pointer\n");
            dynamics.ntotalsteps = index;
            free_dyna();
            return nullptr;
        }
        dynamics.trajectory = grown;
    }
    Vector *step = (Vector *)mem_calloc((size_t)natoms, sizeof(Vector));
    if (!step) {
        char text[64];
        snprintf(text, sizeof text, "can't allocate timestep dyna[%ld]\n", index);
        showinfobox(text);
        dynamics.ntotalsteps = index;
        free_dyna();
        return nullptr;
    }
    dynamics.trajectory[index] = step;
    state.step_atoms = natoms;
    return step;
}

void drop_trajectory_step(void)
{
    if (dynamics.ntotalsteps <= 0)
        return;
    dynamics.ntotalsteps--;
    mem_free(dynamics.trajectory[dynamics.ntotalsteps]);
    dynamics.trajectory[dynamics.ntotalsteps] = nullptr;
    if (dynamics.ntotalsteps == 0) {
        mem_free(dynamics.trajectory);
        dynamics.trajectory = nullptr;
    }
}

int keep_trajectory_step(int stored, int natoms)
{
    if (stored < natoms) {
        drop_trajectory_step();
        return 0;
    }
    return natoms;
}

int attach_trajectory(Mol *mol)
{
    if (!mol || dynamics.ntotalsteps <= 0)
        return 0;
    if (mol->natoms != state.step_atoms) {
        free_dyna();
        return 0;
    }
    dynamics.molecule = mol;
    dynamics.current = dynamics.ntotalsteps - 1;
    return 1;
}

void remove_trajectory_atom(int index)
{
    if (dynamics.ntotalsteps <= 0 || !dynamics.trajectory || index < 0 || index >= state.step_atoms)
        return;
    for (long s = 0; s < dynamics.ntotalsteps; s++) {
        Vector *step = dynamics.trajectory[s];
        for (int i = index; step && i + 1 < state.step_atoms; i++)
            step[i] = step[i + 1];
    }
    state.step_atoms--;
}
