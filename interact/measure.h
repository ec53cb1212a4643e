// interact/measure.h: distances, angles and dihedrals of picked atoms, reported on the console
// and in the log and kept as monitored values of the molecule; an atom's data with its basis;
// removal of dummy atoms; the least-squares match of two molecules on picked atom pairs.
#pragma once

#include "core/orvalis.h"

// Each appends its monitored value to the current molecule (the global list for an
// intermolecular distance), reports it, clears the atoms' picked flags and asks for a redraw.
void measure_atom(AtoM *ap);
void measure_distance(AtoM *ap1, AtoM *ap2);
void measure_intermolecular_distance(AtoM *ap1, Mol *mp1, AtoM *ap2, Mol *mp2);
void measure_valence(AtoM *ap1, AtoM *ap2, AtoM *ap3);
void measure_dihedral(AtoM *ap1, AtoM *ap2, AtoM *ap3, AtoM *ap4);
// A monitored distance and its report for every bond of the current molecule.
void measure_alldist(void);

void printAtomData(AtoM *ap);
void printGaussianShell(Shell *sp);
void printValenceShell(Valence_shell *vp);
void printSlaterShell(Slater *sp);

// Drops the per-element atom list of element `ordinal` from the current molecule.
void removeAtomType(int ordinal);
// Removes every dummy atom (element 0) of the current molecule with its bonds and the
// monitored values that use it.
void remove_dummies(void);

// Least-squares rotation turning the atoms a[0..nat-1] of molA onto b[0..nat-1] of molB; sets
// both molecules' centres to their matched centroids. 1 and rt (column order: p of A goes to
// R (p - centroid A) + centroid B) on success, 0 for no pairs or no convergence.
// After an atom (a dummy) was appended to `mol`: every vibration gets a zero displacement for
// it, so the per-atom arrays stay one for one with the atoms. 0 when memory runs out.
int extend_atom_entries(Mol *mol);
int fit_atoms(int nat, AtoM **a, AtoM **b, Matrix rt, Mol *molA, Mol *molB);
// Shows mo turned by the fit m onto mp, both centred on their matched atoms, and switches to
// moving all molecules together.
void move_fittedmol(Mol *mo, Mol *mp, Matrix m);
