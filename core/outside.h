// core/outside.h: what the drivers of outside programs share: a scratch directory of our own
// under $TMPDIR, the program's path, and a run that starts the program directly (no command
// processor) with its working directory set in the child, so no name can change what runs.
#pragma once

#include <cstddef>

// dir + "/" + name into out; 0 when it does not fit.
int join_path(char *out, size_t size, const char *dir, const char *name);
// Makes $TMPDIR/PREFIX-XXXXXX (default /tmp), readable by the user only, into out; 0 on failure.
int make_scratch_dir(char *out, size_t size, const char *prefix);
// The program `name`: the first runnable one in $ORVALIS, the installed libexec/orvalis, the
// build tree's (ORVALIS unset) and the absolute PATH entries, never the working directory. When
// none is found, out names the first place looked. 0 when a path does not fit.
int outside_program_path(char *out, size_t size, const char *name);
// The installed directory of the project's own outside programs (libexec/orvalis).
const char *outside_program_directory(void);
// Runs `path` in `dir` and waits for it. Standard input comes from `input` and standard output
// and error go to `output` when they are given. 1 when the program ended with status 0.
int run_outside_program(const char *path, const char *dir, const char *input, const char *output);
