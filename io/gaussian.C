// io/gaussian.C: Gaussian output files. One step function per section; a failed step is
// logged and the file position goes back, so later sections are still found. Basis, orbitals
// and density matrices are taken from the job step whose orbitals are printed last, and the
// orbitals are kept only when the basis, the file's function count and the coefficient rows
// agree. Gaussian's Cartesian f order differs from ours and is mapped while state.
#include "io/gaussian.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/alloc.h"
#include "core/bonds.h"
#include "core/log.h"
#include "core/orvalis.h"
#include "core/view_hooks.h"
#include "io/linereader.h"
#include "io/trajectory.h"
#include "qc/basis.h"
#include "qc/overlap.h"

unsigned short flagG98 = 0;
int n_primitive_gaussians = 0;

static LineReader in;
// The read in progress.
static struct GaussianState {
    int nblocks = 0;
    char block_labels[256] = ""; // the symmetry line of the orbital block being read
    int d_type = 0, f_type = 0, g_type = 0, h_type = 0;
    // Set by the basis step: where the orbitals read later belong, and whether the shells'
    // function count agrees with the count the file prints beside the orbitals.
    long last_orbitals_at = 0;
    int basis_matches = 0;
    int advice_due = 0;    // the route lacks the keywords that print the orbitals
    const char *file = ""; // the file being read, for messages
} state;

void reset_gaussian_state(void)
{
    flagG98 = 0;
    n_primitive_gaussians = 0;
    state = GaussianState();
}

// Column where the values of orbital and density rows begin, and their width.
static const int VALUE_COLUMN = 21;
static const int VALUE_WIDTH = 10;

// Lines end in "\n" also where the file was written with "\r\n".
static char *next_line(void) { return read_text_line(&in); }

static char *find_string(const char *pattern) { return find_text_line(&in, pattern); }

// The last line from here on that contains `pattern`; the position is after it. Null, with the
// position unchanged, when there is none.
static char *find_last_string(const char *pattern) { return find_last_text_line(&in, pattern); }
static long position(void) { return tell_reader(&in); }
static void seek(long offset) { seek_reader(&in, offset); }

static int contains_nocase(const char *text, const char *pattern)
{
    size_t n = strlen(pattern);
    for (const char *p = text; *p; p++)
        if (strncasecmp(p, pattern, n) == 0)
            return 1;
    return 0;
}

static void all_uppercase(char *text)
{
    for (; *text; text++)
        *text = (char)toupper((unsigned char)*text);
}

// One number of `width` characters from `column`; a Fortran "D" exponent is accepted. 0 when
// the field is empty, cut short or holds anything but one number.
static int get_value(const char *text, int column, int width, double *value)
{
    size_t len = strlen(text);
    if (column < 0 || (size_t)column >= len)
        return 0;
    char field[64];
    size_t n = len - (size_t)column;
    if (n > (size_t)width)
        n = (size_t)width;
    if (n >= sizeof field)
        n = sizeof field - 1;
    memcpy(field, text + column, n);
    field[n] = '\0';
    for (char *p = field; *p; p++)
        if (*p == 'D' || *p == 'd')
            *p = 'e';
    char *end;
    double v = strtod(field, &end);
    if (end == field)
        return 0;
    while (*end == ' ' || *end == '\n' || *end == '\r' || *end == '\t')
        end++;
    if (*end || !std::isfinite(v))
        return 0;
    *value = v;
    return 1;
}

// Whitespace-separated numbers of a basis line (Fortran "D" exponents accepted); at most `max`.
static int scan_numbers(const char *text, double *values, int max)
{
    char copy[256];
    copy_text(copy, sizeof copy, text);
    for (char *p = copy; *p; p++)
        if (*p == 'D' || *p == 'd')
            *p = 'e';
    int n = 0;
    char *p = copy;
    while (n < max) {
        while (isspace((unsigned char)*p))
            p++;
        if (!*p)
            break;
        char *end;
        double v = strtod(p, &end);
        if (end == p || !std::isfinite(v) || (*end && !isspace((unsigned char)*end)))
            return -1;
        values[n++] = v;
        p = end;
    }
    return n;
}

// The integers of a line that holds nothing else (orbital numbers above a block); 0 otherwise.
static int scan_orbital_numbers(const char *text, int numbers[5])
{
    return read_orbital_numbers(text, numbers, 5);
}

// ---- geometry ----

// One row of an orientation table: the centre number, the atomic number, for Gaussian 98 and
// later an atom-type column, then x, y, z. The columns are counted, so either layout is read
// whichever version wrote it. 0 when the row is not such a row.
static int scan_orientation_row(const char *text, int *ord, float xyz[3])
{
    double v[7];
    int n = scan_numbers(text, v, 7);
    if (n != 5 && n != 6)
        return 0;
    int k = n - 3;
    if (v[1] != floor(v[1]) || v[1] >= N_ELEMENTS || v[1] < -1000)
        return 0;
    *ord = (int)v[1];
    for (int i = 0; i < 3; i++)
        xyz[i] = (float)v[k + i];
    return 1;
}

