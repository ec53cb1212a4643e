// io/gzip.h: gzip-compressed input. A file whose name ends in ".gz" or whose first two bytes are
// the gzip magic 1f 8b is inflated through zlib into memory as it is opened (open_input), so
// each reader sees the plain bytes, seeks in them and gives its own messages as for a plain file.
#pragma once

#include <cstddef>
#include <cstdio>

// The stream `fp` opened on `path` as it is, rewound, or, when it is gzip-compressed, a read-only
// seekable stream over its inflated bytes (released by fclose; `fp` is closed). Null when the
// gzip data are corrupt (the log says what is wrong); open_input (io/linereader.h) calls it.
FILE *inflate_input(FILE *fp, const char *path);
// All bytes of `path` through open_input, inflated when compressed, read in large blocks:
// *data from mem_alloc with a NUL past the last byte (the caller frees it with mem_free),
// *size bytes. 0 when the file does not open, its gzip data are corrupt or memory runs out.
int read_input_file(const char *path, char **data, size_t *size);
// Inflates the gzip members that fill `in`; 1 with *out (mem_alloc, NUL past the end) and
// *out_size, else 0 with *error a static text ("truncated gzip data", ...).
int gunzip_buffer(const unsigned char *in, size_t size, char **out, size_t *out_size,
                  const char **error);
