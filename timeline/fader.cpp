#include "timeline/fader.h"

#include <cstring>

#include "platform/vga.h"
#include "timeline/soft_clock.h"

// The state at program load is that of a fade in from black at speed 2, so the
// first scene fades in without a command.
int32_t fadeLevel = 0;
int32_t fadeStep = 1;
int32_t fadeSpeed = 2;
uint32_t fadeEntryCount = 256;
uint8_t fadeEndpointDone = 0;
uint8_t fadeMode = 0;
uint8_t fadeSuspended = 0;
uint8_t fadePalette[768] = {};

void fadeFrame() {
    if (fadeSuspended) return;
    advanceSoftClock();

    const int32_t level = fadeLevel;
    uint32_t n = fadeEntryCount > 256 ? 256 : fadeEntryCount;  // never past the DAC's 256 entries
    if (level >= 256) {
        if (!fadeEndpointDone) {
            dacSetWriteIndex(0);
            for (uint32_t i = 0; i < n * 3; ++i) dacWriteComponent(fadePalette[i]);
            fadeEndpointDone = 1;
        }
    } else if (level <= 0) {
        if (!fadeEndpointDone) {
            const uint8_t c = fadeMode ? 63 : 0;
            dacSetWriteIndex(0);
            for (uint32_t i = 0; i < n * 3; ++i) dacWriteComponent(c);
            fadeEndpointDone = 1;
        }
    } else {
        dacSetWriteIndex(0);
        if (fadeMode == 0) {
            for (uint32_t i = 0; i < n * 3; ++i) dacWriteComponent(static_cast<uint8_t>((fadePalette[i] * level) >> 8));
        } else {
            // Between white (63) and the palette.
            for (uint32_t i = 0; i < n * 3; ++i)
                dacWriteComponent(static_cast<uint8_t>((fadePalette[i] * level + 63 * (255 - level)) >> 8));
        }
    }

    int32_t next = level + fadeStep * fadeSpeed;
    fadeLevel = next < 0 ? 0 : next > 256 ? 256 : next;
}

void fadeInFromBlack() {
    fadeLevel = 0;
    fadeEndpointDone = 0;
    fadeStep = 1;
    fadeMode = 0;
}

void fadeInFromWhite() {
    fadeLevel = 0;
    fadeEndpointDone = 0;
    fadeStep = 1;
    fadeMode = 1;
}

void fadeOut() {
    fadeLevel = 256;
    fadeEndpointDone = 0;
    fadeStep = -1;
}

void fadeOutToBlack() {
    fadeLevel = 256;
    fadeEndpointDone = 0;
    fadeStep = -1;
    fadeMode = 0;
}

void setScenePalette(const uint8_t* source) { std::memcpy(fadePalette, source, sizeof fadePalette); }
