// qc/calc.h: grid calculations: the lattice that fills the calculation box, the evaluation of
// an orbital, a density, a spin density or the electrostatic potential on every node, plane by
// plane, into a .macu file (or any other writer of planes). The potential on a surface is
// mapped by surface/surflist.h.
#pragma once

#include "core/orvalis.h"

extern int child_action_key; // key of the calculation under way (CALC_ORBITAL ...)
// Worker threads of the fast grid path; 0 takes one per hardware core.
extern int grid_threads;
// 1 lets Gaussian-kind orbitals, densities and the potential take the fast path of
// qc/fastgrid.C; 0 evaluates every node with the point evaluators of qc/evaluate.C.
extern int grid_fast;
// 1 leaves out the console dots and progress notes of grid_progress (library callers).
extern int grid_quiet;

// What a calculation needs from the windows; the view side fills it at start-up. A null member
// gives 0 or does nothing.
struct CalcViewHooks {
    int *action_key;                 // the pending action of the menus and dialogs
    void (*enable_main_panel)(void); // the main control panel, usable again
};
extern CalcViewHooks calc_view_hooks;

// What a finished grid job leads to in the layer above qc; surface/ fills it at start-up
// (install_surface_hooks, surface/fileops.h). A null member does nothing.
struct CalcModelHooks {
    void (*grid_written)(const char *file); // an orbital or density grid: read back, surfaced
};
extern CalcModelHooks calc_model_hooks;

// The order in which evaluate_grid walks the lattice: x fastest with z planes (.macu files),
// or z fastest with x planes (Gaussian cube files).
enum { GRID_X_FASTEST = 0, GRID_Z_FASTEST = 1 };

// Receives the planes of an evaluation in order. `begin` runs once the evaluator is ready and
// before the first plane; `plane` gets plane `k` (rows of the middle axis, each along the
// fastest axis). Either returns 0 to stop the evaluation.
struct GridSink {
    int (*begin)(void *user);
    int (*plane)(void *user, int k, const float *values);
    void *user;
};

// The job-priority step: the main panel usable again, calcdens(action_key), action_key 0.
void select_job_priority(void);
// The lattice of the calculation box `box`: extent x1, x2, y1, y2, z1, z2 and node counts, at
// least 2 per axis. 0 (after a message) when the box is empty or inverted or the spacing is
// not positive.
int define_box(float *extent, int *counts);
// Runs the calculation `key` on the box into the grid file `filename`; orbital and density
// grids are then read back and surfaced (calc_model_hooks.grid_written).
void calcdens(int key);
// Evaluates `key` on the lattice and writes the .macu file `file`. 1 when the file was written.
int process_calc(const char *file, const float *extent, const int *counts, int key);
// Writes `values` (counts[0] x counts[1] x counts[2], x fastest) as the .macu file `file`, the
// bytes process_calc writes for the same values. 1 when the file was written.
int write_macu_values(const char *file, const float *extent, const int *counts,
                      const float *values);
// Evaluates `key` for the current molecule on the lattice, plane by plane into `sink`, with
// the console dots and the progress note. 1 when every plane was delivered; 0 after the
// message of what failed.
int evaluate_grid(const float *extent, const int *counts, int key, int order, const GridSink *sink);
// One console dot for plane k of nplanes (a line break after the last) and the progress note.
void grid_progress(int k, int nplanes);
// 1 when the current molecule's atomic charges allow a potential; else 0 after the message
// "no atomic charges: the MEP is zero".
int mep_possible(void);
// 1 when the exact potential can be computed for the current molecule (its tables are then
// built); else 0 after the message "no basis set: the exact potential needs a wave function"
// or why the density matrix cannot be built.
int esp_possible(void);

void reset_calc_globals(void);
