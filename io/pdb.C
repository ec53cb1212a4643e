// io/pdb.C: PDB files. Atom records are read by their fixed columns: the element from columns
// 77-78 when they name one, else from the first two characters of the atom name; the position
// from columns 31-54. CONECT records name atoms by the file's serial numbers, which TER records
// leave gaps in. A model ends at the first record that is neither an atom record nor TER,
// SIGATM, ANISOU or SIGUIJ.
#include "io/pdb.h"

#include "core/bonds.h"
#include "core/element.h"
#include "core/log.h"
#include "core/view_hooks.h"
#include "io/trajectory.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <utility>
#include <vector>

static LineReader in;

// The read in progress.
static struct PdbState {
    // The last atom read with each serial number, for the CONECT records that follow. A file
    // of several models or blocks repeats its serials; its CONECT records name the block just
    // read. Atoms are noted in reading order and go into the map only when a CONECT record
    // needs it, so a file without CONECT records builds no map.
    std::unordered_map<long, AtoM *> serial_atoms;
    std::vector<std::pair<long, AtoM *>> unmapped_serials;
    long bad_atom_lines = 0; // atom records without a position, since the reader started
} reading;

void reset_pdb_state(void) { reading = PdbState(); }

static void map_serials(void)
{
    for (const auto &s : reading.unmapped_serials)
        reading.serial_atoms[s.first] = s.second;
    reading.unmapped_serials.clear();
}

enum RecordKind { RECORD_OTHER, RECORD_ATOM, RECORD_SKIPPED };

static RecordKind record_kind(const char *line)
{
    if (strncmp(line, "ATOM", 4) == 0 || strncmp(line, "HETATM", 6) == 0)
        return RECORD_ATOM;
    if (strncmp(line, "TER", 3) == 0 || strncmp(line, "SIGATM", 6) == 0 ||
        strncmp(line, "ANISOU", 6) == 0 || strncmp(line, "SIGUIJ", 6) == 0)
        return RECORD_SKIPPED;
    return RECORD_OTHER;
}

// Character `column` (from 1) of the line, a blank past its end or at its line break.
static char column_char(const char *line, size_t len, size_t column)
{
    if (column > len)
        return ' ';
    char c = line[column - 1];
    return c == '\n' || c == '\r' ? ' ' : c;
}

// Columns first..last of the line (those it has) into `field`, terminated.
static void copy_field(const char *line, size_t len, size_t first, size_t last, char field[16])
{
    size_t n = 0;
    for (size_t c = first; c <= last && c <= len && n + 1 < 16; c++)
        field[n++] = column_char(line, len, c);
    field[n] = '\0';
}

// Nothing but blanks from `end` on.
static int blank_rest(const char *end)
{
    while (*end == ' ')
        end++;
    return *end == '\0';
}

// The integer in columns first..last, blanks around it allowed.
static int field_integer(const char *line, size_t len, size_t first, size_t last, long *value)
{
    char field[16];
    copy_field(line, len, first, last, field);
    char *end;
    errno = 0;
    long v = strtol(field, &end, 10);
    if (end == field || errno == ERANGE || !blank_rest(end))
        return 0;
    *value = v;
    return 1;
}

// The number in columns first..last, blanks around it allowed.
static int field_number(const char *line, size_t len, size_t first, size_t last, float *value)
{
    char field[16];
    copy_field(line, len, first, last, field);
    float v;
    const char *after = quick_float(field, &v);
    if (after && blank_rest(after)) {
        *value = v;
        return 1;
    }
    char *end;
    v = strtof(field, &end);
    if (end == field || !blank_rest(end))
        return 0;
    *value = v;
    return 1;
}

