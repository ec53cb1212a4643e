// tools/cli/info.C: orvalis-cli info: everything a reader built, as one JSON document on
// standard output. Every key comes from the records themselves (atoms, bonds, orbitals,
// vibrations, dipole, trajectory), so a new reader shows up here without touching this unit.
// Float fields are written in the fewest digits that read back to the same float.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/orvalis.h"
#include "core/view_hooks.h"
#include "tools/cli/cli.h"

#include <nlohmann/json.hpp>

// Keys keep the order in which they are set.
using json = nlohmann::ordered_json;

// The shortest decimal that reads back as `f`, held in a double that prints as that decimal.
static json float_value(float f)
{
    if (!std::isfinite(f))
        return nullptr;
    char text[32];
    for (int digits = 1; digits <= 9; digits++) {
        snprintf(text, sizeof text, "%.*g", digits, (double)f);
        if (strtof(text, nullptr) == f)
            return strtod(text, nullptr);
    }
    return (double)f;
}

static json float_triple(const float v[3])
{
    return json::array({float_value(v[0]), float_value(v[1]), float_value(v[2])});
}

// A fixed-size label field that may fill its array without a terminating zero.
static std::string label(const char *field, size_t size)
{
    return std::string(field, strnlen(field, size));
}

static const char *bond_type_name(short type)
{
    switch (type) {
        case BOND_SINGLE:
            return "single";
        case BOND_DOUBLE:
            return "double";
        case BOND_TRIPLE:
            return "triple";
        case BOND_HYDROGEN:
            return "hydrogen";
        default:
            return "unknown";
    }
}

static json orbitals_json(const MolecularOrbital *orbitals, int n)
{
    json list = json::array();
    if (!orbitals)
        return list;
    for (int i = 0; i < n; i++) {
        const MolecularOrbital &mo = orbitals[i];
        list.push_back({{"number", mo.number},
                        {"type", label(mo.type, sizeof mo.type)},
                        {"eigenvalue", std::isfinite(mo.eigenvalue) ? json(mo.eigenvalue) : json()},
                        {"occ", float_value(mo.occ)}});
    }
    return list;
}

static json molecule_json(const Mol *mol)
{
    json atoms = json::array();
    for (const AtoM *a = mol->firstatom; a; a = a->next) {
        const char *symbol = a->ord >= 0 && a->ord < N_ELEMENTS ? element[a->ord].symbol : "";
        atoms.push_back({{"name", a->name},
                         {"symbol", label(symbol, sizeof element[0].symbol)},
                         {"ord", a->ord},
                         {"x", float_value(a->coord[0])},
                         {"y", float_value(a->coord[1])},
                         {"z", float_value(a->coord[2])},
                         {"charge", float_value(a->charge)}});
    }
    json bonds = json::array();
    for (const Bond *b = mol->firstbond; b; b = b->next)
        bonds.push_back({{"a", b->a->name}, {"b", b->b->name}, {"type", bond_type_name(b->type)}});
    json frequencies = json::array();
    if (mol->vibration)
        for (int i = 0; i < mol->n_frequencies; i++)
            frequencies.push_back(
                {{"type", label(mol->vibration[i].type, sizeof mol->vibration[i].type)},
                 {"frequency", float_value(mol->vibration[i].frequency)}});
    json dipole = nullptr;
    if (mol->dipole)
        dipole = {{"start", float_triple(mol->dipole->start)},
                  {"end", float_triple(mol->dipole->end)},
                  {"absolute", float_value(mol->dipole->absolute)}};

    json m;
    m["file"] = mol->filename ? json(mol->filename) : json();
    m["natoms"] = mol->natoms;
    // "nbonds" is the molecule's count as stored, hydrogen bonds included; "n_h_bonds" says how
    // many of them are hydrogen bonds (the log's bond count is the difference).
    m["nbonds"] = mol->nbonds;
    m["n_h_bonds"] = mol->n_h_bonds;
    m["mass"] = float_value(mol->mass);
    m["charge"] = float_value(mol->charge);
    m["multiplicity"] = mol->multiplicity;
    m["nElectrons"] = mol->nElectrons;
    m["nAlpha"] = mol->nAlpha;
    m["nBeta"] = mol->nBeta;
    m["alphaBeta"] = mol->alphaBeta;
    m["nBasisFunctions"] = mol->nBasisFunctions;
    m["nMolecularOrbitals"] = mol->nMolecularOrbitals;
    m["firstOrbital"] = mol->firstOrbital;
    m["lastOrbital"] = mol->lastOrbital;
    m["atoms"] = atoms;
    m["bonds"] = bonds;
    m["orbitals"] = {{"alpha", orbitals_json(mol->alphaOrbital, mol->nMolecularOrbitals)},
                     {"beta", orbitals_json(mol->betaOrbital, mol->nMolecularOrbitals)}};
    m["frequencies"] = frequencies;
    m["dipole"] = dipole;
    // The normalisation check of the orbitals read: null when none ran.
    m["normalisation"] =
        mol->norm_convention[0]
            ? json({{"convention", mol->norm_convention}, {"max_deviation", mol->norm_deviation}})
            : json();
    return m;
}

static json text_list(char channel)
{
    json list = json::array();
    for (const std::string &text : recorded(channel))
        list.push_back(text);
    return list;
}

int cli_info(int argc, char **argv)
{
    if (argc != 2) {
        cli_usage();
        return 2;
    }
    int status = cli_load(argv[0], argv[1]);
    if (status == 2)
        return 2;

    json doc;
    doc["molecules"] = json::array();
    for (const Mol *mol = firstmol; mol; mol = mol->next)
        doc["molecules"].push_back(molecule_json(mol));
    int owner = mol_index(dynamics.molecule);
    doc["trajectory"] = {{"molecule", owner ? json(owner) : json()},
                         {"ntotalsteps", dynamics.ntotalsteps},
                         {"current", dynamics.current}};
    doc["log"] = text_list('l');
    doc["info"] = text_list('i');
    // Text read from a file need not be valid UTF-8: replace what is not.
    std::string out = doc.dump(2, ' ', false, json::error_handler_t::replace);
    printf("%s\n", out.c_str());
    return status;
}
