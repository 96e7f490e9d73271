// Console output during start-up: the terminal the program was started from
// stands in for the text screen. The cursor moves along the current line with
// control characters, so the bytes read right on a terminal and in a file.
#pragma once
#include <string>
#include <string_view>

void consoleWrite(std::string_view text);
// From here on the console's text goes to stderr instead of stdout: for a run
// whose standard output carries one of its files (`--wav /dev/stdout`), which
// the banner and progress line would otherwise corrupt.
void consoleToErrorStream();
// Move the cursor along the current line: back with backspaces, forward by
// writing again the characters already shown there.
void consoleMoveCursor(int columns);
// A one-line message for stderr while the console may stand in the middle of a
// line ("Sound device: " waiting for its device name): written at once when
// the console's line is empty, else held until consoleWrite ends that line, so
// it never splits the console's text. `line` ends with its own line end.
void consoleNote(std::string line);
// Ends the console's line when it is open (a message for stderr follows, or the
// program ends), so the next text starts at the beginning of a line.
void consoleBreakLine();
