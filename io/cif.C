// io/cif.C: mmCIF files, read whole into memory and walked once by the tokenizer. Only three
// categories matter: `_atom_site` (one row per atom, in a loop, or as pairs for a single atom),
// `_struct_conn` (links, which name their atoms by the same label or author fields) and `_cell`.
// An atom row is kept as its numbers plus where it starts in the file, so the names a link needs
// are tokenized again only when the file has links. Every alternative location of an atom is an
// atom, as in PDB files; occupancies and B factors are not kept (an atom record has no field
// for them). Numbers are read with std::from_chars; "?" and "." are no value.
#include "io/cif.h"

#include "core/alloc.h"
#include "core/bonds.h"
#include "core/box.h"
#include "core/element.h"
#include "core/log.h"
#include "core/orvalis.h"
#include "core/view_hooks.h"
#include "io/gzip.h"
#include "io/linereader.h"
#include "io/trajectory.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// ---- tokens ----

// 1 for the bytes that end an unquoted token: blanks and line ends.
static const struct Delimiters {
    unsigned char is[256];
    Delimiters() : is()
    {
        is[(unsigned char)' '] = is[(unsigned char)'\t'] = is[(unsigned char)'\n'] = 1;
        is[(unsigned char)'\r'] = is[(unsigned char)'\v'] = is[(unsigned char)'\f'] = 1;
    }
} delimiters;

static bool is_delimiter(char c) { return delimiters.is[(unsigned char)c] != 0; }

void start_cif_tokens(CifTokenizer *t, const char *data, size_t size)
{
    t->p = data;
    t->end = data + size;
    t->line = 1;
    t->at_line_start = 1;
}

static bool starts_with_word(const char *text, size_t length, const char *word)
{
    size_t n = strlen(word);
    return length >= n && strncasecmp(text, word, n) == 0;
}

static int error_token(CifTokenizer *t, CifToken *token, const char *reason)
{
    token->kind = CIF_ERROR;
    token->text = reason;
    token->length = strlen(reason);
    t->p = t->end;
    return CIF_ERROR;
}

// A token of `kind` from start to end; the tokenizer goes on at next.
static int found_token(CifTokenizer *t, CifToken *token, int kind, const char *start,
                       const char *end, const char *next)
{
    token->kind = kind;
    token->text = start;
    token->length = (size_t)(end - start);
    t->p = next;
    t->at_line_start = 0;
    return kind;
}

// A text field: from after the ';' that opens a line to the line break before the ';' that
// opens a later line.
static int text_field(CifTokenizer *t, CifToken *token, const char *p)
{
    const char *start = p + 1, *end = t->end;
    for (const char *q = start; q < end; q++) {
        q = (const char *)memchr(q, '\n', (size_t)(end - q));
        if (!q)
            break;
        t->line++;
        if (q + 1 < end && q[1] == ';')
            return found_token(t, token, CIF_TEXT, start, q, q + 2);
    }
    return error_token(t, token, "text field without its end");
}

// A quoted value ends at its quote character followed by a blank or the end of the file; a
// quote inside ("O5'") does not end it. It never spans lines.
static int quoted_value(CifTokenizer *t, CifToken *token, const char *p)
{
    char quote = *p;
    const char *start = p + 1, *end = t->end;
    for (const char *q = start; q < end; q++) {
        if (*q == '\n' || *q == '\r')
            break;
        if (*q == quote && (q + 1 == end || is_delimiter(q[1])))
            return found_token(t, token, CIF_QUOTED, start, q, q + 1);
    }
    return error_token(t, token, "quote without its end");
}

