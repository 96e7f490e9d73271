// The display: a 320x200 surface of palette indices (mode 13h's video memory)
// shown through an emulated VGA DAC of 256 entries of 6-bit red, green, blue.
#pragma once
#include <cstdint>

// The one picture size of the show: mode 13h's 320x200, one byte a pixel.
constexpr int screenWidthPixels = 320;
constexpr int screenHeightPixels = 200;
constexpr int screenSize = screenWidthPixels * screenHeightPixels;  // 64000 bytes of palette indices

// The VisibleScreen's memory.
uint8_t* videoMemory();

// DAC port 0x3C8: choose the entry the next components go to; the component
// counter restarts at red.
void dacSetWriteIndex(uint8_t index);
// DAC port 0x3C9: one 6-bit component (higher bits are ignored, as on the card);
// after blue the index moves to the next entry, wrapping after 255.
void dacWriteComponent(uint8_t value);
// The DAC's 256 entries as they stand, 3 bytes each, 0..63.
const uint8_t* dacPalette();

// Why the picture cannot be shown here (no display, or built without a window),
// or nullptr when it can: asked before start-up by a run that shows the picture.
const char* pictureUnavailable();
// Mode 13h: the picture appears (on the desktop, the window opens).
void setGraphicsMode();
// Mode 3: back to the console (the window closes).
void setTextMode();
