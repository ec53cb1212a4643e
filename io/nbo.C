// io/nbo.C: NBO orbital files: three heading lines (the second is a title), for open shells an
// "ALPHA SPIN" heading, then per orbital ceil(nBasisFunctions / 5) lines of up to five
// coefficients, and for open shells one more heading and the beta orbitals. The file carries no
// counts of its own: the current molecule says how many orbitals and functions to read.
#include "io/nbo.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/log.h"
#include "core/orvalis.h"
#include "core/view_hooks.h"
#include "io/linereader.h"

static LineReader in;

static const int NBO_PER_LINE = 5;

static char *find_string(const char *pattern) { return find_line(&in, pattern); }

// Every orbital of the set keeps a coefficient array (ADF orbitals keep none).
static int has_coefficients(const MolecularOrbital *orbitals, int n, int nbasis)
{
    if (!orbitals || n <= 0 || nbasis <= 0)
        return 0;
    for (int i = 0; i < n; i++)
        if (!orbitals[i].coefficient)
            return 0;
    return 1;
}

// One orbital's coefficients into `c`: 0 when the file ends or a line holds fewer numbers than
// it should, so that an orbital is replaced whole or not at all.
static int read_coefficients(double *c, int nbasis)
{
    for (int first = 0; first < nbasis; first += NBO_PER_LINE) {
        if (!read_line(&in))
            return 0;
        int want = nbasis - first < NBO_PER_LINE ? nbasis - first : NBO_PER_LINE;
        if (!read_number_row(in.line, 0, c + first, want))
            return 0;
    }
    return 1;
}

static int read_orbital_set(MolecularOrbital *orbitals)
{
    Mol *mol = actualmol;
    if (!mol || !in.fp ||
        !has_coefficients(orbitals, mol->nMolecularOrbitals, mol->nBasisFunctions))
        return 0;
    std::vector<double> c((size_t)mol->nBasisFunctions);
    for (int i = 0; i < mol->nMolecularOrbitals; i++) {
        if (!read_coefficients(c.data(), mol->nBasisFunctions))
            return 0;
        memcpy(orbitals[i].coefficient, c.data(), c.size() * sizeof(double));
        // The orbital list shows the NBOs by number, each singly occupied.
        orbitals[i].eigenvalue = i + 1;
        orbitals[i].occ = 1.0f;
    }
    return 1;
}

int read_alpha_orb(void) { return actualmol ? read_orbital_set(actualmol->alphaOrbital) : 0; }

int read_beta_orb(void) { return actualmol ? read_orbital_set(actualmol->betaOrbital) : 0; }

// The title line without its newline and the blanks that pad it.
static void log_title(void)
{
    size_t n = strnlen(in.line, sizeof in.line);
    while (n > 0 && (in.line[n - 1] == '\n' || in.line[n - 1] == '\r' || in.line[n - 1] == ' '))
        n--;
    in.line[n] = '\0';
    logprint(in.line);
}

// The number of basis functions of the file's first orbital, from where the first line with
// fewer than five numbers ends it; 0 when no line tells (every line full, or one without
// numbers first). The file is left where it was.
static int functions_in_file(void)
{
    const long start = tell_reader(&in);
    int count = 0, lines = 0;
    while (read_line(&in) && lines < 1000000) {
        double v[NBO_PER_LINE];
        const int got = sscanf(in.line, "%lf %lf %lf %lf %lf", &v[0], &v[1], &v[2], &v[3], &v[4]);
        if (got <= 0 || got == EOF)
            break;
        lines++;
        if (got < NBO_PER_LINE) {
            count = NBO_PER_LINE * (lines - 1) + got;
            break;
        }
    }
    clearerr(in.fp);
    seek_reader(&in, start);
    return count;
}

static void read_nbo_body(Mol *mol)
{
    int alpha_heading = find_string("ALPHA SPIN") != nullptr;
    if (alpha_heading && !mol->alphaBeta) {
        showinfobox("orbitals do not match!\nnot an open shell system!");
        return;
    }
    if (!alpha_heading && mol->alphaBeta) {
        showinfobox("orbitals do not match!\nnot a closed shell system!");
        return;
    }
    clearerr(in.fp);
    seek_reader(&in, 0);
    read_line(&in);
    read_line(&in);
    log_title();
    read_line(&in);
    if (mol->alphaBeta)
        read_line(&in);
    // Orbitals of another basis would be read as garbage over every orbital.
    const int in_file = functions_in_file();
    if (in_file > 0 && in_file != mol->nBasisFunctions) {
        char text[160];
        snprintf(text, sizeof text,
                 "nbo orbitals to not macht to the actual molecule:\n"
                 "%d basis functions in the file, %d in the molecule",
                 in_file, mol->nBasisFunctions);
        showinfobox(text);
        return;
    }
    int ok = read_alpha_orb();
    if (ok && mol->alphaBeta) {
        read_line(&in);
        ok = read_beta_orb();
    }
    if (!ok)
        showinfobox("nbo orbitals to not macht to the actual molecule");
}

static void read_nbo_file(const char *) { read_nbo_body(actualmol); }

void read_nbo(const char *path)
{
    Mol *mol = actualmol;
    if (!mol) {
        logprint("No molecule loaded");
        update_logs();
        return;
    }
    if (!has_coefficients(mol->alphaOrbital, mol->nMolecularOrbitals, mol->nBasisFunctions) ||
        (mol->alphaBeta &&
         !has_coefficients(mol->betaOrbital, mol->nMolecularOrbitals, mol->nBasisFunctions))) {
        logprint("Load an output-file first");
        update_logs();
        return;
    }
    read_with(&in, path, "can't open file\n%s !", read_nbo_file);
    update_logs();
}
