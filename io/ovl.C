// io/ovl.C: ovl files. Each section starts at the first line holding its keyword anywhere and
// (except $CHARGES, $CHAR_MULT and $DIPOLE) ends at a line starting with "$END"; every section is
// searched from the start of the file. Basis coefficients refer to unnormalised primitives, so
// each is multiplied by the primitive normalisation of its letter; the shell count picks the
// functions (5 or 6 d, 7 or 10 f). Orbitals come in blocks of five: labels, eigenvalues, then
// one line per basis function.
#include "io/ovl.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/alloc.h"
#include "core/bonds.h"
#include "core/log.h"
#include "core/orvalis.h"
#include "core/view_hooks.h"
#include "io/linereader.h"
#include "io/trajectory.h"
#include "qc/basis.h"

static LineReader in;

static const int BLOCK = 5;      // orbitals (and occupations) per block
static const int MODE_GROUP = 3; // normal modes per group

// Lines end in "\n" also where the file was written with "\r\n".
static char *next_line(void) { return read_text_line(&in); }

static char *find_string(const char *pattern) { return find_text_line(&in, pattern); }

static void rewind_file(void) { rewind_reader(&in); }
// Sections may stand in any order: each is searched from the start of the file.
static char *find_section(const char *pattern) { return find_text_line_from_start(&in, pattern); }

static int is_end(const char *text) { return strncmp(text, "$END", 4) == 0; }
static int is_separator(const char *text) { return strncmp(text, "$$", 2) == 0; }

// Up to `max` finite numbers from the start of `text`; the count read. Fortran exponents
// ("1.0D-02") are taken too.
static int scan_numbers(const char *text, double *values, int max)
{
    char copy[sizeof in.line];
    snprintf(copy, sizeof copy, "%s", text);
    for (char *c = copy; *c; c++)
        if (*c == 'D' || *c == 'd')
            *c = 'e';
    return read_numbers(copy, values, max);
}

// Up to `max` blank-separated words of at most `width` characters (longer ones are cut).
static int scan_words(const char *text, char (*words)[8], int max, size_t width)
{
    int n = 0;
    const char *p = text;
    while (n < max) {
        while (isspace((unsigned char)*p))
            p++;
        if (!*p)
            break;
        size_t len = 0;
        while (p[len] && !isspace((unsigned char)p[len]))
            len++;
        size_t keep = len < width ? len : width;
        memcpy(words[n], p, keep);
        words[n][keep] = '\0';
        n++;
        p += len;
    }
    return n;
}

// ---- $COORD ----

struct CoordLine {
    int ord;
    float x, y, z;
};

// One geometry from the current line on: its atom lines until "$$" (result 1) or "$END"
// (result 2); 0 at a line that does not scan, an element out of the table or the end of the
// file.
static int read_geometry(std::vector<CoordLine> *atoms)
{
    atoms->clear();
    while (next_line()) {
        if (is_separator(in.line))
            return 1;
        if (is_end(in.line))
            return 2;
        CoordLine c;
        if (sscanf(in.line, "%d %f %f %f", &c.ord, &c.x, &c.y, &c.z) != 4 || c.ord >= N_ELEMENTS ||
            !std::isfinite(c.x) || !std::isfinite(c.y) || !std::isfinite(c.z))
            return 0;
        // Dummy positions (negative numbers) are neither atoms nor trajectory entries.
        if (c.ord >= 0)
            atoms->push_back(c);
    }
    return 0;
}

// One trajectory step of the geometry just read; 0 (adding stops) when its atom count differs
// from the first step's or memory runs out.
static int addTrajectoryStep(const std::vector<CoordLine> &atoms)
{
    int natoms = (int)atoms.size();
    if (natoms == 0 || (trajectory_step_atoms() > 0 && natoms != trajectory_step_atoms()))
        return 0;
    Vector *step = add_trajectory_step(natoms);
    if (!step)
        return 0;
    for (int i = 0; i < natoms; i++) {
        step[i].x = atoms[i].x;
        step[i].y = atoms[i].y;
        step[i].z = atoms[i].z;
    }
    return natoms;
}