int next_cif_token(CifTokenizer *t, CifToken *token)
{
    const char *p = t->p, *end = t->end;
    for (;;) {
        if (p >= end) {
            t->p = end;
            token->kind = CIF_END;
            token->text = end;
            token->length = 0;
            token->line = t->line;
            return CIF_END;
        }
        char c = *p;
        if (c == '\n') {
            t->line++;
            t->at_line_start = 1;
            p++;
        } else if (is_delimiter(c)) {
            t->at_line_start = 0;
            p++;
        } else if (c == '#') {
            const char *nl = (const char *)memchr(p, '\n', (size_t)(end - p));
            p = nl ? nl : end;
        } else {
            break;
        }
    }
    token->line = t->line;
    char c = *p;
    if (c == ';' && t->at_line_start)
        return text_field(t, token, p);
    if (c == '\'' || c == '"')
        return quoted_value(t, token, p);
    const char *start = p;
    while (p < end && !is_delimiter(*p))
        p++;
    t->p = p;
    t->at_line_start = 0;
    size_t length = (size_t)(p - start);
    token->text = start;
    token->length = length;
    token->kind = CIF_VALUE;
    if (c == '_') {
        token->kind = CIF_TAG;
    } else if (c == 'l' || c == 'L') {
        if (length == 5 && strncasecmp(start, "loop_", 5) == 0)
            token->kind = CIF_LOOP;
    } else if (c == 'd' || c == 'D') {
        if (starts_with_word(start, length, "data_")) {
            token->kind = CIF_DATA;
            token->text += 5;
            token->length -= 5;
        }
    } else if (c == 's' || c == 'S') {
        if (starts_with_word(start, length, "save_")) {
            token->kind = CIF_SAVE;
            token->text += 5;
            token->length -= 5;
        } else if (length == 5 && strncasecmp(start, "stop_", 5) == 0) {
            token->kind = CIF_GLOBAL;
        }
    } else if (c == 'g' || c == 'G') {
        if (length == 7 && strncasecmp(start, "global_", 7) == 0)
            token->kind = CIF_GLOBAL;
    }
    return token->kind;
}

// ---- categories ----

struct Field {
    const char *text; // null: the column is not in the file
    size_t length;
    int kind;
};

static bool is_value(int kind) { return kind >= CIF_VALUE; }

// No column, or "?" or "." unquoted.
static bool absent(const Field &f)
{
    return !f.text ||
           (f.kind == CIF_VALUE && f.length == 1 && (f.text[0] == '?' || f.text[0] == '.'));
}

// A number filling the field, a leading '+' allowed; a real number may be followed by its
// standard uncertainty in parentheses ("5.4321(12)").
template <typename T> static bool field_number(const Field &f, T *value)
{
    if (absent(f))
        return false;
    const char *p = f.text, *end = f.text + f.length;
    if (p < end && *p == '+')
        p++;
    auto result = std::from_chars(p, end, *value);
    return result.ec == std::errc() &&
           (result.ptr == end || (std::is_floating_point<T>::value && *result.ptr == '('));
}

static bool field_float(const Field &f, float *value) { return field_number(f, value); }
static bool field_long(const Field &f, long *value) { return field_number(f, value); }

static bool field_is(const Field &f, const char *word)
{
    return f.text && f.length == strlen(word) && strncasecmp(f.text, word, f.length) == 0;
}

// ORDER ATOM COLUMNS
enum AtomColumn {
    A_TYPE,
    A_LABEL_ATOM,
    A_AUTH_ATOM,
    A_ALT,
    A_LABEL_COMP,
    A_AUTH_COMP,
    A_LABEL_ASYM,
    A_AUTH_ASYM,
    A_LABEL_SEQ,
    A_AUTH_SEQ,
    A_INS,
    A_X,
    A_Y,
    A_Z,
    A_MODEL,
    A_COUNT
};
// ORDER ATOM COLUMNS
static const char *const atom_items[A_COUNT] = {
    "type_symbol",       "label_atom_id", "auth_atom_id", "label_alt_id", "label_comp_id",
    "auth_comp_id",      "label_asym_id", "auth_asym_id", "label_seq_id", "auth_seq_id",
    "pdbx_PDB_ins_code", "Cartn_x",       "Cartn_y",      "Cartn_z",      "pdbx_PDB_model_num"};

// The fields naming an atom, in one order for atoms and for both partners of a link.
enum NameField {
    N_ASYM,
    N_AUTH_ASYM,
    N_COMP,
    N_AUTH_COMP,
    N_SEQ,
    N_AUTH_SEQ,
    N_ATOM,
    N_AUTH_ATOM,
    N_ALT,
    N_INS,
    N_COUNT
};
static const int atom_name_column[N_COUNT] = {A_LABEL_ASYM, A_AUTH_ASYM, A_LABEL_COMP, A_AUTH_COMP,
                                              A_LABEL_SEQ,  A_AUTH_SEQ,  A_LABEL_ATOM, A_AUTH_ATOM,
                                              A_ALT,        A_INS};

