// io/semiempirical.C: MOS, ZINDO and PRDDO outputs. All three put one Slater record per shell type
// on every atom and one coefficient per real component (1 for S, 3 for P, 5 for D) in atom order.
// MOS prints (a, b, c) for the axes (z, x, y) and ZINDO (X, Y, Z) for (z, x, y): both are turned to
// (x, y, z) as they are read. MOS takes its exponents from a built-in PM3 table and is normalised;
// ZINDO orbitals are evaluated with unit normalisation constants; PRDDO reads its atom table by
// column and is normalised once its vectors are in.
#include "io/semiempirical.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/alloc.h"
#include "core/bonds.h"
#include "core/element.h"
#include "core/log.h"
#include "core/orvalis.h"
#include "core/units.h"
#include "core/view_hooks.h"
#include "io/linereader.h"
#include "qc/basis.h"

static LineReader in;

// Lines end in "\n" also where the file was written with "\r\n".
static char *next_line(void) { return read_text_line(&in); }

static char *find_string(const char *pattern) { return find_line(&in, pattern); }

static void rewind_file(void) { rewind_reader(&in); }
// Sections may stand in any order: each is searched from the start of the file.
static char *find_section(const char *pattern) { return find_line_from_start(&in, pattern); }

static int finite3(float a, float b, float c)
{
    return std::isfinite(a) && std::isfinite(b) && std::isfinite(c);
}

// The integer after `key` in `text`; 0 when the key or the number is missing.
static int integer_after(const char *text, const char *key, int *value)
{
    const char *p = strstr(text, key);
    return p && sscanf(p + strlen(key), "%d", value) == 1;
}

// ==== MOS ====

// PM3 Slater exponents by element number; 0 where the table has none.
static const double Zs[120] = {
    0,        0.967807, 0, 0,        0.877439, 0,        1.565085, 2.028094, 3.796544,
    4.708555, 0,        0, 0.698552, 1.702888, 1.635075, 2.017563, 1.891185, 2.24621,
    0,        0,        0, 0,        0,        0,        0,        0,        0,
    0,        0,        0, 1.819989, 1.84704,  2.237353, 2.636177, 2.828051, 5.348457,
    0,        0,        0, 0,        0,        0,        0,        0,        0,
    0,        0,        0, 1.679351, 2.016116, 2.373328, 2.343039, 4.165492, 7.00113};
static const double Zp[120] = {
    0,        0, 0, 0,        1.508755, 0,        1.842345, 2.313728, 2.389402,
    2.491178, 0, 0, 1.483453, 1.073629, 1.313088, 1.504732, 1.658972, 2.15101,
    0,        0, 0, 0,        0,        0,        0,        0,        0,
    0,        0, 0, 1.506922, 0.839411, 1.592432, 1.703889, 1.732536, 2.12759,
    0,        0, 0, 0,        0,        0,        0,        0,        0,
    0,        0, 0, 2.066412, 1.44535,  1.638233, 1.899992, 1.647555, 2.454354};

// The read in progress: the counts the file states and the molecule a reader has added, so
// that a failed geometry releases it and nothing else.
static struct SemiempiricalState {
    int nAtoms = 0, nOrbs = 0, nElecs = 0;
    Mol *building = nullptr;
    const char *number_at = nullptr; // where next_number reads on in in.line
} reading;

void reset_semiempirical_state(void) { reading = SemiempiricalState(); }

static int readVars(void)
{
    if (!find_section("NATOMS=") || !integer_after(in.line, "NATOMS=", &reading.nAtoms) ||
        !find_string("NORBS=") || !integer_after(in.line, "NORBS=", &reading.nOrbs) ||
        !find_string("NELECS=") || !integer_after(in.line, "NELECS=", &reading.nElecs))
        return 0;
    if (reading.nAtoms <= 0 || reading.nOrbs <= 0 || reading.nElecs <= 0)
        return 0;
    log_printf("%d atoms", reading.nAtoms);
    log_printf("%d orbitals", reading.nOrbs);
    log_printf("%d electons", reading.nElecs);
    update_logs();
    return 1;
}

static int read_mos_coordinates(const char *file)
{
    rewind_file();
    if (!find_last_line(&in, "END"))
        return 0;
    // Every atom needs a line: a count the file cannot hold is no geometry.
    if ((double)reading.nAtoms * 8 > (double)file_size(&in))
        return 0;
    reading.building = add_mol(file);
    for (int i = 0; i < reading.nAtoms; i++) {
        int ord;
        float a, b, c;
        if (!next_line() || sscanf(in.line, "%d %f %f %f", &ord, &a, &b, &c) != 4 || ord < 0 ||
            ord >= N_ELEMENTS || !finite3(a, b, c))
            return 0;
        add_atom(ord, b, c, a);
    }
    return 1;
}

static int read_mos_basis(void)
{
    for (AtoM *atom = actualmol->firstatom; atom; atom = atom->next) {
        int z = atom->ord;
        int n = z <= 2 ? 1 : z <= 10 ? 2 : z <= 18 ? 3 : z <= 36 ? 4 : z <= 54 ? 5 : 0;
        if (n == 0) {
            showinfobox("atoms heavier than Xenon are not supported\n");
            return 0;
        }
        Slater *s = add_slater(atom);
        if (!s)
            return 0;
        s->n = (short)n;
        s->type[0] = 'S';
        s->exponent = (float)Zs[z];
        if (z > 2) {
            Slater *p = add_slater(atom);
            if (!p)
                return 0;
            p->n = (short)n;
            p->type[0] = 'P';
            p->exponent = (float)Zp[z];
        }
    }
    // The constants of the S and P rows of the Slater table.
    prddo_norm();
    return 1;
}

