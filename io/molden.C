// io/molden.C: Molden files. The basis functions are stored atom after atom, each shell in the
// program's order (qc/shells.h); `basis_map` takes each function number of the file's [MO]
// section to its place, which differs from the file's for Cartesian f and g shells
// (shell_order_from) and for [GTO] blocks listed out of atom order.
#include "io/molden.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>

#include "core/alloc.h"
#include "core/bonds.h"
#include "core/element.h"
#include "core/log.h"
#include "core/units.h"
#include "core/view_hooks.h"
#include "io/linereader.h"
#include "io/trajectory.h"
#include "qc/basis.h"
#include "qc/overlap.h"

int orbtype = WF_GAUSSIAN;

static LineReader in;
// The read in progress.
static struct MoldenState {
    int *basis_map = nullptr; // file function index -> coefficient index
    int basis_map_size = 0;
    char failure[160] = ""; // why the last step failed, for the message that names the file
} reading;

void reset_molden_state(void)
{
    orbtype = WF_GAUSSIAN;
    mem_free(reading.basis_map);
    reading = MoldenState();
}

static const double PI = 3.141592653589793;
// The shortest atom line ("H 0 0 0" and its newline): no file holds more atoms than its size
// allows, which keeps a hostile count from sizing an allocation.
static const long MIN_ATOM_LINE = 8;

// The line reader drops the rest of an over-long line itself, a NUL byte inside it or not.
static char *next_line(void) { return read_line(&in); }
static char *find_string(const char *pattern) { return find_line(&in, pattern); }

static void rewind_file(void) { rewind_reader(&in); }
// Sections may stand in any order: each is searched from the start of the file.
static char *find_section(const char *pattern) { return find_line_from_start(&in, pattern); }

static int isEmptyLine(const char *line) { return is_blank(line); }

// Fortran exponents: every "D" (and "d") of the line becomes "e".
static void subst(char *line)
{
    for (char *p = line; *p; p++)
        if (*p == 'D' || *p == 'd')
            *p = 'e';
}

static int finite3(float x, float y, float z)
{
    return std::isfinite(x) && std::isfinite(y) && std::isfinite(z);
}

// The element of an atom symbol ("Br", "BR", "c12": its leading letters), or -1 when it names
// none.
static int element_of_symbol(const char *symbol)
{
    char letters[3] = "";
    int n = 0;
    while (n < 2 && isalpha((unsigned char)symbol[n])) {
        letters[n] = symbol[n];
        n++;
    }
    letters[n] = '\0';
    if (n == 0 || isalpha((unsigned char)symbol[n]))
        return -1; // no letters, or a longer word: a label
    for (int i = 1; i < N_ELEMENTS; i++)
        if (strcasecmp(element[i].symbol, letters) == 0)
            return i;
    return -1;
}

static int is_molden_file(int accept_title)
{
    if (!next_line())
        return 0;
    if (strstr(in.line, "[Molden Format]") || strstr(in.line, "[MOLDEN FORMAT]"))
        return 1;
    return accept_title && strstr(in.line, "[Title]") != nullptr;
}

// ---- [Atoms] ----

static int read_atomic_coordinates(const char *file)
{
    begin_trajectory();
    rewind_file();
    // The header: "[Atoms]", else "[ATOMS]"; a line starting with "#" is a comment.
    int upper = 0;
    char *header;
    while ((header = find_string("[Atoms]")) && header[0] == '#')
        ;
    if (!header) {
        rewind_file();
        while ((header = find_string("[ATOMS]")) && header[0] == '#')
            ;
        if (!header)
            return 0;
        upper = 1;
    }
    float factor;
    if (!upper) {
        factor = strstr(header, "AU") && !strstr(header, "Angs") ? BOHR_TO_ANGSTROM_F : 1.0f;
    } else if (strstr(header, "Angs")) {
        factor = 1.0f;
    } else if (strstr(header, "AU")) {
        factor = BOHR_TO_ANGSTROM_F;
    } else {
        return 0;
    }
    Mol *mol = add_mol(file);
    dynamics.molecule = mol;
    while (next_line()) {
        if (strchr(in.line, '['))
            return 1;
        if (isEmptyLine(in.line))
            return 1;
        char symbol[16];
        int column;
        float x, y, z;
        if (sscanf(in.line, "%15s %*d %d %f %f %f", symbol, &column, &x, &y, &z) != 5 ||
            !finite3(x, y, z))
            return 0;
        if (column >= N_ELEMENTS)
            return 0;
        if (column < 0)
            continue;
        // The element is the symbol's; a smaller number in the third column is the charge an
        // effective core potential leaves (Br 1 7 ...). A symbol that names no element (a
        // label) leaves the third column as the element.
        int ord = element_of_symbol(symbol);
        float core = 0.0f;
        if (ord < 0 || column > ord)
            ord = column;
        else if (column < ord)
            core = (float)column;
        AtoM *atom = add_atom(ord, x * factor, y * factor, z * factor);
        atom->core_charge = core;
        if (core > 0.0f) {
            char text[1200];
            snprintf(text, sizeof text,
                     "Molden file %s: atom %d (%s) has a core potential, charge %d", file,
                     mol->natoms, element[ord].symbol, column);
            log_long(text);
        }
    }
    return 1;
}

// ---- [GTO] and [STO] ----

static void free_basis(void)
{
    for (AtoM *a = actualmol->firstatom; a; a = a->next) {
        free_shell(a->firstshell);
        a->firstshell = a->actualshell = nullptr;
        free_slater(a->firstslater);
        a->firstslater = nullptr;
    }
    actualmol->nBasisFunctions = 0;
    mem_free(reading.basis_map);
    reading.basis_map = nullptr;
    reading.basis_map_size = 0;
}

