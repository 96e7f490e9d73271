// Console output in the browser: the page shows the text screen as a block of
// text, and the cursor moves along the current line as on a terminal, so the
// progress marks land on the dots. Each write lets the page repaint, so the
// marks appear one by one while the precalculation runs, and takes the keys
// pressed meanwhile, so Escape and S act during start-up as on the PC (not in
// still mode, where nothing but the picture is shown).
#include <emscripten.h>

#include <string>

#include "platform/console.h"
#include "platform/console_line.h"
#include "platform/keyboard.h"
#include "platform/run_options.h"
#include "platform/web/page.h"

EM_JS(void, webShowConsole, (const char* text), { morvikPage.showConsole(UTF8ToString(text)); });

namespace {
std::string screen;  // every finished line, each ending in '\n'
ConsoleLine line;    // the current line and the cursor on it

void show() {
    if (runOptions.headless) return;
    webShowConsole((screen + line.text).c_str());
    webWaitAnimationFrame();
    pollKeys();
}
}

void consoleWrite(std::string_view text) {
    for (char c : text) {
        if (c == '\n') screen += line.text + '\n';
        line.put(c);
    }
    show();
}

void consoleMoveCursor(int columns) {
    size_t& cursor = line.cursor;
    if (columns < 0) {
        cursor = static_cast<size_t>(-columns) > cursor ? 0 : cursor + columns;
    } else {
        cursor += static_cast<size_t>(columns);
        if (line.text.size() < cursor) line.text.resize(cursor, ' ');
    }
}