// The next free-format number, read on across lines (from reading.number_at); 0 at the end
// of the file or at a word that is no number.
static int next_number(double *value)
{
    while (1) {
        while (reading.number_at && isspace((unsigned char)*reading.number_at))
            reading.number_at++;
        if (reading.number_at && *reading.number_at) {
            char *end;
            *value = strtod(reading.number_at, &end);
            if (end == reading.number_at || !std::isfinite(*value))
                return 0;
            reading.number_at = end;
            return 1;
        }
        if (!next_line())
            return 0;
        reading.number_at = in.line;
    }
}

static int read_mos_coefficients(void)
{
    Mol *mol = actualmol;
    mol->alphaBeta = 0;
    // Every coefficient takes two characters at least.
    if ((double)reading.nOrbs * reading.nOrbs * 2 > (double)file_size(&in))
        return 0;
    MolecularOrbital *orbitals = allocOrbital(reading.nOrbs, reading.nOrbs, WF_MOS);
    if (!orbitals) {
        showinfobox("can't allocate the MO-structures");
        return 0;
    }
    mol->nMolecularOrbitals = mol->nBasisFunctions = reading.nOrbs;
    mol->alphaOrbital = orbitals;
    mol->betaOrbital = nullptr;
    mol->firstOrbital = 1;
    mol->lastOrbital = reading.nOrbs;
    mol->nElectrons = reading.nElecs;
    mol->nBeta = reading.nElecs / 2;
    mol->nAlpha = reading.nElecs - mol->nBeta;
    for (int i = 1; i <= reading.nOrbs; i++) {
        int number;
        double eigenvalue;
        if (!next_line() || sscanf(in.line, "%d%lf", &number, &eigenvalue) != 2 || number != i) {
            fprintf(stderr, "unexpected line %s", in.line);
            return 0;
        }
        orbitals[i - 1].number = i;
        orbitals[i - 1].eigenvalue = eigenvalue;
        reading.number_at = nullptr;
        for (int k = 0; k < reading.nOrbs; k++)
            if (!next_number(&orbitals[i - 1].coefficient[k]))
                return 0;
        reading.number_at = nullptr; // the rest of the line
    }
    return 1;
}

// After the coordinate step of MOS or ZINDO: the molecule built is shown, or freed with the
// message when the step failed or found no atom. The molecule, or null.
static Mol *show_built_molecule(int read, const char *file)
{
    if (!read) {
        showinfobox("can't read the atomic coordinates");
        free_mol(reading.building);
        return nullptr;
    }
    if (free_if_empty(reading.building, "No atoms in %s!", file))
        return nullptr;
    finish_new_molecule(file);
    return reading.building;
}

static void read_mos_body(const char *file)
{
    if (!readVars()) {
        show_with_path("%s is not a MOS output file", file);
        return;
    }
    Mol *mol = show_built_molecule(read_mos_coordinates(file), file);
    if (!mol)
        return;
    if (!read_mos_basis())
        showinfobox("can't read the basis-set");
    if (!read_mos_coefficients()) {
        showinfobox("can't read the MO-coefficients");
        return;
    }
    computeOccupations(mol);
}

// The three readers: the molecule being built and the number scanner's place in its line live
// only while a body runs. 1 when the file opened.
static int read_file(const char *path, void (*body)(const char *))
{
    reading.building = nullptr;
    int opened = read_with(&in, path, "can't open file\n%s !", body) > 0;
    reading.number_at = nullptr;
    reading.building = nullptr;
    return opened;
}

void read_mos(const char *path)
{
    if (read_file(path, read_mos_body))
        update_logs();
}

// ==== ZINDO ====

static const int ZINDO_COLUMNS = 12;    // orbitals per eigenvalue or eigenvector block
static const int ZINDO_OCCUPATIONS = 8; // entries per occupation line
static const int ZINDO_VALUE_COLUMN = 20;

static int read_zindo_coordinates(const char *file)
{
    if (!find_string("SUMMARY OF POPULATION STUDY IN THE ZDO BASIS") ||
        !find_string("ATOM   TYPE    FORMAL     TOTAL") ||
        !find_string("CHARGE     CHARGE        X          Y          Z") || !next_line())
        return 0;
    reading.building = add_mol(file);
    while (next_line()) {
        char symbol[16];
        float formal, x, y, z;
        if (sscanf(in.line, "%*d %15s %f %*f %f %f %f", symbol, &formal, &x, &y, &z) != 5 ||
            !finite3(x, y, z) || !std::isfinite(formal)) {
            reading.building->charges = 1;
            return 1;
        }
        AtoM *atom = add_atom(get_ordinal(symbol), y, z, x);
        atom->charge = formal;
    }
    return 0;
}

static int read_zindo_charge(void)
{
    Mol *mol = actualmol;
    if (!find_string("ATOM   TYPE    FORMAL     TOTAL") || !find_string("CHARGE     CHARGE") ||
        strstr(in.line, "X          Y          Z") || !next_line())
        return 0;
    for (AtoM *a = mol->firstatom; a; a = a->next) {
        float q;
        if (!next_line() || sscanf(in.line, "%*d%*s%f", &q) != 1 || !std::isfinite(q))
            return 0;
        a->charge = q;
    }
    mol->charges = 1;
    return 1;
}

