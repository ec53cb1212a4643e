// io/gzip.C: gzip-compressed input. The whole compressed file is read, every member inflated
// into one block, and the block handed out as a stdio stream over memory (fopencookie), which
// seeks like a file, so the readers' rewinds and look-backs work unchanged.
// An inflated size is capped, since a few kilobytes of hostile deflate data can claim gigabytes.
#include "io/gzip.h"

#include "core/alloc.h"
#include "core/log.h"
#include "io/linereader.h"

#include <cstdint>
#include <cstring>
#include <sys/types.h>
#include <zlib.h>

static const size_t MAX_INFLATED = (size_t)4 << 30; // 4 GiB
static const size_t READ_BLOCK = (size_t)1 << 20;

static int ends_with_gz(const char *path)
{
    size_t n = strlen(path);
    return n >= 3 && strcmp(path + n - 3, ".gz") == 0;
}

static int has_gzip_magic(const unsigned char *bytes, size_t size)
{
    return size >= 2 && bytes[0] == 0x1f && bytes[1] == 0x8b;
}

// The rest of `fp` into a block of its own, grown as it fills (a pipe has no size to ask).
static int read_stream(FILE *fp, char **data, size_t *size)
{
    size_t capacity = READ_BLOCK, n = 0;
    char *block = (char *)mem_alloc(capacity + 1);
    if (!block)
        return 0;
    for (;;) {
        if (n == capacity) {
            char *grown = (char *)mem_realloc(block, 2 * capacity + 1);
            if (!grown) {
                mem_free(block);
                return 0;
            }
            block = grown;
            capacity *= 2;
        }
        size_t got = fread(block + n, 1, capacity - n, fp);
        n += got;
        if (got == 0)
            break;
    }
    if (ferror(fp)) {
        mem_free(block);
        return 0;
    }
    block[n] = '\0';
    *data = block;
    *size = n;
    return 1;
}

// The whole file as it is on disk; the size the file system reports is only a first guess.
static int read_raw_file(FILE *fp, char **data, size_t *size)
{
    if (fseek(fp, 0L, SEEK_END) == 0) {
        long length = ftell(fp);
        if (length >= 0 && fseek(fp, 0L, SEEK_SET) == 0) {
            char *block = (char *)mem_alloc((size_t)length + 1);
            if (!block)
                return 0;
            size_t got = fread(block, 1, (size_t)length, fp);
            if (got == (size_t)length && fgetc(fp) == EOF && !ferror(fp)) {
                block[got] = '\0';
                *data = block;
                *size = got;
                return 1;
            }
            mem_free(block);
            if (ferror(fp) || fseek(fp, 0L, SEEK_SET) != 0)
                return 0;
        }
    }
    clearerr(fp);
    return read_stream(fp, data, size);
}

int gunzip_buffer(const unsigned char *in, size_t size, char **out, size_t *out_size,
                  const char **error)
{
    *error = nullptr;
    if (!has_gzip_magic(in, size)) {
        *error = size == 0 ? "empty gzip file" : "not in gzip format";
        return 0;
    }
    z_stream z;
    memset(&z, 0, sizeof z);
    // 16 + MAX_WBITS: a gzip header and trailer around the deflate data, checked by zlib.
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) {
        *error = "zlib does not start";
        return 0;
    }
    size_t capacity = size < MAX_INFLATED / 4 ? 4 * size + 4096 : MAX_INFLATED;
    size_t n = 0;
    char *block = (char *)mem_alloc(capacity + 1);
    if (!block) {
        inflateEnd(&z);
        *error = "no memory for the inflated data";
        return 0;
    }
    size_t consumed = 0;
    int status = Z_OK;
    while (!*error) {
        if (n == capacity) {
            if (capacity >= MAX_INFLATED) {
                *error = "inflated data over 4 GiB";
                break;
            }
            size_t larger = capacity > MAX_INFLATED / 2 ? MAX_INFLATED : 2 * capacity;
            char *grown = (char *)mem_realloc(block, larger + 1);
            if (!grown) {
                *error = "no memory for the inflated data";
                break;
            }
            block = grown;
            capacity = larger;
        }
        // zlib counts in 32-bit units: hand it at most 1 GiB of each side at a time.
        size_t in_left = size - consumed, out_left = capacity - n;
        z.next_in = (Bytef *)(in + consumed);
        z.avail_in = (uInt)(in_left < ((size_t)1 << 30) ? in_left : ((size_t)1 << 30));
        z.next_out = (Bytef *)(block + n);
        z.avail_out = (uInt)(out_left < ((size_t)1 << 30) ? out_left : ((size_t)1 << 30));
        uInt offered_in = z.avail_in, offered_out = z.avail_out;
        status = inflate(&z, Z_NO_FLUSH);
        consumed += offered_in - z.avail_in;
        n += offered_out - z.avail_out;
        if (status == Z_STREAM_END) {
            // Another member may follow (concatenated .gz files); padding zeros end the data.
            size_t rest = size - consumed;
            if (rest == 0)
                break;
            if (has_gzip_magic(in + consumed, rest)) {
                inflateReset(&z);
                continue;
            }
            size_t k = consumed;
            while (k < size && in[k] == 0)
                k++;
            if (k < size)
                *error = "data after the gzip stream";
            break;
        }
        if (status == Z_BUF_ERROR && consumed == size && z.avail_out > 0) {
            *error = "truncated gzip data";
        } else if (status == Z_DATA_ERROR) {
            *error = z.msg ? z.msg : "corrupt gzip data";
        } else if (status == Z_MEM_ERROR) {
            *error = "no memory for the inflated data";
        } else if (status != Z_OK && status != Z_BUF_ERROR) {
            *error = "corrupt gzip data";
        } else if (consumed == size && offered_out == z.avail_out) {
            *error = "truncated gzip data";
        }
    }
    // z.msg points into the stream's state: keep a copy of the text before ending it.
    static char message[64];
    if (*error && *error == z.msg) {
        copy_text(message, sizeof message, z.msg);
        *error = message;
    }
    inflateEnd(&z);
    if (*error) {
        mem_free(block);
        return 0;
    }
    block[n] = '\0';
    *out = block;
    *out_size = n;
    return 1;
}