// From just after an orientation header to the first atom row (after the rule under the column
// heads); 0 when the table is not there.
static int seek_table_rows(void)
{
    for (int i = 0; i < 4; i++) {
        if (!next_line())
            return 0;
        if (strstr(in.line, "Coordinates (Angstroms)")) {
            for (int j = 0; j < 2; j++) {
                if (!next_line())
                    return 0;
                if (strstr(in.line, "-----"))
                    return 1;
            }
            return 0;
        }
    }
    return 0;
}

static int is_closing_rule(const char *text) { return strstr(text, "------") != nullptr; }

// Adds the table that follows the current position as a trajectory step. Dummy rows (negative
// atomic numbers) are left out, as they are left out of the molecule. The position is restored.
static int addTrajectoryStep(void)
{
    long start = position();
    int natoms = 0;
    if (!seek_table_rows()) {
        seek(start);
        return 0;
    }
    long rows = position();
    int ord;
    float xyz[3];
    if (trajectory_step_atoms() == 0) {
        while (next_line() && !is_closing_rule(in.line) && scan_orientation_row(in.line, &ord, xyz))
            if (ord >= 0)
                natoms++;
        seek(rows);
    } else {
        natoms = trajectory_step_atoms();
    }
    Vector *step = add_trajectory_step(natoms);
    if (!step) {
        seek(start);
        return 0;
    }
    int stored = 0;
    while (stored < natoms && next_line() && !is_closing_rule(in.line) &&
           scan_orientation_row(in.line, &ord, xyz)) {
        if (ord < 0)
            continue;
        step[stored++] = Vector{xyz[0], xyz[1], xyz[2]};
    }
    seek(start);
    return keep_trajectory_step(stored, natoms);
}

static int read_atomic_coordinates(const char *file)
{
    static const char *const headers[] = {"Standard orientation", "Z-Matrix orientation",
                                          "Input orientation"};
    begin_trajectory();
    long last = -1;
    for (const char *header : headers) {
        seek(0);
        int adding = 1;
        while (find_string(header)) {
            last = position();
            if (adding && !addTrajectoryStep())
                adding = 0;
            seek(last);
        }
        if (last >= 0)
            break;
    }
    Mol *mol = add_mol(file);
    seek(last >= 0 ? last : 0);
    if (!find_string("Coordinates (Angstroms)") || !find_string("-----"))
        return 0;
    int ord;
    float xyz[3];
    if (!next_line())
        return 0;
    while (scan_orientation_row(in.line, &ord, xyz)) {
        if (ord >= 0)
            add_atom(ord, xyz[0], xyz[1], xyz[2]);
        if (!next_line())
            return 0;
        if (is_closing_rule(in.line)) {
            attach_trajectory(mol);
            return 1;
        }
    }
    return 0;
}

// ---- charges ----

static int read_atomic_charges(void)
{
    static const char *const mulliken[] = {"Total atomic charges",
                                           "Mulliken charges:", "Mulliken atomic charges",
                                           "Mulliken charges and spin densities"};
    long mulliken_at = -1, esp_at = -1;
    seek(0);
    while (next_line()) {
        // Not the tables with hydrogens summed into heavy atoms, nor the sums below the tables.
        if (strstr(in.line, "summed") || strstr(in.line, "Sum of"))
            continue;
        for (const char *key : mulliken)
            if (strstr(in.line, key))
                mulliken_at = in.previous_line;
        if (strstr(in.line, "Charges from ESP fit"))
            esp_at = in.previous_line;
    }
    int skip;
    if (esp_at >= 0) {
        if (mulliken_at >= 0) {
            logprint("Reading the atomic charges");
            logprint("   from ESP fit");
        }
        seek(esp_at);
        skip = 2;
    } else if (mulliken_at >= 0) {
        seek(mulliken_at);
        skip = 1;
    } else {
        return 0;
    }
    next_line();
    for (int i = 0; i < skip; i++)
        if (!next_line())
            return 0;
    Mol *mol = actualmol;
    for (AtoM *a = mol->firstatom; a; a = a->next) {
        if (!next_line() || sscanf(in.line, "%*d %*s %f", &a->charge) != 1)
            return 0;
    }
    mol->charges = 1;
    return 1;
}

static int read_charge(void)
{
    if (!find_string("Multiplicity ="))
        return 0;
    Mol *mol = actualmol;
    if (sscanf(in.line, "%*s %*c%f %*s %*c%d", &mol->charge, &mol->multiplicity) != 2)
        return 0;
    log_printf("charge: %3.1f, multiplicity: %2d", mol->charge, mol->multiplicity);
    return 1;
}