// Every geometry becomes a step; the molecule is built from the last one, which must be whole.
static int read_atomic_coordinates(const char *file)
{
    free_dyna();
    begin_trajectory();
    if (!find_section("$COORD"))
        return 0;
    std::vector<CoordLine> atoms;
    int adding = 1, end;
    do {
        end = read_geometry(&atoms);
        if (end && adding && !addTrajectoryStep(atoms))
            adding = 0;
    } while (end == 1);
    if (end == 0)
        return 0;
    Mol *mol = add_mol(file);
    for (const CoordLine &c : atoms)
        add_atom(c.ord, c.x, c.y, c.z);
    if (dynamics.ntotalsteps > 0 && !attach_trajectory(mol))
        free_dyna();
    return 1;
}

// ---- $CHARGES, $CHAR_MULT, $DIPOLE ----

static int read_atomic_charges(void)
{
    Mol *mol = actualmol;
    if (!find_section("$CHARGES"))
        return 0;
    for (AtoM *a = mol->firstatom; a; a = a->next) {
        double q;
        if (!next_line() || scan_numbers(in.line, &q, 1) != 1)
            return 0;
        a->charge = (float)q;
    }
    mol->charges = 1;
    return 1;
}

static int read_charge(void)
{
    Mol *mol = actualmol;
    if (!find_section("$CHAR_MULT") || !next_line())
        return 0;
    float charge;
    int multiplicity;
    if (sscanf(in.line, "%f %d", &charge, &multiplicity) != 2 || !std::isfinite(charge) ||
        fabsf(charge) > 10000.0f || multiplicity < 1 || multiplicity > 10000)
        return 0;
    int protons = 0;
    for (AtoM *a = mol->firstatom; a; a = a->next)
        protons += a->ord;
    int electrons = (int)((float)protons - charge);
    int beta = (electrons - multiplicity + 1) / 2;
    if (electrons < 0 || electrons - multiplicity + 1 < 0)
        return 0;
    mol->charge = charge;
    mol->multiplicity = multiplicity;
    mol->nElectrons = electrons;
    mol->nBeta = beta;
    mol->nAlpha = electrons - beta;
    log_printf("Charge: %2.0f", mol->charge);
    log_printf("Multiplicity: %d", mol->multiplicity);
    log_printf("Alpha Electrons: %d", mol->nAlpha);
    log_printf("Beta Electrons: %d", mol->nBeta);
    return 1;
}

static int read_dipole(void)
{
    rewind_file();
    double d[3];
    if (!find_string("$DIPOLE") || !next_line() || scan_numbers(in.line, d, 3) != 3)
        return 0;
    return set_dipole(actualmol, (float)d[0], (float)d[1], (float)d[2]);
}

// ---- $BASIS ----

// A shell line has a letter at the start of its second word.
static int is_shell_line(const char *text)
{
    char first[8], second[8];
    return sscanf(text, "%7s %7s", first, second) == 2 && isalpha((unsigned char)second[0]);
}

// The primitive normalisation of a type word, and whether the count fits it; null for a word
// that is no shell type.
static double (*shell_norm(const char *word, int count, int *fits))(double)
{
    char upper[4] = {0};
    for (int i = 0; i < 3 && word[i]; i++)
        upper[i] = (char)toupper((unsigned char)word[i]);
    if (strlen(word) > 2)
        return nullptr;
    if (strcmp(upper, "S") == 0) {
        *fits = count == 1;
        return gauss_norm_s;
    }
    if (strcmp(upper, "SP") == 0) {
        *fits = count == 4;
        return gauss_norm_s;
    }
    if (strcmp(upper, "P") == 0) {
        *fits = count == 3;
        return gauss_norm_p;
    }
    if (strcmp(upper, "D") == 0) {
        *fits = count == 5 || count == 6;
        return gauss_norm_d;
    }
    if (strcmp(upper, "F") == 0) {
        *fits = count == 7 || count == 10;
        return gauss_norm_f;
    }
    return nullptr;
}