// Room for `count` more entries of the function map; 0 when memory runs out.
static int grow_basis_map(int count)
{
    int *grown = (int *)mem_realloc(reading.basis_map,
                                    (size_t)(reading.basis_map_size + count) * sizeof(int));
    if (!grown)
        return 0;
    reading.basis_map = grown;
    return 1;
}

static int refuse(const char *format, ...) __attribute__((format(printf, 1, 2)));
static int refuse(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    vsnprintf(reading.failure, sizeof reading.failure, format, args);
    va_end(args);
    return 0;
}

// The pure or Cartesian kinds of d, f, g and h shells from the flags anywhere in the file:
// none 6D 10F 15G, "[5D]" 5D 7F, "[5D10F]" 5D 10F, "[7F]" 6D 7F, "[5D7F]" 5D 7F, "[9G]" 9G.
// h shells are spherical with spherical g shells (Molden defines no flag for them).
struct ShellFlags {
    int d, f, g, h;
};

static ShellFlags shell_codes(void)
{
    ShellFlags flags = {SHELL_D6, SHELL_F10, SHELL_G15, SHELL_H21};
    rewind_file();
    while (next_line()) {
        // Only a line whose first word starts with '[' names a section.
        const char *first = in.line;
        while (isspace((unsigned char)*first))
            first++;
        char word[16];
        if (*first != '[' || sscanf(in.line, " %15s", word) != 1 || word[0] != '[')
            continue;
        for (char *p = word; *p; p++)
            *p = (char)toupper((unsigned char)*p);
        if (strcmp(word, "[5D]") == 0 || strcmp(word, "[5D7F]") == 0) {
            flags.d = SHELL_D5;
            flags.f = SHELL_F7;
        } else if (strcmp(word, "[5D10F]") == 0) {
            flags.d = SHELL_D5;
            flags.f = SHELL_F10;
        } else if (strcmp(word, "[7F]") == 0) {
            flags.f = SHELL_F7;
        } else if (strcmp(word, "[9G]") == 0) {
            flags.g = SHELL_G9;
            flags.h = SHELL_H11;
        }
    }
    return flags;
}

// The kind of a shell word ("s", "sp", "p" ... "h"); SHELL_NONE with the reason in `failure`
// for letters past h or words that are no shell.
static int shell_kind_of_word(const char *word, const ShellFlags &flags)
{
    // Lower case, as Molden writes them
    const char *w = word;
    size_t n = strlen(word);
    if (strcmp(w, "sp") == 0)
        return SHELL_SP;
    if (n != 1)
        return refuse("\"%s\" is no shell type", word);
    switch (w[0]) {
        case 's':
            return SHELL_S;
        case 'p':
            return SHELL_P;
        case 'd':
            return flags.d;
        case 'f':
            return flags.f;
        case 'g':
            return flags.g;
        case 'h':
            return flags.h;
        case 'i':
        case 'k':
        case 'l':
        case 'm':
            return refuse("%s shells (above h) are not supported", word);
        default:
            return refuse("\"%s\" is no shell type", word);
    }
}

// One shell as the file lists it, for the function map.
struct FileShell {
    int atom, kind, first; // first: its first function among its atom's
};

static int read_gto(const ShellFlags &flags)
{
    orbtype = WF_GAUSSIAN;
    Mol *mol = actualmol;
    std::vector<AtoM *> atoms;
    for (AtoM *atom = mol->firstatom; atom; atom = atom->next)
        atoms.push_back(atom);
    const int natoms = (int)atoms.size();
    std::vector<int> given(natoms, 0), functions(natoms, 0);
    std::vector<FileShell> listed;
    int current = -1, next_in_turn = 0;
    // Atom blocks ("1 0" and its shells) end at a blank line or the next block; each block
    // goes to the atom it names (Molpro lists them out of order), else to the next atom in
    // turn without a basis.
    while (next_line()) {
        if (strchr(in.line, '['))
            break;
        if (isEmptyLine(in.line))
            continue;
        char word[16];
        int nprim;
        int fields = sscanf(in.line, "%15s %d", word, &nprim);
        if (fields < 1)
            continue;
        if (isdigit((unsigned char)word[0])) {
            int number = atoi(word);
            if (number >= 1 && number <= natoms && !given[number - 1]) {
                current = number - 1;
            } else {
                while (next_in_turn < natoms && given[next_in_turn])
                    next_in_turn++;
                if (next_in_turn >= natoms)
                    return refuse("more basis blocks than the %d atoms", natoms);
                current = next_in_turn;
            }
            given[current] = 1;
            continue;
        }
        if (current < 0)
            return refuse("a shell before the first atom number");
        if (fields != 2 || nprim < 0)
            return refuse("bad shell line of atom %d", current + 1);
        if (nprim > 1000000)
            return refuse("a shell of more than a million primitives (atom %d)", current + 1);
        int kind = shell_kind_of_word(word, flags);
        if (kind == SHELL_NONE)
            return 0;
        const int degree = kind == SHELL_SP ? 0 : shell_degree(kind);
        Shell *shell = add_shell(atoms[current]);
        if (!shell)
            return refuse("out of memory");
        shell->n_base = (short)kind;
        shell->scale_factor = 1.0f;
        for (int i = 0; i < nprim; i++) {
            if (!next_line())
                return refuse("the file ends inside a shell of atom %d", current + 1);
            Gauss *g = add_gauss(shell);
            if (!g)
                return refuse("out of memory");
            subst(in.line);
            double alpha, c, c2 = 0.0;
            int want = kind == SHELL_SP ? 3 : 2;
            int got = kind == SHELL_SP ? sscanf(in.line, "%lf %lf %lf", &alpha, &c, &c2)
                                       : sscanf(in.line, "%lf %lf", &alpha, &c);
            if (got != want || !(alpha > 0.0) || !std::isfinite(alpha) || !std::isfinite(c) ||
                !std::isfinite(c2))
                return refuse("no exponent and coefficient in a primitive of atom %d", current + 1);
            g->exponent = alpha;
            g->coeff = c * gauss_norm(degree, alpha);
            if (kind == SHELL_SP)
                g->coeff2 = c2 * gauss_norm_p(alpha);
        }
        listed.push_back({current, kind, functions[current]});
        functions[current] += shell_function_count(kind);
    }
    // Our order: atom after atom; the file's: block after block.
    std::vector<int> start(natoms + 1, 0);
    for (int a = 0; a < natoms; a++)
        start[a + 1] = start[a] + functions[a];
    const int total = start[natoms];
    if (total <= 0)
        return refuse("no shells");
    if (!grow_basis_map(total))
        return refuse("out of memory");
    for (const FileShell &f : listed) {
        int map[SHELL_MAX_FUNCTIONS];
        const int count = shell_order_from(ORDER_MOLDEN, f.kind, map);
        for (int k = 0; k < count; k++)
            reading.basis_map[reading.basis_map_size + k] = start[f.atom] + f.first + map[k];
        reading.basis_map_size += count;
    }
    mol->nBasisFunctions = total;
    normalize_gaussians();
    return 1;
}

