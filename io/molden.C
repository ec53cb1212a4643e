// io/molden.C: Molden files. The basis functions of a shell are stored in the program's order
// (qc/basis.h); `basis_map` takes each function number of the file's [MO] section to its place,
// which differs from the file's only for Cartesian f shells (xxx, yyy, zzz, xyy, xxy, xxz, xzz,
// yzz, yyz, xyz in the file). Cartesian d and spherical d and f shells list their functions in
// the program's order already.
#include "io/molden.h"

#include <algorithm>
#include <cctype>
#include <cmath>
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

int orbtype = WF_GAUSSIAN;

static LineReader in;
static int *basis_map = nullptr; // file function index -> coefficient index
static int basis_map_size = 0;

static const double PI = 3.141592653589793;
// The shortest atom line ("H 0 0 0" and its newline): no file holds more atoms than its size
// allows, which keeps a hostile count from sizing an allocation.
static const long MIN_ATOM_LINE = 8;

static const int MOLDEN_F10_ORDER[10] = {0, 1, 2, 5, 3, 4, 7, 8, 6, 9};

// The line reader drops the rest of an over-long line itself, a NUL byte inside it or not.
static char *next_line(void) { return read_line(&in); }
static char *find_string(const char *pattern) { return find_line(&in, pattern); }

static void rewind_file(void) { rewind_reader(&in); }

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
        int ord;
        float x, y, z;
        if (sscanf(in.line, "%*s %*d %d %f %f %f", &ord, &x, &y, &z) != 4 || !finite3(x, y, z))
            return 0;
        if (ord >= N_ELEMENTS)
            return 0;
        if (ord >= 0)
            add_atom(ord, x * factor, y * factor, z * factor);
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
    mem_free(basis_map);
    basis_map = nullptr;
    basis_map_size = 0;
}

// Room for `count` more entries of the function map; 0 when memory runs out.
static int grow_basis_map(int count)
{
    int *grown = (int *)mem_realloc(basis_map, (size_t)(basis_map_size + count) * sizeof(int));
    if (!grown)
        return 0;
    basis_map = grown;
    return 1;
}

// The d and f shell codes from the flags anywhere in the file: none 6D 10F, "[5D]" 5D 7F,
// "[5D10F]" 5D 10F, "[7F]" 6D 7F, "[5D7F]" 5D 7F.
static void shell_codes(int *d_type, int *f_type)
{
    *d_type = 6;
    *f_type = 10;
    rewind_file();
    while (next_line()) {
        char word[16];
        if (sscanf(in.line, " %15s", word) != 1 || word[0] != '[')
            continue;
        for (char *p = word; *p; p++)
            *p = (char)toupper((unsigned char)*p);
        if (strcmp(word, "[5D]") == 0 || strcmp(word, "[5D7F]") == 0) {
            *d_type = 5;
            *f_type = 7;
        } else if (strcmp(word, "[5D10F]") == 0) {
            *d_type = 5;
            *f_type = 10;
        } else if (strcmp(word, "[7F]") == 0) {
            *f_type = 7;
        }
    }
}

