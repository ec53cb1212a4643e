// io/gamess.C: GAMESS (US) and Firefly output files. The basis set is listed once per atom
// label and kept in Amoss_basis records; atoms with the same label share one shell list, which
// the records own. Coefficients of the listing are already contracted to unit norm, so they are
// only brought to the primitive normalisation of our reference components (s, x, xy, xyz).
// Orbital coefficients run over the Cartesian functions even when the run keeps spherical ones.
#include "io/gamess.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/alloc.h"
#include "core/bonds.h"
#include "core/log.h"
#include "core/orvalis.h"
#include "core/units.h"
#include "core/view_hooks.h"
#include "io/linereader.h"
#include "io/trajectory.h"
#include "qc/basis.h"
#include "qc/overlap.h"

static LineReader in;
// The read in progress.
static struct GamessState {
    // Where the geometry the molecule shows is printed: orbitals printed before it belong to an
    // earlier geometry of the run.
    long geometry_at = 0;
} reading;

void reset_gamess_state(void) { reading = GamessState(); }

// Columns of the fixed layouts: the coefficients of an orbital row, the displacements of a
// normal-mode row and the axis letter before them.
static const int COEFFICIENT_COLUMN = 16;
static const int MODE_AXIS_COLUMN = 19;
static const int MODE_VALUE_COLUMN = 20;
static const int MAX_BLOCK = 10; // orbitals per block, normally five

// Lines end in "\n" also where the file was written with "\r\n".
static char *next_line(void) { return read_text_line(&in); }

static char *find_string(const char *pattern) { return find_text_line(&in, pattern); }

// The last line from here on that contains `pattern`; the position is after it. Null, with the
// position unchanged, when there is none.
static char *find_last_string(const char *pattern) { return find_last_text_line(&in, pattern); }
static long position(void) { return tell_reader(&in); }
static void seek(long offset) { seek_reader(&in, offset); }

static int scan_values(const char *text, double *values, int max)
{
    return read_numbers(text, values, max);
}

// The integer after the "=" of a count line ("NUMBER OF ELECTRONS    =   10"); 0 when none.
static int value_after_equals(const char *text, int *value)
{
    const char *eq = strchr(text, '=');
    double v;
    if (!eq || scan_values(eq + 1, &v, 1) != 1 || v != floor(v) || fabs(v) > INT_MAX / 2)
        return 0;
    *value = (int)v;
    return 1;
}

// ---- basis set ----

// A primitive line of the basis listing: shell number, letter, primitive number, exponent and
// coefficients. Newer listings put the coefficient of the normalised primitive in parentheses
// after each value; those are counted and left out.
struct PrimitiveLine {
    char letter[8];
    double exponent;
    double coeff[2];
    int ncoeff;
    int bracketed;
};

static int split_primitive_line(const char *text, PrimitiveLine *p)
{
    char copy[sizeof in.line];
    size_t n = 0;
    p->bracketed = 0;
    for (const char *c = text; *c && n + 1 < sizeof copy; c++) {
        if (*c == '(') {
            p->bracketed++;
            while (*c && *c != ')')
                c++;
            if (!*c)
                break;
            copy[n++] = ' ';
        } else {
            copy[n++] = *c;
        }
    }
    copy[n] = '\0';
    int shell, primitive, used = 0;
    if (sscanf(copy, "%d %7s %d%n", &shell, p->letter, &primitive, &used) != 3)
        return 0;
    for (const char *c = p->letter; *c; c++)
        if (!isalpha((unsigned char)*c))
            return 0;
    double v[3];
    int k = scan_values(copy + used, v, 3);
    if (k < 2)
        return 0;
    p->exponent = v[0];
    p->ncoeff = k - 1;
    p->coeff[0] = v[1];
    p->coeff[1] = k > 2 ? v[2] : 0.0;
    return 1;
}

// The shell kind of a letter of the listing; 0 for letters we cannot represent (above h).
static int letter_code(const char *letter)
{
    static const struct {
        const char *letter;
        int code;
    } codes[] = {{"S", SHELL_S},   {"P", SHELL_P},   {"L", SHELL_SP}, {"D", SHELL_D6},
                 {"F", SHELL_F10}, {"G", SHELL_G15}, {"H", SHELL_H21}};
    for (const auto &c : codes)
        if (strcmp(letter, c.letter) == 0)
            return c.code;
    return 0;
}

