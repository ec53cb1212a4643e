// io/hondo.C: HONDO output and punch files. The output gives coordinates in bohr with the x axis
// reversed, so x is negated as it is read. A run with symmetry lists the basis only for the
// symmetry-unique atoms: every atom then takes a copy of the first basis listed for its element.
// Listed coefficients already hold the primitive normalisation (the value in parentheses). The
// punch file holds the eigenvalues ($EIG, or $EIGA and $EIGB) and the vectors ($VEC, $VECA,
// $VECB), five coefficients a line.
#include "io/hondo.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/alloc.h"
#include "core/bonds.h"
#include "core/element.h"
#include "core/log.h"
#include "core/orvalis.h"
#include "core/units.h"
#include "core/view_hooks.h"
#include "io/dispatch.h"
#include "io/linereader.h"
#include "qc/basis.h"

static LineReader in;

static const size_t MAX_LABEL_LINE = 15; // longest line that is an atom label in the listing
static const int COEFFS_PER_LINE = 5;    // punch vectors
static const int EIGENVALUES_PER_LINE = 4;

// Lines end in "\n" also where the file was written with "\r\n".
static char *next_line(void) { return read_text_line(&in); }

static char *find_string(const char *pattern) { return find_line(&in, pattern); }

static void rewind_file(void) { rewind_reader(&in); }
// Sections may stand in any order: each is searched from the start of the file.
static char *find_section(const char *pattern) { return find_line_from_start(&in, pattern); }

static size_t trimmed_length(const char *text)
{
    size_t n = strlen(text);
    while (n > 0 && isspace((unsigned char)text[n - 1]))
        n--;
    return n;
}

// ---- output: coordinates ----

static int add_hondo_atom(float znuc, float x, float y, float z)
{
    if (!(znuc >= 0.0f && znuc < (float)N_ELEMENTS) || !std::isfinite(x) || !std::isfinite(y) ||
        !std::isfinite(z))
        return 0;
    add_atom((int)znuc, -BOHR_TO_ANGSTROM_F * x, BOHR_TO_ANGSTROM_F * y, BOHR_TO_ANGSTROM_F * z);
    return 1;
}

static int read_atomic_coordinates(void)
{
    rewind_file();
    if (find_last_line(&in, "COORDINATES (BOHR)")) {
        if (!find_string("ATOM     ZNUC       X             Y             Z") ||
            !find_string("-----") || !next_line())
            return 0;
        while (next_line()) {
            // The nuclear charge is printed as a real ("8.0"): it is read as one and truncated.
            float znuc, x, y, z;
            if (sscanf(in.line, "%*d %*s %f %f %f %f", &znuc, &x, &y, &z) != 4)
                return 1;
            if (!add_hondo_atom(znuc, x, y, z))
                return 0;
        }
        return 0;
    }
    rewind_file();
    if (!find_last_line(&in, "ATOM   ATOMIC                COORDINATES") || !find_string("-----") ||
        !next_line())
        return 0;
    while (next_line()) {
        if (strstr(in.line, "---------"))
            return 1;
        float znuc, x, y, z;
        if (sscanf(in.line, "%*s %f %f %f %f", &znuc, &x, &y, &z) != 4)
            continue;
        if (!add_hondo_atom(znuc, x, y, z))
            return 0;
    }
    return 0;
}

// ---- output: Mulliken charges ----

static int read_charge(void)
{
    Mol *mol = actualmol;
    rewind_file();
    if (!find_last_line(&in, "MULLIKEN CHARGE"))
        return 0;
    for (AtoM *a = mol->firstatom; a; a = a->next) {
        float population;
        if (!next_line() || sscanf(in.line, "%*d%*s%*f%*f%*f%f", &population) != 1 ||
            !std::isfinite(population))
            return 0;
        a->charge = (float)a->ord - population;
    }
    mol->charges = 1;
    return 1;
}

// ---- output: basis set ----

// The atom label of a label line.
static int label_element(const char *text)
{
    char label[16];
    if (sscanf(text, "%15s", label) != 1)
        return -1;
    return get_ordinal(label);
}

