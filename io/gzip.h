// io/gzip.h: every reader's way into a file. A gzip-compressed file (a name ending in ".gz" or
// the two magic bytes 1f 8b at its start) is inflated through zlib into memory first, so each
// reader sees the plain bytes, seeks in them and gives its own messages as for a plain file.
#pragma once

#include <cstddef>
#include <cstdio>

// `path` open for reading: the file itself, or a read-only seekable stream over its inflated
// bytes, released by fclose. Null when the file does not open or its gzip data are corrupt
// (then the log says what is wrong).
FILE *open_input_file(const char *path);
// All bytes of `path`, inflated when compressed, read in large blocks: *data from mem_alloc
// with a NUL past the last byte (the caller frees it with mem_free), *size bytes. 0 like
// open_input_file, or when memory runs out (the log says so).
int read_input_file(const char *path, char **data, size_t *size);
// Inflates the gzip members that fill `in`; 1 with *out (mem_alloc, NUL past the end) and
// *out_size, else 0 with *error a static text ("truncated gzip data", ...).
int gunzip_buffer(const unsigned char *in, size_t size, char **out, size_t *out_size,
                  const char **error);
// Whether `path` is to be inflated: its name ends in ".gz" or its first bytes are 1f 8b.
int is_gzip_file(const char *path);