static int read_gto(int d_type, int f_type)
{
    orbtype = WF_GAUSSIAN;
    Mol *mol = actualmol;
    for (AtoM *atom = mol->firstatom; atom; atom = atom->next) {
        // The atom's header line ("1 0"; blank lines before it are skipped), then its first
        // shell line.
        do {
            if (!next_line())
                return 0;
        } while (isEmptyLine(in.line));
        if (strchr(in.line, '['))
            return 0;
        if (!next_line())
            return 0;
        while (!isEmptyLine(in.line)) {
            char word[16];
            int nprim;
            if (sscanf(in.line, "%15s %d", word, &nprim) != 2 || nprim < 0)
                return 0;
            short code;
            double (*norm)(double);
            int f10 = 0;
            if (strcmp(word, "s") == 0) {
                code = 1;
                norm = gauss_norm_s;
            } else if (strcmp(word, "sp") == 0) {
                code = 4;
                norm = gauss_norm_s;
            } else if (strcmp(word, "p") == 0) {
                code = 3;
                norm = gauss_norm_p;
            } else if (strcmp(word, "d") == 0) {
                code = (short)d_type;
                norm = gauss_norm_d;
            } else if (strcmp(word, "f") == 0) {
                code = (short)f_type;
                norm = gauss_norm_f;
                f10 = f_type == 10;
            } else if (isdigit((unsigned char)word[0]) && atom->next) {
                break; // the next atom's header without a blank line before it
            } else {
                showinfobox("No coefficients in gaussian primitive");
                return 0;
            }
            Shell *shell = add_shell(atom);
            if (!shell)
                return 0;
            shell->n_base = code;
            shell->scale_factor = 1.0f;
            for (int i = 0; i < nprim; i++) {
                if (!next_line())
                    return 0;
                Gauss *g = add_gauss(shell);
                if (!g)
                    return 0;
                subst(in.line);
                double alpha, c, c2 = 0.0;
                int want = code == 4 ? 3 : 2;
                int got = code == 4 ? sscanf(in.line, "%lf %lf %lf", &alpha, &c, &c2)
                                    : sscanf(in.line, "%lf %lf", &alpha, &c);
                if (got != want || !(alpha > 0.0) || !std::isfinite(alpha) || !std::isfinite(c) ||
                    !std::isfinite(c2))
                    return 0;
                g->exponent = alpha;
                g->coeff = c * norm(alpha);
                if (code == 4)
                    g->coeff2 = c2 * gauss_norm_p(alpha);
            }
            int count = shell_function_count(code);
            if (!grow_basis_map(count))
                return 0;
            for (int k = 0; k < count; k++)
                basis_map[basis_map_size + k] =
                    mol->nBasisFunctions + (f10 ? MOLDEN_F10_ORDER[k] : k);
            basis_map_size += count;
            mol->nBasisFunctions += count;
            if (!next_line())
                return 0;
        }
        if (!isEmptyLine(in.line)) {
            // A header line read as a shell line: the next atom starts here.
            fseek(in.fp, in.previous_line, SEEK_SET);
        }
    }
    if (mol->nBasisFunctions <= 0)
        return 0;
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
            basis_map[basis_map_size++] = mol->nBasisFunctions;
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
    int d_type, f_type;
    shell_codes(&d_type, &f_type);
    rewind_file();
    if (find_string("[GTO]"))
        return read_gto(d_type, f_type);
    rewind_file();
    if (find_string("[STO]"))
        return read_sto();
    return 0;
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

static int read_coefficients(void)
{
    Mol *mol = actualmol;
    if (mol->nBasisFunctions <= 0)
        return 0;
    rewind_file();
    if (!find_string("[MO]"))
        return 0;
    long start = ftell(in.fp);
    int n_alpha = 0, n_beta = 0, n_energies = 0;
    while (next_line()) {
        if (spin_of(in.line) == SPIN_ALPHA)
            n_alpha++;
        if (strstr(in.line, "Ene="))
            n_energies++;
    }
    rewind_file();
    while (next_line())
        if (spin_of(in.line) == SPIN_BETA)
            n_beta++;
    // Without any "Spin=" line the orbitals are taken as restricted ones.
    int default_spin = SPIN_UNKNOWN;
    if (n_alpha == 0 && n_beta == 0) {
        n_alpha = n_energies;
        default_spin = SPIN_ALPHA;
    }
    mol->alphaBeta = n_beta > 0;
    if (mol->alphaBeta && n_alpha != n_beta) {
        printf("Numbers of Alpha and Beta orbitals need to be the same\n");
        return 0;
    }
    if (n_alpha <= 0)
        return 0;
    MolecularOrbital *alpha = allocOrbital(n_alpha, mol->nBasisFunctions, orbtype);
    MolecularOrbital *beta =
        mol->alphaBeta ? allocOrbital(n_alpha, mol->nBasisFunctions, orbtype) : nullptr;
    if (!alpha || (mol->alphaBeta && !beta)) {
        free_mo(alpha, n_alpha);
        free_mo(beta, n_alpha);
        showinfobox("can't allocate the MO-structures");
        return 0;
    }
    mol->alphaOrbital = alpha;
    mol->betaOrbital = beta;
    mol->nMolecularOrbitals = n_alpha;
    mol->lastOrbital = mol->firstOrbital + n_alpha;

    fseek(in.fp, start, SEEK_SET);
    int spin = default_spin;
    int next_alpha = 0, next_beta = 0;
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
        while (line && !strchr(line, '=') && !section_end(line)) {
            int number;
            double c;
            subst(line);
            if (sscanf(line, "%d %lf", &number, &c) == 2 && number >= 1 &&
                number <= basis_map_size && std::isfinite(c))
                coeff[(size_t)basis_map[number - 1]] = c;
            line = next_line();
        }
        if (!header)
            break; // coefficients without a header: not an orbital of this section
        MolecularOrbital *orbital = nullptr;
        if (spin == SPIN_ALPHA && next_alpha < n_alpha)
            orbital = &alpha[next_alpha++];
        else if (spin == SPIN_BETA && beta && next_beta < n_alpha)
            orbital = &beta[next_beta++];
        if (orbital) {
            copy_text(orbital->type, sizeof orbital->type, label);
            orbital->eigenvalue = std::isfinite(energy) ? energy : 0.0;
            orbital->occ = std::isfinite(occ) ? occ : 0.0f;
            std::copy(coeff.begin(), coeff.end(), orbital->coefficient);
        }
    }

    if (next_alpha != n_alpha || (beta && next_beta != n_alpha))
        return 0; // orbitals counted but not found: a broken section

    // Electron counts; sums of occupations are rounded (9.9999999 electrons are 10).
    double sum_alpha = 0.0, sum_beta = 0.0;
    int singly = 0;
    for (int i = 0; i < n_alpha; i++) {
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
        z += a->ord;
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
    std::stable_sort(alpha, alpha + n_alpha, before);
    if (beta)
        std::stable_sort(beta, beta + n_alpha, before);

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

static void finish_molecule(const char *file)
{
    create_bonds();
    find_multiplebonds();
    new_mole(file);
}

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
    if (mol->natoms == 0) {
        show_with_path("No atoms in %s!", file);
        free_mol(mol);
        return nullptr;
    }
    finish_molecule(file);
    logprint(read_note);
    return mol;
}

// Opens the file, runs `body` on it, closes it and brings the log up to date.
static void read_file(const char *file, void (*body)(const char *))
{
    if (!open_reader(&in, file)) {
        show_with_path("can't open file\n%s !", file);
        return;
    }
    body(file);
    close_reader(&in);
    update_logs();
}

static void read_molden_body(const char *file)
{
    Mol *mol = read_molecule(file, 1, read_atomic_coordinates, "[ATOMS] section read!");
    if (!mol)
        return;
    if (!read_basis_set()) {
        free_basis();
        showinfobox("can't read the basis-set");
    } else if (!read_coefficients()) {
        free_orbitals(mol);
        showinfobox("can't read the MO-coefficients");
    }
    mem_free(basis_map);
    basis_map = nullptr;
    basis_map_size = 0;
}

void read_molden(const char *file) { read_file(file, read_molden_body); }

// ---- frequencies ----

// [FR-COORD]: symbols and bohr coordinates.
static int read_fr_coords(const char *file)
{
    begin_trajectory();
    rewind_file();
    if (!find_string("[FR-COORD]"))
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
    rewind_file();
    if (!find_string("[FREQ]"))
        return 0;
    long start = ftell(in.fp);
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
    fseek(in.fp, start, SEEK_SET);
    for (int i = 0; i < n; i++)
        if (!next_line() || sscanf(in.line, "%f", &vib[i].frequency) != 1 ||
            !std::isfinite(vib[i].frequency))
            return 0;
    rewind_file();
    // [INT]: one intensity per mode (km/mol), optional.
    if (find_string("[INT]")) {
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
    rewind_file();
    if (!find_string("[FR-NORM-COORD]"))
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
    long start = ftell(in.fp);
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
    long variables_start = ftell(in.fp);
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
    *end = ftell(in.fp);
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
        fseek(in.fp, variables_start, SEEK_SET);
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
    fseek(in.fp, start, SEEK_SET);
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
        long frame = ftell(in.fp);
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
    fseek(in.fp, last, SEEK_SET);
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
        long here = ftell(in.fp);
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
        fseek(in.fp, end, SEEK_SET);
        if (!next_line() || strchr(in.line, '[') || isEmptyLine(in.line))
            break;
    }
    fseek(in.fp, last, SEEK_SET);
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
    rewind_file();
    if (!find_string("[GEOMETRIES]"))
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
