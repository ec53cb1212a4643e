// io/linereader.C: the one line reader every text reader uses, the helpers the readers share,
// input served from memory and the message naming a file.
#include "io/linereader.h"

#include "core/log.h"
#include "core/orvalis.h"
#include "core/view_hooks.h"
#include "io/gzip.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>

// The one buffer served in place of a file, by name; none while served_path is empty.
static struct Served {
    std::string path;
    const void *data = nullptr;
    size_t size = 0;
} served;

void serve_from_memory(const char *path, const void *data, size_t size)
{
    served.path = path ? path : "";
    served.data = path ? data : nullptr;
    served.size = path ? size : 0;
}

// Larger than any file a reader takes (the longest trajectories are a few GB).
static const long long INPUT_MAX_BYTES = 64LL << 30;

FILE *open_input(const char *path, const char *mode)
{
    if (!path)
        return nullptr;
    FILE *fp;
    if (served.path.empty() || served.path != path) {
        // Devices never end (/dev/zero, /dev/urandom) and a pipe blocks the open: only regular
        // files are read, checked before anything is opened.
        struct stat st;
        if (stat(path, &st) == 0 && (!S_ISREG(st.st_mode) || st.st_size > INPUT_MAX_BYTES)) {
            logprint(S_ISREG(st.st_mode) ? "file too large to read" : "not a regular file");
            fprintf(stderr, "%s: %s\n", path,
                    S_ISREG(st.st_mode) ? "too large to read" : "not a regular file");
            errno = S_ISREG(st.st_mode) ? EFBIG : EINVAL;
            return nullptr;
        }
        fp = fopen(path, mode);
    } else {
        // fmemopen reads only; an empty buffer still opens (and ends at once).
        static char empty[1];
        void *bytes = served.size ? const_cast<void *>(served.data) : empty;
        fp = fmemopen(bytes, served.size, mode);
    }
    // A gzip-compressed file arrives inflated.
    return fp ? inflate_input(fp, path) : nullptr;
}

int open_reader(LineReader *in, const char *path)
{
    memset(in, 0, sizeof *in);
    in->width = (int)sizeof in->line;
    in->fp = open_input(path, "r");
    return in->fp != nullptr;
}

void close_reader(LineReader *in)
{
    if (in->fp)
        fclose(in->fp);
    in->fp = nullptr;
}

int read_with(LineReader *in, const char *path, const char *cant_open, int (*body)(const char *))
{
    if (!open_reader(in, path)) {
        show_with_path(cant_open, path);
        return -1;
    }
    int result = body(path);
    close_reader(in);
    return result;
}

// The body that returns nothing, run as one that returns 1; saved and restored around the read,
// so a body may read another file the same way.
static void (*plain_body)(const char *) = nullptr;
static int run_plain_body(const char *path)
{
    plain_body(path);
    return 1;
}

int read_with(LineReader *in, const char *path, const char *cant_open, void (*body)(const char *))
{
    void (*outer)(const char *) = plain_body;
    plain_body = body;
    int result = read_with(in, path, cant_open, run_plain_body);
    plain_body = outer;
    return result;
}

// ---- the block read ahead ----

// Where the next byte comes from: the stream's own position after reader_file handed it out,
// else the block's.
static long next_offset(const LineReader *in)
{
    if (in->stream_out)
        return ftell(in->fp);
    return in->block_start + (long)in->block_at;
}

// Takes the stream back from its outside user: the block starts empty where it stands.
static void take_stream_back(LineReader *in)
{
    if (!in->stream_out)
        return;
    long here = ftell(in->fp);
    in->block_start = here < 0 ? 0 : here;
    in->block_at = in->block_len = 0;
    in->ended = 0;
    in->stream_out = 0;
}

// At least `want` bytes from block_at on, or all that is left of the file; the count there.
static size_t fill_block(LineReader *in, size_t want)
{
    size_t left = in->block_len - in->block_at;
    if (left >= want || in->ended)
        return left;
    if (in->block_at > 0) {
        memmove(in->block, in->block + in->block_at, left);
        in->block_start += (long)in->block_at;
        in->block_at = 0;
        in->block_len = left;
    }
    while (in->block_len < want) {
        size_t got = fread(in->block + in->block_len, 1, sizeof in->block - in->block_len, in->fp);
        in->block_len += got;
        if (got == 0) {
            in->ended = 1;
            break;
        }
    }
    return in->block_len - in->block_at;
}