static int cannot_read_primitives(void)
{
    logprint("can't read");
    logprint("   gaussian primitives");
    return 0;
}

// Stores one primitive. The older listing gives coefficients of normalised primitives, so the
// primitive normalisation of the reference component is applied; the newer one gives them with
// the normalisation of the x^l component applied already, which is sqrt((2l-1)!!) (sqrt 3 for d,
// sqrt 15 for f, sqrt 105 for g, sqrt 945 for h) smaller than that of xy, xyz and their like.
static int store_primitive(Shell *shell, int code, int newer, double exponent, double c, double c2)
{
    if (!(exponent > 0.0))
        return 0;
    Gauss *g = add_gauss(shell);
    if (!g)
        return 0;
    g->exponent = exponent;
    switch (code) {
        case SHELL_S:
            g->coeff = newer ? c : c * gauss_norm_s(exponent);
            break;
        case SHELL_P:
            g->coeff = newer ? c : c * gauss_norm_p(exponent);
            break;
        case SHELL_SP:
            g->coeff = newer ? c : c * gauss_norm_s(exponent);
            g->coeff2 = newer ? c2 : c2 * gauss_norm_p(exponent);
            break;
        case SHELL_D6:
            g->coeff = newer ? c * 1.7320508 : c * gauss_norm_d(exponent);
            break;
        case SHELL_F10:
            g->coeff = newer ? c * 3.8729833 : c * gauss_norm_f(exponent);
            break;
        case SHELL_G15:
            g->coeff = newer ? c * 10.246950766 : c * gauss_norm(4, exponent);
            break;
        default:
            g->coeff = newer ? c * 30.740852297 : c * gauss_norm(5, exponent);
            break;
    }
    shell->n_base = (short)code;
    return std::isfinite(g->coeff) && std::isfinite(g->coeff2);
}

// The primitive lines of one shell from its first line on, up to the blank line after them.
static int read_shell(Amoss_basis *basis, const PrimitiveLine *first, int *newer)
{
    int code = letter_code(first->letter);
    if (code == 0)
        return cannot_read_primitives();
    Shell *shell = add_shell_to_amoss(basis);
    if (!shell)
        return 0;
    PrimitiveLine p = *first;
    while (1) {
        if (p.bracketed)
            *newer = 1;
        if (strcmp(p.letter, first->letter) != 0)
            return cannot_read_primitives();
        if (code == SHELL_SP && p.ncoeff < 2) {
            // A long line of the newer listing wraps the p coefficient onto the next line.
            double v;
            if (!*newer || !next_line())
                return cannot_read_primitives();
            PrimitiveLine wrapped;
            if (split_primitive_line(in.line, &wrapped) || scan_values(in.line, &v, 1) != 1)
                return cannot_read_primitives();
            p.coeff[1] = v;
        }
        if (!store_primitive(shell, code, *newer, p.exponent, p.coeff[0], p.coeff[1]))
            return cannot_read_primitives();
        if (!next_line())
            return 0;
        if (is_blank(in.line))
            return 1;
        if (!split_primitive_line(in.line, &p))
            return cannot_read_primitives();
    }
}

static int read_basis_set(Mol *mol)
{
    if (!find_string("ATOMIC BASIS SET") || !find_string("CONTRACTED PRIMITIVE FUNCTIONS") ||
        !find_string("CONTRACTION COEFFICIENT") || !next_line())
        return 0;
    Amoss_basis *basis = nullptr;
    int newer = 0;
    while (1) {
        if (!next_line())
            return 0;
        if (strstr(in.line, "TOTAL NUMBER OF"))
            break;
        if (is_blank(in.line))
            continue;
        if (strlen(in.line) <= 15) {
            basis = add_amoss(mol);
            if (!basis)
                return 0;
            sscanf(in.line, "%20s", basis->basis);
            continue;
        }
        PrimitiveLine first;
        if (!basis || !split_primitive_line(in.line, &first))
            break;
        if (!read_shell(basis, &first, &newer))
            return 0;
    }
    for (Amoss_basis *b = mol->firstamoss; b; b = b->next)
        if (b->firstshell)
            return 1;
    return 0;
}