static int read_sto(void)
{
    orbtype = WF_SLATER;
    Mol *mol = actualmol;
    AtoM *atom = mol->firstatom;
    if (!atom || !next_line())
        return 0;
    int current = 1;
    for (;;) {
        if (in.line[0] != '#') {
            int number, a, b, c, d;
            float zeta, norm;
            if (sscanf(in.line, "%d %d %d %d %d %f %f", &number, &a, &b, &c, &d, &zeta, &norm) !=
                    7 ||
                a < 0 || b < 0 || c < 0 || d < 0 || a > 15 || b > 15 || c > 15 || d > 15 ||
                !std::isfinite(zeta) || !std::isfinite(norm))
                return 0;
            if (number != current) {
                if (atom->next)
                    atom = atom->next;
                current = number;
            }
            Slater *s = add_slater(atom);
            if (!s || !grow_basis_map(1))
                return 0;
            s->a = (unsigned)a;
            s->b = (unsigned)b;
            s->c = (unsigned)c;
            s->d = (unsigned)d;
            s->exponent = zeta;
            s->norm[0] = norm;
            reading.basis_map[reading.basis_map_size++] = mol->nBasisFunctions;
            mol->nBasisFunctions++;
        }
        if (!next_line())
            return 0;
        if (strchr(in.line, '[') || isEmptyLine(in.line))
            return 1;
    }
}

static int read_basis_set(void)
{
    reading.failure[0] = '\0';
    ShellFlags flags = shell_codes();
    rewind_file();
    if (find_string("[GTO]"))
        return read_gto(flags);
    rewind_file();
    if (find_string("[STO]"))
        return read_sto();
    return refuse("no [GTO] or [STO] section");
}

// ---- [MO] ----

static int compare_orbitals(const MolecularOrbital *a, const MolecularOrbital *b)
{
    if (a->eigenvalue < b->eigenvalue)
        return -1;
    if (a->eigenvalue > b->eigenvalue)
        return 1;
    return 0;
}

// The value after "=" of a header line.
static const char *after_equals(const char *line)
{
    const char *p = strchr(line, '=');
    return p ? p + 1 : line + strlen(line);
}

enum { SPIN_UNKNOWN, SPIN_ALPHA, SPIN_BETA };

static int spin_of(const char *line)
{
    const char *p = strstr(line, "Spin=");
    if (!p)
        return SPIN_UNKNOWN;
    p += 5;
    while (*p == ' ' || *p == '\t')
        p++;
    if (strncmp(p, "Alpha", 5) == 0 || strncmp(p, "alpha", 5) == 0)
        return SPIN_ALPHA;
    if (strncmp(p, "Beta", 4) == 0 || strncmp(p, "beta", 4) == 0)
        return SPIN_BETA;
    return SPIN_UNKNOWN;
}

static int section_end(const char *line) { return strchr(line, '[') || isEmptyLine(line); }

// A coefficient row of an orbital: neither a header line ("Ene=" ...) nor the end of the
// section; its Fortran exponents become "e" (subst). One pass over the line for the marks.
static int coefficient_line(char *line)
{
    int fortran = 0;
    for (const char *p = line; *p; p++) {
        if (*p == '=' || *p == '[')
            return 0;
        fortran |= *p == 'D' || *p == 'd';
    }
    if (isEmptyLine(line))
        return 0;
    if (fortran)
        subst(line);
    return 1;
}

// Where each "[Molden Format]" block begins (the offset of its header line): the file's start,
// then every header after the first [MO] section (CFOUR repeats the header before [GTO]).
static std::vector<long> molden_blocks(void)
{
    std::vector<long> blocks(1, 0);
    rewind_file();
    if (!find_string("[MO]"))
        return blocks;
    for (;;) {
        long here = tell_reader(&in);
        if (!next_line())
            break;
        if (strchr(in.line, '[') &&
            (strstr(in.line, "[Molden Format]") || strstr(in.line, "[MOLDEN FORMAT]")))
            blocks.push_back(here);
    }
    return blocks;
}

