// Stops the program with a message on stderr, after putting the console and the
// window back in order. For conditions the show cannot go on from (a memory pool
// that ran out), never for bad input that has a safe fallback.
#pragma once

[[noreturn]] void fatalError(const char* format, ...) __attribute__((format(printf, 1, 2)));
