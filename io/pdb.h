// io/pdb.h: Protein Data Bank files: one structure from every ATOM and HETATM record, or the
// models of a file as trajectory steps with the molecule built from the last model. CONECT
// records add bonds; the backbone atoms (N, CA, C and the sulphur of cysteines) get `main`.
#pragma once

#include "core/orvalis.h"
#include "io/linereader.h"

// One structure from every atom record of the file, as a new current molecule.
void read_pdb(const char *path);
// Every model (MODEL records, else every block of consecutive atom records) becomes a
// trajectory step; the molecule shows the last one.
void readmultipdb(const char *path);
void reset_pdb_state(void); // forgets the read in progress (start-up and tests)
// Turns one ATOM or HETATM line into an atom of the current molecule (nothing when the line
// holds no position).
void decipher(const char *line);
// Appends the model whose records start at `fpos` in `in` as a trajectory step. Returns its
// atom count, or 0 when the step could not be stored or differs from the first model (the
// step count is then as before). `in` is left at the line that ended the model.
int addPDBstep(LineReader *in, long fpos);
