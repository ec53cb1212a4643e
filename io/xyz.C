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
    // The common line (a short symbol and three plain numbers) without sscanf; any other
    // goes to sscanf, which decides as always.
    const char *p = line;
    while (*p == ' ' || *p == '\t')
        p++;
    const char *word = p;
    while (*p && *p != ' ' && *p != '\t' && *p != '\n' && *p != '\r' && *p != '\v' && *p != '\f')
        p++;
    size_t n = (size_t)(p - word);
    if (n > 0 && n <= 15 && (p = quick_float(p, &v[0])) && (p = quick_float(p, &v[1])) &&
        (p = quick_float(p, &v[2]))) {
        memcpy(symbol, word, n);
        symbol[n] = '\0';
        return finite3(v);
    }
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

// The columns of an extended-XYZ comment line ("Properties=species:S:1:pos:R:3:..."): the
// column of the species and the first of the three positions; 0 when the line has none.
static int extended_columns(const char *comment, int *species, int *pos)
{
    const char *p = strstr(comment, "Properties=");
    if (!p)
        return 0;
    p += strlen("Properties=");
    if (*p == '"')
        p++;
    *species = *pos = -1;
    int column = 0;
    while (*p && *p != ' ' && *p != '\t' && *p != '"' && *p != '\n' && *p != '\r') {
        char name[32], type[8];
        int width = 0, n = 0;
        if (sscanf(p, "%31[^:]:%7[^:]:%d%n", name, type, &width, &n) != 3 || width <= 0 ||
            width > 64)
            return 0;
        if (strcmp(name, "species") == 0)
            *species = column;
        else if (strcmp(name, "pos") == 0 && width == 3)
            *pos = column;
        column += width;
        p += n;
        if (*p == ':')
            p++;
    }
    return *species >= 0 && *pos >= 0;
}

// One atom of an extended-XYZ line by its columns.
static int scan_extended_line(const char *line, int species, int pos, int *ord, float v[3])
{
    char token[64];
    int column = 0, got = 0;
    for (const char *p = line; column <= species || column <= pos + 2; column++) {
        int n = 0;
        if (sscanf(p, "%63s%n", token, &n) != 1)
            return 0;
        p += n;
        char *end;
        if (column == species) {
            *ord = get_ordinal(token);
            got++;
        } else if (column >= pos && column <= pos + 2) {
            v[column - pos] = strtof(token, &end);
            if (end == token)
                return 0;
            got++;
        }
    }
    return got == 4 && finite3(v);
}

// An atom line of -xyz: "symbol x y z", where a number in the symbol's place is an atomic
// number (some programs write "6 0.0 0.0 0.0" under the plain extension).
static int scan_default_line(const char *line, int *ord, float v[3])
{
    char symbol[16];
    if (!scan_symbol_line(line, symbol, v))
        return 0;
    const char *c = symbol;
    while (*c >= '0' && *c <= '9')
        c++;
    *ord = *c == '\0' ? ordinal_of_number(strtol(symbol, nullptr, 10)) : get_ordinal(symbol);
    return 1;
}

static int scan_line(const char *line, int format, int *ord, float v[3])
{
    return format == 0 ? scan_default_line(line, ord, v) : scan_atom_line(line, format, ord, v);
}

// A file that starts with an atom count is read as frames: the first structure's atoms are
// the count's lines after the comment, and the frames after it are counted. 0 (nothing
// added) when the file is not laid out so; the caller then reads it line by line.
static int read_first_frame(long *frames)
{
    long count = 0;
    const char *rest = nullptr;
    while (read_line(&in) && is_blank(in.line))
        ;
    if (!scan_integer(in.line, &count, &rest) || !is_blank(rest) || count <= 0 ||
        count > (file_size(&in) + 1) / MIN_ATOM_LINE || !read_line(&in))
        return 0;
    int species = -1, pos = -1;
    const int extended = extended_columns(in.line, &species, &pos);
    for (long i = 0; i < count; i++) {
        int ord;
        float v[3];
        if (!read_line(&in) || !(extended ? scan_extended_line(in.line, species, pos, &ord, v)
                                          : scan_line(in.line, xyzformat, &ord, v)))
            return 0;
        add_atom(ord, v[0], v[1], v[2]);
    }
    // The frames that follow: a count line, a comment and that many lines each.
    *frames = 1;
    for (;;) {
        long next = 0;
        while (read_line(&in) && is_blank(in.line))
            ;
        if (reader_at_end(&in) && is_blank(in.line))
            break;
        // A count no file of this size holds ends the frames (and keeps next + 1 in range).
        if (!scan_integer(in.line, &next, &rest) || !is_blank(rest) || next <= 0 ||
            next > (file_size(&in) + 1) / MIN_ATOM_LINE)
            break;
        long lines = 0;
        while (lines < next + 1 && read_line(&in))
            lines++;
        if (lines < next + 1)
            break;
        ++*frames;
    }
    return 1;
}

static void read_xyz_body(const char *file)
{
    Mol *mol = add_mol(file);
    long frames = 0;
    if (!read_first_frame(&frames)) {
        // Any other layout: every line that scans in the column order is an atom.
        free_mol(mol);
        mol = add_mol(file);
        rewind_reader(&in);
        int ord;
        float v[3];
        while (read_line(&in))
            if (scan_line(in.line, xyzformat, &ord, v))
                add_atom(ord, v[0], v[1], v[2]);
    }
    if (free_if_empty(mol, "No atoms in %s !", file))
        return;
    if (frames > 1) {
        const char *base = file;
        for (const char *p = file; *p; p++)
            if (*p == '/')
                base = p + 1;
        // The log's lines are narrow: the sentence in four.
        logprint(base);
        log_printf("holds %ld structures:", frames);
        logprint("the first is read;");
        logprint("use -mxyz for all");
    }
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
    seek_reader(&in, start);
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
    long size = file_size(&in);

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

    seek_reader(&in, 0);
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
        long start = tell_reader(&in);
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
