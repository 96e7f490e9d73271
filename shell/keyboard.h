// The keyboard handler: Escape ends the show, S writes a screenshot. A key's
// release acts like its press (the release bit of the scan code is ignored).
#pragma once
#include <cstdint>

// capturePalette: the palette an S writes with the picture (the show passes
// the fader's); until then captures are black.
void installKeyboardHandler(const uint8_t* capturePalette);
void keyboardInterrupt(uint8_t scanCode);