// The shell list of the basis listed under `label`; null when the listing has no such label.
static Shell *get_basis(const char *label)
{
    for (Amoss_basis *b = actualmol->firstamoss; b; b = b->next)
        if (strcmp(b->basis, label) == 0)
            return b->firstshell;
    return nullptr;
}

// ---- geometry ----

static int scan_atom_row(const char *text, int numbered, char label[21], float *znuc, float xyz[3])
{
    int n = numbered ? sscanf(text, "%*d%20s %f %f %f %f", label, znuc, &xyz[0], &xyz[1], &xyz[2])
                     : sscanf(text, "%20s %f %f %f %f", label, znuc, &xyz[0], &xyz[1], &xyz[2]);
    return n == 5 && std::isfinite(*znuc) && std::isfinite(xyz[0]) && std::isfinite(xyz[1]) &&
           std::isfinite(xyz[2]);
}

// One "COORDINATES OF ALL ATOMS ARE (ANGS)" table, the position just after its header, as a
// trajectory step; the position is restored. The atom count of the first step holds for all.
static int addGMTrajectoryStep(void)
{
    long header = position();
    int natoms = trajectory_step_atoms();
    if (natoms == 0) {
        if (!next_line() || !next_line())
            return 0;
        while (next_line() && !is_blank(in.line))
            natoms++;
        seek(header);
    }
    Vector *step = add_trajectory_step(natoms);
    if (!step) {
        fprintf(stderr, "read_gamess: can't add a trajectory step\n");
        seek(header);
        return 0;
    }
    int stored = 0;
    if (next_line() && next_line()) {
        float x, y, z;
        while (stored < natoms && next_line() && !is_blank(in.line) &&
               sscanf(in.line, "%*s %*f %f %f %f", &x, &y, &z) == 3 && std::isfinite(x) &&
               std::isfinite(y) && std::isfinite(z)) {
            step[stored++] = Vector{x, y, z};
        }
    }
    seek(header);
    return keep_trajectory_step(stored, natoms);
}

// Whether the run visits geometries of its own (optimisations, IRCs, scans): only then are its
// Angstrom tables a trajectory. Other runs print displaced geometries there (a numerical
// gradient or hessian), and their geometry is the input one. 1 too when no RUNTYP is printed.
static int run_visits_geometries(void)
{
    static const char *const visiting[] = {"OPTIMIZE", "SADPOINT", "IRC",     "SURFACE",
                                           "TRUDGE",   "MEX",      "CONICAL", "GLOBOP"};
    seek(0);
    while (find_string("RUNTYP=")) {
        if (strstr(in.line, "INPUT CARD>"))
            continue; // an echoed input line, maybe a comment
        char word[32];
        if (sscanf(strstr(in.line, "RUNTYP=") + 7, "%31[A-Z]", word) != 1)
            return 1;
        for (const char *v : visiting)
            if (strcmp(word, v) == 0)
                return 1;
        return 0;
    }
    return 1;
}