static int read_zindo_basis(void)
{
    Mol *mol = actualmol;
    if (!find_section("0  A.O.     ATOM  SYM. TYPE     PRIN.QUANT.NO.     VALENCE TYPE ") ||
        !next_line() || !next_line())
        return 0;
    AtoM *atom = mol->firstatom;
    char previous = 0;
    int rows = 0;
    while (next_line()) {
        int atom_no, n;
        char symbol[16];
        float exponent;
        if (sscanf(in.line, "%*d %d %15s %*d %d %*d %f", &atom_no, symbol, &n, &exponent) != 4)
            break;
        rows++;
        if (!atom)
            return 0;
        if (atom_no > atom->name) {
            atom = atom->next;
            if (!atom)
                return 0;
            previous = 0;
        }
        // The further components of a p or d set belong to the record already made.
        if (symbol[0] == previous)
            continue;
        previous = symbol[0];
        if (symbol[0] != 'S' && symbol[0] != 'P' && symbol[0] != 'D')
            return 0;
        if (n < 1 || n > 7 || !std::isfinite(exponent))
            return 0;
        Slater *s = add_slater(atom);
        if (!s)
            return 0;
        s->type[0] = symbol[0];
        s->n = (short)n;
        s->exponent = exponent;
    }
    if (!atom || atom->next)
        return 0;
    mol->nBasisFunctions = rows;
    return 1;
}

// Up to twelve numbers after the first word of `text`.
static int numbers_after_word(const char *text, double *values)
{
    const char *p = text;
    while (isspace((unsigned char)*p))
        p++;
    while (*p && !isspace((unsigned char)*p))
        p++;
    return read_numbers(p, values, ZINDO_COLUMNS);
}

// Index of the orbital numbered `number` at the head of a column block. A number beyond the
// orbitals places nothing, however large (it need not fit an int).
static int orbital_base(double number, const Mol *mol)
{
    if (!(number >= -ZINDO_COLUMNS))
        number = -ZINDO_COLUMNS;
    else if (number > mol->lastOrbital)
        number = mol->lastOrbital + 1;
    return (int)number - mol->firstOrbital;
}

static int read_zindo_eigenvalues(void)
{
    Mol *mol = actualmol;
    const char *pkey = "0EIGENVALUES";
    rewind_file();
    if (!find_last_line(&in, pkey))
        return 0;
    mol->alphaBeta = 0;
    long section = tell_reader(&in);
    int total = 0;
    while (next_line() && (in.line[0] == ' ' || is_blank(in.line))) {
        double numbers[ZINDO_COLUMNS];
        if (strstr(in.line, " NO."))
            total += numbers_after_word(in.line, numbers);
    }
    // Orbitals are placed by number - 1: firstOrbital stays 1.
    mol->firstOrbital = 1;
    mol->lastOrbital = total;
    mol->nMolecularOrbitals = mol->lastOrbital - mol->firstOrbital + 1;
    if (mol->nMolecularOrbitals <= 0) {
        mol->nMolecularOrbitals = 0;
        return 0;
    }
    seek_reader(&in, section);
    MolecularOrbital *orbitals = allocOrbital(mol->nMolecularOrbitals, 0, WF_ZINDO);
    if (!orbitals) {
        mol->nMolecularOrbitals = 0;
        showinfobox("can't allocate the ZINDO MO-structures");
        return 0;
    }
    for (int i = 0; i < mol->nMolecularOrbitals; i++)
        orbitals[i].number = i + 1;
    mol->alphaOrbital = orbitals;
    int base = 0;
    while (next_line()) {
        if (is_blank(in.line))
            continue;
        if (in.line[0] != ' ')
            break;
        double values[ZINDO_COLUMNS];
        if (strstr(in.line, " NO.")) {
            if (numbers_after_word(in.line, values) > 0)
                base = orbital_base(values[0], mol);
        } else if (strstr(in.line, " VALUE(A.U.)") && !strstr(in.line, " SYMMETRY")) {
            int n = numbers_after_word(in.line, values);
            for (int k = 0; k < n; k++)
                if (base + k >= 0 && base + k < mol->nMolecularOrbitals)
                    orbitals[base + k].eigenvalue = values[k];
        }
    }
    return 1;
}

static int zindo_fill_mos(int n, MolecularOrbital *orbitals)
{
    Mol *mol = actualmol;
    int base = 0, last_ao = 0;
    while (next_line()) {
        if (is_blank(in.line))
            continue;
        if (in.line[0] != ' ') {
            mol->nBasisFunctions = last_ao;
            return 1;
        }
        size_t length = strlen(in.line);
        const char *values_at =
            length > (size_t)ZINDO_VALUE_COLUMN ? in.line + ZINDO_VALUE_COLUMN : in.line + length;
        if (strstr(in.line, "M.O.")) {
            double first;
            if (sscanf(values_at, "%lf", &first) == 1)
                base = orbital_base(first, mol);
            continue;
        }
        int ao;
        if (sscanf(in.line, "%d", &ao) != 1)
            continue;
        last_ao = ao;
        const char *p = values_at;
        for (int k = 0; k < ZINDO_COLUMNS; k++) {
            char *end;
            double v = strtod(p, &end);
            if (end == p || !std::isfinite(v))
                break;
            p = end;
            if (ao >= 1 && ao <= n && base + k >= 0 && base + k < n)
                orbitals[base + k].coefficient[ao - 1] = v;
        }
    }
    return 0;
}

static int read_zindo_coefficients(void)
{
    Mol *mol = actualmol;
    const char *pkey = "0EIGENVECTOR MATRIX";
    if (!mol->alphaOrbital || !find_last_line(&in, pkey))
        return 0;
    int n = mol->nMolecularOrbitals;
    for (int i = 0; i < n; i++) {
        mem_free(mol->alphaOrbital[i].coefficient);
        mol->alphaOrbital[i].coefficient = (double *)mem_calloc((size_t)n, sizeof(double));
        if (!mol->alphaOrbital[i].coefficient) {
            showinfobox("can't allocate the MO-coeffs");
            return 0;
        }
    }
    return zindo_fill_mos(n, mol->alphaOrbital);
}

