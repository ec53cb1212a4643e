// io/nbo.h: natural bond orbitals from an NBO orbital file, written in place of the molecular
// orbitals of the current molecule so that they are drawn with the molecule's own basis set.
#pragma once

// Replaces the coefficients of the current molecule's alpha (and, open shell, beta) orbitals by
// those of the file; each orbital then has eigenvalue = its number and occupation 1. Changes
// nothing when there is no molecule, no coefficients or the spin kinds differ.
void read_nbo(const char *path);
// One spin set from the file read_nbo has open: 1 when every orbital was read, 0 when the file
// ends (or a line lacks its numbers) first; the orbitals before that one are replaced.
int read_alpha_orb(void);
int read_beta_orb(void);