static int read_atomic_coordinates(Mol *mol)
{
    const int visiting = run_visits_geometries();
    begin_trajectory();
    seek(0);
    long bohr = -1, bohr_header = 0;
    if (find_last_string("COORDINATES (BOHR)")) {
        bohr = position();
        bohr_header = in.previous_line;
    }
    // An optimisation prints its input in bohr and then every geometry it visits in Angstrom:
    // those tables are the trajectory, and the last of them is the geometry of the orbitals.
    seek(bohr >= 0 ? bohr : 0);
    long angs = -1;
    int adding = 1;
    while ((visiting || bohr < 0) && find_string("COORDINATES OF ALL ATOMS ARE (ANGS)")) {
        angs = position();
        reading.geometry_at = in.previous_line;
        if (adding && !addGMTrajectoryStep())
            adding = 0;
        seek(angs);
    }
    float scale = 1.0f;
    int numbered = 0;
    if (angs >= 0) {
        seek(angs);
        if (!next_line() || !next_line())
            return 0;
    } else if (bohr >= 0) {
        scale = BOHR_TO_ANGSTROM_F;
        seek(bohr);
        reading.geometry_at = bohr_header;
        if (!next_line())
            return 0;
        if (!strstr(in.line, "CHARGE         X                   Y ")) {
            seek(bohr);
            if (!find_string("ATOM     ZNUC       X             Y") || !next_line() || !next_line())
                return 0;
            numbered = 1;
        }
    } else {
        return 0;
    }
    int with_basis = mol->firstamoss != nullptr;
    while (1) {
        if (!next_line())
            return 0;
        char label[21];
        float znuc, xyz[3];
        if (!scan_atom_row(in.line, numbered, label, &znuc, xyz))
            break;
        if (znuc < 0.0f || znuc >= (float)N_ELEMENTS)
            return 0;
        AtoM *atom = add_atom((int)znuc, xyz[0] * scale, xyz[1] * scale, xyz[2] * scale);
        if (with_basis) {
            atom->firstshell = get_basis(label);
            if (!atom->firstshell)
                return 0;
            atom->actualshell = atom->firstshell;
            while (atom->actualshell->next)
                atom->actualshell = atom->actualshell->next;
        }
    }
    attach_trajectory(mol);
    return 1;
}

// ---- charge and spin ----

static void read_charge_and_multiplicity(Mol *mol)
{
    int value;
    seek(0);
    if (find_string("CHARGE OF MOLECULE") && value_after_equals(in.line, &value))
        mol->charge = (float)value;
    seek(0);
    if (find_string("SPIN MULTIPLICITY") && value_after_equals(in.line, &value) && value > 0)
        mol->multiplicity = value;
}

// ---- orbitals ----

// The orbital numbers above a block: integers alone on their line, at most ten. 0 otherwise.
static int scan_orbital_numbers(const char *text, int numbers[MAX_BLOCK])
{
    return read_orbital_numbers(text, numbers, MAX_BLOCK);
}

// Row `row` (from 1) of a block: the row number, labels, then `n` coefficients from the fixed
// column.
static int scan_coefficient_row(const char *text, int row, int n, double *values)
{
    char *end;
    long number = strtol(text, &end, 10);
    if (end == text || number != row || strlen(text) <= (size_t)COEFFICIENT_COLUMN)
        return 0;
    return scan_values(text + COEFFICIENT_COLUMN, values, n) == n;
}

// The blocks of one orbital set from the current position: `rows` coefficients per orbital and
// at most `max` orbitals, numbered from 1 on. With `orbitals` null the blocks are only checked.
// Returns the orbitals of the complete blocks; the position is after the last of them.
static int read_orbital_set(MolecularOrbital *orbitals, int max, int rows)
{
    int count = 0;
    while (count < max) {
        long block = position();
        int numbers[MAX_BLOCK];
        int n = 0;
        // A rule may stand under the header of the set; blank lines separate the blocks.
        for (int skipped = 0; skipped < 6 && next_line(); skipped++) {
            if (is_blank(in.line))
                continue;
            n = scan_orbital_numbers(in.line, numbers);
            if (n > 0 || count > 0)
                break;
        }
        int ok = n > 0 && count + n <= max;
        for (int k = 0; ok && k < n; k++)
            ok = numbers[k] == count + 1 + k;
        double energies[MAX_BLOCK];
        ok = ok && next_line() && scan_values(in.line, energies, n) == n;
        // Then the symmetry labels, which runs without symmetry may leave out.
        long labels = position();
        ok = ok && next_line();
        double values[MAX_BLOCK];
        if (ok && scan_coefficient_row(in.line, 1, n, values))
            seek(labels);
        for (int i = 0; ok && i < rows; i++) {
            ok = next_line() && scan_coefficient_row(in.line, i + 1, n, values);
            if (ok && orbitals)
                for (int k = 0; k < n; k++)
                    orbitals[count + k].coefficient[i] = values[k];
        }
        if (!ok) {
            seek(block);
            break;
        }
        if (orbitals)
            for (int k = 0; k < n; k++) {
                orbitals[count + k].number = count + k + 1;
                orbitals[count + k].eigenvalue = energies[k];
            }
        count += n;
    }
    return count;
}

