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
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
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
    // The block now starts at 0 (moved above, or it was there).
    in->block_has_no_nul = memchr(in->block, '\0', in->block_len) == nullptr;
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
    size_t n = in->block_has_no_nul ? consumed : strlen(in->line);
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

// The digits of [digits][.digits] at p as one integer (wrapping past 19 significant ones), how
// many are significant and how many follow the point; what follows them.
static const char *decimal_digits(const char *p, uint64_t *digits, int *significant,
                                  int *after_point)
{
    uint64_t v = 0;
    int n = 0, after = 0;
    for (; *p >= '0' && *p <= '9'; p++) {
        v = v * 10 + (uint64_t)(*p - '0');
        n += v != 0;
    }
    if (*p == '.')
        for (p++; *p >= '0' && *p <= '9'; p++) {
            v = v * 10 + (uint64_t)(*p - '0');
            n += v != 0;
            after++;
        }
    *digits = v;
    *significant = n;
    *after_point = after;
    return p;
}

// The powers of ten a double holds exactly.
static const double EXACT_TENS[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                    1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                    1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// [-]digits[.digits] ending at white space or the end of the text, with at most 15
// significant digits and 22 after the point: its digits and the power of ten below them are
// exact doubles, so one division rounds it correctly (what from_chars gives). The text after
// it; nullptr for any other number, which the general path takes. `p` is where
// decimal_digits stopped, with what it found (the number's word goes on at least that far).
static const char *short_decimal(const char *p, uint64_t digits, int significant, int after_point,
                                 double *value)
{
    if (!(*p == '\0' || space(*p)) || significant > 15 || after_point > 22)
        return nullptr;
    *value = (double)digits / EXACT_TENS[after_point];
    return p;
}

static const char *exact_decimal(const char *p, bool negative, uint64_t digits, int significant,
                                 int after_point, double *value)
{
    double v;
    const char *end = short_decimal(p, digits, significant, after_point, &v);
    if (end)
        *value = negative ? -v : v;
    return end;
}

// A float through the double: right unless the double lies exactly halfway between two
// floats (the decimal itself may not), which the general path then decides.
static const char *exact_decimal(const char *p, bool negative, uint64_t digits, int significant,
                                 int after_point, float *value)
{
    double v;
    const char *end = short_decimal(p, digits, significant, after_point, &v);
    if (!end)
        return nullptr;
    uint64_t bits;
    memcpy(&bits, &v, sizeof bits);
    if ((bits & 0x1fffffffu) == 0x10000000u)
        return nullptr;
    *value = (float)(negative ? -v : v);
    return end;
}

// [-]digits[.digits][(e|E)[+|-]digits] of at most 19 significant digits and a power of ten
// from 10^-54 to 10^27, read through the x87's 64-bit significands: its digits are exact
// there, 5^k is exact up to k = 27, and the digits times 5^k or 5^-k (from a table) round
// two or three times. The double nearest to that is the double nearest to the decimal unless
// it lies within that error of a point halfway between two doubles, which the general path
// then decides. The text after it; nullptr for any other number.
// `p` is where decimal_digits stopped, with what it found.
static const char *long_decimal(const char *p, bool negative, uint64_t digits, int significant,
                                int after_point, double *value)
{
    if (std::numeric_limits<long double>::digits != 64) // the x87's extended format only
        return nullptr;
    int power = -after_point;
    if (significant > 19)
        return nullptr;
    if (*p == 'e' || *p == 'E') {
        const char *q = p + 1;
        const bool down = *q == '-';
        q += *q == '-' || *q == '+';
        if (!(*q >= '0' && *q <= '9'))
            return nullptr;
        int exponent = 0;
        for (; *q >= '0' && *q <= '9'; q++)
            if (exponent < 1000)
                exponent = exponent * 10 + (*q - '0');
        power += down ? -exponent : exponent;
        p = q;
    }
    if (!(*p == '\0' || space(*p)) || power < -54 || power > 27)
        return nullptr;
    static const struct Fives {
        long double power[28];   // 5^0 .. 5^27, each exact
        long double inverse[55]; // 5^-k rounded once (k <= 27) or twice
        Fives()
        {
            power[0] = 1.0L;
            for (int i = 1; i < 28; i++)
                power[i] = power[i - 1] * 5.0L;
            for (int k = 0; k < 55; k++)
                inverse[k] = k <= 27 ? 1.0L / power[k] : inverse[27] / power[k - 27];
        }
    } fives;
    long double x = (long double)digits;
    // Each rounding is off by half a unit of the last place at most, the unit taken relative
    // to the value: up to one whole unit of the result's place for each.
    int roundings = 0;
    if (power < 0) {
        x *= fives.inverse[-power];
        roundings = -power <= 27 ? 2 : 3;
    } else if (power > 0) {
        x *= fives.power[power];
        roundings = 1;
    }
    // The 11 bits below a double's significand (the x87 keeps all 64 bits of its significand,
    // the leading one included, in the first eight bytes): 0x400 is halfway.
    // The bits from a copy: x itself stays in a register (as an object in memory, each step
    // on it would wait for its 80-bit store to be read back).
    const double nearest = (double)x;
    const long double stored = x;
    uint64_t bits;
    memcpy(&bits, &stored, sizeof bits);
    const int low = (int)(bits & 0x7ff);
    if (digits != 0 && low >= 0x400 - roundings - 1 && low <= 0x400 + roundings + 1)
        return nullptr;
    // Times 2^power, exact for these powers.
    const uint64_t two_bits = (uint64_t)(1023 + power) << 52;
    double two;
    memcpy(&two, &two_bits, sizeof two);
    const double v = nearest * two;
    *value = negative ? -v : v;
    return p;
}

static const char *long_decimal(const char *, bool, uint64_t, int, int, float *) { return nullptr; }

template <typename T> static const char *quick_number(const char *text, T *value)
{
    const char *p = plain_start(text);
    if (!p)
        return nullptr;
    // The digits are scanned once for both quick paths.
    const bool negative = *p == '-';
    uint64_t digits;
    int significant, after_point;
    const char *end = decimal_digits(p + negative, &digits, &significant, &after_point);
    if (const char *after = exact_decimal(end, negative, digits, significant, after_point, value))
        return after;
    if (const char *after = long_decimal(end, negative, digits, significant, after_point, value))
        return after;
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
