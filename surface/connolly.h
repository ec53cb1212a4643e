// surface/connolly.h: the molecular dot surface of the current molecule, computed by the
// outside molecular-surface program "ms": its parameter file is written from the molecule, the
// program is run in a private temporary directory, and its dots are converted into a .ms dot
// file that becomes a new dot surface.
#pragma once

#include "core/orvalis.h"

extern float dot_density;      // dots per square Angstrom handed to the program (6.0)
extern float probe_radius;     // probe sphere radius, Angstrom (1.4)
extern float radius_increment; // added to every van der Waals radius, Angstrom (0.0)
extern Conflag conflag;        // "burried surf", "long output", output bits (all 0)

#define CONNOLLY_MAX_TYPES 30 // distinct elements the program's parameter file takes

// The whole run for the current molecule.
void connolly(void);
// Writes the parameter file "fort.1" for mp into the working directory; 1 on success.
int connolly_params(Mol *mp);
// What the program is given: a dot density and a probe radius in these ranges (the dialog's
// spinners keep to them), coordinates that fit its ten-character fields.
const float CONNOLLY_MIN_DOT_DENSITY = 0.1f, CONNOLLY_MAX_DOT_DENSITY = 100.0f;
const float CONNOLLY_MIN_PROBE_RADIUS = 0.0f, CONNOLLY_MAX_PROBE_RADIUS = 10.0f;
// `value` in ten characters with as many of five decimals as fit, into field (11 bytes); 0
// when no number of ten characters holds it.
int connolly_field(float value, char field[11]);
// Converts the program's "SURFACE" into the dot file; 1 on success.
int to_molcad_format(void);
// read_dots of the converted dot file.
void default_read_dots(void);

// The directory the program runs in: made once per run of Orvalis under $TMPDIR (default
// /tmp), readable by the user only; null when it cannot be made.
const char *connolly_directory(void);
// Removes the files of the runs and the directory (at quit).
void remove_connolly_files(void);
// Start values of the settings (tests).
void reset_connolly_globals(void);
