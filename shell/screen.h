// The screen and palette primitives every scene shares. Scenes draw either into
// the off-screen ScreenBuffer and present it once per frame, or, for still
// pictures, straight into the VisibleScreen; fades work on the palette alone.
#pragma once
#include <cstdint>

#include "platform/vga.h"  // screenWidthPixels, screenHeightPixels, screenSize

extern uint8_t* visibleScreen;  // the displayed frame (mode 13h's video memory)
extern uint8_t* screenBuffer;   // the current off-screen frame; a scene may redirect it
extern uint8_t clearColour;     // what presentFrame leaves in the ScreenBuffer
// Set while nothing drawn is ever shown (the timeline's fast-forward to a
// music position): what is drawn into the engine's own ScreenBuffer is shown
// once and cleared, so the 3D engine then skips rasterising it (a redirected
// ScreenBuffer, a picture kept for later, is drawn all the same).
extern bool framesUnseen;

// VisibleScreen and ScreenBuffer filled with 0.
void clearScreens();
// ScreenBuffer copied to the VisibleScreen, and refilled with clearColour, in one pass.
void presentFrame();
// `count` entries of 3 bytes (red, green, blue, 0..63) to the DAC from entry `first`.
void uploadPalette(uint8_t first, const uint8_t* source, uint32_t count);
// All 256 DAC entries black.
void blankPalette();