// Checks and then reads one orbital set from the current position; null when it holds no
// complete block or memory runs out ("can't allocate the MO-structures" logged).
static MolecularOrbital *read_set(int max, int rows, int *count)
{
    long start = position();
    *count = read_orbital_set(nullptr, max, rows);
    if (*count == 0)
        return nullptr;
    MolecularOrbital *orbitals = allocOrbital(*count, rows, WF_GAMESS);
    if (!orbitals) {
        log_long("can't allocate the MO-structures");
        return nullptr;
    }
    seek(start);
    read_orbital_set(orbitals, *count, rows);
    return orbitals;
}

static int shell_functions(const Mol *mol)
{
    int n = 0;
    for (AtoM *a = mol->firstatom; a; a = a->next)
        for (Shell *s = a->firstshell; s; s = s->next)
            n += shell_function_count(s->n_base);
    return n;
}

// The basis size and the occupied-orbital counts the run prints before its iterations.
static int read_counts(Mol *mol, int *nbasis)
{
    seek(0);
    if (!find_string("TOTAL NUMBER OF BASIS FUNCTIONS")) {
        seek(0);
        if (!find_string("NUMBER OF CARTESIAN GAUSSIAN BASIS FUNCTIONS"))
            return 0;
    }
    int alpha, beta;
    if (!value_after_equals(in.line, nbasis) ||
        !find_string("NUMBER OF OCCUPIED ORBITALS (ALPHA)") ||
        !value_after_equals(in.line, &alpha) ||
        !find_string("NUMBER OF OCCUPIED ORBITALS (BETA )") || !value_after_equals(in.line, &beta))
        return 0;
    if (*nbasis <= 0 || alpha < 0 || beta < 0 || alpha > *nbasis || beta > *nbasis)
        return 0;
    mol->nAlpha = alpha;
    mol->nBeta = beta;
    mol->nElectrons = alpha + beta;
    if (mol->multiplicity <= 0)
        mol->multiplicity = abs(alpha - beta) + 1;
    return 1;
}

static int read_eigenvectors(Mol *mol)
{
    int nbasis;
    if (!read_counts(mol, &nbasis))
        return 0;
    if (mol->firstamoss && shell_functions(mol) != nbasis) {
        logprint("basis set and orbitals");
        logprint("  do not match");
        return 0;
    }
    mol->nBasisFunctions = nbasis;
    // The final orbitals of an optimisation come under headers of their own.
    const char *orbitals_key = "EIGENVECTORS", *alpha_key = "----- ALPHA SET -----",
               *beta_key = "----- BETA SET -----";
    int final = find_string("EQUILIBRIUM GEOMETRY LOCATED") != nullptr;
    if (final) {
        // An open-shell run whose final orbitals lack their own set headers: its sets are
        // looked for under the usual headers, and the geometry check below keeps those of an
        // earlier geometry out.
        seek(0);
        if (!find_string("**** ALPHA SET ****")) {
            seek(0);
            final = find_string("----- ALPHA SET -----") == nullptr;
        }
    }
    if (final) {
        orbitals_key = "MOLECULAR ORBITALS\n";
        alpha_key = "**** ALPHA SET ****";
        beta_key = "**** BETA SET ****";
    }
    seek(0);
    int unrestricted = find_string(alpha_key) != nullptr;
    seek(0);
    if (!find_last_string(unrestricted ? alpha_key : orbitals_key)) {
        if (unrestricted || !find_last_string(" ORBITALS\n"))
            return 0;
    }
    if (in.previous_line < reading.geometry_at) {
        logprint("no orbitals printed for");
        logprint("  the last geometry");
        return 0;
    }
    if (unrestricted && !final && !find_string(orbitals_key))
        return 0;
    int count = 0;
    MolecularOrbital *alpha = read_set(nbasis, nbasis, &count);
    if (!alpha)
        return 0;
    MolecularOrbital *beta = nullptr;
    if (unrestricted) {
        int nbeta = 0;
        if (find_string(beta_key) && (final || find_string(orbitals_key)))
            beta = read_set(count, nbasis, &nbeta);
        if (!beta) {
            free_mo(alpha, count);
            return 0;
        }
        // Both sets must hold the same orbitals, one count serving both.
        if (nbeta < count) {
            alpha = reallocOrbital(alpha, nbeta, count);
            count = nbeta;
            if (!alpha) {
                free_mo(beta, nbeta);
                return 0;
            }
        }
    }
    set_orbitals(mol, alpha, beta, count, unrestricted);
    log_printf("%d orbitals of %d functions", count, nbasis);
    return 1;
}