// ---- basis set ----

// Contraction coefficients of one primitive, normalised for the reference component of the
// shell and stored with the shell code.
static int store_primitive(Shell *shell, int code, double exponent, double c, double c2)
{
    Gauss *g = add_gauss(shell);
    if (!g)
        return 0;
    double scale = shell->scale_factor;
    g->exponent = scale * exponent * scale;
    double alpha = g->exponent;
    switch (code) {
        case SHELL_S:
            g->coeff = c * gauss_norm_s(alpha);
            break;
        case SHELL_P:
            g->coeff = c * gauss_norm_p(alpha);
            break;
        case SHELL_SP:
            g->coeff = c * gauss_norm_s(alpha);
            g->coeff2 = c2 * gauss_norm_p(alpha);
            break;
        case SHELL_D5:
        case SHELL_D6:
            g->coeff = c * gauss_norm_d(alpha);
            break;
        case SHELL_F7:
        case SHELL_F10:
            g->coeff = c * gauss_norm_f(alpha);
            break;
        default:
            g->coeff = c * gauss_norm(shell_degree(code), alpha);
            break;
    }
    return 1;
}

// The shell code of a shell name of the newer listings; 0 for shells above h.
static int shell_code(const char *name)
{
    if (strcmp(name, "S") == 0)
        return SHELL_S;
    if (strcmp(name, "P") == 0)
        return SHELL_P;
    if (strcmp(name, "SP") == 0)
        return SHELL_SP;
    if (strcmp(name, "D") == 0)
        return state.d_type;
    if (strcmp(name, "F") == 0)
        return state.f_type;
    if (strcmp(name, "G") == 0)
        return state.g_type;
    if (strcmp(name, "H") == 0)
        return state.h_type;
    return 0;
}

static AtoM *atom_number(int n)
{
    AtoM *a = actualmol->firstatom;
    for (int i = 1; a && i < n; i++)
        a = a->next;
    return n >= 1 ? a : nullptr;
}

static int unsupported_shell(const char *name)
{
    char text[ORVALIS_PATH_MAX + 64];
    snprintf(text, sizeof text, "%.6s shells unsupported (above h) in %s", name, state.file);
    log_long(text);
    return 0;
}

// `nprim` primitive lines of a shell of the newer listings: exponent and one coefficient (two
// for SP shells).
static int read_primitive_lines(Shell *shell, int code, int nprim)
{
    for (int i = 0; i < nprim; i++) {
        double v[3];
        if (!next_line())
            return 0;
        int n = scan_numbers(in.line, v, 3);
        if (n < 2 || (code == SHELL_SP && n < 3)) {
            showinfobox("problems reading the coefficients...");
            return 0;
        }
        if (!store_primitive(shell, code, v[0], v[1], code == SHELL_SP ? v[2] : 0.0))
            return 0;
    }
    return 1;
}

// The table of Gaussian 98 and older ("GAUSSIAN FUNCTIONS"): per atom two lines, then shells,
// each a line with the scale factor in column 64 and primitive lines holding a run of 68
// blanks, with five fields of 12 characters (exponent, s, p, d and f coefficient).
static int read_function_table(void)
{
    static const char blanks68[] =
        "                                                                    ";
    if (!find_string("GAUSSIAN FUNCTIONS") ||
        !find_string("*    ATOM   X-COORD  Y-COORD  Z-COORD   *  NUMBER     TYPE     FACTOR *  "
                     "EXPONENT    S-COEF      P-COEF      D-COEF      F-COEF   *") ||
        !find_string("****"))
        return 0;
    for (AtoM *atom = actualmol->firstatom; atom; atom = atom->next) {
        if (!next_line() || !next_line())
            return 0;
        while (1) {
            Shell *shell = add_shell(atom);
            if (!shell)
                return 0;
            float scale = 1.0f;
            if (strlen(in.line) <= 64 || sscanf(in.line + 64, "%f", &scale) != 1)
                return 0;
            shell->scale_factor = scale;
            if (!next_line())
                return 0;
            while (strstr(in.line, blanks68)) {
                const char *p = in.line + 3;
                while (*p == ' ')
                    p++;
                int column = (int)(p - in.line);
                double v[5];
                for (int k = 0; k < 5; k++)
                    if (!get_value(in.line, column + 12 * k, 12, &v[k])) {
                        showinfobox("problems reading the coefficients...");
                        v[k] = 0.0;
                    }
                int code;
                if (v[1] != 0.0)
                    code = v[2] != 0.0 ? SHELL_SP : SHELL_S;
                else if (v[2] != 0.0)
                    code = SHELL_P;
                else if (v[3] != 0.0)
                    code = state.d_type;
                else if (v[4] != 0.0)
                    code = state.f_type;
                else {
                    showinfobox("No coefficients in gaussian primitive");
                    return 0;
                }
                // The primitive's non-zero coefficient gives the shell its code.
                shell->n_base = (short)code;
                double c = code == SHELL_S || code == SHELL_SP ? v[1]
                           : code == SHELL_P                   ? v[2]
                           : code == state.d_type              ? v[3]
                                                               : v[4];
                if (!store_primitive(shell, code, v[0], c, v[2]))
                    return 0;
                if (!next_line())
                    return 0;
            }
            if (strstr(in.line, "-----") || strstr(in.line, "*****"))
                break;
        }
    }
    return strstr(in.line, "****") != nullptr;
}

