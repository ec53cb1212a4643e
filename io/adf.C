// io/adf.C: ADF output files. The geometry comes from the input table, or from the Cartesian
// blocks of an optimisation (each one a trajectory step); the orbital energies are printed per
// irreducible representation, and a level of a degenerate representation stands for one orbital
// per subspecies, each with its share of the occupation. Unrestricted runs print the table once
// per spin, under a "***** SPIN 1" or "***** SPIN 2" banner that other tables use as well.
#include "io/adf.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/alloc.h"
#include "core/bonds.h"
#include "core/element.h"
#include "core/list.h"
#include "core/log.h"
#include "core/view_hooks.h"
#include "io/dispatch.h"
#include "io/linereader.h"
#include "io/trajectory.h"
#include "qc/adfgrid.h"

static LineReader in;
// The read in progress.
static struct AdfState {
    // Where the table of the molecule's geometry begins: a run prints the tables of its atom
    // fragments before it, and those belong to other molecules.
    long geometry_at = 0;
} reading;

static const char *ENERGY_HEADER = "Orbital Energies, per Irrep and Spin:";
static const size_t REPRESENTATION_LINE = 16; // shorter lines of the energy table name an irrep
static const int MAX_SUBSPECIES = 128;        // more than a 256-character line can list
static const float MAX_OCCUPATION = 1.0e6f;

void reset_adf_globals(void)
{
    tape21file[0] = '\0';
    reading = AdfState();
}

// Lines end in "\n" also where the file was written with "\r\n".
static char *next_line(void) { return read_text_line(&in); }

static char *find_string(const char *pattern) { return find_text_line(&in, pattern); }

// The last line from here on that contains `pattern`; the position is after it. Null, with the
// position unchanged, when there is none.
static char *find_last_string(const char *pattern) { return find_last_text_line(&in, pattern); }
static long position(void) { return tell_reader(&in); }
static void seek(long offset) { seek_reader(&in, offset); }

static int skip_lines(int n)
{
    for (int i = 0; i < n; i++)
        if (!next_line())
            return 0;
    return 1;
}

int isEmpty(const char *text) { return is_blank(text); }

static int finite3(float x, float y, float z)
{
    return std::isfinite(x) && std::isfinite(y) && std::isfinite(z);
}

// ---- geometry ----

enum CoordinateLayout {
    ROWS_SYMBOL_FIRST = 1, // "Atom   X        Y        Z (Angstr.)": symbol, x, y, z
    ROWS_NUMBERED = 2,     // "ATOMS" table: index, symbol, x, y, z
    ROWS_OPTIMISATION = 3, // "Coordinates (Cartesian)": index, symbol, bohr x y z, x y z
};

static int scan_row(int layout, char symbol[ADF_SYMBOL_LENGTH], float xyz[3])
{
    int n = 0;
    switch (layout) {
        case ROWS_SYMBOL_FIRST:
            n = sscanf(in.line, "%19s%f%f%f", symbol, &xyz[0], &xyz[1], &xyz[2]);
            break;
        case ROWS_NUMBERED:
            n = sscanf(in.line, "%*d%19s%f%f%f", symbol, &xyz[0], &xyz[1], &xyz[2]);
            break;
        default:
            n = sscanf(in.line, "%*d%19s%*f%*f%*f%f%f%f", symbol, &xyz[0], &xyz[1], &xyz[2]);
            break;
    }
    return n == 4 && finite3(xyz[0], xyz[1], xyz[2]);
}

static int scan_step_row(float xyz[3])
{
    return sscanf(in.line, "%*d%*s%*f%*f%*f%f%f%f", &xyz[0], &xyz[1], &xyz[2]) == 3 &&
           finite3(xyz[0], xyz[1], xyz[2]);
}