enum ConnColumn {
    C_TYPE,
    C_PARTNER1,
    C_SYMMETRY1 = C_PARTNER1 + N_COUNT,
    C_PARTNER2,
    C_SYMMETRY2 = C_PARTNER2 + N_COUNT,
    C_COUNT
};
static const char *const conn_items[C_COUNT] = {"conn_type_id",
                                                "ptnr1_label_asym_id",
                                                "ptnr1_auth_asym_id",
                                                "ptnr1_label_comp_id",
                                                "ptnr1_auth_comp_id",
                                                "ptnr1_label_seq_id",
                                                "ptnr1_auth_seq_id",
                                                "ptnr1_label_atom_id",
                                                "pdbx_ptnr1_auth_atom_id",
                                                "pdbx_ptnr1_label_alt_id",
                                                "pdbx_ptnr1_PDB_ins_code",
                                                "ptnr1_symmetry",
                                                "ptnr2_label_asym_id",
                                                "ptnr2_auth_asym_id",
                                                "ptnr2_label_comp_id",
                                                "ptnr2_auth_comp_id",
                                                "ptnr2_label_seq_id",
                                                "ptnr2_auth_seq_id",
                                                "ptnr2_label_atom_id",
                                                "pdbx_ptnr2_auth_atom_id",
                                                "pdbx_ptnr2_label_alt_id",
                                                "pdbx_ptnr2_PDB_ins_code",
                                                "ptnr2_symmetry"};

enum CellColumn { L_A, L_B, L_C, L_ALPHA, L_BETA, L_GAMMA, L_COUNT };
static const char *const cell_items[L_COUNT] = {"length_a",    "length_b",   "length_c",
                                                "angle_alpha", "angle_beta", "angle_gamma"};

static const int MAX_COLUMNS = (int)C_COUNT > (int)A_COUNT ? (int)C_COUNT : (int)A_COUNT;

enum CategoryKind { CAT_ATOM, CAT_CONN, CAT_CELL, CAT_COUNT, CAT_OTHER = -1 };
struct Category {
    const char *prefix; // with its dot
    const char *const *items;
    int n_items;
};
static const Category categories[CAT_COUNT] = {{"_atom_site.", atom_items, A_COUNT},
                                               {"_struct_conn.", conn_items, C_COUNT},
                                               {"_cell.", cell_items, L_COUNT}};

// The category of a tag and its item's column there (-1 for an item not read).
static int tag_category(const CifToken &tag, int *column)
{
    for (int c = 0; c < CAT_COUNT; c++) {
        const Category &cat = categories[c];
        size_t n = strlen(cat.prefix);
        if (tag.length <= n || strncasecmp(tag.text, cat.prefix, n) != 0)
            continue;
        const char *item = tag.text + n;
        size_t length = tag.length - n;
        *column = -1;
        for (int i = 0; i < cat.n_items; i++)
            if (strlen(cat.items[i]) == length && strncasecmp(item, cat.items[i], length) == 0)
                *column = i;
        return c;
    }
    return CAT_OTHER;
}

// ---- what a read collects ----

struct SiteAtom {
    float v[3];
    short ord;
    unsigned char main;
    int model;       // index into CifRead::models
    int layout;      // index into CifRead::layouts; -1 for an atom given as pairs
    const char *row; // where its row starts, to read its names again
};

struct ConnRow {
    std::string field[C_COUNT];
    bool present[C_COUNT];
};

struct CifRead {
    const char *data;
    size_t size;
    std::vector<SiteAtom> atoms;
    std::vector<long> models;                  // model numbers in the order they first appear
    std::unordered_map<long, int> model_index; // model number -> index into models
    std::vector<std::vector<int>> layouts;     // per atom loop: loop position -> column or -1
    bool atom_column[A_COUNT];                 // which atom columns the file has
    std::vector<ConnRow> conns;
    float cell[L_COUNT];
    bool has_cell;
    long rows_without_position;
    long unknown_elements;
    short symbol_ord[27 * 27]; // element by upper-case symbol, -1 for none
    const char *fault;         // a syntax fault: the read stops
    long fault_line;
};

