// The exception screen: a development aid that stays in the program. A divide
// error, a debug exception, an invalid opcode or a protection fault stops the
// show and leaves a register dump in 80x25 text on the terminal, and the
// program exits with status 70. Start-up installs it first, so it covers the
// precalculation as well as the show.
#pragma once
#include <cstdint>

#include "platform/terminal.h"

// The saved state at the fault: what the dump shows.
struct ExceptionState {
    const char* message;  // row 0
    uint32_t eax, ebx, ecx, edx, esi, edi, ebp, esp, eip, eflags;
    uint16_t cs, ds, es, fs, gs, ss;
    uint32_t dr[4];  // breakpoint addresses (linear)
    uint32_t dr6, dr7, cr0, cr2, cr3;
    uint32_t watch;        // the watch variable's value
    uint32_t segmentBase;  // the program's "code32 segment" base
};

// The row-0 message of an exception (0, 1, 6, 13); nullptr for another number.
const char* exceptionMessage(int exception);
// The dump as text-mode cells (character | attribute << 8): the message in
// yellow on row 0, the template in light grey from row 1, the values in bright
// white over the template's blanks.
void drawExceptionScreen(const ExceptionState& state, uint16_t* cells);
// Installs the handlers (the first thing start-up does). `fadeSuspended` is
// the fader's flag that the handler sets, so the frame interrupt stops
// touching the palette.
void installExceptionScreen(uint8_t* fadeSuspended);
