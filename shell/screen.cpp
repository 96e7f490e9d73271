#include "shell/screen.h"

#include <cstring>

#include "platform/vga.h"

uint8_t* visibleScreen = videoMemory();
uint8_t* screenBuffer = nullptr;
uint8_t clearColour = 0;
bool framesUnseen = false;

void clearScreens() {
    std::memset(visibleScreen, 0, screenSize);
    if (screenBuffer) std::memset(screenBuffer, 0, screenSize);
}

void presentFrame() {
    // Nothing has been drawn into the ScreenBuffer, and nobody sees the screen.
    if (framesUnseen) return;
    // The PC read each 8-byte group, left clearColour in its place and wrote
    // the group to the VisibleScreen, in one pass; two library passes over a
    // frame that sits in the cache are faster here, and leave the same bytes.
    std::memcpy(visibleScreen, screenBuffer, screenSize);
    std::memset(screenBuffer, clearColour, screenSize);
}

void uploadPalette(uint8_t first, const uint8_t* source, uint32_t count) {
    if (count == 0) return;
    dacSetWriteIndex(first);
    for (uint32_t i = 0; i < count * 3; ++i) dacWriteComponent(source[i]);
}

void blankPalette() {
    dacSetWriteIndex(0);
    for (int i = 0; i < 256 * 3; ++i) dacWriteComponent(0);
}