static int read_zindo_occupations(Mol *mol)
{
    if (mol->alphaBeta) {
        showinfobox("Only excited states\nof closed shells supported!\nCalculated occupations "
                    "used.\n");
        return 0;
    }
    if (!mol->alphaOrbital)
        return 0;
    if (!find_string("STATe")) {
        showinfobox("No occupations specified to read in output");
        return 0;
    }
    logprint("Reading occupations of");
    const char *state = strchr(in.line, 'S');
    char text[sizeof in.line];
    snprintf(text, sizeof text, "%s", state);
    text[strcspn(text, "\n")] = '\0';
    logprint(text);
    if (!next_line())
        return 0;
    int count = 0;
    while (1) {
        if (!next_line())
            return 0;
        if (is_blank(in.line))
            break;
        const char *p = in.line;
        for (int k = 0; k < ZINDO_OCCUPATIONS; k++) {
            float occ;
            int used = 0;
            if (sscanf(p, "%*d %f%*s%n", &occ, &used) != 1 || used == 0)
                break;
            p += used;
            if (count < mol->nMolecularOrbitals)
                mol->alphaOrbital[count].occ = occ;
            count++;
        }
    }
    if (count != mol->nMolecularOrbitals) {
        showinfobox("No. of MO's does not match");
        return 0;
    }
    return 1;
}

static void read_zindo_body(const char *file)
{
    if (!find_string("PROGRAM DEFAULTS")) {
        show_with_path("%s is not a ZINDO output file", file);
        return;
    }
    if (!find_section("USER DEFINED VARIABLES")) {
        showinfobox("Can't find the USER DEFINED VARIABLES");
        return;
    }
    int electrons = 0, multiplicity = 0;
    long variables = tell_reader(&in);
    if (find_string(" NEL ")) {
        if (!integer_after(in.line, " NEL ", &electrons) || electrons < 0)
            electrons = 0;
        if (!integer_after(in.line, " MULT ", &multiplicity)) {
            multiplicity = 0;
            showinfobox("Can't find the multiplicity");
        }
    } else {
        showinfobox("Can't find the number of electrons");
        seek_reader(&in, variables);
    }
    Mol *mol = show_built_molecule(read_zindo_coordinates(file), file);
    if (!mol)
        return;
    mol->nElectrons = electrons;
    mol->nBeta = electrons / 2;
    mol->nAlpha = electrons - mol->nBeta;
    mol->multiplicity = multiplicity;
    if (!read_zindo_charge()) {
        showinfobox("unable to read the atomic charges");
        mol->charges = 0;
    }
    if (!read_zindo_basis()) {
        for (AtoM *a = mol->firstatom; a; a = a->next) {
            free_slater(a->firstslater);
            a->firstslater = nullptr;
        }
        mol->nBasisFunctions = 0;
        showinfobox("can't read the basis-set");
    }
    long before = tell_reader(&in);
    if (!read_zindo_eigenvalues())
        showinfobox("can't read the eigenvalues");
    seek_reader(&in, before);
    if (!read_zindo_coefficients()) {
        showinfobox("can't read the MO-coefficients");
        seek_reader(&in, before);
    }
    // The evaluation takes nBasisFunctions coefficients of an orbital: never more than it holds.
    if (mol->alphaOrbital && mol->nBasisFunctions > mol->nMolecularOrbitals)
        mol->nBasisFunctions = mol->nMolecularOrbitals;
    rewind_file();
    if (!read_zindo_occupations(mol)) {
        if (mol->alphaOrbital)
            for (int i = 0; i < mol->nMolecularOrbitals; i++)
                mol->alphaOrbital[i].occ = 0.0f;
        logprint("No occupations read");
        logprint("Calculated occupations used");
        computeOccupations(mol);
    }
}

void read_zindo(const char *path)
{
    if (read_file(path, read_zindo_body))
        update_logs();
}

// ==== PRDDO ====

// Columns of the atom table (offsets into the line): coordinates, element number, and the
// three basis entries with the exponent (and coefficient) columns of the later two.
static const int PRDDO_COORD_COLUMN = 18;
static const int PRDDO_ELEMENT_COLUMN = 14;
static const int PRDDO_ENTRY1 = 49, PRDDO_ENTRY1_VALUES = 7; // values after the word
static const int PRDDO_ENTRY2 = 69, PRDDO_ENTRY2_EXPONENT = 78;
static const int PRDDO_ENTRY3 = 92, PRDDO_ENTRY3_EXPONENT = 101, PRDDO_ENTRY3_COEFF = 109;
static const int PRDDO_BASIS_COUNT_COLUMN = 11;
static const int PRDDO_COLUMNS = 12; // orbitals per eigenvector block

// The next line of a table; a page break ("1" in the first column) and the three heading lines
// after it are passed over. The rest of the buffer is cleared, so a column past the end of a
// short line reads as empty.
static char *getNextLine(void)
{
    if (!next_line())
        return nullptr;
    if (in.line[0] == '1')
        for (int i = 0; i < 4; i++)
            if (!next_line())
                return nullptr;
    size_t n = strlen(in.line);
    memset(in.line + n, 0, sizeof in.line - n);
    return in.line;
}

static const char *column(int offset)
{
    size_t n = strlen(in.line);
    return (size_t)offset < n ? in.line + offset : in.line + n;
}

// The word at `offset` (nothing there: 0).
static int word_at(int offset, char word[16]) { return sscanf(column(offset), "%15s", word) == 1; }

// A "2P" style entry: the principal quantum number and the type letter.
static int entry_kind(const char *word, int *n, char *type)
{
    if (!isdigit((unsigned char)word[0]) || word[1] == '\0' || word[2] != '\0')
        return 0;
    *n = word[0] - '0';
    *type = word[1];
    return (*type == 'S' || *type == 'P' || *type == 'D') && *n > 0;
}