// The shells of one atom from the shell line in `in.line` up to the "$" line that ends it.
static int read_atom_shells(AtoM *atom)
{
    Mol *mol = actualmol;
    while (1) {
        short count;
        char word[8];
        float scale;
        if (sscanf(in.line, "%hd %7s %f", &count, word, &scale) != 3 || !std::isfinite(scale) ||
            scale == 0.0f)
            return 0;
        int fits = 0;
        double (*norm)(double) = shell_norm(word, count, &fits);
        if (!norm) {
            showinfobox("No coefficients in gaussian primitive");
            return 0;
        }
        if (!fits)
            return 0;
        Shell *shell = add_shell(atom);
        if (!shell)
            return 0;
        shell->n_base = count;
        shell->scale_factor = scale;
        mol->nBasisFunctions += count;
        int sp = count == 4;
        int primitives = 0;
        while (1) {
            if (!next_line())
                return 0;
            if (in.line[0] == '$' || is_shell_line(in.line))
                break;
            if (is_blank(in.line))
                continue;
            double v[3];
            if (scan_numbers(in.line, v, 3) < (sp ? 3 : 2) || !(v[0] > 0.0))
                return 0;
            Gauss *g = add_gauss(shell);
            if (!g)
                return 0;
            g->exponent = (double)scale * v[0] * (double)scale;
            g->coeff = v[1] * norm(g->exponent);
            if (sp)
                g->coeff2 = v[2] * gauss_norm_p(g->exponent);
            primitives++;
        }
        if (primitives == 0)
            return 0;
        if (in.line[0] == '$')
            return 1;
    }
}

static int read_basis_set(void)
{
    Mol *mol = actualmol;
    if (!find_section("$BASIS"))
        return 0;
    for (AtoM *atom = mol->firstatom; atom; atom = atom->next) {
        do {
            if (!next_line())
                return 0;
        } while (is_blank(in.line));
        if (in.line[0] == '$' || !read_atom_shells(atom))
            return 0;
        // The last atom's shells end at "$END", every other atom's at "$$".
        if (atom->next ? !is_separator(in.line) : !is_end(in.line))
            return 0;
    }
    if (mol->nBasisFunctions <= 0)
        return 0;
    normalize_gaussians();
    return 1;
}

// ---- $COEFF_ALPHA, $COEFF_BETA ----

// The orbital blocks of one set from the line after its keyword.
static int read_orbital_set(MolecularOrbital *orbitals, int n)
{
    int blocks = (n + BLOCK - 1) / BLOCK;
    for (int b = 0; b < blocks; b++) {
        if (!next_line())
            return 0;
        if (is_end(in.line))
            break;
        MolecularOrbital *block = orbitals + BLOCK * b;
        int room = n - BLOCK * b < BLOCK ? n - BLOCK * b : BLOCK;
        char labels[BLOCK][8];
        int k = scan_words(in.line, labels, room, sizeof block->type - 1);
        if (k == 0)
            return 0;
        double values[BLOCK];
        if (!next_line() || scan_numbers(in.line, values, k) != k)
            return 0;
        for (int j = 0; j < k; j++) {
            snprintf(block[j].type, sizeof block[j].type, "%.7s", labels[j]);
            block[j].eigenvalue = values[j];
        }
        for (int i = 0; i < n; i++) {
            if (!next_line() || scan_numbers(in.line, values, k) != k)
                return 0;
            for (int j = 0; j < k; j++)
                block[j].coefficient[i] = values[j];
        }
    }
    return 1;
}

static MolecularOrbital *read_set(const char *keyword, int n)
{
    if (!find_section(keyword))
        return nullptr;
    MolecularOrbital *orbitals = allocOrbital(n, n, WF_GAUSSIAN);
    if (!orbitals) {
        showinfobox("can't allocate the MO-structures");
        return nullptr;
    }
    for (int i = 0; i < n; i++)
        orbitals[i].number = i + 1;
    if (!read_orbital_set(orbitals, n)) {
        free_mo(orbitals, n);
        return nullptr;
    }
    return orbitals;
}

static int read_coefficients(void)
{
    Mol *mol = actualmol;
    int n = mol->nBasisFunctions;
    // A set needs n lines of coefficients per block of five: a count the file cannot hold
    // sizes no allocation.
    if ((double)n * ((n + BLOCK - 1) / BLOCK) * 2.0 > (double)file_size(&in))
        return 0;
    if (!find_section("$COEFF_ALPHA"))
        return 0;
    rewind_file();
    int unrestricted = find_string("$COEFF_BETA") != nullptr;
    MolecularOrbital *alpha = read_set("$COEFF_ALPHA", n);
    if (!alpha)
        return 0;
    MolecularOrbital *beta = nullptr;
    if (unrestricted) {
        beta = read_set("$COEFF_BETA", n);
        if (!beta) {
            free_mo(alpha, n);
            return 0;
        }
    }
    set_orbitals(mol, alpha, beta, n, unrestricted);
    mol->lastOrbital = n + 1; // one past the last, as this format has always kept it
    return 1;
}

// ---- $OCC_ALPHA, $OCC_BETA ----