// One optimisation geometry from the current position (its first row) as a trajectory step;
// the position is restored. The atom count of the first step holds for all. 0 when the rows
// are not there.
static int addOptStep(void)
{
    long start = position();
    int natoms = trajectory_step_atoms();
    float xyz[3];
    if (natoms == 0) {
        while (next_line() && scan_step_row(xyz))
            natoms++;
        seek(start);
        if (natoms == 0)
            return 0;
    }
    Vector *step = add_trajectory_step(natoms);
    if (!step)
        return 0;
    int stored = 0;
    while (stored < natoms && next_line() && scan_step_row(xyz)) {
        step[stored++] = Vector{xyz[0], xyz[1], xyz[2]};
    }
    seek(start);
    return keep_trajectory_step(stored, natoms);
}

static int read_atomic_coordinates(Mol *mol)
{
    static const char *SYMBOL_FIRST = "Atom   X        Y        Z";
    static const char *ATOMS_TABLE = "=====                            X Y Z";
    begin_trajectory();
    seek(0);
    int layout;
    if (find_last_string(SYMBOL_FIRST)) {
        if (!strstr(in.line, "(Angstr.)")) {
            showinfobox("only Angstroms are supported now\n");
            return 0;
        }
        reading.geometry_at = in.previous_line;
        layout = ROWS_SYMBOL_FIRST;
    } else {
        seek(0);
        if (!find_last_string(ATOMS_TABLE))
            return 0;
        reading.geometry_at = in.previous_line;
        if (!next_line() || !strstr(in.line, "(Angstrom)")) {
            showinfobox("only Angstroms are supported now\n");
            return 0;
        }
        if (!next_line())
            return 0;
        long rows = position();
        layout = ROWS_NUMBERED;
        // A geometry optimisation prints every geometry it visits; the last one is the result.
        seek(0);
        long last_step = -1;
        int adding = 1;
        while (find_string("Coordinates (Cartesian)")) {
            if (!skip_lines(5))
                break;
            last_step = position();
            if (adding && !addOptStep())
                adding = 0;
            seek(last_step);
        }
        if (last_step >= 0) {
            layout = ROWS_OPTIMISATION;
            rows = last_step;
        }
        seek(rows);
    }
    char symbol[ADF_SYMBOL_LENGTH];
    float xyz[3];
    while (next_line() && scan_row(layout, symbol, xyz))
        add_atom(get_ordinal(symbol), xyz[0], xyz[1], xyz[2]);
    attach_trajectory(mol);
    return 1;
}

static int read_atomic_parameters(const char *file)
{
    Mol *mol = add_mol(file);
    seek(0);
    reading.geometry_at = 0;
    if (!read_atomic_coordinates(mol)) {
        showinfobox("can't read the atomic coordinates");
        free_dyna();
        free_mol(mol);
        return 0;
    }
    if (mol->natoms == 0) {
        show_with_path(" No atoms in %s!", file);
        free_dyna();
        free_mol(mol);
        return 0;
    }
    finish_new_molecule(file);
    return 1;
}

// ---- charges ----

static int read_atomic_charges(Mol *mol)
{
    seek(0);
    if (!find_last_string("Atom              Charge") || in.previous_line < reading.geometry_at ||
        !next_line())
        return 0;
    for (AtoM *a = mol->firstatom; a; a = a->next) {
        int number;
        if (!next_line())
            return 0;
        // A wrapped row of the table before may stand in between.
        if (sscanf(in.line, "%d", &number) != 1 && !next_line())
            return 0;
        char symbol[ADF_SYMBOL_LENGTH];
        float charge;
        if (sscanf(in.line, "%*d%19s%f", symbol, &charge) != 2 || !std::isfinite(charge))
            return 0;
        if (get_ordinal(symbol) != a->ord) {
            showinfobox("the atomic charges are numbered\nunlike the atoms: not read");
            return 0;
        }
        a->charge = charge;
    }
    mol->charges = 1;
    return 1;
}

// ---- normal modes ----

// The frequencies of a header line of the mode table, at most three; 0 when none.
static int scan_frequencies(float f[3])
{
    int n = sscanf(in.line, "%f %f %f", &f[0], &f[1], &f[2]);
    if (n <= 0)
        return 0;
    for (int k = 0; k < n; k++)
        if (!std::isfinite(f[k]))
            return 0;
    return n;
}

