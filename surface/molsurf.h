// surface/molsurf.h: the analytic molecular (solvent-excluded) surface as dots: contact dots on
// the atoms' accessible spherical patches, saddle dots on the toroidal patches between atom
// pairs and concave dots on the probe spheres that touch three or more atoms, each with its area
// and its outward normal. The surface program (tools/ms) and orvalis-cli surface share it.
#pragma once

#include <cstddef>
#include <cstdio>

#define MS_MAX_ATOMS   200000 // atoms one computation takes
#define MS_MAX_TYPES   1000   // atom types one parameter file may list
#define MS_MAX_DENSITY 100.0  // dots per square Angstrom
#define MS_MAX_PROBE   20.0   // probe radius, Angstrom
#define MS_MAX_RADIUS  20.0   // atom radius, Angstrom
#define MS_MAX_COORD   1.0e6  // |coordinate|, Angstrom
#define MS_COINCIDENT  1.0e-3 // atoms closer than this (Angstrom) are refused
#define MS_MAX_DOTS    2.0e7  // dots one surface may have (about 1.6 GB), estimated beforehand

#define MS_CONTACT 1 // dot kinds, as the surface file flags them
#define MS_SADDLE  2
#define MS_CONCAVE 3

struct MsAtom {
    double c[3];
    double r;   // radius, Angstrom
    int number; // from 1, as the parameter file lists the atom (dummies counted)
    int group;  // molecule number: with burial on, each group gets its own surface
};

struct MsDot {
    double pos[3];
    double normal[3]; // outward unit normal (away from the atoms, into the solvent)
    double area;      // square Angstrom
    int atoms[3];     // atom numbers: i i i (contact), i j j (saddle), i j k (concave)
    int kind;         // MS_CONTACT, MS_SADDLE or MS_CONCAVE
    int buried;       // 1 when a probe here would touch an atom of another group
};

struct MsInput {
    double density; // dots per square Angstrom
    double probe;   // probe radius, Angstrom
    int buried;     // 1: each group alone, its dots flagged where other groups bury them
    int output;     // output bits of the parameter file (read, not used: the output is text)
    MsAtom *atom;   // from the C allocator
    int natoms;
};

struct MsSurface {
    MsDot *dot; // from the C allocator
    int ndots;
    int capacity;
    double sas_area; // solvent-accessible area of the same atoms, radii and probe (if asked)
};

// Checks the parameters and atoms; 1 when they can be computed, else 0 and the reason in err.
int ms_check_input(const MsInput *in, char *err, size_t errsize);
// Computes the surface of in into out (emptied first); with want_sas also out->sas_area.
// 0 (reason in err, out empty) when the input is refused or memory runs out.
int ms_compute(const MsInput *in, int want_sas, MsSurface *out, char *err, size_t errsize);
// Sum of the dots' areas.
double ms_area(const MsSurface *s);
// Volume enclosed by the dots by the divergence theorem, V = 1/3 sum area (x - o).n, with o the
// dots' centroid.
double ms_volume(const MsSurface *s);
void ms_free_surface(MsSurface *s);
void ms_free_input(MsInput *in);

// Reads a parameter file (the layout connolly_params writes: density, probe, burial and output
// flags and the type count; one "type radius" line per type; one "x y z type request group"
// line per atom, dummies with type 0 skipped). 0 with "NAME line N: reason" in err when refused.
int ms_read_input(const char *path, MsInput *in, char *err, size_t errsize);
// Writes the dots in the layout of the program's result file "SURFACE" (n1 n2 n3 flag x y z
// area nx ny nz bury) through a temporary file renamed over path; 0 with the reason in err.
int ms_write_surface(const char *path, const MsSurface *s, char *err, size_t errsize);
// Writes the dots as a .ms dot file (the layout the dot-file reader takes), the same way.
int ms_write_dot_file(const char *path, const MsSurface *s, char *err, size_t errsize);