// The per-shell listing of GFPRINT in Gaussian 03 and later ("AO basis set"): a line
// "Atom C1 Shell 1 S 3 bf 1 - 1 x y z" per shell, then its primitive lines.
static int read_shell_listing(void)
{
    long at = position();
    int shells = 0;
    while (next_line()) {
        char label[16], name[8];
        int number, nprim, bf1, bf2;
        if (sscanf(in.line, " Atom %15s Shell %d %7s %d bf %d - %d", label, &number, name, &nprim,
                   &bf1, &bf2) != 6)
            break;
        const char *digits = label;
        while (*digits && !isdigit((unsigned char)*digits))
            digits++;
        AtoM *atom = atom_number(atoi(digits));
        int code = shell_code(name);
        if (!code)
            return unsupported_shell(name);
        if (!atom || nprim < 1)
            return 0;
        Shell *shell = add_shell(atom);
        if (!shell)
            return 0;
        shell->n_base = (short)code;
        if (!read_primitive_lines(shell, code, nprim))
            return 0;
        shells++;
        at = position();
    }
    seek(at);
    return shells > 0;
}

// The general-basis-input form of GFINPUT: per centre a line "n 0", shells "S 3 1.00", their
// primitive lines, and "****" after the centre.
static int read_general_basis(void)
{
    int centres = 0;
    while (next_line()) {
        int centre, zero;
        char rest[8];
        if (sscanf(in.line, "%d %d %7s", &centre, &zero, rest) != 2)
            break;
        AtoM *atom = atom_number(centre);
        if (!atom)
            return 0;
        while (1) {
            if (!next_line())
                return 0;
            if (strstr(in.line, "****"))
                break;
            char name[8];
            int nprim;
            float scale;
            if (sscanf(in.line, " %7s %d %f", name, &nprim, &scale) != 3 || nprim < 1)
                return 0;
            int code = shell_code(name);
            if (!code)
                return unsupported_shell(name);
            Shell *shell = add_shell(atom);
            if (!shell)
                return 0;
            shell->n_base = (short)code;
            shell->scale_factor = scale;
            if (!read_primitive_lines(shell, code, nprim))
                return 0;
        }
        centres++;
    }
    return centres > 0;
}

static int is_basis_line(const char *text)
{
    return (strstr(text, "General basis") || strstr(text, "Standard basis") ||
            strstr(text, "from chk")) &&
           contains_nocase(text, "basis");
}

static void free_basis(void)
{
    for (AtoM *a = actualmol->firstatom; a; a = a->next) {
        free_shell(a->firstshell);
        a->firstshell = a->actualshell = nullptr;
    }
}

static int count_basis_functions(void)
{
    int n = 0;
    for (AtoM *a = actualmol->firstatom; a; a = a->next)
        for (Shell *s = a->firstshell; s; s = s->next)
            n += shell_function_count(s->n_base);
    return n;
}

static int read_basis_listing(void)
{
    // The listing follows the basis line, before the function count of the step.
    while (next_line()) {
        if (strstr(in.line, "primitive gaussians"))
            return 0;
        if (strstr(in.line, "GAUSSIAN FUNCTIONS")) {
            seek(in.previous_line);
            return read_function_table();
        }
        if (strstr(in.line, "AO basis set in the form of general basis input"))
            return read_general_basis();
        if (strstr(in.line, "AO basis set"))
            return read_shell_listing();
    }
    return 0;
}

