// core/outside.h: what the drivers of outside programs share: a scratch directory of our own
// under $TMPDIR, the program's path, and a run that starts the program directly (no command
// processor) with its working directory set in the child, so no name can change what runs.
#pragma once

#include <cstddef>

// dir + "/" + name into out; 0 when it does not fit.
int join_path(char *out, size_t size, const char *dir, const char *name);
// Makes $TMPDIR/PREFIX-XXXXXX (default /tmp), readable by the user only, into out; 0 on failure.
int make_scratch_dir(char *out, size_t size, const char *prefix);
// A file in a driver's scratch directory: the buffer for its path and its name there.
struct ScratchFile {
    char *path;
    size_t size;
    const char *name;
};
// The driver's scratch directory in `dir`, kept for the run: made on the first call (after
// make_scratch_dir) with the paths of `files` joined into their buffers and `cleanup` set to run
// at exit (once). Null, with `dir` and the paths empty, when it cannot be made.
const char *scratch_dir(char *dir, size_t size, const char *prefix, const ScratchFile *files, int n,
                        void (*cleanup)(void));
// Removes the files and the scratch directory `dir` (if made) and empties `dir`.
void remove_scratch_dir(char *dir, const ScratchFile *files, int n);
// The program `name`: the first runnable one in $ORVALIS, the installed libexec/orvalis, the
// build tree's (ORVALIS unset) and the absolute PATH entries, never the working directory. When
// none is found, out names the first place looked. 0 when a path does not fit.
int outside_program_path(char *out, size_t size, const char *name);
// The installed directory of the project's own outside programs (libexec/orvalis).
const char *outside_program_directory(void);
// Runs `path` in `dir` and waits for it. Standard input comes from `input` and standard output
// and error go to `output` when they are given. 1 when the program ended with status 0.
int run_outside_program(const char *path, const char *dir, const char *input, const char *output);
// The exit status of the last run (128 + the signal for one a signal ended), -1 when it could
// not be waited for.
int outside_program_status(void);
// Forgets the last run (start-up and tests).
void reset_outside_state(void);