static int symbol_index(const char *s, size_t n)
{
    if (n < 1 || n > 2)
        return -1;
    int c1 = s[0] & ~0x20, c2 = n == 2 ? s[1] & ~0x20 : '@';
    if (c1 < 'A' || c1 > 'Z' || c2 < '@' || c2 > 'Z')
        return -1;
    return (c1 - 'A') * 27 + (c2 - '@');
}

static void fill_symbol_table(CifRead *r)
{
    for (short &o : r->symbol_ord)
        o = -1;
    for (int i = N_ELEMENTS - 1; i >= 0; i--) {
        int k = symbol_index(element[i].symbol, strnlen(element[i].symbol, 3));
        if (k >= 0)
            r->symbol_ord[k] = (short)i;
    }
}

// The element of an atom row: `type_symbol`, else the first letter of the atom's name.
static short row_element(CifRead *r, const Field *row)
{
    const Field &type = row[A_TYPE];
    if (!absent(type)) {
        int k = symbol_index(type.text, type.length);
        if (k >= 0 && r->symbol_ord[k] >= 0)
            return r->symbol_ord[k];
    } else {
        const Field &name = absent(row[A_LABEL_ATOM]) ? row[A_AUTH_ATOM] : row[A_LABEL_ATOM];
        if (!absent(name)) {
            int k = symbol_index(name.text, 1);
            if (k >= 0 && r->symbol_ord[k] >= 0)
                return r->symbol_ord[k];
        }
    }
    r->unknown_elements++;
    return 1;
}

// Backbone atoms as PDB files mark them: N, CA and C, and the sulphur of a cysteine.
static unsigned char row_main(const Field *row, short ord)
{
    const Field &name = absent(row[A_LABEL_ATOM]) ? row[A_AUTH_ATOM] : row[A_LABEL_ATOM];
    const Field &comp = absent(row[A_LABEL_COMP]) ? row[A_AUTH_COMP] : row[A_LABEL_COMP];
    if (ord == 6 || ord == 7)
        return !absent(name) && (name.length == 1 || name.text[1] == 'A');
    return ord == 16 && field_is(comp, "CYS");
}

static void atom_row(CifRead *r, const Field *row, int layout, const char *start)
{
    SiteAtom atom;
    if (!field_float(row[A_X], &atom.v[0]) || !field_float(row[A_Y], &atom.v[1]) ||
        !field_float(row[A_Z], &atom.v[2]) || !std::isfinite(atom.v[0]) ||
        !std::isfinite(atom.v[1]) || !std::isfinite(atom.v[2])) {
        r->rows_without_position++;
        return;
    }
    atom.ord = row_element(r, row);
    atom.main = row_main(row, atom.ord);
    long model = 1;
    field_long(row[A_MODEL], &model);
    // Rows of one model follow each other: look back before searching.
    int index = r->atoms.empty() ? -1 : r->atoms.back().model;
    if (index < 0 || r->models[(size_t)index] != model) {
        auto found = r->model_index.emplace(model, (int)r->models.size());
        if (found.second)
            r->models.push_back(model);
        index = found.first->second;
    }
    atom.model = index;
    atom.layout = layout;
    atom.row = start;
    r->atoms.push_back(atom);
}

static void conn_row(CifRead *r, const Field *row)
{
    ConnRow c;
    for (int i = 0; i < C_COUNT; i++) {
        c.present[i] = !absent(row[i]);
        if (c.present[i])
            c.field[i].assign(row[i].text, row[i].length);
    }
    r->conns.push_back(c);
}

static void cell_row(CifRead *r, const Field *row)
{
    float v[L_COUNT];
    for (int i = 0; i < L_COUNT; i++)
        if (!field_float(row[i], &v[i]) || !std::isfinite(v[i]))
            return;
    memcpy(r->cell, v, sizeof v);
    r->has_cell = true;
}