// A d function given as two exponents: when the next line holds exactly two numbers (zeta2 and
// c2) it is merged into one exponent and consumed; otherwise the reading position goes back.
static void merge_double_zeta(Slater *s, double c1)
{
    long here = tell_reader(&in);
    char saved[sizeof in.line];
    memcpy(saved, in.line, sizeof saved);
    double v[3];
    char extra;
    if (next_line() && sscanf(in.line, "%lf %lf %lf", &v[0], &v[1], &v[2]) == 2 &&
        sscanf(in.line, "%*f %*f %c", &extra) != 1 && v[0] > 0.0 && std::isfinite(v[0]) &&
        std::isfinite(v[1])) {
        s->exponent = (float)dszeta(s->n, c1, s->exponent, v[1], v[0]);
        return;
    }
    seek_reader(&in, here);
    memcpy(in.line, saved, sizeof saved);
}

// One Slater function of an atom's basis entry; null when memory runs out.
static Slater *add_entry(AtoM *atom, int n, char type, float exponent)
{
    Slater *s = add_slater(atom);
    if (!s)
        return nullptr;
    s->n = (short)n;
    s->type[0] = type;
    s->exponent = exponent;
    return s;
}

// The first basis entry of the current line: its exponent and coefficient stand a fixed
// distance after the word's first occurrence in the line.
static int read_first_entry(AtoM *atom, const char *word)
{
    int n;
    char type;
    if (!entry_kind(word, &n, &type))
        return 0;
    const char *p = strstr(in.line, word);
    float exponent, c1 = 0.0f;
    if (strlen(p) <= (size_t)PRDDO_ENTRY1_VALUES ||
        sscanf(p + PRDDO_ENTRY1_VALUES, "%f%f", &exponent, &c1) < 1 || !std::isfinite(exponent) ||
        !std::isfinite(c1) || exponent < 0.0f)
        return 0;
    if (!atom)
        return 1;
    Slater *s = add_entry(atom, n, type, exponent);
    if (!s)
        return 0;
    if (type == 'D')
        merge_double_zeta(s, c1);
    return 1;
}

static int read_atomic_parameters(void)
{
    Mol *mol = actualmol;
    if (!find_string("ATOM  NAME/CHG       X         Y         Z") || !next_line())
        return 0;
    AtoM *atom = nullptr;
    while (getNextLine() && !is_blank(in.line)) {
        float x, y, z;
        int ord;
        if (sscanf(column(PRDDO_COORD_COLUMN), "%f%f%f", &x, &y, &z) == 3) {
            if (sscanf(column(PRDDO_ELEMENT_COLUMN), "%d", &ord) != 1 || ord < 0 ||
                ord >= N_ELEMENTS || !finite3(x, y, z))
                return 0;
            atom = add_atom(ord, x, y, z);
        }
        // Entries of a dummy atom (element 0) are read but not kept.
        AtoM *owner = atom && atom->ord != 0 ? atom : nullptr;
        char word[16];
        if (!word_at(PRDDO_ENTRY1, word))
            return 0;
        // The third entry's columns are taken before a double-zeta line replaces the buffer.
        char second[16], third[16];
        int has_second = word_at(PRDDO_ENTRY2, second), has_third = word_at(PRDDO_ENTRY3, third);
        float e2 = 0, e3 = 0, c3 = 0;
        int e2_ok = has_second && sscanf(column(PRDDO_ENTRY2_EXPONENT), "%f", &e2) == 1;
        int e3_ok = has_third && sscanf(column(PRDDO_ENTRY3_EXPONENT), "%f", &e3) == 1;
        if (has_third)
            sscanf(column(PRDDO_ENTRY3_COEFF), "%f", &c3);
        if (!read_first_entry(owner, word))
            return 0;
        int kind_n;
        char kind;
        if (has_second) {
            if (!entry_kind(second, &kind_n, &kind) || !e2_ok || !std::isfinite(e2) || e2 < 0)
                return 0;
            if (owner && !add_entry(owner, kind_n, kind, e2))
                return 0;
        }
        if (has_third) {
            if (!entry_kind(third, &kind_n, &kind) || !e3_ok || !std::isfinite(e3) || e3 < 0 ||
                !std::isfinite(c3))
                return 0;
            if (owner) {
                Slater *s = add_entry(owner, kind_n, kind, e3);
                if (!s)
                    return 0;
                if (kind == 'D')
                    merge_double_zeta(s, c3);
            }
        }
    }
    if (!find_string("BASIS FUNCTIONS"))
        return 0;
    int nbasis;
    if (sscanf(column(PRDDO_BASIS_COUNT_COLUMN), "%d", &nbasis) != 1 || nbasis <= 0 ||
        (double)nbasis > (double)file_size(&in))
        return 0;
    mol->nBasisFunctions = mol->nMolecularOrbitals = nbasis;
    if (!find_string("COORDINATES ABOVE ARE IN"))
        return 0;
    if (strstr(in.line, "ATOMIC UNITS"))
        for (AtoM *a = mol->firstatom; a; a = a->next)
            for (float &c : a->coord)
                c *= BOHR_TO_ANGSTROM_F;
    return 1;
}

