// core/log.h: the log ring of the interface window: the last 50 lines of at most 29
// characters. ui/ draws it; everything else only appends.
#pragma once

#define LOG_LINES 50
#define LOG_WIDTH 29

extern char logstack[LOG_LINES][LOG_WIDTH + 1];
extern int stacknr;   // index of the next line to write
extern int logscroll; // 0 or negative: lines back from the newest
extern int logsize;   // lines shown

void logprint(const char *text);
void log_printf(const char *format, ...) __attribute__((format(printf, 1, 2)));
// Logs a long text in pieces of 29 characters.
void log_long(const char *text);
// Index into logstack of the first line shown: (stacknr + logscroll - logsize) mod 50, never
// negative.
int log_first_shown(void);
void reset_log(void);
