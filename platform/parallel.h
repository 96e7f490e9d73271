// Work shared with the machine's other cores: runParallel(count, job, context)
// calls job(i, context) once for every i in 0 .. count - 1, on the calling
// thread and on up to five helper threads, and returns when all are done.
//
// Jobs are claimed one at a time from a shared counter, so a helper that is
// slow to wake (a busy machine) takes fewer or none, and the caller does the
// rest: the call never waits for a helper that has not started. Jobs must
// touch disjoint memory; which thread runs which job is not fixed.
#pragma once
#include <cstdint>

using ParallelJob = void (*)(int index, void* context);

void runParallel(int count, ParallelJob job, void* context);

// Helper threads in use: 0 runs every job on the caller (MORVIK_THREADS=1,
// or a machine with one core).
int parallelHelpers();
// Whether `bytes` more and `threads` more threads' stacks fit under the
// address-space limit (ulimit -v) with room to spare for what the show
// allocates as it runs; always true without a limit. What is optional (a
// helper, a copy of the card) is not made where it would not fit, so a tight
// limit costs speed instead of ending the show.
bool addressSpaceFor(uint64_t bytes, int threads);
// Threads the process may keep busy in all: MORVIK_THREADS when set to a whole
// number (at least 1), else the cores it may run on (at least 1). Starts no thread.
int machineThreads();
