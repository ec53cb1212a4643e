// io/gcubecoor.C: the atoms of a Gaussian cube file. Only the header is read: the count line,
// the three axis lines and one line per atom; the values are left to the grid reader. Positions
// are in bohr unless an axis count is negative, which (as for the grid) means Angstrom, so the
// molecule and the grid read later from the same file share one frame.
#include "io/gcubecoor.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/bonds.h"
#include "core/log.h"
#include "core/orvalis.h"
#include "core/units.h"
#include "core/view_hooks.h"
#include "io/linereader.h"

static const int CUBE_LINE_WIDTH = 132; // lines of at most 131 characters

struct CubeAtom {
    int ord;
    float coord[3];
};

// The integer that starts `text` ("%d", leading blanks skipped), clamped to the int range;
// 0 when there is none.
static int scan_count(const char *text, long *value, char **end)
{
    errno = 0;
    long v = strtol(text, end, 10);
    if (*end == text)
        return 0;
    if (v > INT_MAX)
        v = INT_MAX;
    if (v < -INT_MAX)
        v = -INT_MAX;
    *value = v;
    return 1;
}

// "Z charge x y z": the element number, the ignored nuclear charge and a finite position.
static int scan_atom(const char *line, CubeAtom *atom)
{
    long number;
    char *rest;
    float v[3];
    if (!scan_count(line, &number, &rest) || sscanf(rest, "%*f%f%f%f", &v[0], &v[1], &v[2]) != 3)
        return 0;
    if (!std::isfinite(v[0]) || !std::isfinite(v[1]) || !std::isfinite(v[2]))
        return 0;
    if (number < 0 || number >= N_ELEMENTS) {
        log_printf("Unknown atom type %ld,", number);
        logprint("   set as hydrogen!");
        number = 1;
    }
    atom->ord = (int)number;
    for (int k = 0; k < 3; k++)
        atom->coord[k] = v[k];
    return 1;
}

// The atoms of the open cube file in `in`; 0 after a message when there are none or when the
// file ends (or an atom line does not scan) before the count is reached.
static int read_cube_atoms(LineReader *in, const char *path, std::vector<CubeAtom> *atoms,
                           float *unit)
{
    long count = 0;
    char *end;
    if (!read_line(in) || !read_line(in) || !read_line(in) || !scan_count(in->line, &count, &end))
        count = 0;
    // A negative count marks an orbital cube (an orbital line follows the atoms).
    if (count < 0)
        count = -count;
    *unit = BOHR_TO_ANGSTROM_F;
    for (int axis = 0; axis < 3; axis++) {
        long n;
        if (read_line(in) && scan_count(in->line, &n, &end) && n < 0)
            *unit = 1.0f;
    }
    if (count <= 0) {
        show_with_path("No atoms in\n%s !", path);
        return 0;
    }
    for (long i = 0; i < count; i++) {
        CubeAtom atom;
        if (!read_line(in) || !scan_atom(in->line, &atom)) {
            char format[80];
            snprintf(format, sizeof format, "can't read atom %ld of %ld in\n%%s !", i + 1, count);
            show_with_path(format, path);
            return 0;
        }
        atoms->push_back(atom);
    }
    return 1;
}

void read_gcubecoor(const char *path)
{
    LineReader in;
    if (!open_reader(&in, path)) {
        show_with_path("Can't open file\n%s !", path);
        return;
    }
    in.width = CUBE_LINE_WIDTH;
    std::vector<CubeAtom> atoms;
    float unit = BOHR_TO_ANGSTROM_F;
    int ok = read_cube_atoms(&in, path, &atoms, &unit);
    close_reader(&in);
    if (!ok) {
        update_logs();
        return;
    }
    add_mol(path);
    for (const CubeAtom &a : atoms)
        add_atom(a.ord, unit * a.coord[0], unit * a.coord[1], unit * a.coord[2]);
    finish_new_molecule(path);
    logprint("only coordinates read");
    logprint("read grid using \"Surface\"");
    update_logs();
}