static void category_row(CifRead *r, int category, const Field *row, int layout, const char *start)
{
    if (category == CAT_ATOM)
        atom_row(r, row, layout, start);
    else if (category == CAT_CONN)
        conn_row(r, row);
    else if (category == CAT_CELL)
        cell_row(r, row);
}

// ---- the walk over the first data block ----

static void set_fault(CifRead *r, const CifToken &at, const char *reason)
{
    if (!r->fault) {
        r->fault = reason;
        r->fault_line = at.line;
    }
}

// Where a value token begins in the file: its opening quote or ';' included.
static const char *token_start(const CifToken &token)
{
    return token.kind == CIF_QUOTED || token.kind == CIF_TEXT ? token.text - 1 : token.text;
}

// A loop: its tags, then its values row by row. Returns the token after the loop.
static void read_loop(CifRead *r, CifTokenizer *t, CifToken *token)
{
    CifToken loop = *token;
    std::vector<int> map;
    int category = CAT_OTHER;
    while (next_cif_token(t, token) == CIF_TAG) {
        int column = -1;
        int c = tag_category(*token, &column);
        if (map.empty())
            category = c;
        map.push_back(c == category ? column : -1);
    }
    if (map.empty()) {
        set_fault(r, loop, "loop without tags");
        return;
    }
    int layout = -1;
    if (category == CAT_ATOM) {
        for (int column : map)
            if (column >= 0)
                r->atom_column[column] = true;
        r->layouts.push_back(map);
        layout = (int)r->layouts.size() - 1;
    }
    Field row[MAX_COLUMNS];
    const int n_columns = category == CAT_OTHER ? 0 : categories[category].n_items;
    const size_t ntags = map.size();
    size_t position = 0;
    const char *row_start = nullptr;
    while (is_value(token->kind)) {
        if (position == 0) {
            for (int i = 0; i < n_columns; i++)
                row[i] = Field{nullptr, 0, 0};
            row_start = token_start(*token);
        }
        int column = map[position];
        if (column >= 0)
            row[column] = Field{token->text, token->length, token->kind};
        if (++position == ntags) {
            position = 0;
            if (category != CAT_OTHER)
                category_row(r, category, row, layout, row_start);
        }
        next_cif_token(t, token);
    }
    if (position != 0)
        set_fault(r, *token, "loop ends inside a row");
}

static void walk_block(CifRead *r, CifTokenizer *t)
{
    Field pairs[CAT_COUNT][MAX_COLUMNS];
    bool has_pairs[CAT_COUNT] = {};
    for (auto &cat : pairs)
        for (Field &f : cat)
            f = Field{nullptr, 0, 0};
    CifToken token;
    int seen_data = 0;
    next_cif_token(t, &token);
    while (!r->fault && token.kind != CIF_END) {
        switch (token.kind) {
            case CIF_ERROR:
                set_fault(r, token, token.text);
                break;
            case CIF_DATA:
                // The structure is the first block.
                if (seen_data++)
                    token.kind = CIF_END;
                else
                    next_cif_token(t, &token);
                continue;
            case CIF_LOOP:
                read_loop(r, t, &token);
                continue;
            case CIF_TAG: {
                CifToken tag = token;
                if (!is_value(next_cif_token(t, &token))) {
                    set_fault(r, tag, token.kind == CIF_ERROR ? token.text : "tag without a value");
                    break;
                }
                int column = -1;
                int c = tag_category(tag, &column);
                if (c != CAT_OTHER && column >= 0) {
                    pairs[c][column] = Field{token.text, token.length, token.kind};
                    has_pairs[c] = true;
                    if (c == CAT_ATOM)
                        r->atom_column[column] = true;
                }
                break;
            }
            case CIF_SAVE:
            case CIF_GLOBAL:
                break;
            default:
                set_fault(r, token, "value without a tag");
                break;
        }
        if (r->fault)
            break;
        next_cif_token(t, &token);
    }
    if (token.kind == CIF_ERROR)
        set_fault(r, token, token.text);
    for (int c = 0; c < CAT_COUNT && !r->fault; c++)
        if (has_pairs[c])
            category_row(r, c, pairs[c], -1, nullptr);
}

// ---- links ----

