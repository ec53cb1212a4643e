// io/semiempirical.C: MOS and ZINDO outputs. Both put one Slater record per shell type on every
// atom and one coefficient per real component (1 for S, 3 for P, 5 for D) in atom order. MOS
// prints (a, b, c) for the axes (z, x, y) and ZINDO (X, Y, Z) for (z, x, y): both are turned
// to (x, y, z) as they are read. MOS takes its exponents from a built-in PM3 table and is
// normalised; ZINDO orbitals are evaluated with unit normalisation constants.
#include "io/semiempirical.h"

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
#include "core/view_hooks.h"
#include "io/linereader.h"
#include "qc/basis.h"

static LineReader in;

// Lines end in "\n" also where the file was written with "\r\n".
static char *next_line(void)
{
    char *text = read_line(&in);
    if (text) {
        size_t n = strlen(text);
        if (n >= 2 && text[n - 2] == '\r') {
            text[n - 2] = '\n';
            text[n - 1] = '\0';
        } else if (n >= 1 && text[n - 1] == '\r') {
            text[n - 1] = '\0';
        }
    }
    return text;
}

static char *find_string(const char *pattern) { return find_line(&in, pattern); }

static void rewind_file(void)
{
    fseek(in.fp, 0L, SEEK_SET);
    in.previous_line = in.preprevious = in.preprepre = 0;
}

static long file_size(void)
{
    long here = ftell(in.fp);
    fseek(in.fp, 0L, SEEK_END);
    long size = ftell(in.fp);
    fseek(in.fp, here, SEEK_SET);
    return size;
}

static int is_blank(const char *text)
{
    for (; *text; text++)
        if (!isspace((unsigned char)*text))
            return 0;
    return 1;
}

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

static int nAtoms, nOrbs, nElecs;

static int readVars(void)
{
    rewind_file();
    if (!find_string("NATOMS=") || !integer_after(in.line, "NATOMS=", &nAtoms) ||
        !find_string("NORBS=") || !integer_after(in.line, "NORBS=", &nOrbs) ||
        !find_string("NELECS=") || !integer_after(in.line, "NELECS=", &nElecs))
        return 0;
    if (nAtoms <= 0 || nOrbs <= 0 || nElecs <= 0)
        return 0;
    log_printf("%d atoms", nAtoms);
    log_printf("%d orbitals", nOrbs);
    log_printf("%d electons", nElecs);
    update_logs();
    return 1;
}

// The molecule a reader has added, so that a failed geometry releases it and nothing else.
static Mol *building = nullptr;

