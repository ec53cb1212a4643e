// io/gamess.h: the reader of GAMESS (US) and Firefly output files: basis set per atom label,
// geometry (optimisation steps as a trajectory), orbitals (alpha and beta sets of open-shell
// runs), Mulliken charges, normal modes and dipole moment of a new current molecule.
#pragma once

// Reads `file` into a new molecule; reports its own failures (information box and log).
void read_gamess(const char *file);
void reset_gamess_state(void); // forgets the read in progress (start-up and tests)
