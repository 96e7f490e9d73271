// Console output during start-up: the terminal the program was started from
// stands in for the text screen. The cursor moves along the current line with
// control characters, so the bytes read right on a terminal and in a file.
#pragma once
#include <string_view>

void consoleWrite(std::string_view text);
// Move the cursor along the current line: back with backspaces, forward by
// writing again the characters already shown there.
void consoleMoveCursor(int columns);
