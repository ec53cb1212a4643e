// io/linereader.C: the one line reader every text reader uses, the helpers the readers share,
// input served from memory and the message naming a file.
#include "io/linereader.h"

#include "core/view_hooks.h"

#include <cctype>
#include <cstring>
#include <string>

// The one buffer served in place of a file, by name; none while served_path is empty.
static std::string served_path;
static const void *served_data = nullptr;
static size_t served_size = 0;

void serve_from_memory(const char *path, const void *data, size_t size)
{
    served_path = path ? path : "";
    served_data = path ? data : nullptr;
    served_size = path ? size : 0;
}

FILE *open_input(const char *path, const char *mode)
{
    if (!path)
        return nullptr;
    if (served_path.empty() || served_path != path)
        return fopen(path, mode);
    // fmemopen reads only; an empty buffer still opens (and ends at once).
    static char empty[1];
    void *bytes = served_size ? const_cast<void *>(served_data) : empty;
    return fmemopen(bytes, served_size, mode);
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

char *read_line(LineReader *in)
{
    if (!in->fp)
        return nullptr;
    in->preprepre = in->preprevious;
    in->preprevious = in->previous_line;
    in->previous_line = ftell(in->fp);
    if (!fgets(in->line, in->width, in->fp)) {
        in->line[0] = '\0';
        return nullptr;
    }
    // A NUL byte inside the line hides its length from strlen: count what was consumed.
    long consumed = ftell(in->fp) - in->previous_line;
    size_t n = strlen(in->line);
    bool ended = n > 0 && in->line[n - 1] == '\n' && (long)n == consumed;
    if (!ended && consumed >= (long)in->width - 1) {
        int c;
        while ((c = fgetc(in->fp)) != EOF && c != '\n')
            ;
    }
    return in->line;
}

char *read_text_line(LineReader *in)
{
    char *text = read_line(in);
    if (text) {
        size_t n = strlen(text);
        if (n >= 2 && text[n - 2] == '\r' && text[n - 1] == '\n') {
            text[n - 2] = '\n';
            text[n - 1] = '\0';
        } else if (n >= 1 && text[n - 1] == '\r') {
            text[n - 1] = '\0';
        }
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
    if (in->fp)
        fseek(in->fp, 0L, SEEK_SET);
    in->previous_line = in->preprevious = in->preprepre = 0;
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
    long start = ftell(in->fp);
    long found = -1;
    while (find(in, pattern))
        found = in->previous_line;
    if (found < 0) {
        fseek(in->fp, start, SEEK_SET);
        return nullptr;
    }
    fseek(in->fp, found, SEEK_SET);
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

long tell_reader(const LineReader *in) { return ftell(in->fp); }

void seek_reader(LineReader *in, long offset) { fseek(in->fp, offset, SEEK_SET); }

long file_size(const LineReader *in)
{
    long here = ftell(in->fp);
    fseek(in->fp, 0L, SEEK_END);
    long size = ftell(in->fp);
    fseek(in->fp, here, SEEK_SET);
    return size;
}

int is_blank(const char *text)
{
    for (; *text; text++)
        if (!isspace((unsigned char)*text))
            return 0;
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
