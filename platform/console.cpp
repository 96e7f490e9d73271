#include "platform/console.h"

#include <cstdio>
#include <string>

#include "platform/console_line.h"

namespace {
// What the current console line shows and where the cursor stands on it, so a
// forward move can write the same characters again instead of an escape code.
ConsoleLine shown;
std::string heldNotes;  // consoleNote lines waiting for the console's line end
std::FILE* stream = stdout;  // where the console's text goes

void writeNotes() {
    std::fputs(heldNotes.c_str(), stderr);
    std::fflush(stderr);
    heldNotes.clear();
}
}

void consoleWrite(std::string_view text) {
    for (char c : text) {
        std::fputc(c, stream);
        shown.put(c);
    }
    std::fflush(stream);
    if (!heldNotes.empty() && shown.text.empty()) writeNotes();
}

void consoleToErrorStream() {
    std::fflush(stdout);
    stream = stderr;
}

void consoleNote(std::string line) {
    heldNotes += line;
    if (shown.text.empty()) writeNotes();
}

void consoleMoveCursor(int columns) {
    std::string bytes;
    if (columns < 0) {
        for (int i = 0; i < -columns && shown.cursor > 0; ++i) {
            bytes.push_back('\b');
            --shown.cursor;
        }
    } else {
        for (int i = 0; i < columns; ++i) {
            std::string& line = shown.text;
            bytes.push_back(shown.cursor < line.size() ? line[shown.cursor] : ' ');
            if (shown.cursor >= line.size()) line.push_back(' ');
            ++shown.cursor;
        }
    }
    // Written directly: the shadow line was updated above.
    std::fwrite(bytes.data(), 1, bytes.size(), stream);
    std::fflush(stream);
}

void consoleBreakLine() {
    if (!shown.text.empty()) consoleWrite("\r\n");
}
