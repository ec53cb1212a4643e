// io/selectors.C: the lines of the orbital and frequency selectors. Symmetry labels are
// fixed-size fields that a reader may fill to the last byte, so they are printed with a width
// cap; each line is allocated to its formatted length, so no value is cut short.
#include "io/selectors.h"

#include <cstdarg>
#include <cstdio>
#include <map>

#include "core/alloc.h"
#include "core/orvalis.h"
#include "core/view_hooks.h"
#include "qc/basis.h"

void free_lines(char **lines)
{
    if (!lines)
        return;
    for (char **l = lines; *l; l++)
        mem_free(*l);
    mem_free(lines);
}

__attribute__((format(printf, 1, 2))) static char *format_line(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    int n = vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (n < 0)
        return nullptr;
    char *line = (char *)mem_alloc((size_t)n + 1);
    if (!line)
        return nullptr;
    va_start(args, format);
    vsnprintf(line, (size_t)n + 1, format, args);
    va_end(args);
    return line;
}

// A list of `n` empty slots and its terminator, or null with the message shown.
static char **new_list(int n)
{
    char **lines = (char **)mem_calloc((size_t)n + 1, sizeof(char *));
    if (!lines)
        showinfobox("Can't allocate string-pointer");
    return lines;
}

static int has_orbitals(const Mol *mol)
{
    return mol && mol->alphaOrbital && mol->nMolecularOrbitals > 0;
}

static int spins_of(const Mol *mol) { return mol->alphaBeta && mol->betaOrbital ? 2 : 1; }

char **orbital_lines(const Mol *mol, int *nlines)
{
    *nlines = 0;
    if (!has_orbitals(mol))
        return nullptr;
    int spins = spins_of(mol);
    int n = mol->nMolecularOrbitals * spins;
    char **lines = new_list(n);
    if (!lines)
        return nullptr;
    const int homo[2] = {homo_index(mol->alphaOrbital, mol->nMolecularOrbitals),
                         spins == 2 ? homo_index(mol->betaOrbital, mol->nMolecularOrbitals) : -1};
    const int lumo[2] = {lumo_index(mol->alphaOrbital, mol->nMolecularOrbitals),
                         spins == 2 ? lumo_index(mol->betaOrbital, mol->nMolecularOrbitals) : -1};
    for (int i = 0; i < n; i++) {
        int index = i / spins;
        int beta = spins == 2 && i % 2;
        const MolecularOrbital *mo = beta ? &mol->betaOrbital[index] : &mol->alphaOrbital[index];
        int label = (int)sizeof mo->type;
        const char *mark = index == homo[beta] ? "  HOMO" : index == lumo[beta] ? "  LUMO" : "";
        if (spins == 1)
            lines[i] =
                format_line("    %3d   %10.5f          %5.3f  %.*s%s", index + mol->firstOrbital,
                            mo->eigenvalue, mo->occ, label, mo->type, mark);
        else if (!beta)
            lines[i] =
                format_line("%3d alpha   %10.5f          %5.3f  %.*s%s", index + mol->firstOrbital,
                            mo->eigenvalue, mo->occ, label, mo->type, mark);
        else
            lines[i] = format_line("    beta    %10.5f          %5.3f  %.*s%s", mo->eigenvalue,
                                   mo->occ, label, mo->type, mark);
        if (!lines[i]) {
            showinfobox("Can't allocate selector-string");
            free_lines(lines);
            return nullptr;
        }
    }
    *nlines = n;
    return lines;
}

int orbital_of_line(const Mol *mol, int line, int *beta)
{
    if (beta)
        *beta = 0;
    if (!has_orbitals(mol) || line < 0)
        return -1;
    int spins = spins_of(mol);
    int index = line / spins;
    if (index >= mol->nMolecularOrbitals)
        return -1;
    if (beta)
        *beta = spins == 2 && line % 2;
    return index;
}