static int read_prddo_coordinates(void)
{
    Mol *mol = actualmol;
    if (!find_last_line(&in, "ATOMIC COORDINATES FOR THIS CALCULATION") ||
        !find_string("X         Y         Z"))
        return 0;
    std::vector<Vector> rows;
    long row_at = tell_reader(&in);
    while (getNextLine()) {
        if (is_blank(in.line)) {
            row_at = tell_reader(&in);
            continue;
        }
        int number;
        float ord, x, y, z;
        if (sscanf(in.line, "%d%f%f%f%f", &number, &ord, &x, &y, &z) != 5 || !finite3(x, y, z)) {
            // The line after the table may hold the next section's keyword.
            seek_reader(&in, row_at);
            break;
        }
        row_at = tell_reader(&in);
        AtoM *atom = mol->firstatom;
        for (size_t i = 0; atom && i < rows.size(); i++)
            atom = atom->next;
        if (!atom || (int)lroundf(ord) != atom->ord)
            return 0;
        rows.push_back({x, y, z});
    }
    if ((int)rows.size() != mol->natoms)
        return 0;
    int i = 0;
    for (AtoM *a = mol->firstatom; a; a = a->next, i++) {
        a->coord[0] = BOHR_TO_ANGSTROM_F * rows[i].x;
        a->coord[1] = BOHR_TO_ANGSTROM_F * rows[i].y;
        a->coord[2] = BOHR_TO_ANGSTROM_F * rows[i].z;
    }
    return 1;
}

// ---- PRDDO energy levels ----

static MolecularOrbital *prddo_orbitals(const char *message)
{
    MolecularOrbital *orbitals = allocOrbital(actualmol->nMolecularOrbitals, 0, WF_PRDDO);
    if (!orbitals) {
        showinfobox(message);
        return nullptr;
    }
    for (int i = 0; i < actualmol->nMolecularOrbitals; i++)
        orbitals[i].number = i + 1;
    return orbitals;
}

static void set_orbitals(MolecularOrbital *alpha, MolecularOrbital *beta)
{
    Mol *mol = actualmol;
    if (mol->alphaOrbital != alpha)
        free_mo(mol->alphaOrbital, mol->nMolecularOrbitals);
    if (mol->betaOrbital != beta)
        free_mo(mol->betaOrbital, mol->nMolecularOrbitals);
    mol->alphaOrbital = alpha;
    mol->betaOrbital = beta;
}

static int read_energy_levels3(void)
{
    int n = actualmol->nMolecularOrbitals;
    MolecularOrbital *alpha = prddo_orbitals("can't allocate the alpha MO-structures");
    if (!alpha)
        return 0;
    MolecularOrbital *beta = prddo_orbitals("can't allocate the beta MO-structures");
    if (!beta || !getNextLine()) {
        free_mo(alpha, n);
        free_mo(beta, n);
        return 0;
    }
    for (int i = 0; i < n; i++) {
        int number;
        double ea, eb;
        if (!getNextLine() || sscanf(in.line, "%d%lf%lf", &number, &ea, &eb) != 3 ||
            number != i + 1) {
            free_mo(alpha, n);
            free_mo(beta, n);
            return 0;
        }
        alpha[i].eigenvalue = ea;
        beta[i].eigenvalue = eb;
    }
    set_orbitals(alpha, beta);
    return 1;
}

// Occupation digits, one per orbital, from the start of the next line; their sum.
static int occupation_digits(MolecularOrbital *orbitals, int n)
{
    if (!next_line())
        return -1;
    int sum = 0;
    for (int i = 0; i < n && in.line[i] && in.line[i] != '\n'; i++) {
        int d = isdigit((unsigned char)in.line[i]) ? in.line[i] - '0' : 0;
        orbitals[i].occ = (float)d;
        sum += d;
    }
    return sum;
}

// Eigenvalues " %lf" after every "=" of the lines up to an empty one.
static void eigenvalues_after_equals(MolecularOrbital *orbitals, int n)
{
    int stored = 0;
    while (getNextLine() && !is_blank(in.line))
        for (const char *p = strchr(in.line, '='); p && stored < n; p = strchr(p + 1, '=')) {
            double e;
            if (sscanf(p + 1, " %lf", &e) == 1)
                orbitals[stored++].eigenvalue = e;
        }
}

static int read_energy_levels4(void)
{
    Mol *mol = actualmol;
    int n = mol->nMolecularOrbitals;
    if (!find_section(" ALPHA OCCUPATIONS"))
        return 0;
    MolecularOrbital *alpha = prddo_orbitals("can't allocate the alpha MO-structures");
    if (!alpha)
        return 0;
    MolecularOrbital *beta = prddo_orbitals("can't allocate the beta MO-structures");
    int na = beta ? occupation_digits(alpha, n) : -1, nb = -1;
    if (na >= 0 && find_string(" BETA OCCUPATIONS"))
        nb = occupation_digits(beta, n);
    if (nb < 0 || !find_string(" EIGENVALUES IN AU FOR ALPHA SPIN") || !getNextLine()) {
        free_mo(alpha, n);
        free_mo(beta, n);
        return 0;
    }
    eigenvalues_after_equals(alpha, n);
    if (find_string(" EIGENVALUES IN AU FOR BETA SPIN") && getNextLine())
        eigenvalues_after_equals(beta, n);
    set_orbitals(alpha, beta);
    mol->nAlpha = na;
    mol->nBeta = nb;
    mol->nElectrons = na + nb;
    return 1;
}

// The electron count of a sum of occupations; 0 (none read) when the sum is no count at all,
// as after occupations of 1e30.
static int electron_count(float total) { return std::fabs(total) < 1e9f ? (int)total : 0; }

