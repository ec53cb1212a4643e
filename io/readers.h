// io/readers.h: every molecule reader behind one call, by its load code (LOAD_XYZ, ...).
// The dispatcher's timer step and orvalis-cli use it.
#pragma once

// Runs the reader of `code` on `path`; 1 when the reader ran (it reports its own failures),
// 0 when no reader of this version handles the code.
int run_molecule_reader(int code, const char *path);
// The load code of a command-line file-type option ("-xyz" ...), or 0; sets *xyz_format for
// the XYZ variants (-1 when the option leaves it unchanged).
int load_code_for_option(const char *option, int *xyz_format);