// The names of an atom row read again; false for an atom given as pairs.
static bool atom_names(const CifRead *r, const SiteAtom &atom, Field names[N_COUNT])
{
    if (atom.layout < 0)
        return false;
    const std::vector<int> &map = r->layouts[(size_t)atom.layout];
    Field row[A_COUNT];
    for (Field &f : row)
        f = Field{nullptr, 0, 0};
    CifTokenizer t;
    start_cif_tokens(&t, atom.row, (size_t)(r->data + r->size - atom.row));
    t.at_line_start = atom.row == r->data || atom.row[-1] == '\n';
    for (int column : map) {
        CifToken token;
        next_cif_token(&t, &token);
        if (column >= 0)
            row[column] = Field{token.text, token.length, token.kind};
    }
    for (int n = 0; n < N_COUNT; n++)
        names[n] = row[atom_name_column[n]];
    return true;
}

// Which name fields both the atoms and the links give: a key is made of those alone. A label
// field counts where the file has it, its author field only in its place.
static void key_fields(const CifRead *r, bool use[N_COUNT])
{
    bool in_conn[N_COUNT];
    for (int n = 0; n < N_COUNT; n++) {
        in_conn[n] = false;
        for (const ConnRow &c : r->conns)
            if (c.present[C_PARTNER1 + n] || c.present[C_PARTNER2 + n])
                in_conn[n] = true;
        use[n] = n != N_ALT && in_conn[n] && r->atom_column[atom_name_column[n]];
    }
    const int pairs[][2] = {{N_ASYM, N_AUTH_ASYM}, {N_COMP, N_AUTH_COMP}, {N_ATOM, N_AUTH_ATOM}};
    for (const auto &p : pairs)
        if (use[p[0]])
            use[p[1]] = false;
}

static void append_key(std::string *key, const char *text, size_t length)
{
    if (length > 0)
        key->append(text, length);
    key->push_back('\x1f');
}

static std::string atom_key(const Field names[N_COUNT], const bool use[N_COUNT], bool with_alt)
{
    std::string key;
    for (int n = 0; n < N_COUNT; n++)
        if (use[n])
            append_key(&key, names[n].text, absent(names[n]) ? 0 : names[n].length);
    if (with_alt)
        append_key(&key, names[N_ALT].text, absent(names[N_ALT]) ? 0 : names[N_ALT].length);
    return key;
}

static std::string partner_key(const ConnRow &c, int first, const bool use[N_COUNT], bool with_alt)
{
    std::string key;
    for (int n = 0; n < N_COUNT; n++)
        if (use[n]) {
            const std::string &f = c.field[first + n];
            append_key(&key, f.data(), c.present[first + n] ? f.size() : 0);
        }
    if (with_alt)
        append_key(&key, c.field[first + N_ALT].data(), c.field[first + N_ALT].size());
    return key;
}

static bool is_covalent_link(const ConnRow &c)
{
    const std::string &type = c.field[C_TYPE];
    return strncasecmp(type.c_str(), "covale", 6) == 0 ||
           strncasecmp(type.c_str(), "disulf", 6) == 0;
}

// A link to an atom of a neighbouring cell (a symmetry other than the identity) has no atom here.
static bool same_cell(const ConnRow &c)
{
    const bool p1 = c.present[C_SYMMETRY1], p2 = c.present[C_SYMMETRY2];
    if (!p1 && !p2)
        return true;
    const std::string &s1 = p1 ? c.field[C_SYMMETRY1] : c.field[C_SYMMETRY2];
    const std::string &s2 = p2 ? c.field[C_SYMMETRY2] : c.field[C_SYMMETRY1];
    return s1 == s2;
}

