#include "shell/screen.h"

#include <cstring>

#include "platform/vga.h"

uint8_t* visibleScreen = videoMemory();
uint8_t* screenBuffer = nullptr;
uint8_t clearColour = 0;

void clearScreens() {
    std::memset(visibleScreen, 0, screenSize);
    if (screenBuffer) std::memset(screenBuffer, 0, screenSize);
}

void presentFrame() {
    // 8 bytes at a time: read a group from the ScreenBuffer, leave clearColour in
    // its place, and write the group to the VisibleScreen.
    uint64_t fill;
    std::memset(&fill, clearColour, sizeof fill);
    for (int i = 0; i < screenSize; i += 8) {
        uint64_t group;
        std::memcpy(&group, screenBuffer + i, 8);
        std::memcpy(screenBuffer + i, &fill, 8);
        std::memcpy(visibleScreen + i, &group, 8);
    }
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
