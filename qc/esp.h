// qc/esp.h: the exact electrostatic potential of the wave function,
//     V(r) = sum_A Z_A / |r - R_A| - sum_mu,nu P_mu,nu (mu nu | 1 / |r - r'|),
// from the total density matrix of the current molecule (Gaussian kinds). The integrals are
// McMurchie-Davidson's: each product of two primitives is a sum of Hermite Gaussians at its
// centre P, the density is contracted into those once, and a point costs one Boys function and
// one Hermite recursion per product. Z_A is the nuclear charge, or the core-reduced charge of an
// atom with an effective core potential. Where a product's Boys argument p |P - r|^2 passes its
// far argument (at most ESP_FAR_ARGUMENT) its potential is that of its point multipoles at P,
// within ESP_FAR_ERROR. Each product joins the nearer of its nuclei; the products of an atom
// with itself sit on the nucleus, those of two atoms are moved to it by the Taylor series of
// 1/r, cut at ESP_TRANSLATED_ORDER. At a point the products beyond their reach are one running
// sum of multipoles per nucleus, the others are evaluated by their integrals. A point on a
// nucleus gets the electronic part and the other nuclei.
#pragma once

#include "core/orvalis.h"
#include "qc/calc.h"

// Boys argument above which a Gaussian product's potential is that of its multipoles
// (the neglected erfc tail is below exp(-36), 2e-16 of the product's charge).
#define ESP_FAR_ARGUMENT 36.0
// Products of two atoms are moved to the nearer nucleus as multipoles up to this order, where
// the bound on the truncated rest of the series, size * binom(L + m, L) * (d / R)^m / (R - d),
// stays below ESP_TRANSLATION_BOUND (hartree/e per product; the bound is loose: on the
// molecules of the tests the rest is 20 to 50 times smaller). A product's erfc tail, which
// its multipoles leave out, is kept below ESP_FAR_ERROR.
#define ESP_TRANSLATED_ORDER  10
#define ESP_TRANSLATION_BOUND 1e-7
#define ESP_FAR_ERROR         1e-9
// The highest angular momentum of one primitive the integrals take (h).
#define ESP_MAX_DEGREE 5

// 1 evaluates every product by its integrals at every point (no multipoles): the reference the
// multipole road is tested against. 0 at start.
extern int esp_integrals_only;

// F_0(T) ... F_nmax(T), the Boys function, into f[0 ... nmax]; nmax at most 2 ESP_MAX_DEGREE.
// Within 2e-14 relative for every T >= 0 (a 7-term Taylor series from a table up to T = 36,
// then upward from F_0).
void boys_function(int nmax, double t, double *f);

// Builds the potential's tables for actualmol from the density source in `datasource` (as the
// electron density takes it). 1 on success; 0 with the reason in `why` when given: "no basis
// set: the exact potential needs a wave function", "the exact potential needs Gaussian basis
// functions" (Slater-type orbitals), or why the density matrix cannot be built.
int prepare_esp(const char **why);
// 1 while tables built by prepare_esp for the current molecule and density source are held
// (whoever built them frees them after use: free_esp).
int esp_ready(void);
void free_esp(void);

// The potential at a point in Angstrom, in hartree per elementary charge (prepare_esp first;
// 0 without tables). Safe to call from several threads at once.
double calc_esp(float x, float y, float z);
// The potential at `count` points (Angstrom, three floats each) into values, on `threads`
// workers (0: one per core); the same values whatever the count. `progress` (may be null) gets
// the fraction done from the calling thread. 1 when done.
int esp_values(const float *points, long count, double *values, int threads,
               void (*progress)(double fraction));
// The potential on a lattice, plane by plane into `sink` (with grid_progress after each), as
// fastgrid_run does for the other quantities.
int esp_grid_run(const float *fast, int nfast, const float *mid, int nmid, const float *slow,
                 int nslow, int order, int threads, const GridSink *sink);
