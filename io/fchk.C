// io/fchk.C: Gaussian formatted checkpoint files. After two title lines the file is a list of
// records: a header line (the name in columns 1-40, the type I, R, C, L or H in column 44, then
// a scalar's value or "N=" and an array's count) and an array's values on the lines after it.
// Every record is read by its declared count and type, so a count the file cannot hold, a short
// array or a value of the wrong type refuses the file before any molecule is made. Shells up to h
// are read in Gaussian's function orders (`SHELL_TYPES_OF_FILE`); psi4's Cartesian g order is
// recognised by the orthonormality of the orbitals.
#include "io/fchk.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/alloc.h"
#include "core/bonds.h"
#include "core/log.h"
#include "core/orvalis.h"
#include "core/units.h"
#include "core/view_hooks.h"
#include "io/linereader.h"
#include "qc/basis.h"
#include "qc/overlap.h"
#include "qc/shells.h"

static LineReader in;

static const double AU_TO_DEBYE = 2.541746; // dipole: e bohr in Debye
// A shell further than this from the atom it is mapped to (bohr) is not on that atom.
static const double CENTRE_TOLERANCE_BOHR = 1e-4;
// No value takes less than a digit and a blank: no array holds more values than half the
// bytes left in the file, which keeps a hostile count from sizing an allocation.
static const long MIN_VALUE_CHARS = 2;
// Column (from 0) of the type letter of a record header.
static const int TYPE_COLUMN = 43;

// ---- shell types ----

// The shell kind (qc/shells.h) of each shell type of the file; the functions of every kind stand
// in Gaussian's order (ORDER_GAUSSIAN), which shell_order_from maps onto the program's.
struct FchkShellType {
    int type; // 0 s, 1 p, -1 sp, 2 Cartesian d, -2 pure d, 3 and -3 f ... 5 and -5 h
    int kind;
};

static const FchkShellType SHELL_TYPES_OF_FILE[] = {
    {0, SHELL_S},   {1, SHELL_P},   {-1, SHELL_SP}, {2, SHELL_D6},  {-2, SHELL_D5},  {3, SHELL_F10},
    {-3, SHELL_F7}, {4, SHELL_G15}, {-4, SHELL_G9}, {5, SHELL_H21}, {-5, SHELL_H11},
};

// The kind of a shell type; SHELL_NONE for the types the program has no kind for.
static int kind_of_type(long type)
{
    for (const FchkShellType &t : SHELL_TYPES_OF_FILE)
        if (t.type == type)
            return t.kind;
    return SHELL_NONE;
}

// ---- the records the reader takes ----

enum FieldId {
    NUMBER_OF_ATOMS,
    CHARGE,
    MULTIPLICITY,
    ALPHA_ELECTRONS,
    BETA_ELECTRONS,
    BASIS_FUNCTIONS,
    ATOMIC_NUMBERS,
    COORDINATES,
    SHELL_TYPES,
    PRIMITIVES_PER_SHELL,
    SHELL_TO_ATOM,
    EXPONENTS,
    COEFFICIENTS,
    SP_COEFFICIENTS,
    SHELL_COORDINATES,
    ALPHA_ENERGIES,
    BETA_ENERGIES,
    ALPHA_MO,
    BETA_MO,
    TOTAL_DENSITY,
    SPIN_DENSITY,
    MULLIKEN_CHARGES,
    DIPOLE_MOMENT,
    NORMAL_MODES,
    VIB_E2,
    VIB_MODES,
    N_FIELDS
};

struct FieldSpec {
    const char *name;
    char type;
    int array;
};

static const FieldSpec FIELDS[N_FIELDS] = {
    {"Number of atoms", 'I', 0},
    {"Charge", 'I', 0},
    {"Multiplicity", 'I', 0},
    {"Number of alpha electrons", 'I', 0},
    {"Number of beta electrons", 'I', 0},
    {"Number of basis functions", 'I', 0},
    {"Atomic numbers", 'I', 1},
    {"Current cartesian coordinates", 'R', 1},
    {"Shell types", 'I', 1},
    {"Number of primitives per shell", 'I', 1},
    {"Shell to atom map", 'I', 1},
    {"Primitive exponents", 'R', 1},
    {"Contraction coefficients", 'R', 1},
    {"P(S=P) Contraction coefficients", 'R', 1},
    {"Coordinates of each shell", 'R', 1},
    {"Alpha Orbital Energies", 'R', 1},
    {"Beta Orbital Energies", 'R', 1},
    {"Alpha MO coefficients", 'R', 1},
    {"Beta MO coefficients", 'R', 1},
    {"Total SCF Density", 'R', 1},
    {"Spin SCF Density", 'R', 1},
    {"Mulliken Charges", 'R', 1},
    {"Dipole Moment", 'R', 1},
    {"Number of Normal Modes", 'I', 0},
    {"Vib-E2", 'R', 1},
    {"Vib-Modes", 'R', 1},
};

