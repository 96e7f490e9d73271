// The exception screen: the dump's layout, and each --fault kind end to end on
// a pseudo-terminal, its output rendered as the 80x25 screen a terminal shows.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "run_morvik.h"
#include "terminal.h"
#include "shell/exception_screen.h"

namespace {
// A small terminal: an 80x25 grid of characters and colours, for the output's
// cursor moves, screen clear and colour changes.
struct Screen {
    std::vector<std::string> rows = std::vector<std::string>(25, std::string(80, ' '));
    std::vector<std::string> colours = std::vector<std::string>(25, std::string(80, ' '));
    int row = 0, column = 0;
    char colour = 'g';  // g light grey, y yellow, w bright white
    bool reset = false;   // the colours were reset after the last colour change
    bool cursorShown = false;

    void feed(const std::string& bytes) {
        for (size_t i = 0; i < bytes.size(); ++i) {
            char c = bytes[i];
            if (c == '\033' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
                size_t end = i + 2;
                while (end < bytes.size() && !std::isalpha(static_cast<unsigned char>(bytes[end]))) ++end;
                std::string args = bytes.substr(i + 2, end - i - 2);
                control(args, end < bytes.size() ? bytes[end] : 0);
                i = end;
            } else if (c == '\r') {
                column = 0;
            } else if (c == '\n') {
                row = std::min(row + 1, 24);
            } else if (c == '\b') {
                column = std::max(column - 1, 0);
            } else if (static_cast<unsigned char>(c) >= 0x20 && row < 25 && column < 80) {
                rows[row][column] = c;
                colours[row][column] = colour;
                ++column;
            }
        }
    }
    void control(const std::string& args, char command) {
        if (command == 'H') {
            int r = 1, c = 1;
            std::sscanf(args.c_str(), "%d;%d", &r, &c);
            row = r - 1;
            column = c - 1;
        } else if (command == 'J' && args == "2") {
            rows.assign(25, std::string(80, ' '));
            colours.assign(25, std::string(80, ' '));
        } else if (command == 'm') {
            reset = args == "0";
            colour = args == "0;1;33" ? 'y' : args == "0;1;37" ? 'w' : 'g';
        } else if (command == 'h' && args == "?25") {
            cursorShown = true;
        }
    }
    std::string text(int r, int c, size_t n) const { return rows[r].substr(c, n); }
};

// Rows 1..21 as the screen shows them: the template's texts in light grey,
// '#' a hex digit and '%' a binary digit of a value, in bright white; every
// other cell blank.
const char* const dumpRows[] = {
    "EAX = ######## EBX = ######## ECX = ######## EDX = ######## ESI = ########",
    "EDI = ######## EBP = ######## ESP = ######## EIP = ########",
    "CS  = #### DS = #### ES = #### FS = #### GS = #### SS = ####",
    "DR7 = %%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%  DR6 = %%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%",
    "      L R L R L R L R 000000GLGLGLGLGL        0000000000000000BBB000000000BBBB",
    "       E W E W E W E W      EE33221100                        TSD         3210",
    "CR0 = %%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%  CR2 = ########  PFLA",
    "      P                          ETEMP  CR3 = ########  PDBR",
    "      G                          TSMPE",
    "EFLAGS = %%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%",
    "         00000000000000VR0NIOODITSZ0A0P1C",
    "                       MF|TPLFFFFFF F F F",
    "Watch variable value: ########",
    "code32 segment  base: ########",
    "",
    "",
    "",
    "DR0 = DS:######## DR0 = ########      \\",
    "DR1 = DS:######## DR1 = ########       \\ DS: marked pointers are relative to",
    "DR2 = DS:######## DR2 = ########       /     beginning of data segment",
    "DR3 = DS:######## DR3 = ########      /",
};

// Checks rows 1..24 of `rows` (80 characters each) against dumpRows, and the
// colours too when given; rows 22..24 are blank.
void expectDump(const std::vector<std::string>& rows, const std::vector<std::string>* colours,
                const std::string& context) {
    for (int r = 1; r < 25; ++r) {
        std::string want = r <= 21 ? dumpRows[r - 1] : "";
        want.resize(80, ' ');
        const std::string got = r < static_cast<int>(rows.size()) ? (rows[r] + std::string(80, ' ')).substr(0, 80)
                                                                   : std::string(80, ' ');
        for (int c = 0; c < 80; ++c) {
            const char w = want[c], g = got[c];
            const bool value = w == '#' || w == '%';
            if (w == '#') {
                EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(g)) || (g >= 'A' && g <= 'F'))
                    << context << " row " << r << " column " << c << ": " << got;
            } else if (w == '%') {
                EXPECT_TRUE(g == '0' || g == '1') << context << " row " << r << " column " << c << ": " << got;
            } else {
                EXPECT_EQ(w, g) << context << " row " << r << " column " << c << ": " << got;
            }
            if (colours && w != ' ') {
                EXPECT_EQ(value ? 'w' : 'g', (*colours)[r][c]) << context << " row " << r << " column " << c;
            }
        }
    }
}

}

