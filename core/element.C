// core/element.C: reading atoms.data and turning atom labels into element numbers.
// Rows a line does not name stay zero; a line that does not fit the table is skipped with a
// message on the error stream, so the table is never written out of bounds.
#include "core/element.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "core/alloc.h"
#include "core/log.h"

Element element[N_ELEMENTS];

#ifndef ORVALIS_DATA_DIR
#define ORVALIS_DATA_DIR "/usr/local/share/orvalis"
#endif

const char *element_table_directory(void)
{
    const char *env = getenv("ORVALIS");
    return env && *env ? env : ORVALIS_DATA_DIR;
}

static void parse_table_line(const char *line, int lineno)
{
    int row;
    if (sscanf(line, "%d", &row) != 1)
        return;
    char symbol[16];
    Element e;
    memset(&e, 0, sizeof e);
    if (sscanf(line, "%*d %15s %f %f %hd %hd %f", symbol, &e.coval, &e.rvdw, &e.nbond, &e.col,
               &e.mass) != 6) {
        fprintf(stderr, "atoms.data line %d: unreadable, skipped\n", lineno);
        return;
    }
    if (row < 0 || row >= N_ELEMENTS) {
        fprintf(stderr, "atoms.data line %d: element number %d outside 0-104, skipped\n", lineno,
                row);
        return;
    }
    if (strlen(symbol) > 2) {
        fprintf(stderr, "atoms.data line %d: symbol %s longer than two characters, skipped\n",
                lineno, symbol);
        return;
    }
    copy_text(e.symbol, sizeof e.symbol, symbol);
    element[row] = e;
}

int read_table_file(const char *path)
{
    FILE *fp = fopen(path, "r");
    if (!fp)
        return 0;
    char line[256];
    int lineno = 0;
    while (fgets(line, sizeof line, fp)) {
        lineno++;
        size_t n = strlen(line);
        if (n == sizeof line - 1 && line[n - 1] != '\n') {
            // Longer than the buffer: drop the rest of the line as well.
            int c;
            while ((c = fgetc(fp)) != EOF && c != '\n')
                ;
            fprintf(stderr, "atoms.data line %d: too long, skipped\n", lineno);
            continue;
        }
        if (line[0] == '#')
            continue;
        parse_table_line(line, lineno);
    }
    fclose(fp);
    return 1;
}

static void record_directories(void)
{
    char cwd[ORVALIS_PATH_MAX];
    if (!getcwd(cwd, sizeof cwd))
        copy_text(cwd, sizeof cwd, ".");
    copy_text(starting_directory, sizeof starting_directory, cwd);
    size_t n = strlen(cwd);
    copy_text(actual_directory, sizeof actual_directory, cwd);
    if ((n == 0 || cwd[n - 1] != '/') && n + 1 < sizeof actual_directory) {
        actual_directory[n] = '/';
        actual_directory[n + 1] = '\0';
    }
}

int load_element_table(char *tried, size_t tried_size)
{
    record_directories();
    memset(element, 0, sizeof element);
    char fallback[ORVALIS_PATH_MAX];
    snprintf(fallback, sizeof fallback, "%s/atoms.data", element_table_directory());
    if (tried)
        copy_text(tried, tried_size, fallback);
    if (read_table_file("atoms.data") || read_table_file(fallback))
        return 1;
#ifdef ORVALIS_SOURCE_DATA_DIR
    // A program run from the build tree finds the table of its source tree.
    if (!getenv("ORVALIS") && read_table_file(ORVALIS_SOURCE_DATA_DIR "/atoms.data"))
        return 1;
#endif
    return 0;
}

void read_table(void)
{
    char tried[ORVALIS_PATH_MAX];
    if (!load_element_table(tried, sizeof tried)) {
        fprintf(stderr, " Can't open %s\n", tried);
        exit(-1);
    }
}

int get_ordinal(const char *label)
{
    if (!label)
        label = "";
    const char *s = label;
    if (isdigit((unsigned char)s[0]) || s[0] == ' ' || s[0] == '.')
        s++;
    size_t len = strlen(s);
    if (len > 1 && (isdigit((unsigned char)s[1]) || s[1] == '.'))
        len = 1;
    if (len > 2)
        len = 2;
    for (int i = 0; i < N_ELEMENTS; i++) {
        if (len > 0 && strlen(element[i].symbol) == len &&
            strncasecmp(element[i].symbol, s, len) == 0)
            return i;
    }
    log_printf("Unknown atom type %s,", s);
    logprint("   set as hydrogen!");
    return 1;
}

void get_conect(const char *line)
{
    if (!actualmol || !line || strlen(line) < 6)
        return;
    int first, second;
    if (sscanf(line + 6, "%d %d", &first, &second) != 2)
        return;
    AtoM *a = actualmol->firstatom;
    while (a && a->name != first)
        a = a->next;
    if (!a)
        return;
    AtoM *b = a->next;
    while (b && b->name != second)
        b = b->next;
    if (!b)
        return;
    actualmol->nbonds++;
    add_bond(a, b);
}

float getMaxCoval(void)
{
    float largest = 0.0f;
    if (!actualmol)
        return 0.0f;
    for (AtomType *t = actualmol->firstAtomType; t; t = t->next)
        if (t->ord >= 0 && t->ord < N_ELEMENTS && element[t->ord].coval > largest)
            largest = element[t->ord].coval;
    return largest;
}