// The start of the [MO] section of the block from `from` to `to` (-1: the end of the file),
// or -1.
static long mo_section(long from, long to)
{
    seek_reader(&in, from);
    for (;;) {
        long here = tell_reader(&in);
        if ((to >= 0 && here >= to) || !next_line())
            return -1;
        if (strstr(in.line, "[MO]") && in.line[0] != '#')
            return tell_reader(&in);
    }
}

// Orbitals of one [MO] section: headers with "Spin=" of each kind, and with "Ene=".
struct SectionCount {
    int alpha, beta, energies;
};

static SectionCount count_section(long start)
{
    SectionCount n = {0, 0, 0};
    seek_reader(&in, start);
    while (next_line()) {
        // most lines are coefficients, with neither mark: one scan for both
        if (!strpbrk(in.line, "[="))
            continue; // a coefficient: neither "Spin=" nor "Ene="
        if (strchr(in.line, '['))
            break;
        int spin = spin_of(in.line);
        if (spin == SPIN_ALPHA)
            n.alpha++;
        else if (spin == SPIN_BETA)
            n.beta++;
        if (strstr(in.line, "Ene="))
            n.energies++;
    }
    return n;
}

// Reads the orbitals of the [MO] section at `start` into alpha (at most n_alpha) and beta (at
// most n_beta); counts in *next_alpha and *next_beta what it filled.
static void read_section(long start, int default_spin, MolecularOrbital *alpha, int n_alpha,
                         MolecularOrbital *beta, int n_beta, int *next_alpha, int *next_beta,
                         int *incomplete)
{
    Mol *mol = actualmol;
    seek_reader(&in, start);
    int spin = default_spin;
    std::vector<double> coeff((size_t)mol->nBasisFunctions);
    char *line = next_line();
    while (line && !section_end(line)) {
        char label[8] = "-";
        double energy = 0.0;
        float occ = 0.0f;
        int header = 0;
        while (line && strchr(line, '=')) {
            header = 1;
            if (strstr(line, "Sym=")) {
                char word[64];
                if (sscanf(after_equals(strstr(line, "Sym=")), "%63s", word) == 1)
                    copy_text(label, sizeof label, word);
            } else if (strstr(line, "Ene=")) {
                sscanf(after_equals(strstr(line, "Ene=")), "%lf", &energy);
            } else if (strstr(line, "Occup=")) {
                sscanf(after_equals(strstr(line, "Occup=")), "%f", &occ);
            } else if (strstr(line, "Spin=")) {
                int s = spin_of(line);
                if (s != SPIN_UNKNOWN)
                    spin = s;
            }
            line = next_line();
        }
        std::fill(coeff.begin(), coeff.end(), 0.0);
        int given = 0, malformed = 0;
        while (line && coefficient_line(line)) {
            int number;
            double c;
            const char *rest = quick_int(line, &number);
            int got = rest && quick_double(rest, &c) ? 2 : sscanf(line, "%d %lf", &number, &c);
            if (got == 2 && number >= 1 && number <= reading.basis_map_size && std::isfinite(c)) {
                coeff[(size_t)reading.basis_map[number - 1]] = c;
                given++;
            } else {
                malformed++;
            }
            line = next_line();
        }
        if (!header)
            break; // coefficients without a header: not an orbital of this section
        // A file cut inside an orbital: its coefficients are missing, the orbital is dropped
        // (writers may leave out zero coefficients, so only a cut or a broken line tells).
        if (given < mol->nBasisFunctions && (malformed || !line)) {
            char text[120];
            snprintf(text, sizeof text, "orbital %d has %d of %d coefficients",
                     (spin == SPIN_BETA ? *next_beta : *next_alpha) + 1, given,
                     mol->nBasisFunctions);
            showinfobox(text);
            *incomplete = 1;
            break;
        }
        MolecularOrbital *orbital = nullptr;
        if (spin == SPIN_ALPHA && *next_alpha < n_alpha)
            orbital = &alpha[(*next_alpha)++];
        else if (spin == SPIN_BETA && beta && *next_beta < n_beta)
            orbital = &beta[(*next_beta)++];
        if (orbital) {
            copy_text(orbital->type, sizeof orbital->type, label);
            orbital->eigenvalue = std::isfinite(energy) ? energy : 0.0;
            orbital->occ = std::isfinite(occ) ? occ : 0.0f;
            std::copy(coeff.begin(), coeff.end(), orbital->coefficient);
        }
    }
}