// ---- Mulliken charges ----

static int read_charge(Mol *mol)
{
    seek(0);
    if (!find_last_string("TOTAL MULLIKEN AND LOWDIN ATOMIC POPULATIONS") || !next_line())
        return 0;
    for (AtoM *a = mol->firstatom; a; a = a->next) {
        // Some versions print each atom twice, first without the charge columns.
        double v[4];
        int n = 0;
        for (int tries = 0; tries < 2 && n != 4; tries++) {
            int label_end = 0;
            if (!next_line() || sscanf(in.line, "%*d %*s%n", &label_end) != 0 || label_end == 0)
                return 0;
            n = scan_values(in.line + label_end, v, 4);
            if (n != 2 && n != 4)
                return 0;
        }
        if (n != 4)
            return 0;
        a->charge = (float)v[1];
    }
    mol->charges = 1;
    return 1;
}

// ---- normal modes ----

#define DEBYE2_AMU_A2_TO_KM_MOL 42.2561

static int read_frequencies(Mol *mol)
{
    seek(0);
    // A run that computes several Hessians prints the modes of the last geometry last.
    if (!find_last_string("FREQUENCIES IN CM**-1"))
        return 0;
    long header = position();
    int lines = 0;
    while (find_string(" FREQUENCY: "))
        lines++;
    seek(header);
    if (lines == 0 || mol->natoms <= 0)
        return 0;
    if (!alloc_modes(mol, lines * 5)) {
        logprint("can't realloc");
        logprint("   vibrational frequency");
        return 0;
    }
    for (int l = 0; l < lines; l++) {
        if (!find_string(" FREQUENCY: "))
            return 0;
        // Imaginary frequencies carry an "I": their magnitude is read.
        for (char *c = in.line; *c; c++)
            if (*c == 'I')
                *c = ' ';
        double f[5];
        int n = scan_values(strchr(in.line, ':') + 1, f, 5);
        if (n == 0)
            return 0;
        Vibration *v = mol->vibration + mol->n_frequencies;
        for (int k = 0; k < n; k++)
            if (!add_mode(mol, (float)f[k])) {
                logprint("can't allocate vibration");
                return 0;
            }
        // Reduced masses, intensities and the like up to a blank line, then the atoms.
        int rule = 0;
        for (int i = 0; i < 8 && !rule; i++) {
            rule = next_line() && is_blank(in.line);
            // Debye^2 / (amu Angstrom^2) in the file, km/mol kept.
            const char *colon = strchr(in.line, ':');
            double a[5];
            if (!rule && colon && strstr(in.line, "IR INTENSITY") &&
                scan_values(colon + 1, a, n) == n) {
                for (int k = 0; k < n; k++)
                    v[k].ir_intensity =
                        std::isfinite(a[k]) ? (float)(a[k] * DEBYE2_AMU_A2_TO_KM_MOL) : 0.0f;
                mol->ir_intensities = 1;
            }
        }
        if (!rule)
            return 0;
        for (int a = 0; a < mol->natoms; a++)
            for (int axis = 0; axis < 3; axis++) {
                double d[5];
                if (!next_line() || strlen(in.line) <= (size_t)MODE_VALUE_COLUMN ||
                    in.line[MODE_AXIS_COLUMN] != "XYZ"[axis] ||
                    scan_values(in.line + MODE_VALUE_COLUMN, d, n) != n)
                    return 0;
                for (int k = 0; k < n; k++) {
                    float *c = &v[k].coord[a].x;
                    c[axis] = (float)d[k];
                }
            }
    }
    return 1;
}

