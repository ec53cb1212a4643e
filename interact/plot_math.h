// interact/plot_math.h: what the energy-level diagram and the vibrational spectrum show,
// without GL: the frontier orbitals, the levels laid out in columns with degenerate levels side
// by side, the broadened IR spectrum, and the amplitude that makes a mode's largest atom
// displacement a given length. ui/levels.C and ui/spectrum.C draw exactly these.
#pragma once

#include <vector>

#include "core/orvalis.h"

#define DEGENERACY_TOLERANCE 1.0e-4 // hartree: levels closer than this share a row
#define VIBRATION_AMPLITUDE  0.25f  // Angstrom: the largest atom displacement of a vibration

struct EnergyLevel {
    int orbital;   // index into the set
    int beta;      // 0 alpha (or restricted), 1 beta
    double energy; // hartree
    int occupied;
    int slot, slots; // place among the degenerate levels of its row, and their number
};

// The levels of mol: one column (beta 0) for restricted orbitals, two (alpha, beta) when the
// file holds separate beta orbitals. Degenerate levels of a column are numbered side by side.
std::vector<EnergyLevel> energy_levels(const Mol *mol);

// The Lorentzian-broadened IR spectrum: out[i] at wavenumber lo + i (hi - lo) / (n - 1), the
// sum over the modes of intensity * (w/2)^2 / ((nu - nu_k)^2 + (w/2)^2), w the full width at
// half maximum in cm^-1 (a single mode peaks at its own intensity). Modes without a positive
// frequency (imaginary ones are stored as their magnitude by some readers) count as given.
void ir_spectrum(const Mol *mol, double fwhm, double lo, double hi, int n, double *out);

// The factor by which a mode's displacements are multiplied so that its largest atom
// displacement is `length` Angstrom; 0 for a mode that moves nothing.
float vibration_amplitude_factor(const Vibration *vib, int natoms, float length);

// The index of the mode whose frequency is nearest to nu (cm^-1) within `tolerance`, else -1.
int mode_near(const Mol *mol, double nu, double tolerance);