TEST(ExceptionScreen, TheDumpHasTheTemplateAndTheValuesInTheirPlaces) {
    ExceptionState s{};
    s.message = exceptionMessage(0);
    s.eax = 0x12345678, s.esi = 0xCAFEF00D, s.eip = 0x00401A2B, s.esp = 0x0009FFF0;
    s.cs = 0x33, s.ss = 0x2B, s.eflags = 0x10246, s.cr2 = 0xDEADBEEF, s.watch = 1440, s.segmentBase = 0x400000;
    s.dr[2] = 0x401000;
    uint16_t cells[80 * 25];
    drawExceptionScreen(s, cells);
    Screen screen;
    for (int y = 0; y < 25; ++y)
        for (int x = 0; x < 80; ++x) {
            screen.rows[y][x] = static_cast<char>(cells[y * 80 + x] & 0xFF);
            const int a = cells[y * 80 + x] >> 8;
            screen.colours[y][x] = a == 0x0E ? 'y' : a == 0x0F ? 'w' : a == 0x07 ? 'g' : '?';
        }
    EXPECT_EQ("Exception 0: Divide Error.", screen.text(0, 0, 26));
    EXPECT_EQ(std::string(26, 'y'), screen.colours[0].substr(0, 26));
    expectDump(screen.rows, &screen.colours, "drawn");
    EXPECT_EQ("12345678", screen.text(1, 6, 8));
    EXPECT_EQ("CAFEF00D", screen.text(1, 66, 8));
    EXPECT_EQ("0009FFF0", screen.text(2, 36, 8));
    EXPECT_EQ("00401A2B", screen.text(2, 51, 8));
    EXPECT_EQ("0033", screen.text(3, 6, 4));
    EXPECT_EQ("002B", screen.text(3, 56, 4));
    EXPECT_EQ("00000000000000010000001001000110", screen.text(10, 9, 32));  // bit 31 first
    EXPECT_EQ("DEADBEEF", screen.text(7, 46, 8));
    EXPECT_EQ("000005A0", screen.text(13, 22, 8));
    EXPECT_EQ("00400000", screen.text(14, 22, 8));
    EXPECT_EQ("00001000", screen.text(20, 9, 8));  // relative to the segment base
    EXPECT_EQ("00401000", screen.text(20, 24, 8));
}

TEST(ExceptionScreen, EachFaultShowsItsScreenAndExitsWith70) {
    const struct {
        const char* kind;
        const char* message;
    } cases[] = {
        {"divide", "Exception 0: Divide Error."},
        {"debug", "Exception 1: Debug exception."},
        {"opcode", "Exception 6: Invalid opcode error."},
        {"protection", "Exception 13: General protection error."},
    };
    for (const auto& c : cases) {
        std::string out;
        bool terminalSame = false;
        EXPECT_EQ(70, runOnTerminal(std::string("--headless --fault ") + c.kind, out, terminalSame)) << c.kind;
        Screen s;
        s.feed(out);
        EXPECT_EQ(c.message, s.rows[0].substr(0, std::strlen(c.message))) << c.kind << "\n" << out;
        EXPECT_EQ(std::string(std::strlen(c.message), 'y'), s.colours[0].substr(0, std::strlen(c.message)));
        EXPECT_EQ(std::string(80 - std::strlen(c.message), ' '), s.rows[0].substr(std::strlen(c.message)));
        expectDump(s.rows, &s.colours, c.kind);
        EXPECT_EQ("00000000", s.text(13, 22, 8)) << "the watch variable: no frame shown yet";
        // The terminal is usable afterwards: colours reset, cursor shown on row 23, modes unchanged.
        EXPECT_TRUE(s.reset) << c.kind;
        EXPECT_TRUE(s.cursorShown) << c.kind;
        EXPECT_EQ(23, s.row) << c.kind;
        EXPECT_EQ(0, s.column) << c.kind;
        EXPECT_TRUE(terminalSame) << c.kind;
    }
}

TEST(ExceptionScreen, WithoutATerminalTheScreenIsPlainRows) {
    MorvikRun r = runMorvik("--headless --fault opcode", "", "plainfault");
    EXPECT_EQ(70, r.status);
    std::vector<std::string> rows;
    size_t from = 0;
    for (size_t nl; (nl = r.err.find('\n', from)) != std::string::npos; from = nl + 1)
        rows.push_back(r.err.substr(from, nl - from));
    ASSERT_EQ(22u, rows.size()) << r.err;  // rows 0..21; the blank ones after are left out
    EXPECT_EQ("Exception 6: Invalid opcode error.", rows[0]);
    EXPECT_EQ(std::string::npos, r.err.find('\033'));
    expectDump(rows, nullptr, "plain");
}

TEST(ExceptionScreen, HelpListsTheFaultOptionUnderDevelopment) {
    MorvikRun r = runMorvik("--help", "", "helpfault");
    size_t heading = r.out.find("\ndevelopment:\n");
    ASSERT_NE(std::string::npos, heading) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("--fault KIND", heading));
    EXPECT_EQ(2, runMorvik("--fault sideways", "", "badfault").status);
}
