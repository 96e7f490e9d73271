// How many threads the process may keep busy.
#pragma once

// Threads the process may keep busy in all: MORVIK_THREADS when set to a whole
// number (at least 1), else the cores it may run on (at least 1). Starts no thread.
int machineThreads();
