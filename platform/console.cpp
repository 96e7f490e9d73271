#include "platform/console.h"

#include <cstdio>
#include <string>

namespace {
// What the current console line shows and where the cursor stands on it, so a
// forward move can write the same characters again instead of an escape code.
std::string line;
size_t cursor = 0;
}

void consoleWrite(std::string_view text) {
    for (char c : text) {
        std::fputc(c, stdout);
        if (c == '\n') {
            line.clear();
            cursor = 0;
        } else if (c == '\r') {
            cursor = 0;
        } else if (c == '\b') {
            if (cursor > 0) --cursor;
        } else {
            if (cursor < line.size())
                line[cursor] = c;
            else
                line.push_back(c);
            ++cursor;
        }
    }
    std::fflush(stdout);
}

void consoleMoveCursor(int columns) {
    std::string bytes;
    if (columns < 0) {
        for (int i = 0; i < -columns && cursor > 0; ++i) {
            bytes.push_back('\b');
            --cursor;
        }
    } else {
        for (int i = 0; i < columns; ++i) {
            bytes.push_back(cursor < line.size() ? line[cursor] : ' ');
            if (cursor >= line.size()) line.push_back(' ');
            ++cursor;
        }
    }
    // Written directly: the shadow line was updated above.
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    std::fflush(stdout);
}
