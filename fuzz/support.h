// fuzz/support.h: what every fuzz target shares: the element table, a quiet information box, the
// input written to a file for the reader, and a full release of what the reader built.
#pragma once

#include <cstddef>
#include <cstdint>

// Loads the element table once and silences the information box (messages are still recorded).
void fuzz_start(void);
// Writes the input to this process's scratch file and returns its path.
const char *fuzz_input_file(const uint8_t *data, size_t size);
// Frees every molecule and the trajectory and restores the model's globals, so that each input
// starts from the program's start state and a leak shows at once.
void fuzz_reset(void);
