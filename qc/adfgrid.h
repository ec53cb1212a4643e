// qc/adfgrid.h: grids of ADF molecules. Their orbitals carry no coefficients, so a grid is not
// evaluated here: an input file for the program's grid utility "densf" is written, and the
// utility is run on the selected TAPE21 file when it is installed beside Orvalis.
#pragma once

extern char tape21file[256]; // path of the selected result file (TAPE21); empty when none

// The grid calculation `key` (CALC_ORBITAL for molOrb, CALC_DENSITY, CALC_SPIN, CALC_MEP) on the
// lattice of `extent` (x1, x2, y1, y2, z1, z2, Angstrom) with `counts` nodes. The input is
// written; when the utility is installed and a TAPE21 file selected, its grid (a TAPE41 dump,
// for the surface panel) replaces `file`, which is otherwise left as it was. 1 when the grid was
// saved in `file`. Called by process_calc (qc/calc.h).
int executeAdfUtilities(const char *file, const float *extent, const int *counts, int key);

// The input file written by the last call; empty before the first.
const char *adf_input_path(void);
// The grid the utility wrote in the last call; empty when none.
const char *adf_result_path(void);
// Removes the input file, the utility's files and their directory (at quit).
void remove_adf_files(void);
// Removes the scratch files and forgets their names (start-up and tests).
void reset_adfgrid_state(void);