static int read_basis_set(void)
{
    // The orbitals shown are the last printed; the basis is the one of their job step.
    long start = position();
    state.last_orbitals_at = LONG_MAX;
    seek(0);
    while (find_string("Orbital Coefficients"))
        state.last_orbitals_at = in.previous_line;
    seek(0);
    long basis_at = -1;
    while (next_line()) {
        if (in.previous_line >= state.last_orbitals_at)
            break;
        if (is_basis_line(in.line))
            basis_at = in.previous_line;
    }
    if (basis_at < 0) {
        seek(start);
        return 0;
    }
    seek(basis_at);
    next_line();
    in.line[strcspn(in.line, "\n")] = '\0';
    log_long(in.line[0] == ' ' ? in.line + 1 : in.line);
    const char *paren = strrchr(in.line, '(');
    const char *d = paren ? strchr(paren, 'D') : nullptr;
    const char *f = d ? strchr(d, 'F') : nullptr;
    if (!d || !f || d == paren || f == d)
        return 0;
    if (d[-1] == '5')
        state.d_type = SHELL_D5;
    else if (d[-1] == '6')
        state.d_type = SHELL_D6;
    else {
        showinfobox("weird d-orbital");
        return 0;
    }
    if (f[-1] == '7')
        state.f_type = SHELL_F7;
    else if (f[-1] == '0')
        state.f_type = SHELL_F10;
    else {
        showinfobox("weird f-orbital");
        return 0;
    }
    // g and h shells are pure unless the f shells are Cartesian.
    state.g_type = state.f_type == SHELL_F7 ? SHELL_G9 : SHELL_G15;
    state.h_type = state.f_type == SHELL_F7 ? SHELL_H11 : SHELL_H21;
    if (!read_basis_listing()) {
        free_basis();
        return 0;
    }
    normalize_gaussians();
    return 1;
}

// ---- orbitals ----

// The orbital numbers and eigenvalue line of the next block; 0 at the end of the section.
static int read_block_header(int numbers[5])
{
    if (!next_line())
        return 0;
    int n = scan_orbital_numbers(in.line, numbers);
    if (n == 0)
        return 0;
    if (!next_line())
        return 0;
    // A line of symmetry labels and occupations may stand between the numbers and the values.
    state.block_labels[0] = '\0';
    if (!contains_nocase(in.line, "EIGENVALUES")) {
        copy_text(state.block_labels, sizeof state.block_labels, in.line);
        if (!next_line() || !contains_nocase(in.line, "EIGENVALUES"))
            return 0;
    }
    return n;
}

// The symmetry label of the k-th orbital of the block from its "(A1)--O" entry; "" when the
// entry has none.
static void block_label(int k, char *label, size_t size)
{
    label[0] = '\0';
    const char *p = state.block_labels;
    for (int i = 0; *p; i++) {
        while (*p == ' ' || *p == '\t')
            p++;
        const char *end = p;
        while (*end && *end != ' ' && *end != '\t' && *end != '\n' && *end != '\r')
            end++;
        if (end == p)
            return;
        if (i == k) {
            const char *close = (const char *)memchr(p, ')', (size_t)(end - p));
            if (*p == '(' && close) {
                size_t len = (size_t)(close - p - 1);
                if (len >= size)
                    len = size - 1;
                memcpy(label, p + 1, len);
                label[len] = '\0';
            }
            return;
        }
        p = end;
    }
}

static int is_coefficient_row(const char *text, int row)
{
    int number;
    return (int)strlen(text) > VALUE_COLUMN && sscanf(text, "%d", &number) == 1 && number == row;
}

// Counts the blocks and orbitals of the section from the current position and the rows of its
// first block; the position is restored.
static int count_orbitals(int *first, int *rows)
{
    long start = position();
    int count = 0;
    int numbers[5];
    *rows = 0;
    state.nblocks = 0;
    int n;
    while ((n = read_block_header(numbers)) > 0) {
        if (state.nblocks == 0)
            *first = numbers[0];
        state.nblocks++;
        count += n;
        int r = 0;
        while (next_line() && is_coefficient_row(in.line, r + 1))
            r++;
        if (state.nblocks == 1)
            *rows = r;
        else if (r != *rows)
            break;
        seek(in.previous_line);
    }
    seek(start);
    return count;
}

static int read_orbital_blocks(MolecularOrbital *orbitals, int count, int first, int rows)
{
    for (int b = 0; b < state.nblocks; b++) {
        int numbers[5];
        int n = read_block_header(numbers);
        if (n == 0)
            return 0;
        for (int k = 0; k < n; k++) {
            int index = numbers[k] - first;
            if (index < 0 || index >= count)
                return 0;
            orbitals[index].number = numbers[k];
            block_label(k, orbitals[index].type, sizeof orbitals[index].type);
            double e;
            if (get_value(in.line, VALUE_COLUMN + VALUE_WIDTH * k, VALUE_WIDTH, &e))
                orbitals[index].eigenvalue = e;
        }
        for (int i = 0; i < rows; i++) {
            if (!next_line() || !is_coefficient_row(in.line, i + 1))
                return 0;
            for (int k = 0; k < n; k++) {
                double c;
                if (!get_value(in.line, VALUE_COLUMN + VALUE_WIDTH * k, VALUE_WIDTH, &c))
                    return 0;
                orbitals[numbers[k] - first].coefficient[i] = c;
            }
        }
    }
    return 1;
}

