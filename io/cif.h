// io/cif.h: mmCIF (PDBx) files: the atoms of `_atom_site`, its models as trajectory steps, the
// covalent links of `_struct_conn` as bonds and `_cell` as the calculation box; and the CIF
// tokenizer under it, which walks a file held whole in memory.
#pragma once

#include <cstddef>

enum CifTokenKind {
    CIF_END,    // no more tokens
    CIF_ERROR,  // a quoted value or text field without its end: `text` is the reason
    CIF_DATA,   // data_NAME: `text` is the name
    CIF_LOOP,   // loop_
    CIF_SAVE,   // save_NAME, or a bare save_ that closes a frame
    CIF_GLOBAL, // global_ or stop_ (STAR words a CIF file must not use)
    CIF_TAG,    // _category.item
    CIF_VALUE,  // an unquoted value; "?" and "." mean unknown and not applicable
    CIF_QUOTED, // a value in quotes, without them
    CIF_TEXT,   // a text field between lines starting with ';', without the ';' lines
};

struct CifToken {
    int kind;         // CifTokenKind
    const char *text; // into the tokenizer's data (not terminated)
    size_t length;
    long line; // line of the file where the token starts, from 1
};

struct CifTokenizer {
    const char *p, *end;
    long line;
    int at_line_start;
};

// Starts reading the `size` bytes at `data`, which must outlive the tokens.
void start_cif_tokens(CifTokenizer *t, const char *data, size_t size);
// The next token into *token; returns its kind.
int next_cif_token(CifTokenizer *t, CifToken *token);

// One structure from the first data block of an mmCIF file, as a new current molecule; several
// models become trajectory steps, the molecule showing the last one.
void read_cif(const char *path);