// Integers are kept as doubles: the reader takes only those of at most 15 digits, which a
// double holds exactly.
struct Field {
    int present;
    std::vector<double> values;
};

struct Reading {
    const char *file;
    long size;
    long line_number;
    Field fields[N_FIELDS];
};

struct Header {
    char name[41];
    char type;
    int array;
    long long count;   // arrays; -1 when "N=" is not followed by a count
    const char *value; // scalars: the text after the type letter
};

// ---- messages ----

// The reason in the information box, "fchk file: " before it and the file's path below it.
static int refuse(const Reading *r, const char *format, ...) __attribute__((format(printf, 2, 3)));
static int refuse(const Reading *r, const char *format, ...)
{
    char reason[256];
    va_list args;
    va_start(args, format);
    vsnprintf(reason, sizeof reason, format, args);
    va_end(args);
    std::string text = std::string("fchk file: ") + reason + "\n" + r->file;
    showinfobox(text.c_str());
    return 0;
}

// ---- lines, headers and values ----

static char *next_line(Reading *r)
{
    char *line = read_text_line(&in);
    if (line)
        r->line_number++;
    return line;
}

// 1 when `line` is a record header, filling `h`.
static int parse_header(const char *line, Header *h)
{
    size_t n = strcspn(line, "\r\n");
    if (n < (size_t)TYPE_COLUMN + 1 || isspace((unsigned char)line[0]))
        return 0;
    if (line[40] != ' ' || line[41] != ' ' || line[42] != ' ' ||
        !strchr("IRCLH", line[TYPE_COLUMN]) || (n > (size_t)TYPE_COLUMN + 1 && line[44] != ' '))
        return 0;
    size_t name_length = 40;
    while (name_length > 0 && line[name_length - 1] == ' ')
        name_length--;
    memcpy(h->name, line, name_length);
    h->name[name_length] = '\0';
    h->type = line[TYPE_COLUMN];
    const char *p = line + TYPE_COLUMN + 1;
    while (*p == ' ')
        p++;
    h->array = p[0] == 'N' && p[1] == '=';
    h->count = -1;
    h->value = p;
    if (h->array) {
        const char *q = p + 2;
        while (*q == ' ')
            q++;
        if (!isdigit((unsigned char)*q))
            return 1;
        char *end;
        long long count = strtoll(q, &end, 10);
        if (count == LLONG_MAX || !is_blank(end))
            return 1;
        h->count = count;
    }
    return 1;
}

// A real number; Fortran's "D" exponents and the form without "E" of a three-digit exponent
// ("1.0-100") are accepted. 0 when the token is not a finite number.
static int parse_real(const char *token, size_t length, double *value)
{
    char text[64];
    if (length == 0 || length > 40)
        return 0;
    size_t k = 0;
    int exponent = 0;
    for (size_t i = 0; i < length; i++) {
        char c = token[i];
        if (c == 'D' || c == 'd')
            c = 'e';
        if (c == 'e' || c == 'E')
            exponent = 1;
        else if ((c == '-' || c == '+') && i > 0 && !exponent &&
                 isdigit((unsigned char)token[i - 1])) {
            text[k++] = 'e';
            exponent = 1;
        }
        text[k++] = c;
    }
    text[k] = '\0';
    char *end;
    double v = strtod(text, &end);
    if (end != text + k || !std::isfinite(v))
        return 0;
    *value = v;
    return 1;
}

static int parse_integer(const char *token, size_t length, double *value)
{
    char text[24];
    if (length == 0 || length >= sizeof text)
        return 0;
    memcpy(text, token, length);
    text[length] = '\0';
    char *end;
    long long v = strtoll(text, &end, 10);
    if (end != text + length || v > 999999999999999LL || v < -999999999999999LL)
        return 0;
    *value = (double)v;
    return 1;
}