// Bonds from the covalent links between atoms of the molecule (`built` lists its atoms as read,
// one for one with `atoms`), where bond perception has not joined the pair already.
static void link_bonds(const CifRead *r, const std::vector<const SiteAtom *> &atoms,
                       const std::vector<AtoM *> &built)
{
    std::vector<const ConnRow *> links;
    for (const ConnRow &c : r->conns)
        if (is_covalent_link(c) && same_cell(c))
            links.push_back(&c);
    if (links.empty())
        return;
    bool use[N_COUNT];
    key_fields(r, use);
    std::unordered_set<std::string> wanted;
    for (const ConnRow *c : links) {
        wanted.insert(partner_key(*c, C_PARTNER1, use, false));
        wanted.insert(partner_key(*c, C_PARTNER2, use, false));
    }
    // Without an alternative location a link takes the first atom of that name.
    std::unordered_map<std::string, AtoM *> exact, loose;
    for (size_t i = 0; i < atoms.size(); i++) {
        Field names[N_COUNT];
        if (!atom_names(r, *atoms[i], names))
            continue;
        std::string key = atom_key(names, use, false);
        if (!wanted.count(key))
            continue;
        loose.emplace(key, built[i]);
        exact.emplace(atom_key(names, use, true), built[i]);
    }
    std::unordered_set<AtoM *> linked;
    for (const auto &k : loose)
        linked.insert(k.second);
    for (const auto &k : exact)
        linked.insert(k.second);
    std::unordered_set<unsigned long long> bonded;
    for (const Bond *b = actualmol->firstbond; b; b = b->next)
        if (linked.count(b->a) && linked.count(b->b)) {
            unsigned long long lo = (unsigned)std::min(b->a->name, b->b->name);
            unsigned long long hi = (unsigned)std::max(b->a->name, b->b->name);
            bonded.insert(lo << 32 | hi);
        }
    long unmatched = 0;
    for (const ConnRow *c : links) {
        AtoM *ends[2] = {nullptr, nullptr};
        for (int p = 0; p < 2; p++) {
            int first = p == 0 ? C_PARTNER1 : C_PARTNER2;
            bool with_alt = c->present[first + N_ALT];
            auto &map = with_alt ? exact : loose;
            auto found = map.find(partner_key(*c, first, use, with_alt));
            if (found != map.end())
                ends[p] = found->second;
        }
        if (!ends[0] || !ends[1]) {
            unmatched++;
            continue;
        }
        if (ends[0] == ends[1])
            continue;
        unsigned long long lo = (unsigned)std::min(ends[0]->name, ends[1]->name);
        unsigned long long hi = (unsigned)std::max(ends[0]->name, ends[1]->name);
        if (!bonded.insert(lo << 32 | hi).second)
            continue;
        AtoM *a = ends[0]->name < ends[1]->name ? ends[0] : ends[1];
        AtoM *b = a == ends[0] ? ends[1] : ends[0];
        actualmol->nbonds++;
        add_bond(a, b);
    }
    if (unmatched > 0)
        log_printf("%ld links to no atom", unmatched);
}

// ---- building the molecule ----

// The calculation box around the cell: the bounding box of its corners, with a along x and b in
// the xy plane. Entries without a crystal give a cell of 1 A edges, which says nothing.
static void cell_box(const CifRead *r)
{
    const float *c = r->cell;
    if (!(c[L_A] > 1.0f && c[L_B] > 1.0f && c[L_C] > 1.0f))
        return;
    const double deg = 3.14159265358979323846 / 180.0;
    double ca = cos(c[L_ALPHA] * deg), cb = cos(c[L_BETA] * deg), cg = cos(c[L_GAMMA] * deg);
    double sg = sin(c[L_GAMMA] * deg);
    if (!(sg > 1e-6))
        return;
    double cx = c[L_C] * cb, cy = c[L_C] * (ca - cb * cg) / sg;
    double cz2 = (double)c[L_C] * c[L_C] - cx * cx - cy * cy;
    if (!(cz2 > 0))
        return;
    const double va[3] = {c[L_A], 0, 0}, vb[3] = {c[L_B] * cg, c[L_B] * sg, 0},
                 vc[3] = {cx, cy, sqrt(cz2)};
    double low[3] = {0, 0, 0}, high[3] = {0, 0, 0};
    for (int corner = 1; corner < 8; corner++)
        for (int k = 0; k < 3; k++) {
            double v =
                (corner & 1 ? va[k] : 0) + (corner & 2 ? vb[k] : 0) + (corner & 4 ? vc[k] : 0);
            low[k] = std::min(low[k], v);
            high[k] = std::max(high[k], v);
        }
    box.x1 = (float)low[0];
    box.x2 = (float)high[0];
    box.y1 = (float)low[1];
    box.y2 = (float)high[1];
    box.z1 = (float)low[2];
    box.z2 = (float)high[2];
    log_printf("cell %.2f %.2f %.2f", c[L_A], c[L_B], c[L_C]);
    log_printf("  %.1f %.1f %.1f", c[L_ALPHA], c[L_BETA], c[L_GAMMA]);
}

