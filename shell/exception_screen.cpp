#include "shell/exception_screen.h"

#include "platform/faults.h"
#include "shell/frame_timer.h"

namespace {
constexpr uint16_t messageColour = 0x0E;   // yellow on black
constexpr uint16_t templateColour = 0x07;  // light grey on black
constexpr uint16_t valueColour = 0x0F;     // bright white on black

// The template: each text at its screen row and column.
struct TemplateText {
    uint8_t row, column;
    const char* text;
};

const TemplateText screenTemplate[] = {
    {1, 0, "EAX ="}, {1, 15, "EBX ="}, {1, 30, "ECX ="}, {1, 45, "EDX ="}, {1, 60, "ESI ="},
    {2, 0, "EDI ="}, {2, 15, "EBP ="}, {2, 30, "ESP ="}, {2, 45, "EIP ="},
    {3, 0, "CS  ="}, {3, 11, "DS ="}, {3, 21, "ES ="}, {3, 31, "FS ="}, {3, 41, "GS ="}, {3, 51, "SS ="},
    {4, 0, "DR7 ="}, {4, 40, "DR6 ="},
    // Under DR7's and DR6's digits: the names of their bits.
    {5, 6, "L R L R L R L R 000000GLGLGLGLGL"}, {5, 46, "0000000000000000BBB000000000BBBB"},
    {6, 7, "E W E W E W E W"}, {6, 28, "EE33221100"}, {6, 62, "TSD"}, {6, 74, "3210"},
    {7, 0, "CR0 ="}, {7, 40, "CR2 ="}, {7, 56, "PFLA"},
    {8, 6, "P"}, {8, 33, "ETEMP"}, {8, 40, "CR3 ="}, {8, 56, "PDBR"},
    {9, 6, "G"}, {9, 33, "TSMPE"},
    {10, 0, "EFLAGS ="},
    {11, 9, "00000000000000VR0NIOODITSZ0A0P1C"},
    {12, 23, "MF|TPLFFFFFF F F F"},
    {13, 0, "Watch variable value:"},
    {14, 0, "code32 segment  base:"},
    {18, 0, "DR0 = DS:"}, {18, 18, "DR0 ="}, {18, 38, "\\"},
    {19, 0, "DR1 = DS:"}, {19, 18, "DR1 ="}, {19, 39, "\\"}, {19, 41, "DS: marked pointers are relative to"},
    {20, 0, "DR2 = DS:"}, {20, 18, "DR2 ="}, {20, 39, "/"}, {20, 45, "beginning of data segment"},
    {21, 0, "DR3 = DS:"}, {21, 18, "DR3 ="}, {21, 38, "/"},
};

// The watch pointer: the frames shown so far, so a dump tells when in the show
// the fault came (0 during start-up).
const std::atomic<uint32_t>* const watchPointer = &frameCount;

uint8_t* fadeSuspendedFlag = nullptr;  // the fader's fadeSuspended
bool handlerEntered = false;
bool screenIsTerminal = false;  // decided at installation: isatty is no business of a handler
uint16_t screenCells[textColumns * textRows];

void put(uint16_t* cells, int row, int column, const char* text, uint16_t colour) {
    for (int x = column; *text && x < textColumns; ++x, ++text)
        cells[row * textColumns + x] = static_cast<uint16_t>(static_cast<uint8_t>(*text) | colour << 8);
}

void putHex(uint16_t* cells, int row, int column, uint32_t value, int digits) {
    char text[9];
    for (int i = 0; i < digits; ++i) text[i] = "0123456789ABCDEF"[(value >> (4 * (digits - 1 - i))) & 15];
    text[digits] = 0;
    put(cells, row, column, text, valueColour);
}

void putBinary(uint16_t* cells, int row, int column, uint32_t value) {
    char text[33];
    for (int i = 0; i < 32; ++i) text[i] = (value >> (31 - i)) & 1 ? '1' : '0';  // bit 31 first
    text[32] = 0;
    put(cells, row, column, text, valueColour);
}

// The handler: async-signal-safe from here to the exit.
void exceptionScreen(int exception, const FaultRegisters& r) {
    if (handlerEntered) exitAfterFault(70);  // a second fault while the dump is made
    handlerEntered = true;
    if (fadeSuspendedFlag) *fadeSuspendedFlag = 1;  // the frame interrupt stops touching the palette

    ExceptionState s{};
    s.message = exceptionMessage(exception);
    s.eax = r.eax, s.ebx = r.ebx, s.ecx = r.ecx, s.edx = r.edx;
    s.esi = r.esi, s.edi = r.edi, s.ebp = r.ebp, s.esp = r.esp, s.eip = r.eip, s.eflags = r.eflags;
    s.cs = r.cs, s.ds = r.ds, s.es = r.es, s.fs = r.fs, s.gs = r.gs, s.ss = r.ss;
    // No debug or control register can be read outside the kernel; the
    // stand-ins: DR0..DR3 and DR7 read 0 (no breakpoint set), CR0 and CR3 read
    // 0, CR2 is the address a protection fault touched (what CR2 holds after a
    // page fault), and DR6 has its single-step bit (BS, bit 14) for a trap
    // that the trap flag raised.
    s.dr6 = r.singleStep ? 1u << 14 : 0;
    s.cr2 = r.faultAddress;
    s.watch = watchPointer->load();
    s.segmentBase = programBase();
    drawExceptionScreen(s, screenCells);
    writeTextScreen(screenCells, screenIsTerminal, 23, 0);
    // Clearing DR6 and DR7 and restoring the timer have nothing to undo here;
    // the window, the audio device and the frame clock end with the process.
    exitAfterFault(70);
}
}

