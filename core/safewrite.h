// core/safewrite.h: writing a file so that a failed write never destroys the file it replaces.
// The data goes to a temporary file in the target's directory (so the rename stays on one file
// system); only after every byte was written and the file closed without error is it renamed
// over the target. On any failure the temporary file is removed and the target stays as it was.
// A target that exists and is not a regular file (a device, a pipe) is written in place.
#pragma once

#include <cstddef>
#include <cstdio>

struct SafeFile {
    FILE *fp;
    char target[4096]; // where the data ends up (a symbolic link's own target)
    char temp[4096];   // the file written; empty when writing in place
    int error;         // errno of the first failure, 0 while all went well
};

// Opens the temporary file with `mode` ("w" or "wb"). 0 with f->error set when it can't.
int safe_open(SafeFile *f, const char *target, const char *mode);
// Notes a failure the caller saw (a short fwrite, a library's error); `error` 0 means EIO.
void safe_fail(SafeFile *f, int error);
// Checks the stream, closes it and renames the temporary file over the target: 1 on success.
// On failure the temporary file is removed and f->error says why.
int safe_close(SafeFile *f);
// Gives up: closes and removes the temporary file; the target is untouched.
void safe_abandon(SafeFile *f);
// For writers that write f->temp through a library of their own (f->fp is then null): renames
// it over the target when `ok`, removes it otherwise. 1 on success.
int safe_commit(SafeFile *f, int ok);
// "Can't write NAME: REASON" (or "Can't open" when nothing could be opened) into out.
void safe_message(const SafeFile *f, char *out, size_t size);