// Steps from the models; the atoms of the last model stored build the molecule. A model whose
// atom count differs from the first ends the steps. Returns that model's index. The atoms are
// sorted into their models once, so a file of many models costs no more than one of few.
static int model_steps(const CifRead *r)
{
    begin_trajectory();
    std::vector<int> counts(r->models.size(), 0);
    for (const SiteAtom &a : r->atoms)
        counts[(size_t)a.model]++;
    std::vector<size_t> start(r->models.size() + 1, 0);
    for (size_t m = 0; m < r->models.size(); m++)
        start[m + 1] = start[m] + (size_t)counts[m];
    std::vector<const SiteAtom *> by_model(r->atoms.size());
    std::vector<size_t> next(start.begin(), start.end() - 1);
    for (const SiteAtom &a : r->atoms)
        by_model[next[(size_t)a.model]++] = &a;
    int last = 0;
    for (size_t m = 0; m < r->models.size(); m++) {
        const char *fault = counts[m] > counts[0]   ? "more atoms than model 1"
                            : counts[m] < counts[0] ? "fewer atoms than model 1"
                                                    : nullptr;
        Vector *step = fault ? nullptr : add_trajectory_step(counts[m]);
        if (!step) {
            if (fault) {
                log_printf("model %ld:", r->models[m]);
                logprint(fault);
            }
            break;
        }
        for (size_t k = start[m]; k < start[m + 1]; k++) {
            const SiteAtom *a = by_model[k];
            step[k - start[m]] = Vector{a->v[0], a->v[1], a->v[2]};
        }
        last = (int)m;
    }
    return last;
}

static void build_molecule(const CifRead *r, const char *path)
{
    int model = r->models.size() > 1 ? model_steps(r) : 0;
    Mol *mol = add_mol(path);
    std::vector<const SiteAtom *> atoms;
    std::vector<AtoM *> built;
    atoms.reserve(r->atoms.size());
    built.reserve(r->atoms.size());
    for (const SiteAtom &a : r->atoms)
        if (a.model == model) {
            AtoM *atom = add_atom(a.ord, a.v[0], a.v[1], a.v[2]);
            atom->main = a.main;
            atoms.push_back(&a);
            built.push_back(atom);
        }
    if (r->models.size() > 1) {
        if (dynamics.ntotalsteps < 2)
            logprint("models not kept as steps");
        if (dynamics.ntotalsteps > 0 && !attach_trajectory(mol))
            logprint("models not kept as steps");
        if (dynamics.ntotalsteps < 2)
            begin_trajectory();
    }
    create_bonds();
    link_bonds(r, atoms, built);
    find_multiplebonds();
    new_mole(path);
    if (r->has_cell)
        cell_box(r);
    update_logs();
}

static void read_cif_body(CifRead *r, const char *path)
{
    CifTokenizer t;
    start_cif_tokens(&t, r->data, r->size);
    fill_symbol_table(r);
    walk_block(r, &t);
    if (r->fault) {
        log_printf("line %ld:", r->fault_line);
        logprint(r->fault);
        show_with_path("Error in:\n%s !", path);
        return;
    }
    if (r->rows_without_position > 0)
        log_printf("%ld atom rows without x y z", r->rows_without_position);
    if (r->atoms.empty()) {
        show_with_path("No atoms in\n%s !", path);
        return;
    }
    if (r->unknown_elements > 0) {
        log_printf("%ld atoms of unknown type,", r->unknown_elements);
        logprint("   set as hydrogen!");
    }
    build_molecule(r, path);
}

void read_cif(const char *path)
{
    char *data;
    size_t size;
    if (!read_input_file(path, &data, &size)) {
        show_with_path("Can't open file\n%s !", path);
        return;
    }
    CifRead r = CifRead();
    r.data = data;
    r.size = size;
    read_cif_body(&r, path);
    mem_free(data);
}
