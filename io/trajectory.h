// io/trajectory.h: the steps of the one trajectory `dynamics`, shared by every reader that meets
// several geometries of one molecule. A reader frees the old trajectory, adds one step per
// geometry in file order (all of the first step's atom count), then builds its molecule from the
// last step and attaches the steps to it.
#pragma once

#include "core/orvalis.h"

// Discards any earlier trajectory; call before the first step of a file.
void begin_trajectory(void);
// Appends a step of `natoms` coordinates (atom-list order) for the caller to fill. Null when
// natoms is not positive, differs from the first step's count, or memory runs out (the
// allocation messages are shown and the trajectory is discarded): the reader then stops adding.
Vector *add_trajectory_step(int natoms);
// Removes the last step again (its geometry could not be read whole); the count is as before.
void drop_trajectory_step(void);
// The end of a step of `natoms` of which `stored` were read: natoms when it is whole, else 0
// with the step dropped.
int keep_trajectory_step(int stored, int natoms);
// Atoms per step, 0 while there is no step.
int trajectory_step_atoms(void);
void reset_trajectory_state(void); // forgets the step size (start-up and tests)
// Takes atom `index` out of every step (the atom left the molecule); the steps keep their
// order and the count drops by one.
void remove_trajectory_atom(int index);
// Gives the steps to `mol`, showing the last one (dynamics.current = ntotalsteps - 1). 1 on
// success; 0 when there is no step or when the counts differ (the steps are then discarded,
// since the molecule's atoms and every step's entries must stay one for one).
int attach_trajectory(Mol *mol);