// Gaussian prints Cartesian f functions as XXX YYY ZZZ XYY XXY XXZ XZZ YZZ YYZ XYZ and
// Cartesian g and h ones from ZZZZ, YZZZ, YYZZ on (qc/shells.h); ours run x3 y3 z3 x2y x2z
// ... Its d and spherical orders equal ours.
static void reorder_cartesian(MolecularOrbital *orbitals, int count)
{
    int offset = 0;
    for (AtoM *a = actualmol->firstatom; a; a = a->next)
        for (Shell *s = a->firstshell; s; s = s->next) {
            const int kind = s->n_base;
            if (kind == SHELL_F10 || kind == SHELL_G15 || kind == SHELL_H21) {
                int map[SHELL_MAX_FUNCTIONS];
                const int n = shell_order_from(ORDER_GAUSSIAN, kind, map);
                for (int i = 0; i < count; i++) {
                    double *c = orbitals[i].coefficient + offset;
                    double g[SHELL_MAX_FUNCTIONS];
                    memcpy(g, c, sizeof(double) * n);
                    for (int k = 0; k < n; k++)
                        c[map[k]] = g[k];
                }
            }
            offset += shell_function_count(s->n_base);
        }
}

static void basis_mismatch(void)
{
    logprint("basis set and orbitals");
    logprint("  do not match");
}

static int read_coefficients(void)
{
    Mol *mol = actualmol;
    if (!find_string("primitive gaussians"))
        return 0;
    int nbasis = 0;
    if (sscanf(in.line, "%d %*s %*s %d", &nbasis, &n_primitive_gaussians) != 2 || nbasis <= 0)
        return 0;
    log_printf("%3d basis functions", nbasis);
    log_printf("  and %3d primitive gaussians", n_primitive_gaussians);
    long long n_alpha = 0, n_beta = 0;
    // Counts beyond any molecule's (their sum must fit an int) are not taken.
    if (next_line() && sscanf(in.line, "%lld %*s %*s %lld", &n_alpha, &n_beta) == 2 &&
        n_alpha >= 0 && n_beta >= 0 && n_alpha + n_beta <= INT_MAX) {
        mol->nAlpha = (int)n_alpha;
        mol->nBeta = (int)n_beta;
        mol->nElectrons = mol->nAlpha + mol->nBeta;
        log_printf("%d alpha, %d beta electrons", mol->nAlpha, mol->nBeta);
    }
    int shells = count_basis_functions();
    mol->nBasisFunctions = shells;
    state.basis_matches = shells == nbasis;
    if (!state.basis_matches) {
        basis_mismatch();
        return 0;
    }
    if (!find_string("Orbital Coefficients"))
        return 0;
    const char *key = "Orbital Coefficients";
    if (strstr(in.line, "Alpha Molecular Orbital Coefficients")) {
        mol->alphaBeta = 1;
        key = "Alpha Molecular Orbital Coefficients";
    }
    find_last_string(key);
    int first = 1, rows = 0;
    int count = count_orbitals(&first, &rows);
    if (count <= 0)
        return 0;
    if (rows != nbasis) {
        basis_mismatch();
        return 0;
    }
    MolecularOrbital *alpha = allocOrbital(count, nbasis, WF_GAUSSIAN);
    MolecularOrbital *beta = mol->alphaBeta ? allocOrbital(count, nbasis, WF_GAUSSIAN) : nullptr;
    if (!alpha || (mol->alphaBeta && !beta)) {
        free_mo(alpha, count);
        free_mo(beta, count);
        showinfobox("can't allocate the MO-structures");
        return 0;
    }
    int ok = read_orbital_blocks(alpha, count, first, rows);
    if (ok && mol->alphaBeta) {
        int beta_first = 0, beta_rows = 0;
        ok = find_string("Beta Molecular Orbital Coefficients") &&
             count_orbitals(&beta_first, &beta_rows) == count && beta_first == first &&
             beta_rows == rows && read_orbital_blocks(beta, count, first, rows);
    }
    if (!ok) {
        free_mo(alpha, count);
        free_mo(beta, count);
        mol->alphaBeta = 0;
        return 0;
    }
    reorder_cartesian(alpha, count);
    if (beta)
        reorder_cartesian(beta, count);
    mol->alphaOrbital = alpha;
    mol->betaOrbital = beta;
    mol->nMolecularOrbitals = count;
    mol->firstOrbital = first;
    mol->lastOrbital = first + count - 1;
    return 1;
}

// ---- density matrices ----

static int is_density_header(const char *text)
{
    return contains_nocase(text, "DENSITY MATRIX.") || contains_nocase(text, "DENSITY MATRIX:");
}