static int parse_value(char type, const char *token, size_t length, double *value)
{
    return type == 'I' ? parse_integer(token, length, value) : parse_real(token, length, value);
}

// The values of the array of header `h`, `count` of them on the lines that follow; kept in `f`
// when the reader takes the record (null: only counted).
static int read_values(Reading *r, const Header *h, Field *f)
{
    long long got = 0;
    if (f) {
        long left = r->size - tell_reader(&in);
        long long likely = left / 16 + 1; // the usual 16 characters a value
        f->values.clear();
        f->values.reserve((size_t)(h->count < likely ? h->count : likely));
        f->present = 1;
    }
    while (got < h->count) {
        Header next;
        if (!next_line(r) || parse_header(in.line, &next))
            return refuse(r, "\"%s\" ends after %lld of its %lld values", h->name, got, h->count);
        const char *p = in.line;
        while (1) {
            while (isspace((unsigned char)*p))
                p++;
            if (!*p)
                break;
            const char *token = p;
            while (*p && !isspace((unsigned char)*p))
                p++;
            if (got == h->count)
                return refuse(r, "\"%s\" holds more than its %lld values (line %ld)", h->name,
                              h->count, r->line_number);
            got++;
            if (!f)
                continue;
            double v;
            int length = (int)(p - token);
            if (!parse_value(h->type, token, (size_t)length, &v))
                return refuse(r, "\"%s\": \"%.*s\" on line %ld is not %s", h->name,
                              length < 16 ? length : 16, token, r->line_number,
                              h->type == 'I' ? "an integer" : "a number");
            f->values.push_back(v);
        }
    }
    return 1;
}

static int field_id(const char *name)
{
    for (int i = 0; i < N_FIELDS; i++)
        if (strcmp(FIELDS[i].name, name) == 0)
            return i;
    return -1;
}

// Every record of the file; the ones the reader takes are kept in r->fields. 0 (after the
// message) when the file breaks the format anywhere.
static int read_records(Reading *r)
{
    for (int i = 0; i < 2; i++)
        if (!next_line(r))
            return refuse(r, i == 0 ? "the file is empty" : "the file ends after its title");
    int pending = 0; // in.line holds a header that ended a skipped text array
    int records = 0;
    while (pending || next_line(r)) {
        pending = 0;
        if (is_blank(in.line))
            continue;
        Header h;
        if (!parse_header(in.line, &h))
            return refuse(r, "line %ld is not a record", r->line_number);
        records++;
        if (h.array && h.count < 0)
            return refuse(r, "\"%s\" gives no count after N= (line %ld)", h.name, r->line_number);
        int id = field_id(h.name);
        if (id >= 0 && (h.type != FIELDS[id].type || h.array != FIELDS[id].array))
            return refuse(r, "\"%s\" is %s of type %c, expected %s of type %c", h.name,
                          h.array ? "an array" : "a scalar", h.type,
                          FIELDS[id].array ? "an array" : "a scalar", FIELDS[id].type);
        if (!h.array) {
            if (id < 0)
                continue;
            const char *end = h.value + strcspn(h.value, " \r\n");
            double v;
            if (!parse_value(h.type, h.value, (size_t)(end - h.value), &v) || !is_blank(end))
                return refuse(r, "\"%s\" on line %ld has no %s value", h.name, r->line_number,
                              h.type == 'I' ? "integer" : "real");
            r->fields[id].present = 1;
            r->fields[id].values.assign(1, v);
            continue;
        }
        long left = r->size - tell_reader(&in);
        if (h.count > left / MIN_VALUE_CHARS + 1)
            return refuse(r, "\"%s\": N=%lld values cannot fit in the file", h.name, h.count);
        if (h.type == 'I' || h.type == 'R') {
            if (!read_values(r, &h, id >= 0 ? &r->fields[id] : nullptr))
                return 0;
            continue;
        }
        // Text and logical arrays are not taken: their lines run to the next header.
        while (next_line(r)) {
            Header next;
            if (parse_header(in.line, &next)) {
                pending = 1;
                break;
            }
        }
    }
    if (records == 0)
        return refuse(r, "the file holds no records");
    return 1;
}

// ---- taking the records ----

static long long count_of(const Reading *r, FieldId id)
{
    return r->fields[id].present ? (long long)r->fields[id].values.size() : -1;
}

static const double *values_of(const Reading *r, FieldId id) { return r->fields[id].values.data(); }

