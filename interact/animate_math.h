// interact/animate_math.h: the arithmetic of the two animations, without GL: the phase of a
// vibrating mode, the stepping of the one trajectory `dynamics` (single, loop, swing), showing
// a step (superimposed on the structure shown, bonds perceived again) and the superposition.
// A vibration moves the atoms of the molecule that owns `coord_backup`, from that backup, so
// stopping it puts every atom back exactly. The idle callbacks (interact/animate.C) call these.
#pragma once

#include "core/orvalis.h"

extern int vibrating;      // the vibration animation runs (0)
extern int playing;        // the trajectory playback runs (0)
extern int speed_live_var; // "slow down" of the vibration, 1 .. 100 (1)
// Angstrom the atom that moves most in a mode swings out to either side (VIBRATION_AMPLITUDE).
extern float vibration_amplitude;
extern int playback_step_ms; // how long the player shows each structure, 10 .. 2000 ms (100)

// ---- vibration ----

// Phase increment per tick: pi / (slow_down * 10), one period in 20 * slow_down ticks.
float vibration_step(int slow_down);
// Whether vib is one of mol's modes (a mode of another molecule has other atoms).
int vibration_of_mol(const Mol *mol, const Vibration *vib);
// "animate": saves the coordinates of the current molecule and sets `vibrating`. 0 when it
// cannot start (no mode of the current molecule: "No vibration selected" is logged; no memory
// for the backup; already running).
int start_vibration(void);
// The factor of a mode's displacements at the crest of the swing: its largest atom
// displacement becomes vibration_amplitude.
float vibration_factor(const Mol *mol, const Vibration *vib);
// One tick: f = sin(freq_pos) * vibration_factor, then freq_pos advances; each atom goes to
// its saved place + f * the mode's displacement. 0 when the vibration can no
// longer run (its molecule or mode is gone): the caller stops it.
int vibration_tick(void);
// "stop": clears `vibrating` and the phase and restores the coordinates; 0 when none ran.
int stop_vibration(void);

// ---- trajectory ----

// Why the player cannot act on the trajectory ("no structures to animate!", "wrong
// molecule!"), or null; an `end` of 0 becomes the last step.
const char *trajectory_refusal(void);
// 1 when there is a trajectory and it is the current molecule's (which may be none); else 0
// after "no structures to animate!" or `wrong_molecule` in the information box.
int trajectory_of_current(const char *wrong_molecule);
// "play >" (direction 1) or "play <" (-1): `playing` = 1, and a step lasts about
// playback_step_ms of frames of frame_ms milliseconds (at least 10): stepsize = timestep =
// playback_step_ms / frame_ms ticks.
void start_playback(int direction, int frame_ms);
void stop_playback(void); // "stop", or the end of a single run
// One tick of the playback: the run turns or stops at the ends of [start, end] by its
// `runtype`, counts down `timestep` and shows `current`. 0 once a single run has stopped or
// the trajectory is gone (`playing` is then 0).
int playback_tick(void);
// "first", "last", "next >|", "next |<" (PLAY_FIRST ... PLAY_PREVIOUS).
void playback_jump(int code);
// The structure number the player shows: 1 before the first step, current + 1, at most the
// number of steps.
long shown_step_number(void);

// Shows step `step` on the trajectory's molecule (nothing outside 0 .. ntotalsteps - 1):
// superimposed on the structure shown when bit.superimpose is set, bonds perceived again
// (all single) when bit.keepbonds is not set. `current` becomes step.
void dynamicsGoto(long step);
// The rigid transform (OpenGL order, for vecxmat) that lays step `step` onto the atoms shown,
// by iterated plane rotations of the correlation matrix; 0 when it does not settle within 400
// rotation tests (rt is then unusable) or there is no such step.
int superImposeTraj(long step, Matrix rt);
// Mean of the first n points, or of the first n atoms of mol; c is left alone when n is 0.
void get_center_traj(int n, float c[3], const Vector *v);
void get_center_mol(int n, float c[3], const Mol *mol);

void reset_animation_globals(void); // start values of this unit's globals