static int has_vibrations(const Mol *mol)
{
    return mol && mol->vibration && mol->n_frequencies > 0;
}

char **frequency_lines(const Mol *mol, int *nlines)
{
    *nlines = 0;
    if (!has_vibrations(mol))
        return nullptr;
    int n = mol->n_frequencies;
    char **lines = new_list(n);
    if (!lines)
        return nullptr;
    for (int i = 0; i < n; i++) {
        const Vibration *vib = &mol->vibration[i];
        lines[i] = format_line("    %3d   %12.2f   %.*s", i + 1, vib->frequency,
                               (int)sizeof vib->type, vib->type);
        if (!lines[i]) {
            showinfobox("Can't allocate selector-string");
            free_lines(lines);
            return nullptr;
        }
    }
    *nlines = n;
    return lines;
}

int vibration_of_line(const Mol *mol, int line)
{
    if (!has_vibrations(mol) || line < 0 || line >= mol->n_frequencies)
        return -1;
    return line;
}

// ---- the molecule's summary ----

std::string hill_formula(const Mol *mol)
{
    std::map<std::string, int> counts;
    for (const AtoM *a = mol ? mol->firstatom : nullptr; a; a = a->next)
        if (a->ord >= 0 && a->ord < N_ELEMENTS)
            counts[element[a->ord].symbol]++;
    std::string formula;
    auto add = [&](const std::string &symbol, int n) {
        formula += symbol;
        if (n > 1)
            formula += std::to_string(n);
    };
    const int carbon = counts.count("C") ? counts["C"] : 0;
    if (carbon) {
        add("C", carbon);
        counts.erase("C");
        if (counts.count("H")) {
            add("H", counts["H"]);
            counts.erase("H");
        }
    }
    for (const auto &c : counts)
        add(c.first, c.second);
    return formula;
}

std::vector<std::string> molecule_info_lines(const Mol *mol)
{
    std::vector<std::string> lines;
    if (!mol) {
        lines.push_back("No molecule loaded");
        return lines;
    }
    char text[160];
    const char *base = mol->filename ? mol->filename : "";
    for (const char *p = base; *p; p++)
        if (*p == '/' || *p == '\\')
            base = p + 1;
    snprintf(text, sizeof text, "file: %s", *base ? base : "unknown");
    lines.push_back(text);
    lines.push_back("formula: " + hill_formula(mol));
    snprintf(text, sizeof text, "atoms: %d   bonds: %d", mol->natoms, mol->nbonds - mol->n_h_bonds);
    lines.push_back(text);
    snprintf(text, sizeof text, "charge: %g   multiplicity: %d", (double)mol->charge,
             mol->multiplicity);
    lines.push_back(text);
    if (mol->has_energy) {
        snprintf(text, sizeof text, "SCF energy: %.8f hartree", mol->scf_energy);
        lines.push_back(text);
    }
    if (mol->dipole) {
        const Dipole *d = mol->dipole;
        snprintf(text, sizeof text, "dipole: %.4f D (%.4f, %.4f, %.4f)", (double)d->absolute,
                 (double)(d->end[0] - d->start[0]), (double)(d->end[1] - d->start[1]),
                 (double)(d->end[2] - d->start[2]));
        lines.push_back(text);
    }
    if (mol->nBasisFunctions > 0) {
        snprintf(text, sizeof text, "basis functions: %d", mol->nBasisFunctions);
        lines.push_back(text);
    }
    if (mol->alphaOrbital && mol->nMolecularOrbitals > 0) {
        snprintf(text, sizeof text, "orbitals: %d%s", mol->nMolecularOrbitals,
                 mol->alphaBeta && mol->betaOrbital ? " alpha and beta" : "");
        lines.push_back(text);
    }
    if (mol->n_frequencies > 0) {
        snprintf(text, sizeof text, "vibrational modes: %d%s", mol->n_frequencies,
                 mol->ir_intensities ? " with IR intensities" : "");
        lines.push_back(text);
    }
    return lines;
}