// A scalar integer (or the first value of an array) in the range of int; 0 when absent.
static int get_int(const Reading *r, FieldId id, int *value)
{
    if (count_of(r, id) < 1)
        return 0;
    double v = values_of(r, id)[0];
    if (v < INT_MIN || v > INT_MAX)
        return 0;
    *value = (int)v;
    return 1;
}

// Atoms the file must give: the count, the atomic numbers and the coordinates agree.
static int check_atoms(const Reading *r, int *natoms)
{
    for (FieldId id : {ATOMIC_NUMBERS, COORDINATES})
        if (!r->fields[id].present)
            return refuse(r, "no \"%s\"", FIELDS[id].name);
    if (!get_int(r, NUMBER_OF_ATOMS, natoms))
        return refuse(r, "no \"Number of atoms\"");
    if (*natoms <= 0)
        return refuse(r, "\"Number of atoms\" is %d", *natoms);
    if (count_of(r, ATOMIC_NUMBERS) != *natoms)
        return refuse(r, "\"Atomic numbers\" gives %lld values for %d atoms",
                      count_of(r, ATOMIC_NUMBERS), *natoms);
    if (count_of(r, COORDINATES) != 3LL * *natoms)
        return refuse(r, "\"Current cartesian coordinates\" gives %lld values for %d atoms",
                      count_of(r, COORDINATES), *natoms);
    const double *z = values_of(r, ATOMIC_NUMBERS);
    for (int a = 0; a < *natoms; a++)
        if (z[a] < 0 || z[a] >= N_ELEMENTS)
            return refuse(r, "atom %d has the atomic number %.0f", a + 1, z[a]);
    return 1;
}

// Contraction coefficients of one primitive, normalised for the reference component of the
// shell (s, x, xy, xyz and their like above f).
static int store_primitive(Shell *shell, double exponent, double c, double c2)
{
    Gauss *g = add_gauss(shell);
    if (!g)
        return 0;
    g->exponent = exponent;
    g->coeff =
        c * gauss_norm(shell->n_base == SHELL_SP ? 0 : shell_degree(shell->n_base), exponent);
    if (shell->n_base == SHELL_SP)
        g->coeff2 = c2 * gauss_norm(1, exponent);
    return 1;
}

static int basis_count_mismatch(const Reading *r, FieldId id, long long need)
{
    if (!r->fields[id].present)
        return refuse(r, "the basis set has no \"%s\"", FIELDS[id].name);
    return refuse(r, "\"%s\" gives %lld values, the shells need %lld", FIELDS[id].name,
                  count_of(r, id), need);
}

