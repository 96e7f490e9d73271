// Built without SDL2: there is no window, and the show runs without a picture.
#include <cstdio>

#include "platform/desktop.h"

namespace {
bool noWindowTold = false;
}

const char* desktopNoWindowReason() {
    noWindowTold = true;
    return "built without a window";
}

bool desktopOpenWindow(int, bool) {
    if (!noWindowTold)
        std::fprintf(stderr, "morvik: built without a window; the show runs without a picture (use --headless)\n");
    return false;
}
void desktopCloseWindow() {}
void desktopPresent(const uint8_t*, const uint8_t*) {}
void desktopPumpEvents(KeyHandler) {}
void desktopAwaitRepaint() {}
void desktopKeepAlive() {}
