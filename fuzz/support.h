// fuzz/support.h: what every fuzz target shares: the element table, a quiet information box, the
// input served to the reader from memory, and a full release of what the reader built.
#pragma once

#include <cstddef>
#include <cstdint>

// Loads the element table once and silences the information box (messages are still recorded).
void fuzz_start(void);
// Serves the input from memory (io/linereader.h) under a name that no file has and returns the
// name: the readers open it as a file, and nothing is written. It lasts until the next call.
const char *fuzz_input_file(const uint8_t *data, size_t size);
// Writes the input to this process's scratch file and returns its path, for a target that
// writes the file again and reads it back.
const char *fuzz_scratch_file(const uint8_t *data, size_t size);
// Runs the reader of a row of the file-type table (io/readers.C) on the input, then frees
// everything. Always returns 0.
int fuzz_file_type(int code, const uint8_t *data, size_t size);
// Frees every molecule and the trajectory and restores the model's globals, so that each input
// starts from the program's start state and a leak shows at once.
void fuzz_reset(void);
// Runs a grid reader on the input in the mode the first byte picks (loading it first for add and
// subtract), then marching cubes at a cutoff the first byte also picks (a quarter of the range per
// step); the second byte chooses whether both signs are extracted. Always returns 0.
int fuzz_grid_reader(const uint8_t *data, size_t size, int (*read_grid)(const char *, int));