// Shells on the atoms of actualmol; `from_file` receives, for each basis function in the
// program's order (atoms, their shells, the shell's functions), its index in the file's order.
static int read_basis(const Reading *r, std::vector<int> *from_file)
{
    const long long nshells = count_of(r, SHELL_TYPES);
    if (nshells <= 0) {
        logprint("no basis set in the file");
        return 0;
    }
    if (count_of(r, PRIMITIVES_PER_SHELL) != nshells)
        return basis_count_mismatch(r, PRIMITIVES_PER_SHELL, nshells);
    if (count_of(r, SHELL_TO_ATOM) != nshells)
        return basis_count_mismatch(r, SHELL_TO_ATOM, nshells);
    for (FieldId id : {PRIMITIVES_PER_SHELL, SHELL_TO_ATOM, EXPONENTS, COEFFICIENTS})
        if (!r->fields[id].present)
            return refuse(r, "the basis set has no \"%s\"", FIELDS[id].name);
    const double *types = values_of(r, SHELL_TYPES);
    const double *prims = values_of(r, PRIMITIVES_PER_SHELL);
    const double *centres = values_of(r, SHELL_TO_ATOM);
    const int natoms = actualmol->natoms;
    long long nprimitives = 0, nfunctions = 0;
    int sp = 0;
    std::vector<int> kinds((size_t)nshells);
    std::vector<long long> first_function((size_t)nshells);
    std::vector<std::vector<int>> shells_of_atom((size_t)natoms);
    for (long long s = 0; s < nshells; s++) {
        const int kind = kind_of_type((long)types[s]);
        if (kind == SHELL_NONE) {
            long type = (long)types[s];
            long l = type < 0 ? -type : type;
            const char letter = l < 100 ? shell_letter((int)l) : '?';
            char name[32];
            if (letter != '?')
                snprintf(name, sizeof name, "%s%c", type < -1 ? "pure " : "", letter);
            else
                snprintf(name, sizeof name, "l=%ld", l);
            return refuse(r, "%s shells (shell type %ld) unsupported", name, type);
        }
        if (prims[s] < 1 || prims[s] > count_of(r, EXPONENTS))
            return refuse(r, "shell %lld has %.0f primitives", s + 1, prims[s]);
        if (centres[s] < 1 || centres[s] > natoms)
            return refuse(r, "shell %lld is mapped to atom %.0f of %d", s + 1, centres[s], natoms);
        kinds[s] = kind;
        first_function[s] = nfunctions;
        nfunctions += shell_function_count(kind);
        nprimitives += (long long)prims[s];
        sp |= kind == SHELL_SP;
        shells_of_atom[(size_t)centres[s] - 1].push_back((int)s);
    }
    if (count_of(r, EXPONENTS) != nprimitives)
        return basis_count_mismatch(r, EXPONENTS, nprimitives);
    if (count_of(r, COEFFICIENTS) != nprimitives)
        return basis_count_mismatch(r, COEFFICIENTS, nprimitives);
    if (sp && count_of(r, SP_COEFFICIENTS) != nprimitives)
        return basis_count_mismatch(r, SP_COEFFICIENTS, nprimitives);
    if (r->fields[SHELL_COORDINATES].present && count_of(r, SHELL_COORDINATES) != 3 * nshells)
        return basis_count_mismatch(r, SHELL_COORDINATES, 3 * nshells);
    int declared;
    if (get_int(r, BASIS_FUNCTIONS, &declared) && declared != nfunctions)
        return refuse(r, "the shells give %lld basis functions, the file says %d", nfunctions,
                      declared);
    if (nfunctions > INT_MAX / 2)
        return refuse(r, "%lld basis functions", nfunctions);
    const double *xyz = values_of(r, COORDINATES);
    if (r->fields[SHELL_COORDINATES].present) {
        const double *at = values_of(r, SHELL_COORDINATES);
        for (long long s = 0; s < nshells; s++) {
            const double *atom = xyz + 3 * ((long long)centres[s] - 1);
            for (int k = 0; k < 3; k++)
                if (std::fabs(at[3 * s + k] - atom[k]) > CENTRE_TOLERANCE_BOHR)
                    return refuse(r, "shell %lld does not sit on its atom %.0f", s + 1, centres[s]);
        }
    }
    // Where each shell's primitives begin in the primitive arrays.
    std::vector<long long> first_primitive((size_t)nshells);
    for (long long s = 0, p = 0; s < nshells; s++) {
        first_primitive[s] = p;
        p += (long long)prims[s];
    }
    const double *exponents = values_of(r, EXPONENTS);
    const double *coefficients = values_of(r, COEFFICIENTS);
    const double *sp_coefficients = sp ? values_of(r, SP_COEFFICIENTS) : nullptr;
    from_file->clear();
    int a = 0;
    for (AtoM *atom = actualmol->firstatom; atom; atom = atom->next, a++)
        for (int s : shells_of_atom[a]) {
            const int kind = kinds[s];
            Shell *shell = add_shell(atom);
            if (!shell) {
                free_atom_shells(actualmol);
                return 0;
            }
            shell->n_base = (short)kind;
            for (long long p = first_primitive[s]; p < first_primitive[s] + (long long)prims[s];
                 p++)
                if (!store_primitive(shell, exponents[p], coefficients[p],
                                     sp_coefficients ? sp_coefficients[p] : 0.0)) {
                    free_atom_shells(actualmol);
                    return 0;
                }
            // map[i]: where the file's i-th function of the shell stands in the program's order.
            int map[SHELL_MAX_FUNCTIONS];
            const int count = shell_order_from(ORDER_GAUSSIAN, kind, map);
            const size_t at = from_file->size();
            from_file->resize(at + (size_t)count);
            for (int i = 0; i < count; i++)
                (*from_file)[at + (size_t)map[i]] = (int)(first_function[s] + i);
        }
    normalize_gaussians();
    actualmol->nBasisFunctions = (int)nfunctions;
    log_printf("%3d basis functions", (int)nfunctions);
    log_printf("  and %3lld primitive gaussians", nprimitives);
    return 1;
}

