#include "platform/vga.h"

#include "platform/desktop.h"
#include "platform/run_options.h"

namespace {
uint8_t memory[screenSize];
uint8_t dac[256 * 3];
uint8_t dacIndex = 0;      // entry the next component goes to
uint8_t dacComponent = 0;  // 0 red, 1 green, 2 blue
bool graphics = false;
}

uint8_t* videoMemory() { return memory; }

void dacSetWriteIndex(uint8_t index) {
    dacIndex = index;
    dacComponent = 0;
}

void dacWriteComponent(uint8_t value) {
    dac[dacIndex * 3 + dacComponent] = value & 63;  // the DAC keeps 6 bits
    if (++dacComponent == 3) {
        dacComponent = 0;
        ++dacIndex;  // wraps from 255 to 0, as the card's index register does
    }
}

const uint8_t* dacPalette() { return dac; }

const char* pictureUnavailable() { return desktopNoWindowReason(); }

void setGraphicsMode() {
    if (graphics) return;
    graphics = true;
    if (!runOptions.headless) desktopOpenWindow(runOptions.scale, runOptions.fullscreen);
}

void setTextMode() {
    if (!graphics) return;
    graphics = false;
    if (!runOptions.headless) desktopCloseWindow();
}