// As fgets(in->line, in->width, fp) would: up to and including the next newline, at most
// width - 1 bytes; then, for a line cut at the width, the rest of it up to its newline is
// dropped. The count of bytes the line itself took (0 at the end of the file).
static size_t next_line(LineReader *in)
{
    size_t limit = in->width > 1 ? (size_t)in->width - 1 : 0;
    size_t avail = fill_block(in, limit);
    if (avail == 0 || limit == 0)
        return 0;
    const char *p = in->block + in->block_at;
    size_t take = avail < limit ? avail : limit;
    const char *nl = (const char *)memchr(p, '\n', take);
    size_t consumed = nl ? (size_t)(nl - p) + 1 : take;
    memcpy(in->line, p, consumed);
    in->line[consumed] = '\0';
    in->block_at += consumed;
    // A NUL byte inside the line hides its length from strlen: the count consumed decides.
    size_t n = strlen(in->line);
    bool ended = n > 0 && in->line[n - 1] == '\n' && n == consumed;
    if (!ended && consumed >= limit) {
        for (;;) {
            size_t left = fill_block(in, 1);
            if (left == 0)
                break;
            const char *q = in->block + in->block_at;
            const char *end = (const char *)memchr(q, '\n', left);
            if (end) {
                in->block_at += (size_t)(end - q) + 1;
                break;
            }
            in->block_at += left;
        }
    }
    return consumed;
}

char *read_line(LineReader *in)
{
    if (!in->fp)
        return nullptr;
    take_stream_back(in);
    in->preprepre = in->preprevious;
    in->preprevious = in->previous_line;
    in->previous_line = next_offset(in);
    if (next_line(in) == 0) {
        in->line[0] = '\0';
        return nullptr;
    }
    return in->line;
}

char *read_text_line(LineReader *in)
{
    char *text = read_line(in);
    if (text) {
        // Every CR before the end: a CR LF copy of a file that already held CR CR LF lines
        // (some programs write them) ends those in CR CR CR LF.
        size_t n = strlen(text);
        const int newline = n >= 1 && text[n - 1] == '\n';
        size_t end = newline ? n - 1 : n;
        while (end > 0 && text[end - 1] == '\r')
            end--;
        if (newline)
            text[end++] = '\n';
        text[end] = '\0';
    }
    return text;
}

char *find_text_line(LineReader *in, const char *pattern)
{
    while (read_text_line(in))
        if (strstr(in->line, pattern))
            return in->line;
    return nullptr;
}

void rewind_reader(LineReader *in)
{
    if (in->fp) {
        clearerr(in->fp);
        seek_reader(in, 0L);
    }
    in->previous_line = in->preprevious = in->preprepre = 0;
}

char *find_line_from_start(LineReader *in, const char *pattern)
{
    rewind_reader(in);
    return find_line(in, pattern);
}

char *find_text_line_from_start(LineReader *in, const char *pattern)
{
    rewind_reader(in);
    return find_text_line(in, pattern);
}

char *find_line(LineReader *in, const char *pattern)
{
    while (read_line(in))
        if (strstr(in->line, pattern))
            return in->line;
    return nullptr;
}

// The last line from here on that `find` finds, read again by `read`.
static char *find_last(LineReader *in, const char *pattern,
                       char *(*find)(LineReader *, const char *), char *(*read)(LineReader *))
{
    long start = tell_reader(in);
    long found = -1;
    while (find(in, pattern))
        found = in->previous_line;
    if (found < 0) {
        seek_reader(in, start);
        return nullptr;
    }
    seek_reader(in, found);
    return read(in);
}

char *find_last_line(LineReader *in, const char *pattern)
{
    return find_last(in, pattern, find_line, read_line);
}

char *find_last_text_line(LineReader *in, const char *pattern)
{
    return find_last(in, pattern, find_text_line, read_text_line);
}

long tell_reader(const LineReader *in) { return next_offset(in); }