// One spin's orbitals from the coefficient and energy arrays, in the program's function order.
static MolecularOrbital *take_orbitals(const Reading *r, FieldId coefficients, FieldId energies,
                                       int count, const std::vector<int> &from_file)
{
    const int n = (int)from_file.size();
    MolecularOrbital *orbitals = allocOrbital(count, n, WF_GAUSSIAN);
    if (!orbitals)
        return nullptr;
    const double *c = values_of(r, coefficients);
    const double *e = r->fields[energies].present ? values_of(r, energies) : nullptr;
    for (int i = 0; i < count; i++) {
        orbitals[i].number = i + 1;
        orbitals[i].eigenvalue = e ? e[i] : 0.0;
        for (int k = 0; k < n; k++)
            orbitals[i].coefficient[k] = c[(size_t)i * n + from_file[k]];
    }
    return orbitals;
}

static int read_orbitals(const Reading *r, const std::vector<int> &from_file)
{
    Mol *mol = actualmol;
    const long long n = (long long)from_file.size();
    const long long values = count_of(r, ALPHA_MO);
    if (values < 0) {
        logprint("no MO coefficients");
        return 0;
    }
    if (values == 0 || values % n != 0)
        return refuse(r, "\"Alpha MO coefficients\" gives %lld values for %lld basis functions",
                      values, n);
    const int count = (int)(values / n);
    const int beta = r->fields[BETA_MO].present;
    if (beta && count_of(r, BETA_MO) != values)
        return refuse(r, "\"Beta MO coefficients\" gives %lld values, the alpha set %lld",
                      count_of(r, BETA_MO), values);
    for (FieldId energies : {ALPHA_ENERGIES, BETA_ENERGIES})
        if (r->fields[energies].present && count_of(r, energies) != count &&
            (energies == ALPHA_ENERGIES || beta))
            return refuse(r, "\"%s\" gives %lld values for %d orbitals", FIELDS[energies].name,
                          count_of(r, energies), count);
    MolecularOrbital *alpha = take_orbitals(r, ALPHA_MO, ALPHA_ENERGIES, count, from_file);
    MolecularOrbital *betas =
        alpha && beta ? take_orbitals(r, BETA_MO, BETA_ENERGIES, count, from_file) : nullptr;
    if (!alpha || (beta && !betas)) {
        free_mo(alpha, count);
        free_mo(betas, count);
        showinfobox("can't allocate the MO-structures");
        return 0;
    }
    set_orbitals(mol, alpha, betas, count, beta);
    computeOccupations(mol);
    return 1;
}

static void free_orbitals(Mol *mol)
{
    free_mo(mol->alphaOrbital, mol->nMolecularOrbitals);
    free_mo(mol->betaOrbital, mol->nMolecularOrbitals);
    mol->alphaOrbital = mol->betaOrbital = nullptr;
    mol->nMolecularOrbitals = 0;
    mol->alphaBeta = 0;
}

// from_file for a file whose Cartesian g shells list their functions in `order` instead of
// Gaussian's.
static std::vector<int> with_cartesian_g_order(const std::vector<int> &from_file, int order)
{
    std::vector<int> moved = from_file;
    int gaussian[SHELL_MAX_FUNCTIONS], other[SHELL_MAX_FUNCTIONS];
    const int n = shell_order_from(ORDER_GAUSSIAN, SHELL_G15, gaussian);
    shell_order_from(order, SHELL_G15, other);
    size_t at = 0;
    for (AtoM *a = actualmol->firstatom; a; a = a->next)
        for (Shell *s = a->firstshell; s; s = s->next) {
            if (s->n_base == SHELL_G15)
                for (int i = 0; i < n; i++)
                    moved[at + (size_t)other[i]] = from_file[at + (size_t)gaussian[i]];
            at += (size_t)shell_function_count(s->n_base);
        }
    return moved;
}

// The largest deviation of the occupied orbitals from orthonormality; -1 when it cannot be
// computed.
static double orbital_deviation(const Mol *mol)
{
    double *s = overlap_matrix(mol);
    if (!s)
        return -1.0;
    Orthonormality o = orthonormality(mol, s);
    mem_free(s);
    return o.orbitals > 0 ? o.max_deviation : -1.0;
}