// A lower-triangular matrix of nBasisFunctions rows printed in column blocks of five.
// Null at a premature end of the matrix, and after the message when memory runs out.
static float **read_trimat(const char *no_memory)
{
    int n = actualmol->nBasisFunctions;
    float **m = (float **)alloc_trimat(n, sizeof(float));
    if (!m) {
        showinfobox(no_memory);
        return nullptr;
    }
    for (int b = 0; b <= (n - 1) / 5; b++) {
        if (!next_line())
            break;
        for (int j = 5 * b; j < n; j++) {
            if (!next_line() || !is_coefficient_row(in.line, j + 1)) {
                free_trimat((void **)m);
                return nullptr;
            }
            for (int k = 0; k < 5 && 5 * b + k <= j; k++) {
                double v;
                if (!get_value(in.line, VALUE_COLUMN + VALUE_WIDTH * k, VALUE_WIDTH, &v)) {
                    free_trimat((void **)m);
                    return nullptr;
                }
                m[j][5 * b + k] = (float)v;
            }
        }
    }
    return m;
}

static int read_density_matrix(void)
{
    Mol *mol = actualmol;
    if (!state.basis_matches || mol->nBasisFunctions <= 0)
        return 0;
    do {
        if (!next_line())
            return 0;
    } while (!is_density_header(in.line));
    free_trimat((void **)mol->alphaDensity);
    free_trimat((void **)mol->betaDensity);
    mol->alphaDensity = mol->betaDensity = nullptr;
    if (!contains_nocase(in.line, "ALPHA")) {
        mol->alphaDensity = read_trimat("can't allocate density matrix");
        return mol->alphaDensity != nullptr;
    }
    mol->alphaDensity = read_trimat("can't allocate alpha density matrix");
    if (!mol->alphaDensity)
        return 0;
    do {
        if (!next_line())
            return 0;
    } while (!(is_density_header(in.line) && contains_nocase(in.line, "BETA")));
    mol->betaDensity = read_trimat("can't allocate beta density matrix");
    return mol->betaDensity != nullptr;
}

// ---- frequencies ----

static int is_section_end(const char *text)
{
    return strstr(text, "Thermochemistry") || strstr(text, "Harmonic frequencies");
}

static int is_mode_header(const char *text)
{
    char a[8], b[8], x[8];
    return sscanf(text, "%7s %7s %7s", a, b, x) == 3 && strcmp(a, "Atom") == 0 &&
           strcmp(b, "AN") == 0 && strcmp(x, "X") == 0;
}

static int read_frequencies(void)
{
    Mol *mol = actualmol;
    seek(0);
    if (!find_string("Harmonic frequencies (cm**-1)"))
        return 0;
    // A high-precision block comes first in some jobs; the usual block follows it.
    long header = position();
    for (int i = 0; i < 6 && next_line(); i++)
        if (strstr(in.line, " Frequencies ---")) {
            if (!find_string("Harmonic frequencies (cm**-1)"))
                return 0;
            header = position();
            break;
        }
    seek(header);
    int lines = 0;
    while (next_line() && !is_section_end(in.line))
        if (strstr(in.line, " Frequencies -- "))
            lines++;
    seek(header);
    if (lines == 0 || mol->natoms <= 0)
        return 0;
    if (!alloc_modes(mol, lines * 3)) {
        showinfobox("can't realloc vibrational frequency");
        return 0;
    }
    for (int l = 0; l < lines; l++) {
        if (!find_string(" Frequencies -- "))
            return 0;
        float f[3];
        const char *values = strlen(in.line) > 16 ? in.line + 16 : "";
        int n = sscanf(values, "%f %f %f", &f[0], &f[1], &f[2]);
        if (n <= 0)
            return 0;
        long after = position();
        char labels[3][5] = {"", "", ""};
        seek(in.preprevious);
        if (next_line())
            sscanf(in.line, "%4s %4s %4s", labels[0], labels[1], labels[2]);
        seek(after);
        Vibration *v = mol->vibration + mol->n_frequencies;
        for (int k = 0; k < n; k++) {
            if (!add_mode(mol, f[k])) {
                showinfobox("can't allocate vibration");
                return 0;
            }
            copy_text(v[k].type, sizeof v[k].type, labels[k]);
        }
        int found = 0;
        for (int i = 0; i < 12 && next_line(); i++) {
            if (is_mode_header(in.line)) {
                found = 1;
                break;
            }
            float a[3];
            if (strncmp(in.line, " IR Inten    --", 15) == 0 &&
                sscanf(in.line + 15, "%f %f %f", &a[0], &a[1], &a[2]) == n) {
                for (int k = 0; k < n; k++)
                    v[k].ir_intensity = std::isfinite(a[k]) ? a[k] : 0.0f;
                mol->ir_intensities = 1;
            }
        }
        if (!found)
            return 0;
        for (int a = 0; a < mol->natoms; a++) {
            float d[9] = {0};
            if (!next_line())
                return 0;
            sscanf(in.line, "%*d %*d %f %f %f %f %f %f %f %f %f", &d[0], &d[1], &d[2], &d[3], &d[4],
                   &d[5], &d[6], &d[7], &d[8]);
            for (int k = 0; k < n; k++) {
                v[k].coord[a].x = d[3 * k];
                v[k].coord[a].y = d[3 * k + 1];
                v[k].coord[a].z = d[3 * k + 2];
            }
        }
    }
    return 1;
}

