// The console's current line as a terminal shows it: its characters and the
// cursor column, kept as text is written (line end, carriage return, backspace,
// characters that overwrite or extend it). The desktop console uses it to move
// the cursor forward by writing the shown characters again; the page's console
// draws it.
#pragma once
#include <cstddef>
#include <string>

struct ConsoleLine {
    std::string text;
    size_t cursor = 0;

    void put(char c) {
        if (c == '\n') {
            text.clear();
            cursor = 0;
        } else if (c == '\r') {
            cursor = 0;
        } else if (c == '\b') {
            if (cursor > 0) --cursor;
        } else {
            if (cursor < text.size())
                text[cursor] = c;
            else
                text.push_back(c);
            ++cursor;
        }
    }
};
