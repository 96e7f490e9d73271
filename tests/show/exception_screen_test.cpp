// The exception screen: the dump's layout, and each --fault kind end to end on
// a pseudo-terminal, its output rendered as the 80x25 screen a terminal shows.
#include <gtest/gtest.h>

#include <cstring>
#include <regex>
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

// The template's texts, as (row, column, text).
struct At {
    int row, column;
    const char* text;
};
const At templateTexts[] = {
    {1, 0, "EAX ="}, {1, 15, "EBX ="}, {1, 30, "ECX ="}, {1, 45, "EDX ="}, {1, 60, "ESI ="},
    {2, 0, "EDI ="}, {2, 15, "EBP ="}, {2, 30, "ESP ="}, {2, 45, "EIP ="},
    {3, 0, "CS  ="}, {3, 11, "DS ="}, {3, 21, "ES ="}, {3, 31, "FS ="}, {3, 41, "GS ="}, {3, 51, "SS ="},
    {4, 0, "DR7 ="}, {4, 40, "DR6 ="},
    {5, 6, "L R L R L R L R 000000GLGLGLGLGL"}, {5, 46, "0000000000000000BBB000000000BBBB"},
    {6, 7, "E W E W E W E W"}, {6, 28, "EE33221100"}, {6, 62, "TSD"}, {6, 74, "3210"},
    {7, 0, "CR0 ="}, {7, 40, "CR2 ="}, {7, 56, "PFLA"},
    {8, 6, "P"}, {8, 33, "ETEMP"}, {8, 40, "CR3 ="}, {8, 56, "PDBR"},
    {9, 6, "G"}, {9, 33, "TSMPE"},
    {10, 0, "EFLAGS ="}, {11, 9, "00000000000000VR0NIOODITSZ0A0P1C"}, {12, 23, "MF|TPLFFFFFF F F F"},
    {13, 0, "Watch variable value:"}, {14, 0, "code32 segment  base:"},
    {18, 0, "DR0 = DS:"}, {19, 0, "DR1 = DS:"}, {20, 0, "DR2 = DS:"}, {21, 0, "DR3 = DS:"},
    {18, 18, "DR0 ="}, {19, 18, "DR1 ="}, {20, 18, "DR2 ="}, {21, 18, "DR3 ="},
    {18, 38, "\\"}, {19, 39, "\\"}, {20, 39, "/"}, {21, 38, "/"},
    {19, 41, "DS: marked pointers are relative to"}, {20, 45, "beginning of data segment"},
};

// Where the values stand: (row, column, digits), hex unless 32 digits (binary).
const At valueFields[] = {
    {1, 6, "8"}, {1, 21, "8"}, {1, 36, "8"}, {1, 51, "8"}, {1, 66, "8"},
    {2, 6, "8"}, {2, 21, "8"}, {2, 36, "8"}, {2, 51, "8"},
    {3, 6, "4"}, {3, 16, "4"}, {3, 26, "4"}, {3, 36, "4"}, {3, 46, "4"}, {3, 56, "4"},
    {4, 6, "32"}, {4, 46, "32"}, {7, 6, "32"}, {7, 46, "8"}, {8, 46, "8"}, {10, 9, "32"},
    {13, 22, "8"}, {14, 22, "8"},
    {18, 9, "8"}, {19, 9, "8"}, {20, 9, "8"}, {21, 9, "8"}, {18, 24, "8"}, {19, 24, "8"}, {20, 24, "8"},
    {21, 24, "8"},
};

std::string field(const Screen& s, const At& f) { return s.text(f.row, f.column, std::stoul(f.text)); }

bool isValue(const std::string& v) {
    return std::regex_match(v, std::regex(v.size() == 32 ? "[01]{32}" : "[0-9A-F]+"));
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
    for (const At& t : templateTexts) {
        EXPECT_EQ(t.text, screen.text(t.row, t.column, std::strlen(t.text))) << t.row << "," << t.column;
        EXPECT_EQ(std::string(std::strlen(t.text), 'g'), screen.colours[t.row].substr(t.column, std::strlen(t.text)));
    }
    for (const At& f : valueFields)
        EXPECT_EQ(std::string(std::stoul(f.text), 'w'), screen.colours[f.row].substr(f.column, std::stoul(f.text)))
            << f.row << "," << f.column;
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
    EXPECT_EQ(std::string(80, ' '), screen.rows[15]);
    EXPECT_EQ(std::string(80, ' '), screen.rows[24]);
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
        for (const At& t : templateTexts)
            EXPECT_EQ(t.text, s.text(t.row, t.column, std::strlen(t.text))) << c.kind << " " << t.row << "," << t.column;
        for (const At& f : valueFields) {
            EXPECT_TRUE(isValue(field(s, f))) << c.kind << " " << f.row << "," << f.column << ": " << field(s, f);
            EXPECT_EQ(std::string(field(s, f).size(), 'w'), s.colours[f.row].substr(f.column, field(s, f).size()));
        }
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
    for (const At& t : templateTexts) {
        std::string row = rows[t.row] + std::string(80, ' ');
        EXPECT_EQ(t.text, row.substr(t.column, std::strlen(t.text))) << t.row << "," << t.column;
    }
}

TEST(ExceptionScreen, HelpListsTheFaultOptionUnderDevelopment) {
    MorvikRun r = runMorvik("--help", "", "helpfault");
    size_t heading = r.out.find("\ndevelopment:\n");
    ASSERT_NE(std::string::npos, heading) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("--fault KIND", heading));
    EXPECT_EQ(2, runMorvik("--fault sideways", "", "badfault").status);
}
