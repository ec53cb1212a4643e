// surface/dotfiles.h: surface files: dot files (.ms), dot files with values (.dtv) and binary
// SLD files, read into the current molecule and written from the current surface. The file
// operations of io/dispatch.C call these by name.
#pragma once

#include <cstdio>

#include "core/orvalis.h"

#define SLD_MAGIC     (-4712) // SLD file with property names (written here)
#define SLD_MAGIC_OLD (-4711) // older SLD file: no property names, always normals

// A .ms file into a new dot surface of the current molecule (surface/dots.h keeps it).
void read_dots(char *fname);
// A .dtv file (points with one value each) into a new dot surface with values.
void read_dots_with_val(char *fname);
// read_sld2(sldfile, 0, 0).
void read_sld(char *sldfile);
// An SLD file into the current molecule; prop1 and prop2 (from 1, 0 for none) choose the
// properties that become `val` and `val1`.
void read_sld2(char *sldfile, int prop1, int prop2);
// The rest of an SLD file after its magic number (new or old version): the (first) surface
// added, or null when refused. The caller closes the file.
Surface *readnewfile(FILE *file, int prop1, int prop2);
Surface *readoldfile(FILE *file);
// The current surface (with its partner) as an SLD file, little-endian on every machine.
void write_sld(char *sldname);
// The current surface's points as a .ms dot file, without normals.
void write_ms(char *msname);
// The current surface's points and values as a .dtv file; refused without values.
void write_dots_with_value(char *fn);
// Start values of this unit's state (start-up and tests).
void reset_dotfiles_state(void);
