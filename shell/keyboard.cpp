#include "shell/keyboard.h"

#include "platform/keyboard.h"
#include "shell/capture.h"
#include "shell/frame_timer.h"

namespace {
const uint8_t blackPalette[768] = {};
const uint8_t* capturePalette = blackPalette;
}

void keyboardInterrupt(uint8_t scanCode) {
    // Faithful: the release flag is dropped, so a release acts as a press and one
    // tap of S writes the capture twice.
    uint8_t code = scanCode & 0x7F;
    if (code == scanEscape)
        quitRequested.store(1);
    else if (code == scanS)
        captureScreen(capturePalette);
    // Every other key is ignored.
}

void installKeyboardHandler(const uint8_t* palette) {
    capturePalette = palette;
    installKeyHandler(keyboardInterrupt);
}
