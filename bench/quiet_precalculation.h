// For the benchmarks that need the show's tables: the console silenced while
// the precalculation prints its progress marks, and the precalculation run
// once per benchmark program.
#pragma once
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "show/startup.h"

// The progress marks go to /dev/null while one of these lives.
struct QuietConsole {
    int saved;
    QuietConsole() {
        std::fflush(stdout);
        saved = dup(1);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        close(null);
    }
    ~QuietConsole() {
        std::fflush(stdout);
        dup2(saved, 1);
        close(saved);
    }
};

inline void precalculateOnce() {
    static const bool done = [] {
        QuietConsole quiet;
        precalculate();
        return true;
    }();
    (void)done;
}