// The shells of one atom from the current position: shells until a label line (left in
// `in.line`, result 1) or a line that is no shell (the listing ends, result 1); 0 on a broken
// primitive or the end of the file inside a shell; `at_label` tells which ended it. With no
// atom the shells are only passed over.
static int read_shells(AtoM *atom, int *at_label)
{
    *at_label = 0;
    while (1) {
        do {
            if (!next_line())
                return 1;
        } while (is_blank(in.line));
        if (trimmed_length(in.line) <= MAX_LABEL_LINE) {
            *at_label = 1;
            return 1;
        }
        int shell_no, prim_no;
        float e, c, v;
        if (sscanf(in.line, "%d %*s %d %f %f %*s %f", &shell_no, &prim_no, &e, &c, &v) != 5)
            return 1;
        Shell *shell = atom ? add_shell(atom) : nullptr;
        int code = 0;
        do {
            Gauss *g = shell ? add_gauss(shell) : nullptr;
            double exponent, coeff, coeff2 = 0.0;
            int primitive_code;
            if (sscanf(in.line, "%*d %*s %*d %lf %*f %*s %lf", &exponent, &coeff) != 2 ||
                !(exponent > 0.0) || !std::isfinite(exponent) || !std::isfinite(coeff)) {
                showinfobox("can't read gaussian primitives");
                return 0;
            }
            if (strchr(in.line, 'S')) {
                primitive_code = 1;
                if (strchr(in.line, 'P')) {
                    // The p coefficient follows the s one and its normalised value.
                    const char *p = strchr(in.line, ')');
                    if (!p || sscanf(p + 1, "%*f %*s %lf", &coeff2) != 1 ||
                        !std::isfinite(coeff2)) {
                        showinfobox("can't read gaussian primitives");
                        return 0;
                    }
                    primitive_code = 4;
                }
            } else if (strchr(in.line, 'P')) {
                primitive_code = 3;
            } else if (strchr(in.line, 'D')) {
                primitive_code = 6;
            } else {
                showinfobox("can't read gaussian primitives");
                return 0;
            }
            if (code && primitive_code != code) {
                showinfobox("can't read gaussian primitives");
                return 0;
            }
            code = primitive_code;
            if (g) {
                g->exponent = exponent;
                g->coeff = coeff;
                g->coeff2 = coeff2;
            } else if (atom) {
                return 0;
            }
            if (!next_line())
                return 0;
        } while (!is_blank(in.line));
        if (shell)
            shell->n_base = (short)code;
    }
}

static int read_basis_set(void)
{
    Mol *mol = actualmol;
    if (!find_section("THE POINT GROUP OF THE MOLECULE IS"))
        return 0;
    char group[16] = "";
    const char *after = strstr(in.line, "MOLECULE IS") + strlen("MOLECULE IS");
    if (sscanf(after, "%15s", group) != 1)
        return 0;
    if (!find_string("MOLECULAR BASIS SET") || !find_string("CONTRACTED PRIMITIVE FUNCTIONS") ||
        !find_string("CONTRACTION COEFFICIENTS"))
        return 0;
    long listing = tell_reader(&in);
    if (!next_line() || !next_line() || !next_line())
        return 0;
    int label = label_element(in.line);
    int at_label;
    if (strcmp(group, "C1") == 0) {
        for (AtoM *atom = mol->firstatom; atom; atom = atom->next) {
            if (label != atom->ord) {
                showinfobox("read HONDO : incoherent output-file");
                return 0;
            }
            if (!read_shells(atom, &at_label) || !atom->firstshell)
                return 0;
            label = at_label ? label_element(in.line) : -1;
        }
    } else {
        logprint("WARNING:");
        logprint("   Reading only first");
        logprint("   occurrance of basis set.");
        logprint("   Assigning this same");
        logprint("   basis set to each atom");
        logprint("   of the same type!");
        for (AtoM *atom = mol->firstatom; atom; atom = atom->next) {
            seek_reader(&in, listing);
            if (!next_line() || !next_line() || !next_line())
                return 0;
            int current = label_element(in.line);
            // Skip the shells of other elements up to this atom's label.
            while (current != atom->ord) {
                if (!read_shells(nullptr, &at_label) || !at_label)
                    return 0;
                current = label_element(in.line);
            }
            if (!read_shells(atom, &at_label) || !atom->firstshell)
                return 0;
        }
    }
    if (!find_section("TOTAL NUMBER OF BASIS FUNCTIONS"))
        return 0;
    const char *count = strstr(in.line, "TOTAL NUMBER OF BASIS FUNCTIONS") +
                        strlen("TOTAL NUMBER OF BASIS FUNCTIONS");
    while (*count && !isdigit((unsigned char)*count) && *count != '-')
        count++;
    int nbasis;
    if (sscanf(count, "%d", &nbasis) != 1)
        return 0;
    // The evaluation takes one value per function of the shells: the count must be theirs.
    int functions = 0;
    for (AtoM *a = mol->firstatom; a; a = a->next)
        for (Shell *s = a->firstshell; s; s = s->next)
            functions += shell_function_count(s->n_base);
    if (nbasis != functions || nbasis <= 0)
        return 0;
    mol->nBasisFunctions = nbasis;
    normalize_gaussians();
    return 1;
}