const char* exceptionMessage(int exception) {
    switch (exception) {
    case divideErrorException: return "Exception 0: Divide Error.";
    case debugException: return "Exception 1: Debug exception.";
    case invalidOpcodeException: return "Exception 6: Invalid opcode error.";
    case generalProtectionException: return "Exception 13: General protection error.";
    default: return nullptr;
    }
}

void drawExceptionScreen(const ExceptionState& s, uint16_t* cells) {
    for (int i = 0; i < textColumns * textRows; ++i) cells[i] = ' ' | templateColour << 8;
    if (s.message) put(cells, 0, 0, s.message, messageColour);
    for (const TemplateText& t : screenTemplate) put(cells, t.row, t.column, t.text, templateColour);
    const uint32_t general[] = {s.eax, s.ebx, s.ecx, s.edx, s.esi};
    for (int i = 0; i < 5; ++i) putHex(cells, 1, 6 + 15 * i, general[i], 8);
    const uint32_t more[] = {s.edi, s.ebp, s.esp, s.eip};
    for (int i = 0; i < 4; ++i) putHex(cells, 2, 6 + 15 * i, more[i], 8);
    const uint16_t segments[] = {s.cs, s.ds, s.es, s.fs, s.gs, s.ss};
    for (int i = 0; i < 6; ++i) putHex(cells, 3, 6 + 10 * i, segments[i], 4);
    putBinary(cells, 4, 6, s.dr7);
    putBinary(cells, 4, 46, s.dr6);
    putBinary(cells, 7, 6, s.cr0);
    putHex(cells, 7, 46, s.cr2, 8);
    putHex(cells, 8, 46, s.cr3, 8);
    putBinary(cells, 10, 9, s.eflags);
    putHex(cells, 13, 22, s.watch, 8);
    putHex(cells, 14, 22, s.segmentBase, 8);
    for (int i = 0; i < 4; ++i) {
        // An unset breakpoint (0) shows 0 in the "DS:" column too, not 0 minus
        // the segment base.
        putHex(cells, 18 + i, 9, s.dr[i] ? s.dr[i] - s.segmentBase : 0, 8);
        putHex(cells, 18 + i, 24, s.dr[i], 8);
    }
}

void installExceptionScreen(uint8_t* fadeSuspended) {
    fadeSuspendedFlag = fadeSuspended;
    screenIsTerminal = errorStreamIsTerminal();
    installFaultHandlers(exceptionScreen);
}