static int read_mos_coordinates(const char *file)
{
    rewind_file();
    if (!find_last_line(&in, "END"))
        return 0;
    // Every atom needs a line: a count the file cannot hold is no geometry.
    if ((double)nAtoms * 8 > (double)file_size())
        return 0;
    building = add_mol(file);
    for (int i = 0; i < nAtoms; i++) {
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

// The next free-format number, read on across lines; 0 at the end of the file or at a word
// that is no number.
static const char *number_at = nullptr;
static int next_number(double *value)
{
    while (1) {
        while (number_at && isspace((unsigned char)*number_at))
            number_at++;
        if (number_at && *number_at) {
            char *end;
            *value = strtod(number_at, &end);
            if (end == number_at || !std::isfinite(*value))
                return 0;
            number_at = end;
            return 1;
        }
        if (!next_line())
            return 0;
        number_at = in.line;
    }
}

static int read_mos_coefficients(void)
{
    Mol *mol = actualmol;
    mol->alphaBeta = 0;
    // Every coefficient takes two characters at least.
    if ((double)nOrbs * nOrbs * 2 > (double)file_size())
        return 0;
    MolecularOrbital *orbitals = allocOrbital(nOrbs, nOrbs, WF_MOS);
    if (!orbitals) {
        showinfobox("can't allocate the MO-structures");
        return 0;
    }
    mol->nMolecularOrbitals = mol->nBasisFunctions = nOrbs;
    mol->alphaOrbital = orbitals;
    mol->betaOrbital = nullptr;
    mol->firstOrbital = 1;
    mol->lastOrbital = nOrbs;
    mol->nElectrons = nElecs;
    mol->nBeta = nElecs / 2;
    mol->nAlpha = nElecs - mol->nBeta;
    for (int i = 1; i <= nOrbs; i++) {
        int number;
        double eigenvalue;
        if (!next_line() || sscanf(in.line, "%d%lf", &number, &eigenvalue) != 2 || number != i) {
            fprintf(stderr, "unexpected line %s", in.line);
            return 0;
        }
        orbitals[i - 1].number = i;
        orbitals[i - 1].eigenvalue = eigenvalue;
        number_at = nullptr;
        for (int k = 0; k < nOrbs; k++)
            if (!next_number(&orbitals[i - 1].coefficient[k]))
                return 0;
        number_at = nullptr; // the rest of the line
    }
    return 1;
}

static void read_mos_body(const char *file)
{
    if (!readVars()) {
        showinfobox("read_mos : MOS output only !");
        return;
    }
    if (!read_mos_coordinates(file)) {
        showinfobox("can't read the atomic coordinates");
        free_mol(building);
        return;
    }
    Mol *mol = actualmol;
    if (mol->natoms == 0) {
        show_with_path("No atoms in %s!", file);
        free_mol(mol);
        return;
    }
    create_bonds();
    find_multiplebonds();
    new_mole(file);
    if (!read_mos_basis())
        showinfobox("can't read the basis-set");
    if (!read_mos_coefficients()) {
        showinfobox("can't read the MO-coefficients");
        return;
    }
    computeOccupations(mol);
}

void read_mos(const char *path)
{
    if (!open_reader(&in, path)) {
        show_with_path("can't open file\n%s !", path);
        return;
    }
    building = nullptr;
    read_mos_body(path);
    close_reader(&in);
    number_at = nullptr;
    building = nullptr;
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
    building = add_mol(file);
    while (next_line()) {
        char symbol[16];
        float formal, x, y, z;
        if (sscanf(in.line, "%*d %15s %f %*f %f %f %f", symbol, &formal, &x, &y, &z) != 5 ||
            !finite3(x, y, z) || !std::isfinite(formal)) {
            building->charges = 1;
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
    rewind_file();
    if (!find_string("0  A.O.     ATOM  SYM. TYPE     PRIN.QUANT.NO.     VALENCE TYPE ") ||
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
    int n = 0;
    while (n < ZINDO_COLUMNS) {
        char *end;
        double v = strtod(p, &end);
        if (end == p || !std::isfinite(v))
            break;
        values[n++] = v;
        p = end;
    }
    return n;
}

static int read_zindo_eigenvalues(void)
{
    Mol *mol = actualmol;
    const char *pkey = "0EIGENVALUES";
    rewind_file();
    if (!find_last_line(&in, pkey))
        return 0;
    mol->alphaBeta = 0;
    long section = ftell(in.fp);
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
    fseek(in.fp, section, SEEK_SET);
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
                base = (int)values[0] - mol->firstOrbital;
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
            int first;
            if (sscanf(values_at, "%d", &first) == 1)
                base = first - mol->firstOrbital;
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
        showinfobox("read_zindo : ZINDO output only !");
        return;
    }
    rewind_file();
    if (!find_string("USER DEFINED VARIABLES")) {
        showinfobox("Can't find the USER DEFINED VARIABLES");
        return;
    }
    int electrons = 0, multiplicity = 0;
    long variables = ftell(in.fp);
    if (find_string(" NEL ")) {
        if (!integer_after(in.line, " NEL ", &electrons) || electrons < 0)
            electrons = 0;
        if (!integer_after(in.line, " MULT ", &multiplicity)) {
            multiplicity = 0;
            showinfobox("Can't find the multiplicity");
        }
    } else {
        showinfobox("Can't find the number of electrons");
        fseek(in.fp, variables, SEEK_SET);
    }
    if (!read_zindo_coordinates(file)) {
        showinfobox("can't read the atomic coordinates");
        free_mol(building);
        return;
    }
    Mol *mol = building;
    if (mol->natoms == 0) {
        show_with_path("No atoms in %s!", file);
        free_mol(mol);
        return;
    }
    create_bonds();
    find_multiplebonds();
    new_mole(file);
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
    long before = ftell(in.fp);
    if (!read_zindo_eigenvalues())
        showinfobox("can't read the eigenvalues");
    fseek(in.fp, before, SEEK_SET);
    if (!read_zindo_coefficients()) {
        showinfobox("can't read the MO-coefficients");
        fseek(in.fp, before, SEEK_SET);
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
    if (!open_reader(&in, path)) {
        show_with_path("can't open file\n%s !", path);
        return;
    }
    building = nullptr;
    read_zindo_body(path);
    close_reader(&in);
    building = nullptr;
    update_logs();
}