// The modes of the table from the current position (its first header line): groups of up to
// three, each header, a rule, one row per atom and two blank lines before the next header.
static int count_modes(void)
{
    float f[3];
    int total = 0;
    if (!next_line())
        return 0;
    while (1) {
        int n = scan_frequencies(f);
        if (n == 0 || total > INT_MAX - 3)
            break;
        total += n;
        int blank = 0;
        while (!blank && next_line())
            blank = isEmpty(in.line);
        if (!blank || !next_line() || !next_line() || isEmpty(in.line))
            break;
    }
    return total;
}

static int read_modes(Mol *mol, int total)
{
    if (!next_line())
        return 0;
    while (mol->n_frequencies < total) {
        float f[3];
        int n = scan_frequencies(f);
        if (n == 0 || mol->n_frequencies + n > total)
            return 0;
        Vibration *v = mol->vibration + mol->n_frequencies;
        for (int k = 0; k < n; k++)
            if (!add_mode(mol, f[k])) {
                logprint("can't allocate vibration");
                return 0;
            }
        if (!next_line())
            return 0;
        for (int a = 0; a < mol->natoms; a++) {
            float d[9];
            if (!next_line() || sscanf(in.line, "%*s %f %f %f %f %f %f %f %f %f", &d[0], &d[1],
                                       &d[2], &d[3], &d[4], &d[5], &d[6], &d[7], &d[8]) < 3 * n)
                return 0;
            for (int k = 0; k < n; k++) {
                if (!finite3(d[3 * k], d[3 * k + 1], d[3 * k + 2]))
                    return 0;
                v[k].coord[a] = {d[3 * k], d[3 * k + 1], d[3 * k + 2]};
            }
        }
        // Two blank lines, then the header of the next group.
        if (mol->n_frequencies < total && !skip_lines(3))
            return 0;
    }
    return 1;
}

static int read_freq(Mol *mol)
{
    seek(0);
    if (!find_string("Vibrations and Normal Modes") || !skip_lines(6))
        return 0;
    long start = position();
    int total = count_modes();
    if (total == 0 || mol->natoms <= 0)
        return 0;
    if (!alloc_modes(mol, total)) {
        logprint("can't realloc");
        logprint("   vibrational frequency");
        return 0;
    }
    seek(start);
    if (!read_modes(mol, total)) {
        // Modes cut short would show as motions that are not in the file.
        free_frequencies();
        return 0;
    }
    logprint("frequencies present");
    return 1;
}

// ---- dipole moment ----

static int read_dipole(Mol *mol)
{
    seek(0);
    if (!find_last_string("Dipole Moment") || in.previous_line < reading.geometry_at ||
        !find_string("Vector   :"))
        return 0;
    float d[3];
    if (sscanf(in.line, "%*s %*s %f %f %f", &d[0], &d[1], &d[2]) != 3 || !finite3(d[0], d[1], d[2]))
        return 0;
    return set_dipole(mol, d[0], d[1], d[2]);
}

// ---- representations and orbital energies ----

static void free_repres(Repres *r)
{
    while (r) {
        Repres *next = r->next;
        mem_free(r->degen);
        mem_free(r);
        r = next;
    }
}

// One line of the representation list: "A1", or the subspecies of a degenerate one separated
// by two blanks ("E1:1  E1:2"); the name of the representation is the text before the ":".
static Repres *parse_representation(const char *text)
{
    char words[MAX_SUBSPECIES][ADF_SYMBOL_LENGTH];
    int n = 0;
    if (sscanf(text, "%19s", words[0]) != 1)
        return nullptr;
    n = 1;
    const char *p = text;
    while (n < MAX_SUBSPECIES) {
        const char *gap = strstr(p, "  ");
        if (!gap)
            break;
        const char *word = gap;
        while (isspace((unsigned char)*word))
            word++;
        if (!*word || sscanf(word, "%19s", words[n]) != 1)
            break;
        n++;
        // On after the word, so a wider gap does not count twice.
        p = word;
        while (*p && !isspace((unsigned char)*p))
            p++;
    }
    Repres *r = (Repres *)mem_calloc(1, sizeof(Repres));
    if (!r)
        return nullptr;
    r->degen = (char *)mem_calloc((size_t)n, ADF_SYMBOL_LENGTH);
    if (!r->degen) {
        mem_free(r);
        return nullptr;
    }
    for (int k = 0; k < n; k++)
        memcpy(r->degen + k * ADF_SYMBOL_LENGTH, words[k], ADF_SYMBOL_LENGTH);
    r->n_symb = (unsigned short)n;
    char base[ADF_SYMBOL_LENGTH];
    snprintf(base, sizeof base, "%s", words[0]);
    char *colon = strchr(base, ':');
    if (colon)
        *colon = '\0';
    snprintf(r->base_symb, sizeof r->base_symb, "%s", base);
    return r;
}

