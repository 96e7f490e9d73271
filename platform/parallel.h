// How many threads the process may keep busy, and whether more fit.
#pragma once
#include <cstdint>

// Whether `bytes` more and `threads` more threads' stacks fit under the
// address-space limit (ulimit -v) with room to spare for what the show
// allocates as it runs; always true without a limit. What is optional (a
// frame worker, a copy of the card) is not made where it would not fit, so a
// tight limit costs speed instead of ending the show.
bool addressSpaceFor(uint64_t bytes, int threads);
// Threads the process may keep busy in all: MORVIK_THREADS when set to a whole
// number (at least 1), else the cores it may run on (at least 1). Starts no thread.
int machineThreads();