// x, y and z: the fixed fields of columns 31-54, where a coordinate of 1000 A or more touches
// its neighbour; else in free format from column 31, as some writers leave them. 0 unless all
// three are finite numbers.
static int scan_position(const char *line, float v[3])
{
    size_t len = strlen(line);
    if (len < 30)
        return 0;
    if (!field_number(line, len, 31, 38, &v[0]) || !field_number(line, len, 39, 46, &v[1]) ||
        !field_number(line, len, 47, 54, &v[2])) {
        float occupancy = 0.0f;
        if (sscanf(line + 30, "%f%f%f%f", &v[0], &v[1], &v[2], &occupancy) < 3)
            return 0;
    }
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

// The element named by columns 77-78, if they name one of the table.
static int element_field(const char *line, size_t len, int *ord)
{
    char symbol[3];
    int n = 0;
    for (size_t c = 77; c <= 78; c++) {
        char ch = column_char(line, len, c);
        if (ch == ' ')
            continue;
        if (!isalpha((unsigned char)ch))
            return 0;
        symbol[n++] = ch;
    }
    symbol[n] = '\0';
    if (n == 0)
        return 0;
    for (int i = 0; i < N_ELEMENTS; i++)
        if (strcasecmp(element[i].symbol, symbol) == 0) {
            *ord = i;
            return 1;
        }
    return 0;
}

static int decipher_atom(const char *line)
{
    if (!actualmol)
        return 0;
    float v[3];
    if (!scan_position(line, v))
        return 0;
    size_t len = strlen(line);
    // The atom name fills columns 13-16; its first two characters are the element symbol
    // (right-aligned, so " C" is carbon and "CA" calcium), its third marks the alpha carbon.
    char symbol[3] = {column_char(line, len, 13), column_char(line, len, 14), '\0'};
    char third = column_char(line, len, 15);
    char residue[8] = "";
    if (len > 15)
        sscanf(line + 15, "%7s", residue);
    // Hydrogens with four-character names start in column 13 ("HO5'", "HG21"): read from the
    // name they would be holmium or mercury, so the element field decides where it is given.
    int ord;
    if (!element_field(line, len, &ord))
        ord = get_ordinal(symbol);
    AtoM *atom = add_atom(ord, v[0], v[1], v[2]);
    if ((ord == 6 || ord == 7) && (third == 'A' || third == ' '))
        atom->main = 1;
    if (ord == 16 && strcmp(residue, "CYS") == 0)
        atom->main = 1;
    long serial;
    if (field_integer(line, len, 7, 11, &serial))
        reading.unmapped_serials.emplace_back(serial, atom);
    return 1;
}

void decipher(const char *line)
{
    if (line && !decipher_atom(line))
        reading.bad_atom_lines++;
}

// The two serial numbers of a CONECT record: the fixed fields of columns 7-11 and 12-16, or
// the first two numbers where a writer did not keep to the columns.
static int conect_serials(const char *line, long *first, long *second)
{
    size_t len = strlen(line);
    if (field_integer(line, len, 7, 11, first) && field_integer(line, len, 12, 16, second))
        return 1;
    const char *p = line + (len < 6 ? len : 6);
    char *end;
    errno = 0;
    *first = strtol(p, &end, 10);
    if (end == p || errno == ERANGE)
        return 0;
    p = end;
    *second = strtol(p, &end, 10);
    return end != p && errno != ERANGE;
}

// One bond from the first two atoms a CONECT record names; the second must follow the first
// in the atom list, so the record listing the pair the other way round adds nothing.
static void conect_bond(const char *line)
{
    Mol *mol = actualmol;
    long first, second;
    if (!mol || !conect_serials(line, &first, &second))
        return;
    map_serials();
    auto a = reading.serial_atoms.find(first), b = reading.serial_atoms.find(second);
    if (a == reading.serial_atoms.end() || b == reading.serial_atoms.end())
        return;
    if (b->second->name <= a->second->name)
        return;
    mol->nbonds++;
    add_bond(a->second, b->second);
}

static void start_reading(void)
{
    reading.serial_atoms.clear();
    reading.unmapped_serials.clear();
    reading.bad_atom_lines = 0;
}

static void stop_reading(void)
{
    std::unordered_map<long, AtoM *>().swap(reading.serial_atoms);
    std::vector<std::pair<long, AtoM *>>().swap(reading.unmapped_serials);
    if (reading.bad_atom_lines > 0)
        log_printf("%ld atom lines without x y z", reading.bad_atom_lines);
}

static void read_record(const char *line)
{
    if (record_kind(line) == RECORD_ATOM)
        decipher(line);
    else if (strncmp(line, "CONECT", 6) == 0)
        conect_bond(line);
}

static void finish_molecule(const char *file)
{
    finish_new_molecule(file);
    update_logs();
}

// ---- one structure ----

static void read_pdb_body(const char *path)
{
    Mol *mol = add_mol(path);
    while (read_line(&in))
        read_record(in.line);
    if (free_if_empty(mol, "No atoms in\n%s !", path))
        return;
    finish_molecule(path);
}

void read_pdb(const char *path)
{
    start_reading();
    read_with(&in, path, "Can't open file\n%s !", read_pdb_body);
    stop_reading();
}

// ---- models ----

int addPDBstep(LineReader *r, long fpos)
{
    long model = dynamics.ntotalsteps + 1;
    if (seek_reader(r, fpos) != 0)
        return 0;
    int natoms = trajectory_step_atoms();
    if (natoms == 0) {
        // The first model sets the atom count of every step.
        long count = 0;
        while (read_line(r)) {
            RecordKind kind = record_kind(r->line);
            if (kind == RECORD_OTHER)
                break;
            if (kind == RECORD_ATOM && ++count > INT_MAX)
                return 0;
        }
        if (count == 0 || seek_reader(r, fpos) != 0)
            return 0;
        natoms = (int)count;
    }
    Vector *step = add_trajectory_step(natoms);
    if (!step)
        return 0;
    int stored = 0;
    const char *fault = nullptr;
    while (read_line(r)) {
        RecordKind kind = record_kind(r->line);
        if (kind == RECORD_SKIPPED)
            continue;
        if (kind == RECORD_OTHER) {
            // The caller sees the line that ended the model: it may open the next one.
            seek_reader(r, r->previous_line);
            break;
        }
        float v[3];
        if (stored == natoms) {
            fault = "more atoms than model 1";
            break;
        }
        if (!scan_position(r->line, v)) {
            fault = "atom without x y z";
            break;
        }
        step[stored++] = Vector{v[0], v[1], v[2]};
    }
    if (!fault && stored != natoms)
        fault = "fewer atoms than model 1";
    if (fault) {
        drop_trajectory_step();
        log_printf("model %ld:", model);
        logprint(fault);
        return 0;
    }
    return natoms;
}

// The atoms of the model starting at `start`, then the CONECT records of the rest of the file.
static void build_from_model(long start)
{
    seek_reader(&in, start);
    int in_model = 1;
    while (read_line(&in)) {
        RecordKind kind = record_kind(in.line);
        if (kind == RECORD_SKIPPED)
            continue;
        if (kind == RECORD_OTHER)
            in_model = 0;
        if (kind == RECORD_ATOM && in_model)
            decipher(in.line);
        else if (strncmp(in.line, "CONECT", 6) == 0)
            conect_bond(in.line);
    }
}

// Steps from the models that MODEL records open (`by_model`), else from every block of
// atom records. 1 when the last step attempted was stored; `last_start` is where it starts.
static int collect_steps(int by_model, long *last_start, int *attempted)
{
    begin_trajectory();
    seek_reader(&in, 0);
    *attempted = 0;
    while (read_line(&in)) {
        long start;
        if (by_model && strncmp(in.line, "MODEL", 5) == 0)
            start = tell_reader(&in);
        else if (!by_model && record_kind(in.line) == RECORD_ATOM)
            start = in.previous_line;
        else
            continue;
        *attempted = 1;
        if (!addPDBstep(&in, start))
            return 0;
        *last_start = start;
    }
    return *attempted;
}

static void readmultipdb_body(const char *path)
{
    long last_start = -1;
    int attempted = 0;
    if (!collect_steps(1, &last_start, &attempted) && !collect_steps(0, &last_start, &attempted)) {
        begin_trajectory();
        if (attempted)
            show_with_path("Error in:\n%s !", path);
        else
            show_with_path("No atoms in\n%s !", path);
        return;
    }
    Mol *mol = add_mol(path);
    build_from_model(last_start);
    if (mol->natoms == 0) {
        show_with_path("No atoms in\n%s !", path);
        free_mol(mol);
        begin_trajectory();
        return;
    }
    if (!attach_trajectory(mol))
        logprint("models not kept as steps");
    finish_molecule(path);
}

void readmultipdb(const char *path)
{
    start_reading();
    read_with(&in, path, "Can't open file\n%s !", readmultipdb_body);
    stop_reading();
}