// The representations of the last symmetry listing (the run of the molecule comes after those
// of its atoms). Versions differ in the case of "subspecies".
static Repres *read_representations(void)
{
    seek(0);
    if (!find_last_string("ubspecies") || in.previous_line < reading.geometry_at || !next_line())
        return nullptr;
    Repres *first = nullptr, *last = nullptr;
    while (next_line() && !isEmpty(in.line)) {
        Repres *r = parse_representation(in.line);
        if (!r)
            break;
        list_append(first, last, r);
    }
    return first;
}

static const Repres *find_repres(const Repres *reps, const char *name)
{
    for (; reps; reps = reps->next)
        if (strcmp(reps->base_symb, name) == 0)
            return reps;
    return nullptr;
}

static size_t text_length(const char *text)
{
    size_t n = strlen(text);
    while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r'))
        n--;
    return n;
}

static int scan_level(int *number, float *occ, double *energy)
{
    return sscanf(in.line, "%d%f%*f%lf", number, occ, energy) == 3 && std::isfinite(*occ) &&
           fabsf(*occ) < MAX_OCCUPATION && std::isfinite(*energy);
}

// Walks one energy table from just after its header: every level yields one orbital per
// subspecies of its representation, stored into `orbitals` when that is not null. The number
// of orbitals, or 0 when the table is malformed or empty.
static int walk_levels(const Repres *reps, MolecularOrbital *orbitals, int *electrons)
{
    if (!skip_lines(3))
        return 0;
    const Repres *rep = nullptr;
    int count = 0;
    while (next_line() && !isEmpty(in.line)) {
        if (text_length(in.line) < REPRESENTATION_LINE) {
            char name[ADF_SYMBOL_LENGTH];
            if (sscanf(in.line, "%19s", name) != 1 || !(rep = find_repres(reps, name)))
                return 0;
            continue;
        }
        int number;
        float occ;
        double energy;
        if (!rep || !scan_level(&number, &occ, &energy) || count > INT_MAX / 2 - rep->n_symb)
            return 0;
        for (int k = 0; orbitals && k < rep->n_symb; k++) {
            MolecularOrbital *o = orbitals + count + k;
            o->number = number;
            o->occ = occ / rep->n_symb;
            o->eigenvalue = energy;
            snprintf(o->type, sizeof o->type, "%s", rep->degen + k * ADF_SYMBOL_LENGTH);
            *electrons += (int)o->occ;
        }
        count += rep->n_symb;
    }
    return count;
}

int compare_orbitals(const void *a, const void *b)
{
    const MolecularOrbital *p = (const MolecularOrbital *)a, *q = (const MolecularOrbital *)b;
    if (p->eigenvalue < q->eigenvalue)
        return -1;
    if (p->eigenvalue > q->eigenvalue)
        return 1;
    int c = strcmp(p->type, q->type);
    if (c != 0)
        return c;
    return (p->number > q->number) - (p->number < q->number);
}

// Where the alpha table of an unrestricted run begins: after the last spin-1 banner that
// heads an energy table (population tables have the banner too). -1 when none does.
static long alpha_table(void)
{
    seek(0);
    long found = -1;
    while (find_string("  ***** SPIN 1")) {
        logprint("spin 1");
        long after = position();
        if (next_line() && next_line() && strstr(in.line, ENERGY_HEADER) &&
            in.previous_line >= reading.geometry_at)
            found = position();
        seek(after);
    }
    return found;
}

