// tools/cli/info.C: orvalis-cli info: everything a reader built, as one JSON document on
// standard output. Every key comes from the records themselves (atoms, bonds, orbitals,
// vibrations, dipole, trajectory), so a new reader shows up here without touching this unit.
// Float fields are written in the fewest digits that read back to the same float.
//
// The document is written as it goes into one text buffer, in the layout of a two-space
// indented JSON dump (nlohmann's): no tree is built, so a protein of a hundred thousand atoms
// costs the time of formatting its numbers. Doubles are printed by that library's own
// shortest round-trip formatter and strings that need escaping go through its serializer, so
// the bytes are those of a dump of the same values.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "core/orvalis.h"
#include "core/view_hooks.h"
#include "tools/cli/cli.h"

#include <nlohmann/json.hpp>

namespace
{

// The writer of one document: `out` grows, `depth` is the nesting of the open containers and
// `first` says whether the innermost one is still empty.
struct JsonOut {
    std::string out;
    int depth = 0;
    bool first = true;

    void newline()
    {
        static const char spaces[] = "\n                                                  ";
        const size_t n = (size_t)depth * 2 + 1;
        if (n < sizeof spaces) {
            out.append(spaces, n);
            return;
        }
        out += '\n';
        out.append((size_t)depth * 2, ' ');
    }
    // Before a value or a key inside a container: the separator and the indentation.
    void item()
    {
        if (depth == 0)
            return;
        if (!first)
            out += ',';
        first = false;
        newline();
    }
    // Keys are this unit's own plain words: written as they are.
    void key(const char *k)
    {
        item();
        out += '"';
        out += k;
        out += "\": ";
    }
    void open(char bracket)
    {
        out += bracket;
        depth++;
        first = true;
    }
    void close(char bracket)
    {
        depth--;
        if (!first)
            newline();
        out += bracket;
        first = false;
    }
    void string(const char *s, size_t n)
    {
        // Printable ASCII without quote or backslash is written as it is; anything else
        // (escapes, UTF-8, bytes that are not UTF-8) the way the library's dump writes it.
        bool plain = true;
        for (size_t i = 0; i < n && plain; i++) {
            unsigned char c = (unsigned char)s[i];
            plain = c >= 0x20 && c < 0x7f && c != '"' && c != '\\';
        }
        if (plain) {
            out += '"';
            out.append(s, n);
            out += '"';
            return;
        }
        out += nlohmann::ordered_json(std::string(s, n))
                   .dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    }
    // Writes what is ready once it is large, so a big document never sits whole in memory.
    void flush_if_large()
    {
        if (out.size() >= (1u << 20))
            flush();
    }
    void flush()
    {
        fwrite(out.data(), 1, out.size(), stdout);
        out.clear();
    }
    void null() { out += "null"; }
    void integer(long long v)
    {
        char text[24];
        auto r = std::to_chars(text, text + sizeof text, v);
        out.append(text, (size_t)(r.ptr - text));
    }
    void number(double v)
    {
        if (!std::isfinite(v)) {
            null();
            return;
        }
        char text[64];
        char *end = nlohmann::detail::to_chars(text, text + sizeof text, v);
        out.append(text, (size_t)(end - text));
    }
    // The double nearest to the decimal "[-]d[.ddd]e[+-]dd" that to_chars wrote: its digits
    // (nine at most) and the power of ten below them are exact doubles, so one multiplication
    // or division rounds it correctly where the power is exact; from_chars decides the rest.
    static double decimal_value(const char *text, const char *end)
    {
        static const double tens[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                      1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                      1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
        const char *p = text + (*text == '-');
        uint64_t digits = 0;
        int count = 0;
        for (; p < end && *p != 'e'; p++)
            if (*p != '.') {
                digits = digits * 10 + (uint64_t)(*p - '0');
                count++;
            }
        int exponent = 0;
        if (p < end && count <= 15 &&
            std::from_chars(p + 1 + (p[1] == '+'), end, exponent).ptr == end) {
            const int power = exponent - (count - 1);
            if (power >= -22 && power <= 22) {
                double v = power < 0 ? (double)digits / tens[-power] : (double)digits * tens[power];
                return *text == '-' ? -v : v;
            }
        }
        double value;
        std::from_chars(text, end, value);
        return value;
    }
    // The shortest decimal D of a float (to_chars's "[-]d[.ddd]e[+-]dd", nine digits at most)
    // as the library writes the double d nearest to D: its shortest round trip of d is D's
    // own digits whenever D lies inside d's rounding interval with room to spare, as no other
    // decimal of nine digits or fewer lies within a double's spacing of D. The room is taken
    // from D worked out in 64-bit significands (exact digits and powers of ten, one rounding)
    // and kept well clear of the formatter's own slack; 0 when D is too near an edge (or the
    // power of ten is not exact), and the caller formats d itself.
    bool shortest_of_nearest(const char *text, const char *end)
    {
        if (std::numeric_limits<long double>::digits < 64)
            return false;
        static const double tens[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                      1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                      1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
        char digits[16];
        int count = 0;
        uint64_t value = 0;
        const char *p = text + (*text == '-');
        for (; p < end && *p != 'e'; p++)
            if (*p != '.' && count < 15) {
                digits[count++] = *p;
                value = value * 10 + (uint64_t)(*p - '0');
            }
        int exponent = 0;
        if (p == end || count > 9 ||
            std::from_chars(p + 1 + (p[1] == '+'), end, exponent).ptr != end)
            return false;
        const int power = exponent - (count - 1);
        if (power < -22 || power > 22)
            return false;
        const double d = power < 0 ? (double)value / tens[-power] : (double)value * tens[power];
        const long double exact_ten = (long double)tens[power < 0 ? -power : power];
        const long double decimal =
            power < 0 ? (long double)value / exact_ten : (long double)value * exact_ten;
        const long double off = decimal - (long double)d;
        const double spacing = std::nextafter(d, HUGE_VAL) - d;
        if (!(fabsl(off) < 0.4L * spacing))
            return false;
        // D = digits x 10^(exponent - count + 1): the library's layout of that.
        char text_out[64];
        char *q = text_out;
        if (*text == '-')
            *q++ = '-';
        memcpy(q, digits, (size_t)count);
        char *last = nlohmann::detail::dtoa_impl::format_buffer(q, count, power, -4, 15);
        out.append(text_out, (size_t)(last - text_out));
        return true;
    }
    // The shortest decimal that reads back as `f`, written as the double it reads as.
    void float_value(float f)
    {
        if (!std::isfinite(f)) {
            null();
            return;
        }
        if (f == 0.0f) {
            number((double)f);
            return;
        }
        // The shortest round trip gives the least count of digits that can work. Unless `f`
        // is a power of two, the floats beside it are equally far on both sides, so the
        // correctly rounded decimal of that many digits (what "%.*g" prints) is that one: no
        // nearer decimal of as many digits exists, and none lies exactly halfway.
        char text[48];
        auto r = std::to_chars(text, text + sizeof text, f, std::chars_format::scientific);
        uint32_t bits;
        memcpy(&bits, &f, sizeof bits);
        if (bits & 0x7fffffu) {
            if (!shortest_of_nearest(text, r.ptr))
                number(decimal_value(text, r.ptr));
            return;
        }
        // A power of two: the decimal kept is the correctly rounded one of that many digits,
        // or of one more when that one does not read back.
        int digits = 0;
        for (const char *p = text; p < r.ptr && *p != 'e'; p++)
            digits += *p >= '0' && *p <= '9';
        for (; digits <= 9; digits++) {
            r = std::to_chars(text, text + sizeof text, (double)f, std::chars_format::general,
                              digits);
            float back;
            std::from_chars(text, r.ptr, back);
            if (back == f) {
                double value;
                std::from_chars(text, r.ptr, value);
                number(value);
                return;
            }
        }
        number((double)f);
    }
    void float_triple(const float v[3])
    {
        open('[');
        for (int i = 0; i < 3; i++) {
            item();
            float_value(v[i]);
        }
        close(']');
    }
    // A fixed-size label field that may fill its array without a terminating zero.
    void label(const char *field, size_t size) { string(field, strnlen(field, size)); }
    void text(const char *s) { string(s, strlen(s)); }
};

} // namespace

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

static void orbitals_json(JsonOut &j, const char *name, const MolecularOrbital *orbitals, int n)
{
    j.key(name);
    j.open('[');
    for (int i = 0; orbitals && i < n; i++) {
        const MolecularOrbital &mo = orbitals[i];
        j.item();
        j.open('{');
        j.key("number");
        j.integer(mo.number);
        j.key("type");
        j.label(mo.type, sizeof mo.type);
        j.key("eigenvalue");
        j.number(mo.eigenvalue);
        j.key("occ");
        j.float_value(mo.occ);
        j.close('}');
    }
    j.close(']');
}

static void molecule_json(JsonOut &j, const Mol *mol)
{
    j.item();
    j.open('{');
    j.key("file");
    if (mol->filename)
        j.text(mol->filename);
    else
        j.null();
    j.key("natoms");
    j.integer(mol->natoms);
    // "nbonds" is the molecule's count as stored, hydrogen bonds included; "n_h_bonds" says how
    // many of them are hydrogen bonds (the log's bond count is the difference).
    j.key("nbonds");
    j.integer(mol->nbonds);
    j.key("n_h_bonds");
    j.integer(mol->n_h_bonds);
    j.key("mass");
    j.float_value(mol->mass);
    j.key("charge");
    j.float_value(mol->charge);
    j.key("multiplicity");
    j.integer(mol->multiplicity);
    j.key("nElectrons");
    j.integer(mol->nElectrons);
    j.key("nAlpha");
    j.integer(mol->nAlpha);
    j.key("nBeta");
    j.integer(mol->nBeta);
    j.key("alphaBeta");
    j.integer(mol->alphaBeta);
    j.key("nBasisFunctions");
    j.integer(mol->nBasisFunctions);
    j.key("nMolecularOrbitals");
    j.integer(mol->nMolecularOrbitals);
    j.key("firstOrbital");
    j.integer(mol->firstOrbital);
    j.key("lastOrbital");
    j.integer(mol->lastOrbital);

    j.key("atoms");
    j.open('[');
    for (const AtoM *a = mol->firstatom; a; a = a->next) {
        const char *symbol = a->ord >= 0 && a->ord < N_ELEMENTS ? element[a->ord].symbol : "";
        j.item();
        j.open('{');
        j.key("name");
        j.integer(a->name);
        j.key("symbol");
        j.label(symbol, sizeof element[0].symbol);
        j.key("ord");
        j.integer(a->ord);
        j.key("x");
        j.float_value(a->coord[0]);
        j.key("y");
        j.float_value(a->coord[1]);
        j.key("z");
        j.float_value(a->coord[2]);
        j.key("charge");
        j.float_value(a->charge);
        j.close('}');
        j.flush_if_large();
    }
    j.close(']');

    j.key("bonds");
    j.open('[');
    for (const Bond *b = mol->firstbond; b; b = b->next) {
        j.item();
        j.open('{');
        j.key("a");
        j.integer(b->a->name);
        j.key("b");
        j.integer(b->b->name);
        j.key("type");
        j.text(bond_type_name(b->type));
        j.close('}');
        j.flush_if_large();
    }
    j.close(']');

    j.key("orbitals");
    j.open('{');
    orbitals_json(j, "alpha", mol->alphaOrbital, mol->nMolecularOrbitals);
    orbitals_json(j, "beta", mol->betaOrbital, mol->nMolecularOrbitals);
    j.close('}');

    j.key("frequencies");
    j.open('[');
    for (int i = 0; mol->vibration && i < mol->n_frequencies; i++) {
        j.item();
        j.open('{');
        j.key("type");
        j.label(mol->vibration[i].type, sizeof mol->vibration[i].type);
        j.key("frequency");
        j.float_value(mol->vibration[i].frequency);
        j.close('}');
    }
    j.close(']');

    j.key("dipole");
    if (mol->dipole) {
        j.open('{');
        j.key("start");
        j.float_triple(mol->dipole->start);
        j.key("end");
        j.float_triple(mol->dipole->end);
        j.key("absolute");
        j.float_value(mol->dipole->absolute);
        j.close('}');
    } else {
        j.null();
    }
    // The normalisation check of the orbitals read: null when none ran.
    j.key("normalisation");
    if (mol->norm_convention[0]) {
        j.open('{');
        j.key("convention");
        j.label(mol->norm_convention, sizeof mol->norm_convention);
        j.key("max_deviation");
        j.number(mol->norm_deviation);
        j.close('}');
    } else {
        j.null();
    }
    j.close('}');
}

static void text_list(JsonOut &j, const char *name, char channel)
{
    j.key(name);
    j.open('[');
    for (const std::string &text : recorded(channel)) {
        j.item();
        j.string(text.data(), text.size());
    }
    j.close(']');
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

    JsonOut j;
    j.out.reserve((1u << 20) + 4096);
    j.open('{');
    j.key("molecules");
    j.open('[');
    for (const Mol *mol = firstmol; mol; mol = mol->next)
        molecule_json(j, mol);
    j.close(']');
    int owner = mol_index(dynamics.molecule);
    j.key("trajectory");
    j.open('{');
    j.key("molecule");
    if (owner)
        j.integer(owner);
    else
        j.null();
    j.key("ntotalsteps");
    j.integer(dynamics.ntotalsteps);
    j.key("current");
    j.integer(dynamics.current);
    j.close('}');
    text_list(j, "log", 'l');
    text_list(j, "info", 'i');
    j.close('}');
    j.out += '\n';
    j.flush();
    return status;
}