static int read_occupation_set(const char *keyword, MolecularOrbital *orbitals, int n)
{
    if (!find_section(keyword))
        return 0;
    for (int b = 0; b <= n / BLOCK; b++) {
        if (!next_line())
            return 0;
        if (is_end(in.line))
            break;
        double occ[BLOCK];
        int got = scan_numbers(in.line, occ, BLOCK);
        for (int j = 0; j < got && BLOCK * b + j < n; j++)
            orbitals[BLOCK * b + j].occ = (float)occ[j];
    }
    return 1;
}

static int read_occupations(void)
{
    Mol *mol = actualmol;
    if (!mol->alphaOrbital)
        return 0;
    int n = mol->nMolecularOrbitals;
    if (!read_occupation_set("$OCC_ALPHA", mol->alphaOrbital, n))
        return 0;
    if (mol->alphaBeta && !read_occupation_set("$OCC_BETA", mol->betaOrbital, n))
        return 0;
    return 1;
}

// ---- $FREQ ----

static int read_mode_group(Mol *mol)
{
    char labels[MODE_GROUP][8];
    if (!next_line())
        return 0;
    int k = scan_words(in.line, labels, MODE_GROUP, sizeof mol->vibration->type - 1);
    double f[MODE_GROUP];
    if (k == 0 || !next_line() || scan_numbers(in.line, f, k) != k)
        return 0;
    Vibration *v = mol->vibration + mol->n_frequencies;
    for (int j = 0; j < k; j++) {
        if (!add_mode(mol, (float)f[j])) {
            logprint("can't allocate vibration");
            return 0;
        }
        snprintf(v[j].type, sizeof v[j].type, "%.4s", labels[j]);
    }
    int atom = 0;
    for (AtoM *a = mol->firstatom; a; a = a->next, atom++) {
        double d[3 * MODE_GROUP];
        if (!next_line() || scan_numbers(in.line, d, 3 * k) != 3 * k)
            return 0;
        for (int j = 0; j < k; j++) {
            v[j].coord[atom].x = (float)d[3 * j];
            v[j].coord[atom].y = (float)d[3 * j + 1];
            v[j].coord[atom].z = (float)d[3 * j + 2];
        }
    }
    return 1;
}

static int read_frequencies(void)
{
    Mol *mol = actualmol;
    if (!find_section("$FREQ"))
        return 0;
    long start = tell_reader(&in);
    long lines = 0;
    while (1) {
        if (!next_line())
            return 0;
        if (is_end(in.line))
            break;
        lines++;
    }
    long groups = lines / (mol->natoms + 2);
    if (groups == 0)
        return 0;
    if (!alloc_modes(mol, MODE_GROUP * groups)) {
        logprint("can't realloc vibrational frequency");
        return 0;
    }
    seek_reader(&in, start);
    for (long g = 0; g < groups; g++)
        if (!read_mode_group(mol))
            return 0;
    return 1;
}

// ---- the reader ----

static void read_ovl_body(const char *file)
{
    if (!read_atomic_coordinates(file)) {
        showinfobox("can't read the atomic coordinates");
        free_dyna();
        return;
    }
    Mol *mol = actualmol;
    if (mol->natoms == 0)
        free_dyna(); // the steps belong to no molecule
    if (free_if_empty(mol, "No atoms in %s!", file))
        return;
    finish_new_molecule(file);

    if (!read_atomic_charges()) {
        forget_charges(mol);
        showinfobox("unable to read the atomic charges");
    }
    free_frequencies();
    if (read_frequencies())
        logprint("frequencies present");
    else
        free_frequencies();
    if (read_dipole())
        logprint("dipole moment present");
    if (!read_charge()) {
        showinfobox("can't read the charge and multiplicity");
        return;
    }
    if (!read_basis_set()) {
        free_atom_shells(actualmol);
        showinfobox("can't read the basis-set");
        return;
    }
    if (!read_coefficients()) {
        showinfobox("can't read the MO-coefficients");
        return;
    }
    if (!read_occupations()) {
        for (int i = 0; i < mol->nMolecularOrbitals; i++) {
            mol->alphaOrbital[i].occ = 0.0f;
            if (mol->betaOrbital)
                mol->betaOrbital[i].occ = 0.0f;
        }
        logprint("No occupations read");
        logprint("Calculated occupations used");
        computeOccupations(mol);
    }
}

void read_ovl(const char *path)
{
    if (read_with(&in, path, "can't open file\n%s !", read_ovl_body) > 0)
        update_logs();
}
