// The terminal the program was started from.
#pragma once
#include <cstdint>

// Whether the error stream is a terminal (progress bars are drawn only there).
bool errorStreamIsTerminal();

constexpr int textColumns = 80, textRows = 25;

// Shows an 80x25 text screen of character/attribute cells (the character in
// the low byte, the VGA attribute in the high byte) on stderr, the way the
// text mode showed it. With `ansi` (stderr is a terminal) the screen is
// cleared and drawn with colours: attribute 0x0E yellow, 0x0F bright white,
// anything else light grey; the cursor ends at (cursorRow, cursorColumn) and
// the terminal's colours are reset, so it is usable afterwards. Without, the
// rows are written as plain lines (trailing blanks and blank rows at the end
// left out). Async-signal-safe: one static buffer, write(2).
void writeTextScreen(const uint16_t* cells, bool ansi, int cursorRow, int cursorColumn);
