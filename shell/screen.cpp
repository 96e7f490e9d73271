#include "shell/screen.h"

#include <cstring>

#include "platform/frame_pipeline.h"
#include "platform/vga.h"

uint8_t* visibleScreen = videoMemory();
thread_local constinit uint8_t* screenBuffer = nullptr;
uint8_t clearColour = 0;
bool framesUnseen = false;
uint8_t* pipelinedScreenBuffer = nullptr;

namespace {
// The slot that holds the pipelined ScreenBuffer's frame while it is
// recorded; its bytes in the ScreenBuffer itself are stale meanwhile.
FrameSlot* recording = nullptr;

// A slot's first steps: the ScreenBuffer as presentFrame leaves it, or as it
// stood when the slot was opened.
void fillStep(uint8_t* pixels, const uint8_t* data) { std::memset(pixels, data[0], screenSize); }
void copyStep(uint8_t* pixels, const uint8_t* data) { std::memcpy(pixels, data, screenSize); }
}

FrameSlot* screenBufferRecording() {
    return screenBuffer == pipelinedScreenBuffer ? recording : nullptr;
}

FrameSlot* screenBufferSlot() {
    if (screenBuffer != pipelinedScreenBuffer || !pipelinedScreenBuffer || !framePipelineOn()) return nullptr;
    if (!recording) {
        recording = frameSlotOpen();
        std::memcpy(frameSlotStep(recording, copyStep, screenSize), screenBuffer, screenSize);
    }
    return recording;
}

void settleScreens() {
    if (recording) {
        frameSlotClose(recording);
        std::memcpy(pipelinedScreenBuffer, frameSlotPixels(recording), screenSize);
        frameSlotRelease(recording);
        recording = nullptr;
    }
    settleVisibleScreen();
}

void clearScreens() {
    settleScreens();
    std::memset(visibleScreen, 0, screenSize);
    if (screenBuffer) std::memset(screenBuffer, 0, screenSize);
}

void presentFrame() {
    // Nothing has been drawn into the ScreenBuffer, and nobody sees the screen.
    if (framesUnseen) return;
    if (FrameSlot* frame = screenBufferRecording()) {
        // The recorded frame goes to a worker and is shown once drawn; the
        // next frame starts as the ScreenBuffer would after the copy.
        frameSlotClose(frame);
        showFrameSlot(frame);
        frameSlotRelease(frame);
        recording = frameSlotOpen();
        *frameSlotStep(recording, fillStep, 1) = clearColour;
        return;
    }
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
