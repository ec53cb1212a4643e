// io/linereader.h: a text file read line by line through a fixed buffer, and what every reader
// shares: searches, positions, the file's size, blank lines and input served from memory. It
// remembers where the last three lines it searched began, so a reader can go back to a header
// printed above a keyword. A line longer than the buffer arrives in pieces (or is cut, see
// read_line). The file is read in large blocks and split into lines in memory, and positions
// are counted, not asked of the stream; code that reads the stream itself (fscanf) takes it
// with reader_file, and the line reading goes on from wherever the stream then stands.
#pragma once

#include <cstddef>
#include <cstdio>

struct Mol; // core/orvalis.h

struct LineReader {
    FILE *fp;
    char line[256];
    int width; // characters taken per read; a longer line arrives in pieces
    long previous_line, preprevious, preprepre;
    // The block read ahead: bytes [block_at, block_len) of `block` are the file's from
    // offset block_start + block_at on. stream_out: the stream was handed out by reader_file
    // and stands wherever its user left it; ended: the stream has no more bytes.
    long block_start;
    size_t block_at, block_len;
    int stream_out, ended;
    int block_has_no_nul; // no NUL byte in [0, block_len): a line's length is its count
    char block[32768];
};

// Opens `path` for reading; 0 when it does not open.
int open_reader(LineReader *in, const char *path);
void close_reader(LineReader *in);
// A reader's whole life: opens `path` into `in`, runs `body` on it and closes the file again, so
// every path closes it. A file that does not open shows `cant_open` in the information box (its
// "%s" the path) and `body` does not run. What `body` returned, or 1 for a body that returns
// nothing; -1 when the file did not open.
int read_with(LineReader *in, const char *path, const char *cant_open, int (*body)(const char *));
int read_with(LineReader *in, const char *path, const char *cant_open, void (*body)(const char *));
// Next line into in->line; nullptr at the end of the file. Characters past the buffer are
// dropped, so an over-long line never scans as a second line. The newline is kept.
char *read_line(LineReader *in);
// read_line for files written on other systems: a line ending in CR LF (or several CRs and
// LF) ends in LF, and CRs at the end of the text are dropped.
char *read_text_line(LineReader *in);
// Reads on until a line contains `pattern`; nullptr at the end of the file.
char *find_line(LineReader *in, const char *pattern);
// find_line through read_text_line.
char *find_text_line(LineReader *in, const char *pattern);
// Back to the start of the file, with the remembered line positions cleared.
void rewind_reader(LineReader *in);
// find_line and find_text_line from the start of the file, for sections in any order.
char *find_line_from_start(LineReader *in, const char *pattern);
char *find_text_line_from_start(LineReader *in, const char *pattern);
// The last line (from the current position on) that contains `pattern`: the reader stands
// after it; nullptr when there is none, with the position unchanged.
char *find_last_line(LineReader *in, const char *pattern);
// find_last_line through read_text_line.
char *find_last_text_line(LineReader *in, const char *pattern);
// Where the next read starts, and a jump back (or on) to such a place.
long tell_reader(const LineReader *in);
// 0 when the jump was made, -1 when the stream refused it (the position is then unchanged).
int seek_reader(LineReader *in, long offset);
// 1 when nothing is left to read: the last read reached the end of the file.
int reader_at_end(LineReader *in);
// The open stream itself, positioned where the next line would start, for code that reads it
// by other means (fscanf, fgetc, ftell, fseek); the next read_line or tell_reader starts again
// from wherever the stream then stands.
FILE *reader_file(LineReader *in);
// The size of the open file in bytes; the position is unchanged. Readers bound the counts a
// file claims by it before they allocate.
long file_size(const LineReader *in);
// 1 when `text` holds nothing but white space (an empty line included).
int is_blank(const char *text);
// Up to `max` numbers from the start of `text`, separated by blanks or run together by their
// signs ("-1.0-2.0"); the scan stops at the first word that is not a finite number. The count.
int read_numbers(const char *text, double *values, int max);
// A row of coefficients: `skip` whole numbers (a punch line's orbital and line numbers), then at
// least `n` finite numbers, the first `n` into `values`. 0 for a row that holds fewer.
int read_number_row(const char *text, int skip, double *values, int n);
// The whole numbers from 1 to INT_MAX / 2 of a line that holds nothing else (the orbital numbers
// above a block of coefficients), at most `max`; their count, 0 for any other line.
int read_orbital_numbers(const char *text, int *numbers, int max);

// A plain decimal number at `text`, white space before it skipped: [-]digits[.digits]
// [(e|E)[+|-]digits], followed by white space or the end of the text, read to the value strtod
// (strtof, "%d") gives. What follows it; nullptr for anything else (a '+', hexadecimal, inf,
// nan, a value out of range), which the caller reads the slow way.
const char *quick_double(const char *text, double *value);
const char *quick_float(const char *text, float *value);
const char *quick_int(const char *text, int *value);

// ---- input from memory ----
// While `data` is served under the name `path`, open_reader and open_input read those `size`
// bytes in place of a file of that name, so fuzz targets and tests read text without writing
// a file. The bytes are not copied and must outlive the reads; a null `path` ends the serving.
void serve_from_memory(const char *path, const void *data, size_t size);
// fopen for reading (`mode` "r" or "rb"), or a stream over the bytes served under `path`.
FILE *open_input(const char *path, const char *mode);

// A molecule a reader built without atoms is none: shows `format` with the path (as
// show_with_path), frees the molecule and returns 1; 0 for a molecule with atoms.
int free_if_empty(Mol *mol, const char *format, const char *path);

// Shows `format` in the information box with the file's path in place of its "%s", taken as it
// is (a "%" in the path stays a "%").
void show_with_path(const char *format, const char *path);
