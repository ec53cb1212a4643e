// io/gaussian.h: the reader of Gaussian output files ("log"): geometry with every printed
// orientation as a trajectory step, charges, basis set, orbitals, density matrices,
// frequencies and dipole moment of the new current molecule.
#pragma once

extern unsigned short flagG98;    // 1 when the file last read was written by Gaussian 98
extern int n_primitive_gaussians; // primitive Gaussians the file last read reports

// Reads `file` into a new molecule; reports its own failures (information box and log).
void read_gauss(const char *file);
void reset_gaussian_state(void); // the two globals above and the read in progress (start-up, tests)
