#include "platform/frame_clock.h"

#include <chrono>
#include <thread>

#include "platform/audio.h"
#include "platform/desktop.h"
#include "platform/outputs/frame_sinks.h"
#include "platform/keyboard.h"
#include "platform/run_options.h"
#include "platform/sound_card.h"
#include "platform/vga.h"

namespace {
using Clock = std::chrono::steady_clock;

FrameInterrupt frameInterrupt = nullptr;
uint32_t delivered = 0;
Clock::time_point started;
bool (*fastForwardReached)() = nullptr;  // set while --from fast-forwards
bool (*fastForwardNear)() = nullptr;     // set while the card only keeps time meanwhile

// Output sample frames of frame period n (629 or 630 at 44100 Hz and 70.086 Hz): the difference of the
// exact running totals (samplesAtFrame), so the sound never drifts from the picture.
uint32_t samplesInFrame(uint32_t n) { return static_cast<uint32_t>(samplesAtFrame(n) - samplesAtFrame(n - 1)); }

void deliverOne() {
    // The sound of the frame period comes first (headless: the card plays it now).
    audioFramePeriod(samplesInFrame(delivered + 1));
    ++delivered;
    frameInterrupt();
    deliverKeysForFrame(delivered);
    frameSinksTake(delivered, videoMemory(), dacPalette());
}

// One frame of the fast-forward: the card's samples of the period, unheard,
// then the frame interrupt. Once the position is reached this frame is shown.
void fastForwardOne() {
    desktopKeepAlive();  // the page says it is starting at the position meanwhile
    audioRunUnheard(samplesInFrame(delivered + 1));
    ++delivered;
    frameInterrupt();
    deliverKeysForFrame(delivered);
    // Reached without having come near first the card mixes again all the
    // same, though the period at the position was not mixed.
    const bool reached = fastForwardReached();
    if (fastForwardNear && (reached || fastForwardNear())) {
        fastForwardNear = nullptr;
        soundCardKeepTimeOnly(false);
    }
    if (!reached) return;
    fastForwardReached = nullptr;
    audioEndFastForward();
    frameSinksTake(delivered, videoMemory(), dacPalette());
    // Real time goes on from this frame: frame n + 1 is due one period from now.
    started = Clock::now() - std::chrono::nanoseconds(static_cast<int64_t>(
                                 static_cast<unsigned __int128>(delivered) * dotsPerFrame * 1000000000u / dotClockHz));
    if (!runOptions.headless) desktopPresent(videoMemory(), dacPalette());
}
}

void fastForwardUntil(bool (*reached)(), bool (*near)()) {
    if (!frameInterrupt || reached()) return;
    fastForwardReached = reached;
    audioBeginFastForward();
    if (near()) return;
    fastForwardNear = near;
    soundCardKeepTimeOnly(true);
}

bool startPosition(uint32_t& order, uint32_t& row) {
    if (!runOptions.startFrom) return false;
    order = runOptions.fromOrder;
    row = runOptions.fromRow;
    return true;
}

PicturesKept picturesKept() {
    for (const ScriptedPress& press : runOptions.presses)
        if (press.key == ScriptedKey::s && press.frame > 0) return PicturesKept::all;
    return runOptions.headless && !frameSinksWantPictures() ? PicturesKept::none : PicturesKept::shown;
}

void startFrameClock(FrameInterrupt interrupt) {
    frameSinksStart();
    frameInterrupt = interrupt;
    delivered = 0;
    started = Clock::now();
}

void stopFrameClock() { frameInterrupt = nullptr; }

uint32_t framesDelivered() { return delivered; }

void waitForFrameInterrupts() {
    if (!frameInterrupt) return;
    if (fastForwardReached) {
        fastForwardOne();
        return;
    }
    if (runOptions.headless) {
        // Virtual time: the card plays one frame period, then the frame interrupt comes.
        deliverOne();
        return;
    }
    const uint32_t atEntry = delivered;
    for (;;) {
        // In the browser the show yields once every animation frame, and then
        // takes the frames that have come due by the clock meanwhile.
        desktopAwaitRepaint();
        pollKeys();
        if (!frameInterrupt) return;
        // Frame n is due n frame periods after the clock started.
        auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - started).count();
        // 128-bit: nanoseconds times the dot clock overflows 64 bits after 12 minutes.
        auto due = static_cast<uint64_t>(static_cast<unsigned __int128>(elapsed) * dotClockHz /
                                         (static_cast<unsigned __int128>(dotsPerFrame) * 1000000000u));
        while (delivered < due && frameInterrupt) deliverOne();
        if (delivered != atEntry) break;
#ifndef __EMSCRIPTEN__
        auto next = started + std::chrono::nanoseconds(static_cast<int64_t>(
                                  static_cast<unsigned __int128>(delivered + 1u) * dotsPerFrame * 1000000000u / dotClockHz));
        std::this_thread::sleep_until(next);
#endif
    }
    desktopPresent(videoMemory(), dacPalette());
}
