#include "platform/fatal.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "platform/outputs/files.h"
#include "platform/signals.h"
#include "platform/vga.h"

void fatalError(const char* format, ...) {
    setTextMode();
    std::fflush(stdout);
    std::fputs("\r\nmorvik: ", stderr);
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputs("\n", stderr);
    std::fflush(stderr);
    // Nothing half-written stays behind and no encoder runs on alone.
    stopWatchedChildren();
    removeTemporaryFiles();
    // No exit-time destructors: the audio thread may still be running the card.
    std::_Exit(1);
}