// 1 when the molecule was built, so that its punch file is asked for.
static int read_hondo_body(const char *file)
{
    if (!find_string("HONDO")) {
        show_with_path("%s is not a HONDO output file", file);
        return 0;
    }
    Mol *mol = add_mol(file);
    if (!read_atomic_coordinates()) {
        showinfobox("can't read the atomic coordinates");
        free_mol(mol);
        return 0;
    }
    if (free_if_empty(mol, "No atoms in %s!", file))
        return 0;
    finish_new_molecule(file);
    if (!read_charge()) {
        forget_charges(mol);
        showinfobox("unable to read the atomic charges");
    }
    if (!read_basis_set()) {
        free_atom_shells(mol);
        showinfobox("can't read the basis-set");
    }
    return 1;
}

void read_hondo(const char *path)
{
    if (read_with(&in, path, "can't open file\n%s !", read_hondo_body) <= 0)
        return;
    logprint("");
    logprint("select corresponding");
    logprint("   HONDO PUNCH file!");
    update_logs();
    file_select(LOAD_HONDO_PUNCH, pun_ext);
}

// ---- punch file ----

// Eigenvalues of one set after its key: the line of orbital counts, then label-value pairs up
// to "$END". `count` is checked against (or, when 0, set from) the counts line.
static MolecularOrbital *read_eigenvalue_set(int *count, int *alpha, int *beta)
{
    int a, b, c;
    if (!next_line() || sscanf(in.line, "%d%d%d", &a, &b, &c) != 3)
        return nullptr;
    if (a > b) {
        int t = a;
        a = b;
        b = t;
    }
    // Every orbital needs an eigenvalue pair and a vector line in the file.
    if (a < 0 || c < 0 || (double)a + b + c < 1.0 || (double)a + b + c > (double)file_size(&in))
        return nullptr;
    int n = a + b + c;
    if (*count && n != *count)
        return nullptr;
    MolecularOrbital *orbitals = allocOrbital(n, 0, WF_HONDO);
    if (!orbitals) {
        showinfobox("can't allocate the MO-structures");
        return nullptr;
    }
    int stored = 0;
    while (1) {
        if (!next_line()) {
            free_mo(orbitals, n);
            return nullptr;
        }
        if (strstr(in.line, "$END"))
            break;
        double v[EIGENVALUES_PER_LINE];
        int got = sscanf(in.line, "%*s %lf %*s %lf %*s %lf %*s %lf", &v[0], &v[1], &v[2], &v[3]);
        for (int k = 0; k < got && stored < n; k++) {
            orbitals[stored].number = stored + 1;
            orbitals[stored++].eigenvalue = v[k];
        }
    }
    *count = n;
    *alpha = a + b;
    *beta = b;
    return orbitals;
}

struct PunchOrbitals {
    MolecularOrbital *alpha, *beta;
    int n, nalpha, nbeta, unrestricted;
};

