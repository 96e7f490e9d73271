// The keyboard handler: Escape ends the show, S writes a screenshot. A key's
// release acts like its press (the release bit of the scan code is ignored).
#pragma once
#include <cstdint>

void installKeyboardHandler();
void keyboardInterrupt(uint8_t scanCode);