// ---- dipole ----

static int read_dipole(void)
{
    Mol *mol = actualmol;
    if (!find_last_string("Dipole moment") || !next_line())
        return 0;
    float x, y, z;
    if (sscanf(in.line, "%*s %f %*s %f %*s %f", &x, &y, &z) != 3)
        return 0;
    return set_dipole(mol, x, y, z);
}

// ---- the reader ----

static void log_advice(void)
{
    static const char *const advice[] = {"",
                                         "for visualizing orbitals",
                                         "and densities, you must",
                                         "run the GAUSSIAN-job",
                                         "with the keywords",
                                         "GFPRINT,",
                                         "  POP = FULL or POP = REGULAR",
                                         ""};
    for (const char *text : advice)
        logprint(text);
}

// The route section: the line after a "----" rule that starts with "#", with the lines that
// continue it up to the closing rule. 0 when the file has none.
static int read_route(void)
{
    seek(0);
    while (find_string("----")) {
        if (!next_line())
            return 0;
        if (in.line[0] && in.line[1] == '#') {
            long after = position();
            std::string route(in.line + 1);
            while (next_line() && !strstr(in.line, "----"))
                route += in.line + 1;
            std::string text;
            for (char c : route)
                if (c != '\n')
                    text += c;
            all_uppercase(&text[0]);
            log_long(text.c_str());
            if (!(text.find("GFPRINT") != std::string::npos ||
                  text.find("GFINPUT") != std::string::npos) ||
                text.find("POP") == std::string::npos)
                state.advice_due = 1; // given at the end, unless orbitals were read after all
            seek(after);
            return 1;
        }
        seek(in.previous_line);
    }
    return 0;
}

static void read_title(void)
{
    if (find_string("-\n") && find_string("-\n") && next_line()) {
        logprint("title:");
        char *p = in.line;
        while (*p == ' ')
            p++;
        p[strcspn(p, "\n")] = '\0';
        log_long(p);
    } else {
        logprint("can't read the title");
    }
    update_logs();
}

static void read_gauss_body(const char *file)
{
    char text[ORVALIS_PATH_MAX + 64];
    state.file = file;
    if (!find_string("Gaussian")) {
        show_with_path("%s is not a Gaussian output file", file);
        return;
    }
    state.advice_due = 0;
    if (find_string("Gaussian 98")) {
        flagG98 = 1;
        logprint("G98");
    } else {
        flagG98 = 0;
    }
    seek(0);
    Mol *before_read = actualmol;
    if (!read_atomic_coordinates(file)) {
        showinfobox("can't read the atomic coordinates");
        // A reader never leaves a half-built molecule in the list.
        if (actualmol && actualmol != before_read)
            free_mol(actualmol);
        return;
    }
    Mol *mol = actualmol;
    if (mol->natoms == 0) {
        snprintf(text, sizeof text, "No atoms in\n%s !", file);
        showinfobox(text);
        free_mol(mol);
        return;
    }
    finish_new_molecule(file);

    if (!read_atomic_charges()) {
        logprint("unable to read");
        logprint("the atomic charges");
        update_logs();
        mol->charges = 0;
    }
    if (!read_route())
        return;
    read_title();

    long before = position();
    if (!read_charge()) {
        logprint("can't read the charge");
        logprint("  and multiplicity");
        seek(before);
    }
    before = position();
    state.basis_matches = 0;
    if (!read_basis_set()) {
        logprint("can't read the basis-set");
        seek(before);
    } else {
        before = position();
        if (!read_coefficients()) {
            logprint("can't read");
            logprint("  the MO-coefficients");
            seek(before);
        }
        computeOccupations(mol);
        check_normalisation(mol, file, "Gaussian file");
        before = position();
        if (!read_density_matrix()) {
            logprint("can't read");
            logprint("  the density matrix");
            seek(before);
        }
    }
    free_frequencies();
    if (read_frequencies())
        logprint("frequencies present");
    seek(0);
    if (read_dipole())
        logprint("dipole moment present");
    if (state.advice_due && !(mol->alphaOrbital && mol->nMolecularOrbitals > 0))
        log_advice();
    // " SCF Done:  E(RHF) =  -76.0266327341     A.U. after   10 cycles": the last one.
    seek(0);
    const char *done = find_last_string("SCF Done:");
    const char *equals = done ? strchr(done, '=') : nullptr;
    double energy;
    if (equals && sscanf(equals + 1, "%lf", &energy) == 1 && std::isfinite(energy)) {
        actualmol->scf_energy = energy;
        actualmol->has_energy = 1;
    }
}

void read_gauss(const char *file)
{
    if (read_with(&in, file, "Can't open %s", read_gauss_body) > 0)
        update_logs();
}
