// core/log.C: the log ring. A new line scrolls the log back to the newest lines.
#include "core/log.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/view_hooks.h"

void record_log_line(const char *text); // core/view_hooks.C

char logstack[LOG_LINES][LOG_WIDTH + 1];
int stacknr = 0;
int logscroll = 0;
int logsize = 8;

static struct LogState {
    int echo = -1; // the log goes to standard output too (ORVALIS_ECHO_LOG); -1: not read yet
} state;

void logprint(const char *text)
{
    if (!text)
        text = "";
    snprintf(logstack[stacknr], sizeof logstack[stacknr], "%.*s", LOG_WIDTH, text);
    record_log_line(logstack[stacknr]);
    if (state.echo < 0) {
        const char *e = getenv("ORVALIS_ECHO_LOG");
        state.echo = e && *e && strcmp(e, "0") != 0;
    }
    if (state.echo) {
        printf("log: %s\n", logstack[stacknr]);
        fflush(stdout);
    }
    stacknr = (stacknr + 1) % LOG_LINES;
    logscroll = 0;
}

void log_printf(const char *format, ...)
{
    char text[256];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    logprint(text);
}

void log_long(const char *text)
{
    size_t n = strlen(text);
    for (size_t i = 0; i < n || i == 0; i += LOG_WIDTH) {
        char piece[LOG_WIDTH + 1];
        snprintf(piece, sizeof piece, "%.*s", LOG_WIDTH, text + (i < n ? i : n));
        logprint(piece);
        if (n == 0)
            break;
    }
}

int log_first_shown(void)
{
    int i = (stacknr + logscroll - logsize) % LOG_LINES;
    return i < 0 ? i + LOG_LINES : i;
}

void reset_log(void)
{
    state = LogState();
    memset(logstack, 0, sizeof logstack);
    stacknr = 0;
    logscroll = 0;
    logsize = 8;
}
