#pragma once

// ORVALIS_BENCH_FRAMES=N: after the file of the command line is drawn, turns the view 2 degrees
// about y per frame for N frames in the model ORVALIS_BENCH_MODEL (wire, sticks, ball,
// spacefill; default: the current one) and the quality ORVALIS_BENCH_QUALITY (high, medium, low),
// prints "frames N median_ms X min_ms Y max_ms Z" and ends the program. Returns when the
// variable is unset; a value that is not a positive count or an unknown model or quality word
// ends the program with a message and status 1.
void run_frame_probe_if_asked(void);