// psi4 (1.3.2) writes the functions of Cartesian g shells in the Molden order, not in Gaussian's:
// when the orbitals are not orthonormal in Gaussian's order and are in that one, that order is
// taken (for the orbitals and for the density matrices read after them).
static void take_cartesian_g_order(const Reading *r, std::vector<int> *from_file)
{
    Mol *mol = actualmol;
    int cartesian_g = 0;
    for (AtoM *a = mol->firstatom; a; a = a->next)
        for (Shell *s = a->firstshell; s; s = s->next)
            cartesian_g |= s->n_base == SHELL_G15;
    if (!cartesian_g || !mol->alphaOrbital)
        return;
    const double gaussian = orbital_deviation(mol);
    if (gaussian >= 0 && gaussian <= NORM_TOLERANCE)
        return;
    std::vector<int> molden = with_cartesian_g_order(*from_file, ORDER_MOLDEN);
    free_orbitals(mol);
    if (read_orbitals(r, molden)) {
        const double other = orbital_deviation(mol);
        if (other >= 0 && other <= NORM_TOLERANCE) {
            *from_file = molden;
            logprint("Cartesian g functions");
            logprint("  in the Molden order (psi4)");
            return;
        }
        free_orbitals(mol);
    }
    read_orbitals(r, *from_file);
}

// The SCF densities: alone, the total density is the alpha matrix (as for a closed shell); with
// the spin density, alpha is (total + spin) / 2 and beta (total - spin) / 2.
static int read_densities(const Reading *r, const std::vector<int> &from_file)
{
    Mol *mol = actualmol;
    const long long n = (long long)from_file.size();
    const long long need = n * (n + 1) / 2;
    if (!r->fields[TOTAL_DENSITY].present)
        return 0;
    for (FieldId id : {TOTAL_DENSITY, SPIN_DENSITY})
        if (r->fields[id].present && count_of(r, id) != need)
            return refuse(r, "\"%s\" gives %lld values for %lld basis functions", FIELDS[id].name,
                          count_of(r, id), n);
    const int spin = r->fields[SPIN_DENSITY].present;
    float **alpha = (float **)alloc_trimat((int)n, sizeof(float));
    float **beta = spin ? (float **)alloc_trimat((int)n, sizeof(float)) : nullptr;
    if (!alpha || (spin && !beta)) {
        free_trimat((void **)alpha);
        free_trimat((void **)beta);
        showinfobox("can't allocate density matrix");
        return 0;
    }
    const double *total = values_of(r, TOTAL_DENSITY);
    const double *spins = spin ? values_of(r, SPIN_DENSITY) : nullptr;
    for (long long i = 0; i < n; i++)
        for (long long j = 0; j <= i; j++) {
            long long fi = from_file[i], fj = from_file[j];
            if (fi < fj) {
                long long t = fi;
                fi = fj;
                fj = t;
            }
            long long k = fi * (fi + 1) / 2 + fj;
            if (spin) {
                alpha[i][j] = (float)(0.5 * (total[k] + spins[k]));
                beta[i][j] = (float)(0.5 * (total[k] - spins[k]));
            } else {
                alpha[i][j] = (float)total[k];
            }
        }
    free_trimat((void **)mol->alphaDensity);
    free_trimat((void **)mol->betaDensity);
    mol->alphaDensity = alpha;
    mol->betaDensity = beta;
    logprint(spin ? "total and spin density" : "total SCF density");
    return 1;
}

static int read_charges(const Reading *r)
{
    Mol *mol = actualmol;
    if (count_of(r, MULLIKEN_CHARGES) != mol->natoms)
        return 0;
    const double *q = values_of(r, MULLIKEN_CHARGES);
    int a = 0;
    for (AtoM *atom = mol->firstatom; atom; atom = atom->next)
        atom->charge = (float)q[a++];
    mol->charges = 1;
    return 1;
}

