// io/xyz.C: XYZ files. A single structure takes every line that scans in the chosen column order
// as an atom, so count and title lines fall out by themselves. A multi-frame file is read frame by
// frame into trajectory steps; only frames read whole count, and the molecule is built from the
// last of them, so the molecule and every step hold the same atoms.
#include "io/xyz.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/bonds.h"
#include "core/element.h"
#include "core/log.h"
#include "core/view_hooks.h"
#include "io/trajectory.h"

static LineReader in;

// The shortest atom line, "H 0 0 0" and its newline: no file holds more atoms than its size
// allows, which keeps a hostile count from sizing an allocation.
static const long MIN_ATOM_LINE = 8;

static int finite3(const float v[3])
{
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

// An integer at the start of `text` (leading blanks skipped), as "%d" finds it; `end` after it.
static int scan_integer(const char *text, long *value, const char **end)
{
    char *stop;
    errno = 0;
    long v = strtol(text, &stop, 10);
    if (stop == text)
        return 0;
    if (errno == ERANGE)
        v = v < 0 ? LONG_MIN : LONG_MAX;
    *value = v;
    if (end)
        *end = stop;
    return 1;
}

// Atomic numbers outside the table are unknown labels: logged, and taken as hydrogen.
static int ordinal_of_number(long number)
{
    if (number >= 0 && number < N_ELEMENTS)
        return (int)number;
    log_printf("Unknown atom type %ld,", number);
    logprint("   set as hydrogen!");
    return 1;
}

// "symbol x y z": the symbol (at most 15 characters kept) and a finite position.
static int scan_symbol_line(const char *line, char symbol[16], float v[3])
{
    return sscanf(line, "%15s %f %f %f", symbol, &v[0], &v[1], &v[2]) == 4 && finite3(v);
}

// One atom line in the column order `format` (0 "%s %f %f %f", 1 "%d %f %f %f",
// 2 "%f %f %f %s", 3 "%f %f %f %d"): 1 with the element number and the position.
static int scan_atom_line(const char *line, int format, int *ord, float v[3])
{
    char symbol[16];
    long number;
    const char *rest;
    int n = 0;
    switch (format) {
        case 1:
            if (!scan_integer(line, &number, &rest) ||
                sscanf(rest, "%f %f %f", &v[0], &v[1], &v[2]) != 3 || !finite3(v))
                return 0;
            *ord = ordinal_of_number(number);
            return 1;
        case 2:
            if (sscanf(line, "%f %f %f %15s", &v[0], &v[1], &v[2], symbol) != 4 || !finite3(v))
                return 0;
            *ord = get_ordinal(symbol);
            return 1;
        case 3:
            if (sscanf(line, "%f %f %f%n", &v[0], &v[1], &v[2], &n) != 3 || !finite3(v) ||
                !scan_integer(line + n, &number, nullptr))
                return 0;
            *ord = ordinal_of_number(number);
            return 1;
        default:
            if (!scan_symbol_line(line, symbol, v))
                return 0;
            *ord = get_ordinal(symbol);
            return 1;
    }
}

static void finish_molecule(const char *file)
{
    finish_new_molecule(file);
    update_logs();
}

// ---- one structure ----

static void read_xyz_body(const char *file)
{
    Mol *mol = add_mol(file);
    int ord;
    float v[3];
    while (read_line(&in))
        if (scan_atom_line(in.line, xyzformat, &ord, v))
            add_atom(ord, v[0], v[1], v[2]);
    if (free_if_empty(mol, "No atoms in %s !", file))
        return;
    finish_molecule(file);
}

void read_xyz(const char *file) { read_with(&in, file, "Can't open file\n%s !", read_xyz_body); }

// ---- frames ----

int addXYZstep(LineReader *r, int natoms)
{
    long frame = dynamics.ntotalsteps + 1;
    Vector *step = add_trajectory_step(natoms);
    if (!step)
        return 0;
    char symbol[16];
    float v[3];
    for (int i = 0; i < natoms; i++) {
        if (!read_line(r) || !scan_symbol_line(r->line, symbol, v)) {
            drop_trajectory_step();
            log_printf("frame %ld is incomplete", frame);
            return 0;
        }
        step[i].x = v[0];
        step[i].y = v[1];
        step[i].z = v[2];
    }
    return natoms;
}

static int blank_line(const char *line)
{
    for (const char *p = line; *p; p++)
        if (*p != ' ' && *p != '\t' && *p != '\r' && *p != '\n')
            return 0;
    return 1;
}

// The atoms of the frame whose atom lines start at `start`.
static void build_from_frame(long start, int natoms)
{
    fseek(in.fp, start, SEEK_SET);
    char symbol[16];
    float v[3];
    for (int i = 0; i < natoms; i++) {
        if (!read_line(&in) || !scan_symbol_line(in.line, symbol, v))
            break;
        add_atom(get_ordinal(symbol), v[0], v[1], v[2]);
    }
}

static void readmultixyz_body(const char *file)
{
    fseek(in.fp, 0, SEEK_END);
    long size = ftell(in.fp);
    rewind(in.fp);

    long count = 0;
    if (!read_line(&in) || !scan_integer(in.line, &count, nullptr)) {
        showinfobox("number of atoms expexted in first line!");
        show_with_path("Error in:\n%s !", file);
        return;
    }
    if (count <= 0 || size < 0 || count > (size + 1) / MIN_ATOM_LINE) {
        show_with_path("Error in:\n%s !", file);
        return;
    }
    int natoms = (int)count;

    rewind(in.fp);
    begin_trajectory();
    long last_frame = -1; // where the atom lines of the last complete frame start
    while (read_line(&in)) {
        if (blank_line(in.line))
            continue;
        long header = 0;
        if (!scan_integer(in.line, &header, nullptr) || header != natoms) {
            show_with_path("Error in:\n%s !", file);
            begin_trajectory();
            return;
        }
        if (!read_line(&in)) {
            log_printf("frame %ld is incomplete", dynamics.ntotalsteps + 1);
            break;
        }
        long start = ftell(in.fp);
        if (!addXYZstep(&in, natoms))
            break;
        last_frame = start;
    }

    if (last_frame < 0) {
        show_with_path("No atoms in\n%s !", file);
        return;
    }
    Mol *mol = add_mol(file);
    build_from_frame(last_frame, natoms);
    if (mol->natoms == 0) {
        show_with_path("No atoms in\n%s !", file);
        free_mol(mol);
        begin_trajectory();
        return;
    }
    attach_trajectory(mol);
    finish_molecule(file);
}

void readmultixyz(const char *file)
{
    read_with(&in, file, "Can't open file\n%s !", readmultixyz_body);
}