int seek_reader(LineReader *in, long offset)
{
    if (!in->fp)
        return -1;
    // A place inside the block is reached without asking the stream.
    if (!in->stream_out && offset >= in->block_start &&
        offset <= in->block_start + (long)in->block_len) {
        in->block_at = (size_t)(offset - in->block_start);
        return 0;
    }
    if (fseek(in->fp, offset, SEEK_SET) != 0)
        return -1;
    in->stream_out = 0;
    in->block_start = offset;
    in->block_at = in->block_len = 0;
    in->ended = 0;
    return 0;
}

int reader_at_end(LineReader *in)
{
    if (!in->fp)
        return 1;
    take_stream_back(in);
    return in->block_at == in->block_len && in->ended;
}

FILE *reader_file(LineReader *in)
{
    if (in->fp && !in->stream_out) {
        long here = next_offset(in);
        if (fseek(in->fp, here, SEEK_SET) == 0)
            in->stream_out = 1;
    }
    return in->fp;
}

long file_size(const LineReader *in)
{
    long here = ftell(in->fp);
    fseek(in->fp, 0L, SEEK_END);
    long size = ftell(in->fp);
    fseek(in->fp, here, SEEK_SET);
    return size;
}

static bool space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The start of a plain number at `text` after its white space, or nullptr.
static const char *plain_start(const char *text)
{
    while (space(*text))
        text++;
    const char *p = text + (*text == '-');
    return (*p >= '0' && *p <= '9') || (*p == '.' && p[1] >= '0' && p[1] <= '9') ? text : nullptr;
}

template <typename T> static const char *quick_number(const char *text, T *value)
{
    const char *p = plain_start(text);
    if (!p)
        return nullptr;
    const char *end = p;
    while (*end && !space(*end))
        end++;
    T v;
    auto r = std::from_chars(p, end, v);
    if (r.ec != std::errc() || r.ptr != end)
        return nullptr;
    *value = v;
    return r.ptr;
}

const char *quick_double(const char *text, double *value) { return quick_number(text, value); }

const char *quick_float(const char *text, float *value) { return quick_number(text, value); }

const char *quick_int(const char *text, int *value)
{
    const char *p = plain_start(text);
    if (!p)
        return nullptr;
    int v = 0;
    auto r = std::from_chars(p, p + strnlen(p, 16), v);
    if (r.ec != std::errc() || !(*r.ptr == '\0' || space(*r.ptr)))
        return nullptr;
    *value = v;
    return r.ptr;
}

int read_numbers(const char *text, double *values, int max)
{
    int n = 0;
    const char *p = text;
    while (n < max) {
        char *end;
        double v = strtod(p, &end);
        if (end == p || !std::isfinite(v))
            break;
        values[n++] = v;
        p = end;
    }
    return n;
}

int read_number_row(const char *text, int skip, double *values, int n)
{
    const char *p = text;
    for (int i = 0; i < skip; i++) {
        char *end;
        strtol(p, &end, 10);
        if (end == p)
            return 0;
        p = end;
    }
    return read_numbers(p, values, n) == n;
}

int read_orbital_numbers(const char *text, int *numbers, int max)
{
    int n = 0;
    const char *p = text;
    while (1) {
        while (isspace((unsigned char)*p))
            p++;
        if (!*p)
            return n;
        if (n == max || !isdigit((unsigned char)*p))
            return 0;
        char *end;
        long v = strtol(p, &end, 10);
        if ((*end && !isspace((unsigned char)*end)) || v < 1 || v > INT_MAX / 2)
            return 0;
        numbers[n++] = (int)v;
        p = end;
    }
}

int is_blank(const char *text)
{
    for (; *text; text++)
        if (!isspace((unsigned char)*text))
            return 0;
    return 1;
}

int free_if_empty(Mol *mol, const char *format, const char *path)
{
    if (mol->natoms != 0)
        return 0;
    show_with_path(format, path);
    free_mol(mol);
    return 1;
}

void show_with_path(const char *format, const char *path)
{
    std::string text(format);
    size_t at = text.find("%s");
    if (at != std::string::npos)
        text.replace(at, 2, path);
    showinfobox(text.c_str());
}