static int read_coefficients(const char *file)
{
    Mol *mol = actualmol;
    if (mol->nBasisFunctions <= 0)
        return 0;
    // The first block's orbitals; a second block whose orbitals are all beta ones supplies the
    // beta orbitals of an unrestricted wave function (Molpro writes UHF so); further blocks
    // (other states) are listed and left.
    std::vector<long> blocks = molden_blocks();
    const long first_end = blocks.size() > 1 ? blocks[1] : -1;
    long start = mo_section(blocks[0], first_end);
    if (start < 0)
        return 0;
    SectionCount first = count_section(start);
    int n_alpha = first.alpha, n_beta = first.beta;
    // Without any "Spin=" line the orbitals are taken as restricted ones.
    int default_spin = SPIN_UNKNOWN;
    if (n_alpha == 0 && n_beta == 0) {
        n_alpha = first.energies;
        default_spin = SPIN_ALPHA;
    }
    long beta_start = -1;
    for (size_t b = 1; b < blocks.size(); b++) {
        const long end = b + 1 < blocks.size() ? blocks[b + 1] : -1;
        long section = mo_section(blocks[b], end);
        SectionCount other = section >= 0 ? count_section(section) : SectionCount{0, 0, 0};
        if (b == 1 && n_beta == 0 && other.beta > 0 && other.alpha == 0) {
            beta_start = section;
            n_beta = other.beta;
            log_printf("block 2: %d beta orbitals", other.beta);
        } else {
            char text[1200];
            snprintf(text, sizeof text, "Molden file %s: block %d (%d orbitals) ignored", file,
                     (int)b + 1,
                     other.alpha + other.beta > 0 ? other.alpha + other.beta : other.energies);
            log_long(text);
        }
    }
    mol->alphaBeta = n_beta > 0;
    if (n_alpha <= 0)
        return 0;
    // Files that list fewer beta than alpha orbitals (or more) get the missing ones empty.
    int n = std::max(n_alpha, n_beta);
    MolecularOrbital *alpha = allocOrbital(n, mol->nBasisFunctions, orbtype);
    MolecularOrbital *beta =
        mol->alphaBeta ? allocOrbital(n, mol->nBasisFunctions, orbtype) : nullptr;
    if (!alpha || (mol->alphaBeta && !beta)) {
        free_mo(alpha, n);
        free_mo(beta, n);
        showinfobox("can't allocate the MO-structures");
        return 0;
    }
    mol->alphaOrbital = alpha;
    mol->betaOrbital = beta;
    mol->nMolecularOrbitals = n;
    mol->lastOrbital = mol->firstOrbital + n;

    int next_alpha = 0, next_beta = 0, incomplete = 0;
    read_section(start, default_spin, alpha, n_alpha, beta, n_beta, &next_alpha, &next_beta,
                 &incomplete);
    if (beta_start >= 0 && !incomplete)
        read_section(beta_start, SPIN_BETA, alpha, 0, beta, n_beta, &next_alpha, &next_beta,
                     &incomplete);
    if (incomplete) {
        // The orbitals before the cut are kept.
        n_alpha = next_alpha;
        n_beta = beta ? next_beta : 0;
        const int held = std::max(n_alpha, n_beta);
        if (held <= 0)
            return 0;
        for (int i = held; i < n; i++) {
            mem_free(alpha[i].coefficient);
            alpha[i].coefficient = nullptr;
            if (beta) {
                mem_free(beta[i].coefficient);
                beta[i].coefficient = nullptr;
            }
        }
        n = held;
        mol->nMolecularOrbitals = n;
        mol->lastOrbital = mol->firstOrbital + n;
    }
    if (next_alpha != n_alpha || (beta && next_beta != n_beta))
        return 0; // orbitals counted but not found: a broken section
    if (n_alpha != n_beta && beta)
        log_printf("%d alpha and %d beta orbitals", n_alpha, n_beta);

    // Electron counts; sums of occupations are rounded (9.9999999 electrons are 10).
    double sum_alpha = 0.0, sum_beta = 0.0;
    int singly = 0;
    for (int i = 0; i < n; i++) {
        sum_alpha += alpha[i].occ;
        if (alpha[i].occ == 1.0f)
            singly++;
        if (beta)
            sum_beta += beta[i].occ;
    }
    // Occupations that sum past any molecule's electrons (2147483648) give no count; the
    // differences and halves below then stay in range.
    if (!(std::fabs(sum_alpha) < 1e6) || !(std::fabs(sum_beta) < 1e6))
        sum_alpha = sum_beta = 0.0;
    long electrons_alpha = lround(sum_alpha), electrons_beta = lround(sum_beta);
    int z = 0;
    for (AtoM *a = mol->firstatom; a; a = a->next)
        z += a->core_charge > 0.0f ? (int)lround(a->core_charge) : a->ord;
    mol->nElectrons = (int)lround(sum_alpha + sum_beta);
    mol->charge = (float)(z - mol->nElectrons);
    if (electrons_beta != 0) {
        mol->nAlpha = (int)electrons_alpha;
        mol->nBeta = (int)electrons_beta;
    } else if (singly > 0) {
        mol->nBeta = (int)((electrons_alpha - singly) / 2);
        mol->nAlpha = singly + mol->nBeta;
    } else {
        mol->nAlpha = mol->nBeta = (int)(electrons_alpha / 2);
    }
    mol->multiplicity = mol->nAlpha - mol->nBeta + 1;

    auto before = [](const MolecularOrbital &a, const MolecularOrbital &b) {
        return compare_orbitals(&a, &b) < 0;
    };
    // The empty orbitals that pad the shorter spin stay at its end.
    std::stable_sort(alpha, alpha + n_alpha, before);
    if (beta)
        std::stable_sort(beta, beta + n_beta, before);

    log_printf("Charge: %2.0f", mol->charge);
    log_printf("Multiplicity: %d", mol->multiplicity);
    log_printf("Electrons: %d", mol->nElectrons);
    log_printf("Alpha Electrons: %d", mol->nAlpha);
    log_printf("Beta Electrons: %d", mol->nBeta);
    return 1;
}

static void free_orbitals(Mol *mol)
{
    free_mo(mol->alphaOrbital, mol->nMolecularOrbitals);
    free_mo(mol->betaOrbital, mol->nMolecularOrbitals);
    mol->alphaOrbital = mol->betaOrbital = nullptr;
    mol->nMolecularOrbitals = 0;
    mol->alphaBeta = 0;
    mol->lastOrbital = mol->firstOrbital;
    mol->nAlpha = mol->nBeta = mol->nElectrons = 0;
}

static void finish_molecule(const char *file) { finish_new_molecule(file); }