static int read_energy_levels2(void)
{
    Mol *mol = actualmol;
    int n = mol->nMolecularOrbitals;
    if (!find_section(" EIGENVALUES (AU)"))
        return read_energy_levels4();
    do {
        if (!getNextLine())
            return 0;
    } while (is_blank(in.line));
    if (strstr(in.line, "MO       ALPHA SPIN    BETA SPIN"))
        return read_energy_levels3();
    MolecularOrbital *alpha = prddo_orbitals("can't allocate the MO-structures");
    if (!alpha)
        return 0;
    float total = 0.0f;
    for (int i = 0; i < n; i++) {
        const char *eq = strchr(in.line, '=');
        const char *paren = eq ? strchr(eq, '(') : nullptr;
        double e;
        float occ;
        if (!paren || sscanf(eq + 1, " %lf", &e) != 1 || sscanf(paren + 1, "%f", &occ) != 1 ||
            !std::isfinite(occ)) {
            free_mo(alpha, n);
            return 0;
        }
        alpha[i].eigenvalue = e;
        alpha[i].occ = occ;
        total = roundf(total + occ);
        if (i + 1 < n && !getNextLine()) {
            free_mo(alpha, n);
            return 0;
        }
    }
    set_orbitals(alpha, nullptr);
    mol->nElectrons = electron_count(total);
    return 1;
}

static int read_energy_levels(void)
{
    Mol *mol = actualmol;
    int n = mol->nMolecularOrbitals;
    if (!find_string("EIGENVALUES (AU)......"))
        return read_energy_levels2();
    if (!getNextLine())
        return 0;
    MolecularOrbital *alpha = prddo_orbitals("can't allocate the MO-structures");
    if (!alpha)
        return 0;
    int stored = 0;
    float total = 0.0f;
    while (getNextLine() && !is_blank(in.line))
        for (const char *p = strchr(in.line, '='); p && stored < n; p = strchr(p + 1, '=')) {
            double e;
            float occ;
            if (sscanf(p + 1, " %lf%*c%f", &e, &occ) != 2 || !std::isfinite(occ))
                continue;
            alpha[stored].eigenvalue = e;
            alpha[stored++].occ = occ;
            total = roundf(total + occ);
        }
    set_orbitals(alpha, nullptr);
    mol->nElectrons = electron_count(total);
    return 1;
}

// ---- PRDDO occupations ----

static int read_occupations2(void)
{
    Mol *mol = actualmol;
    int doubly, charge;
    if (!find_string("NUMBER OF DOUBLY OCCUPIED ORBITALS")) {
        rewind_file();
        return 0;
    }
    const char *p = strstr(in.line, "ORBITALS") + strlen("ORBITALS");
    while (*p && !isdigit((unsigned char)*p) && *p != '-')
        p++;
    if (sscanf(p, "%d", &doubly) != 1 || doubly < 0)
        return 0;
    p = strstr(in.line, "IONIC CHARGE");
    if (!p)
        return 0;
    p += strlen("IONIC CHARGE");
    while (*p && !isdigit((unsigned char)*p) && *p != '-' && *p != '+')
        p++;
    if (sscanf(p, "%d", &charge) != 1)
        return 0;
    mol->charge = (float)charge;
    mol->nElectrons = 2 * doubly;
    mol->nAlpha = mol->nBeta = doubly;
    for (int i = 0; i < mol->nMolecularOrbitals; i++)
        mol->alphaOrbital[i].occ = i < doubly ? 2.0f : 0.0f;
    return 1;
}

// Occupation digits 0, 1 and 2 anywhere on the found line, in orbital order.
static void scan_occupation_line(MolecularOrbital *orbitals)
{
    Mol *mol = actualmol;
    int i = 0;
    for (const char *c = in.line; *c && i < mol->nMolecularOrbitals; c++) {
        if (*c == '0') {
            orbitals[i++].occ = 0.0f;
        } else if (*c == '1' || *c == '2') {
            orbitals[i++].occ = (float)(*c - '0');
            mol->nElectrons += *c - '0';
        }
    }
}

static int read_prddo_occupations(void)
{
    Mol *mol = actualmol;
    if (!mol->alphaOrbital)
        return 0;
    if (!find_section(" OCCUPATIONS ")) {
        rewind_file();
        return read_occupations2();
    }
    scan_occupation_line(mol->alphaOrbital);
    mol->nAlpha = mol->nElectrons;
    if (mol->alphaBeta) {
        if (!mol->betaOrbital || !find_string("BETA OCCUPATIONS")) {
            rewind_file();
            return 0;
        }
        scan_occupation_line(mol->betaOrbital);
        mol->nBeta = mol->nElectrons - mol->nAlpha;
    }
    return 1;
}

// ---- PRDDO eigenvectors ----

// Coefficient arrays for the orbitals of the energy levels, or a new set.
static MolecularOrbital *coefficient_set(MolecularOrbital *orbitals)
{
    int n = actualmol->nMolecularOrbitals;
    // Every orbital takes a row per basis function in some block.
    if ((double)n * ((n + PRDDO_COLUMNS - 1) / PRDDO_COLUMNS) * 2 > (double)file_size(&in))
        return nullptr;
    MolecularOrbital *set =
        orbitals ? orbitals : prddo_orbitals("can't allocate the MO-structures");
    if (!set)
        return nullptr;
    for (int i = 0; i < n; i++) {
        mem_free(set[i].coefficient);
        set[i].coefficient = (double *)mem_calloc((size_t)n, sizeof(double));
        if (!set[i].coefficient) {
            showinfobox("can't allocate the MO-structures");
            if (!orbitals)
                free_mo(set, n);
            return nullptr;
        }
    }
    return set;
}

