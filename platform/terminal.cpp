#include "platform/terminal.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include "platform/signals.h"

bool errorStreamIsTerminal() { return isatty(STDERR_FILENO) == 1; }

bool outputStreamIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

namespace {
struct termios savedModes, keyModes;
volatile sig_atomic_t modesChanged = 0;

// One byte of input, waiting at most `timeoutMs`; -1 when none.
int readByte(int timeoutMs) {
    struct pollfd p{STDIN_FILENO, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0 || !(p.revents & POLLIN)) return -1;
    unsigned char c;
    return read(STDIN_FILENO, &c, 1) == 1 ? c : -1;
}
}

bool terminalKeysBegin() {
    if (modesChanged) return true;
    if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &savedModes) != 0) return false;
    keyModes = savedModes;
    keyModes.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    keyModes.c_cc[VMIN] = 1;
    keyModes.c_cc[VTIME] = 0;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &keyModes) != 0) return false;
    modesChanged = 1;
    setImmediateStopCleanup(restoreTerminalNow);
    return true;
}

void restoreTerminalNow() {
    if (!modesChanged) return;
    tcsetattr(STDIN_FILENO, TCSANOW, &savedModes);
    modesChanged = 0;
}

void terminalKeysEnd() { restoreTerminalNow(); }

int readTerminalKey(int timeoutMs) {
    if (!modesChanged) return -1;
    struct termios now;
    if (tcgetattr(STDIN_FILENO, &now) == 0 && (now.c_lflag & (ICANON | ECHO)))
        tcsetattr(STDIN_FILENO, TCSANOW, &keyModes);
    const int c = readByte(timeoutMs);
    if (c != 0x1B) return c;
    // An escape sequence: ESC [ A..D (or ESC O A..D) for the arrows; a lone
    // Escape is followed by nothing within a few milliseconds.
    const int second = readByte(20);
    if (second != '[' && second != 'O') return 0x1B;
    switch (readByte(20)) {
    case 'A': return keyUp;
    case 'B': return keyDown;
    case 'C': return keyRight;
    case 'D': return keyLeft;
    default: return -1;
    }
}

namespace {
// Room for every cell with a colour change before it, and the row moves.
char screenBytes[textColumns * textRows * 16 + 256];

struct Out {
    size_t n = 0;
    void put(char c) {
        if (n < sizeof screenBytes) screenBytes[n++] = c;
    }
    void put(const char* s) {
        while (*s) put(*s++);
    }
    void number(int v) {
        if (v >= 10) number(v / 10);
        put(static_cast<char>('0' + v % 10));
    }
    void moveTo(int row, int column) {  // 0-based, as the text screen counts
        put("\033[");
        number(row + 1);
        put(';');
        number(column + 1);
        put('H');
    }
};

const char* colourOf(uint8_t attribute) {
    switch (attribute) {
    case 0x0E: return "\033[0;1;33m";  // yellow
    case 0x0F: return "\033[0;1;37m";  // bright white
    default: return "\033[0;37m";      // light grey
    }
}

int usedWidth(const uint16_t* row) {
    int w = textColumns;
    while (w > 0 && (row[w - 1] & 0xFF) == ' ') --w;
    return w;
}
}

void writeTextScreen(const uint16_t* cells, bool ansi, int cursorRow, int cursorColumn) {
    Out out;
    if (ansi) {
        out.put("\033[0m\033[2J\033[H");
        for (int y = 0; y < textRows; ++y) {
            const uint16_t* row = cells + y * textColumns;
            const int width = usedWidth(row);
            if (!width) continue;
            out.moveTo(y, 0);
            int attribute = -1;
            for (int x = 0; x < width; ++x) {
                const uint8_t a = static_cast<uint8_t>(row[x] >> 8);
                if (a != attribute && (row[x] & 0xFF) != ' ') {
                    out.put(colourOf(a));
                    attribute = a;
                }
                out.put(static_cast<char>(row[x] & 0xFF));
            }
        }
        out.put("\033[0m");
        out.moveTo(cursorRow, cursorColumn);
        out.put("\033[?25h");  // the cursor shown
    } else {
        int rows = textRows;
        while (rows > 0 && !usedWidth(cells + (rows - 1) * textColumns)) --rows;
        for (int y = 0; y < rows; ++y) {
            const uint16_t* row = cells + y * textColumns;
            for (int x = 0, w = usedWidth(row); x < w; ++x) out.put(static_cast<char>(row[x] & 0xFF));
            out.put('\n');
        }
    }
    const char* p = screenBytes;
    size_t left = out.n;
    while (left) {
        ssize_t k = write(STDERR_FILENO, p, left);
        if (k <= 0) break;
        p += k;
        left -= static_cast<size_t>(k);
    }
}

int errorStreamColumns() {
    struct winsize size {};
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return 80;
}