// The molecule of one coordinates section, which `read_coordinates` builds (0 when the section
// is missing or bad, leaving what it added): after it, bonds are perceived and the molecule shown.
// nullptr, with the message shown and the molecule freed again, when the file is no Molden file,
// the section fails or holds no atoms.
static Mol *read_molecule(const char *file, int accept_title, int (*read_coordinates)(const char *),
                          const char *read_note)
{
    if (!is_molden_file(accept_title)) {
        showinfobox("is not a molden format file !\n");
        return nullptr;
    }
    Mol *before = actualmol;
    if (!read_coordinates(file)) {
        showinfobox("can't read the atomic coordinates\nfile contains probably z-matrix info");
        if (actualmol && actualmol != before)
            free_mol(actualmol);
        return nullptr;
    }
    Mol *mol = actualmol;
    if (free_if_empty(mol, "No atoms in %s!", file))
        return nullptr;
    finish_molecule(file);
    logprint(read_note);
    return mol;
}

// Opens the file, runs `body` on it, closes it and brings the log up to date.
static void read_file(const char *file, void (*body)(const char *))
{
    if (read_with(&in, file, "can't open file\n%s !", body) > 0)
        update_logs();
}

static void read_molden_body(const char *file)
{
    Mol *mol = read_molecule(file, 1, read_atomic_coordinates, "[ATOMS] section read!");
    if (!mol)
        return;
    if (!read_basis_set()) {
        free_basis();
        char text[1200];
        if (reading.failure[0])
            snprintf(text, sizeof text, "can't read the basis-set of %s: %s", file,
                     reading.failure);
        else
            snprintf(text, sizeof text, "can't read the basis-set of %s", file);
        showinfobox(text);
    } else if (!read_coefficients(file)) {
        free_orbitals(mol);
        showinfobox("can't read the MO-coefficients");
    } else {
        check_normalisation(mol, file, "Molden file");
    }
    mem_free(reading.basis_map);
    reading.basis_map = nullptr;
    reading.basis_map_size = 0;
}

void read_molden(const char *file) { read_file(file, read_molden_body); }

// ---- frequencies ----

// [FR-COORD]: symbols and bohr coordinates.
static int read_fr_coords(const char *file)
{
    begin_trajectory();
    if (!find_section("[FR-COORD]"))
        return 0;
    Mol *mol = add_mol(file);
    dynamics.molecule = mol;
    while (next_line() && !strstr(in.line, "[FR") && !isEmptyLine(in.line)) {
        if (strchr(in.line, '['))
            break;
        char symbol[16];
        float x, y, z;
        if (sscanf(in.line, "%15s %f %f %f", symbol, &x, &y, &z) != 4 || !finite3(x, y, z))
            return 0;
        add_atom(get_ordinal(symbol), x * BOHR_TO_ANGSTROM_F, y * BOHR_TO_ANGSTROM_F,
                 z * BOHR_TO_ANGSTROM_F);
    }
    return 1;
}

static int read_frequencies(void)
{
    Mol *mol = actualmol;
    if (!find_section("[FREQ]"))
        return 0;
    long start = tell_reader(&in);
    int n = 0;
    while (next_line() && !strstr(in.line, "[") && !isEmptyLine(in.line))
        n++;
    if (n == 0)
        return 0;
    free_frequencies();
    Vibration *vib = (Vibration *)mem_calloc(n, sizeof(Vibration));
    if (!vib) {
        showinfobox("can't realloc vibrational frequency");
        return 0;
    }
    mol->vibration = vib;
    mol->n_frequencies = n;
    for (int i = 0; i < n; i++) {
        vib[i].coord = (Vector *)mem_calloc(mol->natoms, sizeof(Vector));
        if (!vib[i].coord) {
            showinfobox("can't allocate vibration");
            return 0;
        }
    }
    seek_reader(&in, start);
    for (int i = 0; i < n; i++)
        if (!next_line() || sscanf(in.line, "%f", &vib[i].frequency) != 1 ||
            !std::isfinite(vib[i].frequency))
            return 0;
    // [INT]: one intensity per mode (km/mol), optional.
    if (find_section("[INT]")) {
        int read = 0;
        for (int i = 0; i < n && next_line() && !strchr(in.line, '['); i++) {
            float a;
            if (sscanf(in.line, "%f", &a) != 1 || !std::isfinite(a))
                break;
            vib[i].ir_intensity = a;
            read++;
        }
        mol->ir_intensities = read == n;
        if (read != n)
            for (int i = 0; i < n; i++)
                vib[i].ir_intensity = 0.0f;
    }
    if (!find_section("[FR-NORM-COORD]"))
        return 0;
    for (int i = 0; i < n; i++) {
        if (!next_line())
            return 0;
        char type[5] = "";
        sscanf(in.line, " %*s %4s", type);
        copy_text(vib[i].type, sizeof vib[i].type, type);
        for (int j = 0; j < mol->natoms; j++) {
            Vector *v = &vib[i].coord[j];
            if (!next_line() || sscanf(in.line, "%f %f %f", &v->x, &v->y, &v->z) != 3 ||
                !finite3(v->x, v->y, v->z))
                return 0;
        }
    }
    return 1;
}

static void read_molden_freq_body(const char *file)
{
    if (!read_molecule(file, 0, read_fr_coords, "[FR-COORD] section read!"))
        return;
    if (read_frequencies()) {
        logprint("frequencies present");
    } else {
        free_frequencies();
        logprint("can't read the frequencies");
    }
}

void read_molden_freq(const char *file) { read_file(file, read_molden_freq_body); }

// ---- geometries ----

static int addTrajectoryStep(int natoms, const Xyzatm *atoms)
{
    Vector *step = add_trajectory_step(natoms);
    if (!step)
        return 0;
    if (atoms)
        for (int i = 0; i < natoms; i++) {
            step[i].x = (float)atoms[i].x;
            step[i].y = (float)atoms[i].y;
            step[i].z = (float)atoms[i].z;
        }
    return natoms;
}