// ---- dipole moment ----

static int read_dipole(Mol *mol)
{
    seek(0);
    if (!find_last_string("(DEBYE)") || !next_line())
        return 0;
    double d[3];
    if (scan_values(in.line, d, 3) != 3)
        return 0;
    return set_dipole(mol, (float)d[0], (float)d[1], (float)d[2]);
}

// ---- the reader ----

// GAMESS lists Cartesian h functions as XXXXX YYYYY ZZZZZ XXXXY ...; ours run x5 x4y x4z ...
// (its d, f and g orders are ours).
static void reorder_h_functions(Mol *mol)
{
    int map[SHELL_MAX_FUNCTIONS];
    const int n = shell_order_from(ORDER_GAMESS, SHELL_H21, map);
    int offset = 0;
    for (AtoM *a = mol->firstatom; a; a = a->next)
        for (Shell *s = a->firstshell; s; s = s->next) {
            if (s->n_base == SHELL_H21 && offset + n <= mol->nBasisFunctions)
                for (int spin = 0; spin < 2; spin++) {
                    MolecularOrbital *set = spin ? mol->betaOrbital : mol->alphaOrbital;
                    for (int i = 0; set && i < mol->nMolecularOrbitals; i++) {
                        double *c = set[i].coefficient + offset, g[SHELL_MAX_FUNCTIONS];
                        if (!set[i].coefficient)
                            continue;
                        memcpy(g, c, sizeof(double) * n);
                        for (int k = 0; k < n; k++)
                            c[map[k]] = g[k];
                    }
                }
            offset += shell_function_count(s->n_base);
        }
}

static void read_gamess_body(const char *file)
{
    if (!find_string("GAMESS")) {
        show_with_path("%s is not a GAMESS (US) output file", file);
        return;
    }
    seek(0);
    reading.geometry_at = 0;
    Mol *mol = add_mol(file);
    if (!read_basis_set(mol)) {
        free_amoss(mol->firstamoss);
        mol->firstamoss = nullptr;
        showinfobox("Can't read the basis-set!");
    }
    seek(0);
    if (!read_atomic_coordinates(mol)) {
        showinfobox("Can't read the atomic coordinates!");
        free_dyna();
        free_mol(mol);
        return;
    }
    if (mol->natoms == 0)
        free_dyna(); // the steps belong to no molecule
    if (free_if_empty(mol, "No atoms in %s!", file))
        return;
    finish_new_molecule(file);

    read_charge_and_multiplicity(mol);
    if (!read_eigenvectors(mol))
        logprint("can't read the eigenvalues!");
    else
        reorder_h_functions(mol);
    computeOccupations(mol);
    check_normalisation(mol, file, "GAMESS file");
    if (mol->multiplicity > 0 || mol->nElectrons > 0)
        log_printf("charge: %3.1f, multiplicity: %2d", mol->charge, mol->multiplicity);
    if (!read_charge(mol)) {
        for (AtoM *a = mol->firstatom; a; a = a->next)
            a->charge = 0.0f;
        logprint("unable to read");
        logprint("   the atomic charges!");
        mol->charges = 0;
    }
    if (read_frequencies(mol)) {
        logprint("frequencies present");
    } else if (mol->vibration) {
        // Modes cut short would show as motions that are not in the file.
        free_frequencies();
    }
    if (read_dipole(mol))
        logprint("dipole moment present");
    // " FINAL RHF ENERGY IS      -37.2322678015 AFTER   8 ITERATIONS": the last one.
    seek(0);
    for (const char *line; (line = find_string(" ENERGY IS"));) {
        const char *is = strstr(line, " ENERGY IS");
        double energy;
        while (*line == ' ')
            line++;
        if (strncmp(line, "FINAL ", 6) == 0 && sscanf(is + 10, "%lf", &energy) == 1 &&
            std::isfinite(energy)) {
            mol->scf_energy = energy;
            mol->has_energy = 1;
        }
    }
}

void read_gamess(const char *file)
{
    if (read_with(&in, file, "Can't open file\n%s !", read_gamess_body) > 0)
        update_logs();
}
