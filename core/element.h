// core/element.h: the element table and atom typing. The table is read once at start-up from
// atoms.data: the working directory first, then $ORVALIS, else the installed data directory.
#pragma once

#include "core/orvalis.h"

// Read atoms.data; a missing table prints " Can't open %s\n" and ends the program (255).
void read_table(void);
// Same, without exiting: 1 when a table was read, 0 when none opened (path tried in `tried`).
int load_element_table(char *tried, size_t tried_size);
// Read one table file into `element`; 0 when it does not open.
int read_table_file(const char *path);
// Element number for an atom label; unknown labels become hydrogen with two log lines.
int get_ordinal(const char *label);
// Add the bond of a PDB "CONECT" line to the current molecule.
void get_conect(const char *line);
// Largest covalent radius among the elements of the current molecule's atom lists.
float getMaxCoval(void);
// The directory searched after the working directory.
const char *element_table_directory(void);