// Normal modes: "Vib-Modes" holds 3 natoms displacements per mode, "Vib-E2" one value per mode
// of the frequencies, the reduced masses, the force constants and the IR intensities, in turn
// (and more the program does not take).
static int read_frequencies(const Reading *r)
{
    Mol *mol = actualmol;
    if (!r->fields[VIB_MODES].present)
        return 0;
    const long long per_mode = 3LL * mol->natoms;
    const long long values = count_of(r, VIB_MODES);
    int declared;
    if (values == 0 || values % per_mode != 0 ||
        (get_int(r, NORMAL_MODES, &declared) && declared != values / per_mode) ||
        count_of(r, VIB_E2) < values / per_mode) {
        logprint("can't read the normal modes");
        return 0;
    }
    const int modes = (int)(values / per_mode);
    free_frequencies();
    mol->vibration = (Vibration *)mem_calloc((size_t)modes, sizeof(Vibration));
    if (!mol->vibration) {
        showinfobox("can't realloc vibrational frequency");
        return 0;
    }
    const double *e2 = values_of(r, VIB_E2), *d = values_of(r, VIB_MODES);
    const int intensities = count_of(r, VIB_E2) >= 4LL * modes;
    for (int m = 0; m < modes; m++) {
        Vibration *v = &mol->vibration[m];
        v->coord = (Vector *)mem_calloc((size_t)mol->natoms, sizeof(Vector));
        if (!v->coord) {
            showinfobox("can't allocate vibration");
            return 0;
        }
        v->frequency = (float)e2[m];
        if (intensities)
            v->ir_intensity = (float)e2[3 * modes + m];
        const double *mode = d + m * per_mode;
        for (int a = 0; a < mol->natoms; a++) {
            v->coord[a].x = (float)mode[3 * a];
            v->coord[a].y = (float)mode[3 * a + 1];
            v->coord[a].z = (float)mode[3 * a + 2];
        }
        mol->n_frequencies++;
    }
    mol->ir_intensities = intensities;
    return 1;
}

static int read_dipole(const Reading *r)
{
    Mol *mol = actualmol;
    if (count_of(r, DIPOLE_MOMENT) != 3)
        return 0;
    const double *m = values_of(r, DIPOLE_MOMENT);
    Dipole *d = add_dipole((float)(m[0] * AU_TO_DEBYE), (float)(m[1] * AU_TO_DEBYE),
                           (float)(m[2] * AU_TO_DEBYE));
    if (!d)
        return 0;
    mem_free(mol->dipole);
    mol->dipole = d;
    return 1;
}

// ---- the reader ----

static void read_fchk_body(Reading *r)
{
    r->size = file_size(&in);
    int natoms = 0;
    if (!read_records(r) || !check_atoms(r, &natoms)) {
        logprint("can't read the fchk file");
        return;
    }
    Mol *mol = add_mol(r->file);
    const double *z = values_of(r, ATOMIC_NUMBERS), *xyz = values_of(r, COORDINATES);
    const double bohr = BOHR_TO_ANGSTROM_F;
    for (int a = 0; a < natoms; a++)
        add_atom((int)z[a], (float)(xyz[3 * a] * bohr), (float)(xyz[3 * a + 1] * bohr),
                 (float)(xyz[3 * a + 2] * bohr));
    create_bonds();
    find_multiplebonds();
    new_mole(r->file);

    int value;
    if (get_int(r, CHARGE, &value))
        mol->charge = (float)value;
    if (get_int(r, MULTIPLICITY, &value))
        mol->multiplicity = value;
    log_printf("charge: %3.1f, multiplicity: %2d", mol->charge, mol->multiplicity);
    if (get_int(r, ALPHA_ELECTRONS, &mol->nAlpha) && get_int(r, BETA_ELECTRONS, &mol->nBeta)) {
        mol->nElectrons = mol->nAlpha + mol->nBeta;
        log_printf("%d alpha, %d beta electrons", mol->nAlpha, mol->nBeta);
    }
    if (!read_charges(r)) {
        logprint("unable to read");
        logprint("the atomic charges");
    }
    std::vector<int> from_file;
    if (!read_basis(r, &from_file)) {
        logprint("can't read the basis-set");
    } else {
        if (read_orbitals(r, from_file)) {
            take_cartesian_g_order(r, &from_file);
            log_printf("%d %s orbitals", mol->nMolecularOrbitals,
                       mol->betaOrbital ? "alpha and beta" : "molecular");
        } else {
            logprint("can't read");
            logprint("  the MO-coefficients");
        }
        // A basis the check rewrites to another convention is no longer the basis of the
        // file's density matrices.
        if (check_normalisation(mol, r->file, "fchk file") > NORM_STANDARD) {
            logprint("the file's density matrices");
            logprint("  are not taken");
        } else if (!read_densities(r, from_file)) {
            logprint("can't read");
            logprint("  the density matrix");
        }
    }
    if (read_frequencies(r))
        logprint("frequencies present");
    if (read_dipole(r))
        logprint("dipole moment present");
}

void read_fchk(const char *file)
{
    if (!open_reader(&in, file)) {
        show_with_path("can't open file\n%s !", file);
        return;
    }
    Reading r{};
    r.file = file;
    read_fchk_body(&r);
    close_reader(&in);
    update_logs();
}
