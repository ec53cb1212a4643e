// io/linereader.C: the one line reader every text reader uses, and the message naming a file.
#include "io/linereader.h"

#include "core/view_hooks.h"

#include <cstring>
#include <string>

int open_reader(LineReader *in, const char *path)
{
    memset(in, 0, sizeof *in);
    in->width = (int)sizeof in->line;
    in->fp = fopen(path, "r");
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

char *find_last_line(LineReader *in, const char *pattern)
{
    long start = ftell(in->fp);
    long found = -1;
    while (find_line(in, pattern))
        found = in->previous_line;
    if (found < 0) {
        fseek(in->fp, start, SEEK_SET);
        return nullptr;
    }
    fseek(in->fp, found, SEEK_SET);
    return read_line(in);
}

void show_with_path(const char *format, const char *path)
{
    std::string text(format);
    size_t at = text.find("%s");
    if (at != std::string::npos)
        text.replace(at, 2, path);
    showinfobox(text.c_str());
}