double get_var(const char *text, const Zvar *vars, int nvars)
{
    double value;
    char *end;
    value = strtod(text, &end);
    if (end != text)
        return value;
    double sign = 1.0;
    if (*text == '-') {
        sign = -1.0;
        text++;
    }
    for (int i = 0; i < nvars; i++)
        if (strcmp(vars[i].var, text) == 0)
            return sign * vars[i].val;
    return 0.0;
}

int int_to_cart(Xyzatm *atoms, const Zmat *zmat, int natoms)
{
    const double torad = PI / 180.0;
    if (natoms < 1)
        return 0;
    atoms[0].x = atoms[0].y = atoms[0].z = 0.0;
    if (natoms >= 2) {
        atoms[1].x = zmat[1].r;
        atoms[1].y = atoms[1].z = 0.0;
    }
    if (natoms >= 3) {
        double r = zmat[2].r, w = zmat[2].w * torad;
        atoms[2].x = zmat[2].na == 1 ? atoms[0].x + r * cos(w) : atoms[1].x - r * cos(w);
        atoms[2].y = r * sin(w);
        atoms[2].z = 0.0;
    }
    for (int i = 3; i < natoms; i++) {
        const Zmat *zi = &zmat[i];
        const Xyzatm *c = &atoms[zi->na - 1], *b = &atoms[zi->nb - 1], *a = &atoms[zi->nc - 1];
        double r = zi->r, w = zi->w * torad, t = zi->t * torad;
        double xb = b->x - c->x, yb = b->y - c->y, zb = b->z - c->z;
        double rbc = xb * xb + yb * yb + zb * zb;
        if (rbc < 0.0001)
            return 0;
        rbc = 1.0 / sqrt(rbc);
        double cosa = cos(w), sina = sin(w);
        if (fabs(cosa) >= 0.999999) {
            atoms[i].x = c->x + r * cosa * rbc * xb;
            atoms[i].y = c->y + r * cosa * rbc * yb;
            atoms[i].z = c->z + r * cosa * rbc * zb;
            continue;
        }
        double xa = a->x - c->x, ya = a->y - c->y, za = a->z - c->z;
        double xd = r * cosa, yd = r * sina * cos(t), zd = -r * sina * sin(t);
        double xyb = sqrt(xb * xb + yb * yb);
        int turned = 0;
        if (xyb < 0.1) {
            double tmp = za;
            za = -xa;
            xa = tmp;
            tmp = zb;
            zb = -xb;
            xb = tmp;
            xyb = sqrt(xb * xb + yb * yb);
            turned = 1;
        }
        double costh = xb / xyb, sinth = yb / xyb;
        double sinph = zb * rbc, cosph = sqrt(1.0 - sinph * sinph);
        double ypa = ya * costh - xa * sinth;
        double zqa = za * cosph - (xa * costh + ya * sinth) * sinph;
        double yza = sqrt(ypa * ypa + zqa * zqa);
        double ypd, zpd;
        if (yza > 1e-10) {
            double coskh = ypa / yza, sinkh = zqa / yza;
            ypd = yd * coskh - zd * sinkh;
            zpd = zd * coskh + yd * sinkh;
        } else {
            ypd = yd;
            zpd = zd;
        }
        double xpd = xd * cosph - zpd * sinph;
        double zqd = zpd * cosph + xd * sinph;
        double xqd = xpd * costh - ypd * sinth;
        double yqd = ypd * costh + xpd * sinth;
        if (!turned) {
            atoms[i].x = c->x + xqd;
            atoms[i].y = c->y + yqd;
            atoms[i].z = c->z + zqd;
        } else {
            atoms[i].x = c->x - zqd;
            atoms[i].y = c->y + yqd;
            atoms[i].z = c->z + xqd;
        }
    }
    return 1;
}

// 1 when the first word of the line is `word`, in any case ("variables", "END" ...).
static int first_word_is(const char *line, const char *word)
{
    char first[32];
    return sscanf(line, " %31s", first) == 1 && strcasecmp(first, word) == 0;
}

static int is_variables_line(const char *line) { return first_word_is(line, "variables"); }
static int is_end_line(const char *line) { return first_word_is(line, "end"); }
static int is_constants_line(const char *line) { return first_word_is(line, "constants"); }

