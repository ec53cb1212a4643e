// io/readers.h: the table of file types: one row per type the Load menu or the command line
// reaches, with its code, options, menu entry, extensions, log line and reader. The dispatcher,
// the Load menu, both command lines, their help texts and the fuzz targets read it; a new type
// is one row in io/readers.C (see CONTRIBUTING.md).
#pragma once

#include <cstdio>

// One command-line option of a file type, as one help line shows it.
struct FileTypeOption {
    const char *names; // "-xyz, -sxyz": the option and its aliases, ", " between them
    int xyz_format;    // the XYZ column order it sets; -1 leaves xyzformat unchanged
    const char *help;  // "xyz coordinate file (symbol x y z)"
};

enum { FILE_TYPE_OPTIONS = 4 }; // option lines a row may have; unused ones have null names

// Groups of the Load menu, in menu order; a separator stands between two groups.
enum LoadMenuGroup {
    NOT_IN_MENU = 0, // a file that a reader asks for after its own
    MENU_STRUCTURES = 1,
    MENU_GAUSSIAN = 2,
    MENU_AB_INITIO = 3,
    MENU_SEMIEMPIRICAL = 4,
    MENU_MOLDEN = 5,
    MENU_OWN_FORMAT = 6,
    MENU_MORE_STRUCTURES = 7, // mmCIF and the formats read through Open Babel
};

// What a reader builds.
enum FileTypeResult {
    ADDS_TO_CURRENT = 0, // data for the current molecule (orbitals, a file name)
    NEW_MOLECULE = 1,    // a molecule: the panels that show molecule data refresh after it
};

struct FileType {
    int code;               // LOAD_... (core/codes.h); the browser and dispatcher use it
    int menu_group;         // LoadMenuGroup
    const char *menu_label; // Load-menu entry, null when the type is not in the menu
    FileTypeOption options[FILE_TYPE_OPTIONS]; // command-line options, in help order
    const char **ext;                          // extension list of the browser (io/dispatch.h)
    const char *message;                       // log line when the browser's choice is scheduled
    void (*read)(const char *path);
    int molecule;     // FileTypeResult
    const char *fuzz; // its libFuzzer target fuzz/<fuzz>.C; null when it reads nothing
};

// Every row, `*count` set to their number; rows stand in Load-menu order.
const FileType *file_types(int *count);
// The row of `code`, or null when no file type has it.
const FileType *find_file_type(int code);
// Runs the reader of `code` on `path`; 1 when the reader ran (it reports its own failures),
// 0 when no reader handles the code.
int run_molecule_reader(int code, const char *path);
// The load code of a command-line file-type option ("-xyz" ...), or 0; sets *xyz_format for
// the XYZ variants (-1 when the option leaves it unchanged).
int load_code_for_option(const char *option, int *xyz_format);
// Reads `path` with the reader of the command-line option `option`, as the headless front ends
// do; their messages on the error stream begin with `program`. 0 when a molecule was read, 2
// for an unknown option, else 1 after the message.
int read_file_for_option(const char *program, const char *option, const char *path);
// Writes one help line per option ("  -xyz, -sxyz   xyz coordinate file (symbol x y z)\n").
void print_file_type_help(FILE *out);
