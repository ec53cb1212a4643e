// io/writers.h: the current molecule written as an XYZ or a PDB file, with its coordinates as
// stored or as the molecule is placed in the scene (its own translation and rotation).
#pragma once

#include "core/orvalis.h"

// orient 0: the stored coordinates; 1: the current orientation. Failures go to the log ("no
// molecule loaded") or the information box ("Can't open %s\n").
void write_xyz(const char *fname, int orient);
void write_pdb(const char *fname, int orient);
// The four entries of the write menu.
void write_xyz_origorient(char *fname);
void write_xyz_currentorient(char *fname);
void write_pdb_origorient(char *fname);
void write_pdb_currentorient(char *fname);
// out = m (p, 1) for a column-major matrix: out[i] = m[0][i] x + m[1][i] y + m[2][i] z + m[3][i].
void matmul(const float p[3], Matrix m, float out[3]);