static int read_energy_levels(Mol *mol)
{
    seek(0);
    int unrestricted = find_string("SPIN 1") != nullptr;
    long alpha_at = -1, beta_at = -1;
    if (unrestricted) {
        alpha_at = alpha_table();
    } else {
        seek(0);
        if (find_last_string(ENERGY_HEADER) && in.previous_line >= reading.geometry_at)
            alpha_at = position();
    }
    if (alpha_at < 0)
        return 0;
    Repres *reps = read_representations();
    int electrons = 0, nalpha = 0, nbeta = 0;
    seek(alpha_at);
    nalpha = walk_levels(reps, nullptr, &electrons);
    if (nalpha > 0 && unrestricted && find_string("  ***** SPIN 2") && find_string(ENERGY_HEADER)) {
        beta_at = position();
        nbeta = walk_levels(reps, nullptr, &electrons);
    }
    if (nalpha == 0 || (unrestricted && nbeta == 0)) {
        free_repres(reps);
        return 0;
    }
    // Both arrays get the larger count: the molecule keeps one count for both.
    int n = nalpha > nbeta ? nalpha : nbeta;
    MolecularOrbital *alpha = allocOrbital(n, 0, WF_ADF_ALPHA);
    MolecularOrbital *beta = unrestricted ? allocOrbital(n, 0, WF_ADF_BETA) : nullptr;
    if (!alpha || (unrestricted && !beta)) {
        log_long("can't allocate the MO-structures");
        free_mo(alpha, n);
        free_mo(beta, n);
        free_repres(reps);
        return 0;
    }
    electrons = 0;
    seek(alpha_at);
    walk_levels(reps, alpha, &electrons);
    if (unrestricted) {
        seek(beta_at);
        walk_levels(reps, beta, &electrons);
    }
    free_repres(reps);
    qsort(alpha, (size_t)nalpha, sizeof *alpha, compare_orbitals);
    if (beta)
        qsort(beta, (size_t)nbeta, sizeof *beta, compare_orbitals);
    set_orbitals(mol, alpha, beta, n, unrestricted);
    mol->nElectrons = electrons;
    logprint("");
    log_printf("%d energy levels", nalpha + nbeta);
    log_printf("%d electrons", electrons);
    return 1;
}

// ---- the reader ----

// 1 when the molecule and its orbital energies were read, so that the result file is asked for.
static int read_adf_body(const char *file)
{
    if (!find_string("Amsterdam Density Functional  (ADF)")) {
        seek(0);
        if (!find_string(">>>> ADF")) {
            show_with_path("%s is not an ADF output file", file);
            return 0;
        }
    }
    if (!read_atomic_parameters(file)) {
        showinfobox("can't read the atomic parameters");
        return 0;
    }
    Mol *mol = actualmol;
    if (!read_atomic_charges(mol)) {
        for (AtoM *a = mol->firstatom; a; a = a->next)
            a->charge = 0.0f;
        mol->charges = 0;
        showinfobox("can't read the atomic charges");
        logprint("can't read the atomic charges");
    }
    free_frequencies();
    read_freq(mol);
    if (read_dipole(mol))
        logprint("dipole moment present");
    if (!read_energy_levels(mol)) {
        showinfobox("can't read the energy levels");
        return 0;
    }
    return 1;
}

void read_adf(const char *path)
{
    int ok = read_with(&in, path, "can't open file\n%s !", read_adf_body);
    if (ok < 0)
        return;
    if (ok) {
        logprint("");
        logprint("select corresponding");
        logprint("   ADF tape21 file!");
    }
    update_logs();
    if (ok)
        file_select(SELECT_T21, t21_ext);
}

void select_t21_file(const char *path)
{
    if (!path)
        return;
    if (strlen(path) >= sizeof tape21file) {
        showinfobox("the path of the tape21 file\nis too long");
        return;
    }
    snprintf(tape21file, sizeof tape21file, "%s", path);
    const char *base = path;
    for (const char *c = path; *c; c++)
        if (*c == '/' || *c == '\\')
            base = c + 1;
    logprint("");
    logprint(base);
    logprint("   as tape21 file selected");
    update_logs();
}
