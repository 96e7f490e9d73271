#include "shell/frame_timer.h"

#include "platform/frame_clock.h"

std::atomic<uint32_t> frameCount{0};
std::atomic<uint32_t> sceneFrames{0};
std::atomic<FrameHook> frameHook{emptyFrameHook};
std::atomic<uint8_t> quitRequested{0};

namespace {
bool timerInstalled = false;
}

void emptyFrameHook() {}

void frameInterrupt() {
    frameHook.load()();
    sceneFrames.fetch_add(1);
    frameCount.fetch_add(1);
}

// The PC measured the frame with the interval timer and re-armed it every frame
// just ahead of the retrace; the platform's frame clock gives the same one call
// per displayed frame, so there is nothing to calibrate here.
void installFrameTimer() {
    startFrameClock(frameInterrupt);
    timerInstalled = true;
}

void restoreFrameTimer() {
    stopFrameClock();
    timerInstalled = false;
}

void waitFrame() {
    if (!timerInstalled) return;  // no clock, no frames to wait for
    const uint32_t atEntry = frameCount.load();
    while (frameCount.load() == atEntry) waitForFrameInterrupts();
}