Xyzatm *read_zmat(int *natoms, long *end)
{
    long start = tell_reader(&in);
    // Atom lines up to "variables" (or straight to "end" when no variable is used).
    int n = 0, has_variables = 0;
    for (;;) {
        if (!next_line())
            return nullptr;
        if (is_variables_line(in.line)) {
            has_variables = 1;
            break;
        }
        if (is_end_line(in.line) || strchr(in.line, '['))
            break;
        n++;
    }
    if (n <= 0 || n > file_size(&in) / 2)
        return nullptr;
    // Variable lines up to "end"; "constants" lines are skipped.
    long variables_start = tell_reader(&in);
    int nvars = 0;
    if (has_variables) {
        for (;;) {
            if (!next_line())
                return nullptr;
            if (is_end_line(in.line))
                break;
            if (!is_constants_line(in.line) && !isEmptyLine(in.line))
                nvars++;
        }
    }
    *end = tell_reader(&in);
    Zmat *zmat = (Zmat *)mem_calloc(n, sizeof(Zmat));
    if (!zmat) {
        showinfobox("can't allocate the z-matrix");
        return nullptr;
    }
    Zvar *vars = (Zvar *)mem_calloc(nvars > 0 ? nvars : 1, sizeof(Zvar));
    if (!vars) {
        mem_free(zmat);
        showinfobox("can't allocate the z-variables");
        return nullptr;
    }
    Xyzatm *atoms = (Xyzatm *)mem_calloc(n, sizeof(Xyzatm));
    if (!atoms) {
        mem_free(zmat);
        mem_free(vars);
        showinfobox("can't allocate the xyz-atoms");
        return nullptr;
    }
    auto fail = [&]() -> Xyzatm * {
        mem_free(zmat);
        mem_free(vars);
        mem_free(atoms);
        return nullptr;
    };
    if (has_variables) {
        seek_reader(&in, variables_start);
        int i = 0;
        while (i < nvars && next_line()) {
            if (is_constants_line(in.line) || isEmptyLine(in.line))
                continue;
            char name[64];
            if (sscanf(in.line, "%63s %lf", name, &vars[i].val) != 2 || strlen(name) >= 12)
                return fail();
            copy_text(vars[i].var, sizeof vars[i].var, name);
            i++;
        }
    }
    seek_reader(&in, start);
    for (int i = 0; i < n; i++) {
        if (!next_line())
            return fail();
        char symbol[16], r[64], w[64], t[64];
        int na = 0, nb = 0, nc = 0, got;
        Zmat *z = &zmat[i];
        if (i == 0)
            got = sscanf(in.line, "%15s", symbol) == 1;
        else if (i == 1)
            got = sscanf(in.line, "%15s %d %63s", symbol, &na, r) == 3;
        else if (i == 2)
            got = sscanf(in.line, "%15s %d %63s %d %63s", symbol, &na, r, &nb, w) == 5;
        else
            got = sscanf(in.line, "%15s %d %63s %d %63s %d %63s", symbol, &na, r, &nb, w, &nc, t) ==
                  7;
        if (!got)
            return fail();
        // Every reference must be an atom placed before this one.
        if ((i >= 1 && (na < 1 || na > i)) || (i >= 2 && (nb < 1 || nb > i)) ||
            (i >= 3 && (nc < 1 || nc > i)))
            return fail();
        atoms[i].ord = get_ordinal(symbol);
        z->na = na;
        z->nb = nb;
        z->nc = nc;
        z->r = i >= 1 ? get_var(r, vars, nvars) : 0.0;
        z->w = i >= 2 ? get_var(w, vars, nvars) : 0.0;
        z->t = i >= 3 ? get_var(t, vars, nvars) : 0.0;
        if (!std::isfinite(z->r) || !std::isfinite(z->w) || !std::isfinite(z->t))
            return fail();
    }
    if (!int_to_cart(atoms, zmat, n))
        return fail();
    mem_free(zmat);
    mem_free(vars);
    *natoms = n;
    return atoms;
}

static int read_geom_xyz(const char *file)
{
    if (!next_line())
        return 0;
    int count;
    if (sscanf(in.line, "%d", &count) != 1 || count <= 0 || count > file_size(&in) / MIN_ATOM_LINE)
        return 0;
    long last = -1;
    for (;;) {
        if (!next_line()) // the title line
            break;
        long frame = tell_reader(&in);
        Vector *step = add_trajectory_step(count);
        if (!step)
            return 0;
        int ok = 1;
        for (int i = 0; i < count && ok; i++) {
            float x, y, z;
            ok =
                next_line() && sscanf(in.line, "%*s %f %f %f", &x, &y, &z) == 3 && finite3(x, y, z);
            if (ok) {
                step[i].x = x;
                step[i].y = y;
                step[i].z = z;
            }
        }
        if (!ok) {
            drop_trajectory_step();
            break;
        }
        last = frame;
        int next_count;
        if (!next_line() || sscanf(in.line, "%d", &next_count) != 1 || next_count != count)
            break;
    }
    if (last < 0)
        return 0;
    Mol *mol = add_mol(file);
    seek_reader(&in, last);
    for (int i = 0; i < count; i++) {
        char symbol[16];
        float x, y, z;
        if (!next_line() || sscanf(in.line, "%15s %f %f %f", symbol, &x, &y, &z) != 4)
            return 0;
        add_atom(get_ordinal(symbol), x, y, z);
    }
    attach_trajectory(mol);
    return 1;
}

static int read_geom_zmat(const char *file)
{
    if (!next_line()) // the first Z-matrix's introducing line
        return 0;
    long last = -1;
    for (;;) {
        long here = tell_reader(&in);
        int natoms = 0;
        long end = 0;
        Xyzatm *atoms = read_zmat(&natoms, &end);
        if (!atoms)
            return 0;
        int added = addTrajectoryStep(natoms, atoms);
        mem_free(atoms);
        if (!added)
            return 0;
        last = here;
        seek_reader(&in, end);
        if (!next_line() || strchr(in.line, '[') || isEmptyLine(in.line))
            break;
    }
    seek_reader(&in, last);
    int natoms = 0;
    long end = 0;
    Xyzatm *atoms = read_zmat(&natoms, &end);
    if (!atoms)
        return 0;
    Mol *mol = add_mol(file);
    for (int i = 0; i < natoms; i++)
        add_atom(atoms[i].ord, (float)atoms[i].x, (float)atoms[i].y, (float)atoms[i].z);
    mem_free(atoms);
    attach_trajectory(mol);
    return 1;
}

static int read_geom(const char *file)
{
    begin_trajectory();
    if (!find_section("[GEOMETRIES]"))
        return 0;
    int ok = 0;
    if (strstr(in.line, "XYZ"))
        ok = read_geom_xyz(file);
    else if (strstr(in.line, "ZMAT"))
        ok = read_geom_zmat(file);
    if (!ok)
        begin_trajectory(); // no steps without their molecule
    return ok;
}

static void read_molden_geom_body(const char *file)
{
    read_molecule(file, 0, read_geom, "[GEOMETRIES] section read!");
}

void read_molden_geom(const char *file) { read_file(file, read_molden_geom_body); }
