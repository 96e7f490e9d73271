// The desktop back end's window (SDL2). Only platform/ sees this header.
#pragma once
#include <cstdint>

#include "platform/keyboard.h"

// Opens the window; false (after a one-line message) when no window can be had,
// in which case the show runs on without a picture.
bool desktopOpenWindow(int scale, bool fullscreen);
void desktopCloseWindow();
// Shows 320x200 palette indices through the 6-bit palette, at 4:3.
void desktopPresent(const uint8_t* pixels, const uint8_t* palette6);
// Handles window events; keys become scan codes for the handler.
void desktopPumpEvents(KeyHandler handler);
