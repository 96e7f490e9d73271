#include "platform/keyboard.h"

#include "platform/desktop.h"
#include "platform/run_options.h"
#include "platform/signals.h"

namespace {
KeyHandler keyHandler = nullptr;
bool stopDelivered = false;

// SIGINT, SIGTERM or SIGHUP: the run ends as Escape pressed now would end it.
void deliverStop() {
    if (stopDelivered || !keyHandler || !stopSignal()) return;
    stopDelivered = true;
    keyHandler(scanEscape);
}

void deliverScripted(uint32_t frame) {
    if (!keyHandler) return;
    for (const ScriptedPress& p : runOptions.presses) {
        if (p.frame != frame) continue;
        uint8_t code = p.key == ScriptedKey::escape ? scanEscape : scanS;
        // A scripted press is a tap: the key goes down and comes up again.
        keyHandler(code);
        keyHandler(code | scanReleased);
    }
}
}

void installKeyHandler(KeyHandler handler) {
    keyHandler = handler;
    deliverScripted(0);  // presses scripted "during start-up"
}

void deliverKeysForFrame(uint32_t frame) {
    if (frame != 0) deliverScripted(frame);
    if (runOptions.maxFrames && frame == runOptions.maxFrames && keyHandler) {
        // --max-frames N ends the show as Escape pressed on frame N would.
        keyHandler(scanEscape);
    }
    deliverStop();
}

void pollKeys() {
    deliverStop();
    if (!runOptions.headless && keyHandler) desktopPumpEvents(keyHandler);
}
