// Key events for the show: the scan codes of the PC keyboard (bit 7 set on
// release). The handler is called on the main thread: from the frame clock's wait
// in the show, and at installation for presses scripted "during start-up".
#pragma once
#include <cstdint>

#include "platform/scan_codes.h"

void installKeyHandler(KeyHandler handler);
// Delivers pending key events now (window events, scripted presses that are due).
void pollKeys();
// For the frame clock, once it has delivered frame `frame`: scripted presses
// due at that frame, and the Escape that --max-frames N gives at frame N.
void deliverKeysForFrame(uint32_t frame);
