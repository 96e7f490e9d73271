// Processor faults, as the operating system delivers them: SIGFPE (divide
// error), SIGTRAP (debug exception), SIGILL (invalid opcode), SIGSEGV and
// SIGBUS (protection fault). The handler runs with the registers of the
// faulting thread, on the main thread's alternate signal stack when the fault
// is there (so a stack overflow of the main thread still reaches it; other
// threads have none of their own); it must do only async-signal-safe work and
// must not return.
#pragma once
#include <cstdint>

#include "platform/run_options.h"

// The processor's exception numbers that the faults stand for.
constexpr int divideErrorException = 0;
constexpr int debugException = 1;
constexpr int invalidOpcodeException = 6;
constexpr int generalProtectionException = 13;

// What the platform has of the processor's state at the fault. On x86-64 the
// general registers are the low 32 bits of their 64-bit forms; elsewhere the
// fields this processor has no counterpart for are 0.
struct FaultRegisters {
    uint32_t eax, ebx, ecx, edx, esi, edi, ebp;
    uint32_t esp;     // the stack pointer at the fault (nothing is pushed on it here)
    uint32_t eip;     // the faulting instruction (after it, for a debug trap)
    uint32_t eflags;
    uint16_t cs, ds, es, fs, gs, ss;
    uint32_t faultAddress;  // the address a protection fault touched (the page-fault CR2)
    bool singleStep;        // a debug exception from the trap flag (DR6's BS bit)
};

using FaultHandler = void (*)(int exception, const FaultRegisters& registers);

// Installs `handler` for the five signals, on an alternate signal stack.
void installFaultHandlers(FaultHandler handler);
// Raises the real fault of that kind now (--fault).
void raiseFault(FaultKind kind);
// The linear address the program was loaded at (its "segment base").
uint32_t programBase();
// Ends the program from a fault handler: the encoder is killed, temporary
// files are removed, and the process exits with `status` at once (the window
// and the audio device close with it).
[[noreturn]] void exitAfterFault(int status);