// The column blocks of one set; `trailer` reads one line after each block. Result 1, or 2
// when the file ends right after the last block's trailer line, 0 on failure.
static int read_column_blocks(MolecularOrbital *set, int trailer)
{
    int n = actualmol->nMolecularOrbitals;
    for (int first = 0; first < n; first += PRDDO_COLUMNS) {
        do {
            if (!getNextLine())
                return 0;
        } while (is_blank(in.line));
        if (!getNextLine())
            return 0;
        int columns = n - first < PRDDO_COLUMNS ? n - first : PRDDO_COLUMNS;
        for (int k = 1; k <= n; k++) {
            if (!getNextLine())
                return 0;
            int row, used = 0;
            if (sscanf(in.line, " %d%n", &row, &used) != 1 || row != k) {
                fprintf(stderr, "out of sync 1\n");
                return 0;
            }
            const char *p = in.line + used;
            for (int j = 0; j < columns; j++) {
                char *end;
                double v = strtod(p, &end);
                if (end == p || !std::isfinite(v))
                    return 0;
                set[first + j].coefficient[k - 1] = v;
                p = end;
            }
        }
        if (trailer && !getNextLine())
            return first + PRDDO_COLUMNS >= n ? 2 : 0;
    }
    return 1;
}

static int read_wavefunctions2(void)
{
    Mol *mol = actualmol;
    if (!find_section("EIGENVECTORS (BY COLUMNS)"))
        return 0;
    mol->alphaBeta = strstr(in.line, "FOR ALPHA-SPIN MOS") != nullptr;
    MolecularOrbital *alpha = coefficient_set(mol->alphaOrbital);
    if (!alpha)
        return 0;
    if (alpha != mol->alphaOrbital)
        set_orbitals(alpha, mol->betaOrbital);
    int done = read_column_blocks(alpha, 1);
    if (done == 0)
        return 0;
    if (done == 2)
        return 1;
    rewind_file();
    if (mol->alphaBeta) {
        if (!find_string("EIGENVECTORS (BY COLUMNS) FOR BETA -SPIN MOS"))
            return 0;
        MolecularOrbital *beta = coefficient_set(mol->betaOrbital);
        if (!beta)
            return 0;
        if (beta != mol->betaOrbital)
            set_orbitals(alpha, beta);
        done = read_column_blocks(beta, 1);
        if (done == 0)
            return 0;
        if (done == 2)
            return 1;
    }
    if (mol->nElectrons == 0)
        read_prddo_occupations();
    return 1;
}

static int read_wavefunctions(void)
{
    Mol *mol = actualmol;
    if (!find_string("CANONICAL MOS (BY COLUMNS, OVER SLATER AOS)"))
        return read_wavefunctions2();
    MolecularOrbital *alpha = coefficient_set(mol->alphaOrbital);
    if (!alpha)
        return 0;
    if (alpha != mol->alphaOrbital)
        set_orbitals(alpha, mol->betaOrbital);
    if (!read_column_blocks(alpha, 0))
        return 0;
    rewind_file();
    if (mol->nElectrons == 0)
        read_prddo_occupations();
    return 1;
}

// ---- PRDDO charges ----

static int read_atomic_charges(void)
{
    Mol *mol = actualmol;
    mol->charges = 0;
    if (find_string("ATOM      ATOM CHG")) {
        if (!getNextLine() || !getNextLine())
            return 0;
        for (AtoM *a = mol->firstatom; a; a = a->next) {
            if (a->ord == 0)
                continue;
            int number;
            float q, other;
            if (!getNextLine() || sscanf(in.line, "%d%f%f", &number, &q, &other) != 3 ||
                !std::isfinite(q)) {
                showinfobox("too few atomic charges in the file:\nnone read");
                return 0;
            }
            a->charge = q;
        }
        mol->charges = 1;
    } else {
        rewind_file();
    }
    if (find_string("ATOMIC CHARGES")) {
        if (!getNextLine() || !getNextLine())
            return 0;
        if (strchr(in.line, '=')) {
            const char *p = in.line;
            for (AtoM *a = mol->firstatom; a; a = a->next) {
                p = strchr(p, '=');
                if (!p) {
                    if (!getNextLine())
                        return 0;
                    p = strchr(in.line, '=');
                    if (!p)
                        return 0;
                }
                float q;
                if (sscanf(p + 1, "%f", &q) != 1 || !std::isfinite(q)) {
                    showinfobox("too few atomic charges in the file:\nnone read");
                    return 0;
                }
                a->charge = q;
                p++;
            }
        } else {
            for (AtoM *a = mol->firstatom; a; a = a->next) {
                if (a->ord != 0) {
                    int number;
                    float q;
                    if (sscanf(in.line, "%d%f", &number, &q) != 2 || number != a->name ||
                        !std::isfinite(q))
                        return 0;
                    a->charge = q;
                }
                if (a->next && !getNextLine())
                    return 0;
            }
        }
        mol->charges = 1;
    }
    return mol->charges == 1;
}

static void read_prddo_body(const char *file)
{
    if (!find_string("<<<<<< P R D D O / M >>>>>>")) {
        if (!find_section("******P R D D O******")) {
            show_with_path("%s is not a PRDDO output file", file);
            return;
        }
    }
    Mol *mol = add_mol(file);
    if (!read_atomic_parameters()) {
        showinfobox("can't read the atomic parameters");
        free_mol(mol);
        return;
    }
    if (free_if_empty(mol, "No atoms in %s!", file))
        return;
    if (!read_prddo_coordinates())
        rewind_file();
    finish_new_molecule(file);
    if (!read_energy_levels())
        showinfobox("can't read the energy levels");
    if (read_wavefunctions()) {
        prddo_norm();
    } else {
        showinfobox("can't read the wave_functions");
        rewind_file();
    }
    if (!read_atomic_charges())
        showinfobox("can't read the atomic charges");
}

void read_prddo(const char *path)
{
    if (!read_file(path, read_prddo_body))
        return;
    if (actualmol && actualmol->filename && strcmp(actualmol->filename, path) == 0)
        log_printf("%d PRDDO wavefunctions", actualmol->nMolecularOrbitals);
    update_logs();
}