static void log_gzip_error(const char *path, const char *error)
{
    const char *base = path;
    for (const char *p = path; *p; p++)
        if (*p == '/')
            base = p + 1;
    logprint("can't inflate");
    logprint(base);
    logprint(error);
}

// The inflated bytes of an open compressed file, which this closes.
static int inflate_file(FILE *fp, const char *path, char **data, size_t *size)
{
    char *packed;
    size_t packed_size;
    int ok = read_raw_file(fp, &packed, &packed_size);
    fclose(fp);
    if (!ok) {
        log_gzip_error(path, "read error or no memory");
        return 0;
    }
    const char *error;
    ok = gunzip_buffer((const unsigned char *)packed, packed_size, data, size, &error);
    mem_free(packed);
    if (!ok)
        log_gzip_error(path, error);
    return ok;
}

// Whether the open file is compressed; the stream is back at its start.
static int stream_is_gzip(FILE *fp, const char *path)
{
    if (ends_with_gz(path))
        return 1;
    unsigned char magic[2];
    size_t n = fread(magic, 1, 2, fp);
    rewind(fp);
    return has_gzip_magic(magic, n);
}

int read_input_file(const char *path, char **data, size_t *size)
{
    FILE *fp = open_input(path, "rb");
    if (!fp)
        return 0;
    int ok = read_raw_file(fp, data, size);
    fclose(fp);
    if (!ok)
        logprint("read error or no memory");
    return ok;
}

// ---- a stdio stream over an inflated block ----

struct MemoryStream {
    char *data;
    size_t size, position;
};

static ssize_t memory_read(void *cookie, char *buffer, size_t n)
{
    MemoryStream *m = (MemoryStream *)cookie;
    size_t left = m->position < m->size ? m->size - m->position : 0;
    if (n > left)
        n = left;
    memcpy(buffer, m->data + m->position, n);
    m->position += n;
    return (ssize_t)n;
}

static int memory_seek(void *cookie, off64_t *offset, int whence)
{
    MemoryStream *m = (MemoryStream *)cookie;
    off64_t base = whence == SEEK_SET   ? 0
                   : whence == SEEK_CUR ? (off64_t)m->position
                                        : (off64_t)m->size;
    if (*offset < -base || *offset > INT64_MAX - base)
        return -1;
    off64_t to = base + *offset;
    if (to < 0)
        return -1;
    m->position = (size_t)to;
    *offset = to;
    return 0;
}

static int memory_close(void *cookie)
{
    MemoryStream *m = (MemoryStream *)cookie;
    mem_free(m->data);
    mem_free(m);
    return 0;
}

FILE *inflate_input(FILE *fp, const char *path)
{
    if (!stream_is_gzip(fp, path))
        return fp;
    MemoryStream *m = (MemoryStream *)mem_calloc(1, sizeof(MemoryStream));
    if (!m) {
        fclose(fp);
        log_gzip_error(path, "no memory");
        return nullptr;
    }
    if (!inflate_file(fp, path, &m->data, &m->size)) {
        mem_free(m);
        return nullptr;
    }
    cookie_io_functions_t io = {memory_read, nullptr, memory_seek, memory_close};
    FILE *stream = fopencookie(m, "r", io);
    if (!stream)
        memory_close(m);
    return stream;
}