static int read_eigenvalues(PunchOrbitals *p)
{
    if (!find_section("$EIG"))
        return 0;
    p->unrestricted = strstr(in.line, "$EIGA") != nullptr;
    const char *key = p->unrestricted ? "$EIGA" : "$EIG";
    rewind_file();
    if (!find_last_line(&in, key))
        return 0;
    p->alpha = read_eigenvalue_set(&p->n, &p->nalpha, &p->nbeta);
    if (!p->alpha)
        return 0;
    if (p->unrestricted) {
        rewind_file();
        int a, b;
        if (!find_last_line(&in, "$EIGB"))
            return 0;
        p->beta = read_eigenvalue_set(&p->n, &a, &b);
        if (!p->beta)
            return 0;
    }
    return 1;
}

static int fill_mos(int n, int nbase, MolecularOrbital *orbitals)
{
    for (int i = 0; i < n; i++)
        for (int j = 0; j < nbase; j += COEFFS_PER_LINE) {
            if (!next_line() || strstr(in.line, "$END"))
                return 0;
            int want = nbase - j < COEFFS_PER_LINE ? nbase - j : COEFFS_PER_LINE;
            if (!read_number_row(in.line, 2, orbitals[i].coefficient + j, want))
                return 0;
        }
    return 1;
}

static int give_coefficients(MolecularOrbital *orbitals, int n, int nbase, const char *message)
{
    for (int i = 0; i < n; i++) {
        orbitals[i].coefficient = (double *)mem_calloc((size_t)nbase, sizeof(double));
        if (!orbitals[i].coefficient) {
            showinfobox(message);
            return 0;
        }
    }
    return 1;
}

// One vector group: after the last line holding `key`, else (a second try) after the first.
static int read_vector_group(const char *key, MolecularOrbital *orbitals, int n, int nbase)
{
    rewind_file();
    if (!find_last_line(&in, key))
        return 0;
    if (fill_mos(n, nbase, orbitals))
        return 1;
    rewind_file();
    return find_string(key) && fill_mos(n, nbase, orbitals);
}

static int read_coefficients(PunchOrbitals *p, int nbase)
{
    // Each orbital takes a line per five coefficients: no file holds more than its size allows.
    if (nbase <= 0 ||
        (double)p->n * ((nbase + COEFFS_PER_LINE - 1) / COEFFS_PER_LINE) > (double)file_size(&in))
        return 0;
    if (!give_coefficients(p->alpha, p->n, nbase, "can't allocate the MO-coeffs") ||
        !read_vector_group(p->unrestricted ? "$VECA" : "$VEC", p->alpha, p->n, nbase))
        return 0;
    if (p->unrestricted &&
        (!give_coefficients(p->beta, p->n, nbase, "can't allocate the beta MO-coeffs") ||
         !read_vector_group("$VECB", p->beta, p->n, nbase)))
        return 0;
    return 1;
}

static void read_hondo_punch_body(Mol *mol)
{
    PunchOrbitals p = {nullptr, nullptr, 0, 0, 0, 0};
    const char *failure = nullptr;
    if (!read_eigenvalues(&p))
        failure = "can't read the eigenvalues";
    else if (!read_coefficients(&p, mol->nBasisFunctions))
        failure = "can't read the MO-coefficients";
    if (failure) {
        free_mo(p.alpha, p.n);
        free_mo(p.beta, p.n);
        showinfobox(failure);
        return;
    }
    // A punch file read again replaces the orbitals of the first.
    free_mo(mol->alphaOrbital, mol->nMolecularOrbitals);
    free_mo(mol->betaOrbital, mol->nMolecularOrbitals);
    set_orbitals(mol, p.alpha, p.beta, p.n, p.unrestricted);
    mol->nAlpha = p.nalpha;
    mol->nBeta = p.nbeta;
    mol->nElectrons = p.nalpha + p.nbeta;
    computeOccupations(mol);
}

static void read_punch_file(const char *)
{
    if (!actualmol)
        showinfobox("can't read the MO-coefficients");
    else
        read_hondo_punch_body(actualmol);
}

void read_hondo_punch(const char *path)
{
    if (read_with(&in, path, "can't open file\n%s !", read_punch_file) > 0)
        update_logs();
}
