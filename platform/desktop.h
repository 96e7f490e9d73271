// The window, as each back end gives it (platform/sdl/, platform/none/,
// platform/web/). Only platform/ sees this header.
#pragma once
#include <cstdint>

#include "platform/scan_codes.h"

// Why no window can be had here ("no display to open a window on"), or nullptr
// when one can. Once it has answered, desktopOpenWindow fails without a word
// more: the caller has said it.
const char* desktopNoWindowReason();
// Opens the window; false (after a one-line message) when no window can be had,
// in which case the show runs on without a picture.
bool desktopOpenWindow(int scale, bool fullscreen);
void desktopCloseWindow();
// Shows 320x200 palette indices through the 6-bit palette, at 4:3.
void desktopPresent(const uint8_t* pixels, const uint8_t* palette6);
// Handles window events; keys become scan codes for the handler.
void desktopPumpEvents(KeyHandler handler);
// Waits for the page's next animation frame (it repaints meanwhile), where
// the frame clock would sleep between frames in a native program; natively
// nothing.
void desktopAwaitRepaint();
// In a long run on virtual time (the fast-forward): lets the page stay
// responsive now and then; natively nothing.
void desktopKeepAlive();
