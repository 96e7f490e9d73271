// The terminal the program was started from.
#pragma once
#include <cstdint>

// Whether the error stream is a terminal (progress bars are drawn only there).
bool errorStreamIsTerminal();
// Whether standard output is a terminal (binary output is not written there).
bool outputStreamIsTerminal();

// Single key presses from the terminal, for an interactive player. While on,
// standard input gives each key as it is pressed, without echo (line editing
// off; Ctrl-C still raises SIGINT). False when standard input is not a
// terminal. terminalKeysEnd puts the terminal back as it found it; so does a
// second stop signal (platform/signals.h), through restoreTerminalNow.
bool terminalKeysBegin();
void terminalKeysEnd();
// Async-signal-safe: the terminal's saved modes back, if they were changed.
void restoreTerminalNow();
// The arrow keys, as readTerminalKey returns them (other keys: their byte).
constexpr int keyLeft = 0x101, keyRight = 0x102, keyUp = 0x103, keyDown = 0x104;
// Waits up to `timeoutMs` for a key; -1 when none came (or keys are off).
// After the program was stopped and continued (Ctrl-Z, fg) the shell may
// have put line editing back: keys are taken one by one again.
int readTerminalKey(int timeoutMs);
// The error stream's terminal width in columns (80 when it does not say).
int errorStreamColumns();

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
