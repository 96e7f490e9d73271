#include "platform/faults.h"

#include <signal.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstring>

#include "platform/outputs/files.h"
#include "platform/signals.h"

extern "C" char __executable_start;  // the linker's name for the first byte of the program

namespace {
FaultHandler faultHandler = nullptr;
alignas(16) char alternateStack[64 * 1024];

int exceptionOf(int sig) {
    switch (sig) {
    case SIGFPE: return divideErrorException;
    case SIGTRAP: return debugException;
    case SIGILL: return invalidOpcodeException;
    default: return generalProtectionException;  // SIGSEGV, SIGBUS
    }
}

void readRegisters(const siginfo_t* info, const void* context, FaultRegisters& r) {
    std::memset(&r, 0, sizeof r);
    if (info->si_signo == SIGSEGV || info->si_signo == SIGBUS)
        r.faultAddress = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(info->si_addr));
    r.singleStep = info->si_signo == SIGTRAP && info->si_code == TRAP_TRACE;
#if defined(__x86_64__)
    const greg_t* g = static_cast<const ucontext_t*>(context)->uc_mcontext.gregs;
    auto low = [](greg_t v) { return static_cast<uint32_t>(static_cast<uint64_t>(v)); };
    r.eax = low(g[REG_RAX]);
    r.ebx = low(g[REG_RBX]);
    r.ecx = low(g[REG_RCX]);
    r.edx = low(g[REG_RDX]);
    r.esi = low(g[REG_RSI]);
    r.edi = low(g[REG_RDI]);
    r.ebp = low(g[REG_RBP]);
    r.esp = low(g[REG_RSP]);
    r.eip = low(g[REG_RIP]);
    r.eflags = low(g[REG_EFL]);
    // CS, GS, FS and (on newer kernels) SS share one word of the context.
    const uint64_t segments = static_cast<uint64_t>(g[REG_CSGSFS]);
    r.cs = static_cast<uint16_t>(segments);
    r.gs = static_cast<uint16_t>(segments >> 16);
    r.fs = static_cast<uint16_t>(segments >> 32);
    r.ss = static_cast<uint16_t>(segments >> 48);
    // DS and ES are not saved in 64-bit mode's context; they do not change
    // there, so their values now are their values at the fault.
    uint16_t ds, es, ss;
    asm volatile("mov %%ds, %0\n\tmov %%es, %1\n\tmov %%ss, %2" : "=r"(ds), "=r"(es), "=r"(ss));
    r.ds = ds;
    r.es = es;
    if (r.ss == 0) r.ss = ss;
#elif defined(__i386__)
    const greg_t* g = static_cast<const ucontext_t*>(context)->uc_mcontext.gregs;
    r.eax = g[REG_EAX];
    r.ebx = g[REG_EBX];
    r.ecx = g[REG_ECX];
    r.edx = g[REG_EDX];
    r.esi = g[REG_ESI];
    r.edi = g[REG_EDI];
    r.ebp = g[REG_EBP];
    r.esp = g[REG_UESP];
    r.eip = g[REG_EIP];
    r.eflags = g[REG_EFL];
    r.cs = static_cast<uint16_t>(g[REG_CS]);
    r.ds = static_cast<uint16_t>(g[REG_DS]);
    r.es = static_cast<uint16_t>(g[REG_ES]);
    r.fs = static_cast<uint16_t>(g[REG_FS]);
    r.gs = static_cast<uint16_t>(g[REG_GS]);
    r.ss = static_cast<uint16_t>(g[REG_SS]);
#else
    (void)context;  // another processor: only the fault address is known
#endif
}

void onFault(int sig, siginfo_t* info, void* context) {
    FaultRegisters r;
    readRegisters(info, context, r);
    if (faultHandler) faultHandler(exceptionOf(sig), r);
    exitAfterFault(70);
}
}

void installFaultHandlers(FaultHandler handler) {
    faultHandler = handler;
    stack_t stack{};
    stack.ss_sp = alternateStack;
    stack.ss_size = sizeof alternateStack;
    sigaltstack(&stack, nullptr);
    struct sigaction sa {};
    sa.sa_sigaction = onFault;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGFPE, SIGTRAP, SIGILL, SIGSEGV, SIGBUS, SIGINT, SIGTERM, SIGHUP}) sigaddset(&sa.sa_mask, sig);
    // A fault inside the handler itself ends the program the ordinary way.
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    for (int sig : {SIGFPE, SIGTRAP, SIGILL, SIGSEGV, SIGBUS}) sigaction(sig, &sa, nullptr);
}

void raiseFault(FaultKind kind) {
#if defined(__x86_64__) || defined(__i386__)
    switch (kind) {
    case FaultKind::divide: {
        // DIV by zero: exception 0 at this instruction.
        uint32_t low = 1, high = 0, divisor = 0;
        asm volatile("divl %2" : "+a"(low), "+d"(high) : "r"(divisor));
        break;
    }
    case FaultKind::debug:
        // The trap flag: exception 1 after the next instruction.
#if defined(__x86_64__)
        asm volatile("pushf\n\torl $0x100, (%%rsp)\n\tpopf\n\tnop" ::: "memory", "cc");
#else
        asm volatile("pushf\n\torl $0x100, (%%esp)\n\tpopf\n\tnop" ::: "memory", "cc");
#endif
        break;
    case FaultKind::opcode:
        asm volatile("ud2");  // exception 6
        break;
    case FaultKind::protection:
        asm volatile("hlt");  // privileged outside ring 0: exception 13
        break;
    case FaultKind::none:
        break;
    }
#else
    // No way to raise these faults by one instruction here: the signal stands in.
    switch (kind) {
    case FaultKind::divide: raise(SIGFPE); break;
    case FaultKind::debug: raise(SIGTRAP); break;
    case FaultKind::opcode: raise(SIGILL); break;
    case FaultKind::protection: raise(SIGSEGV); break;
    case FaultKind::none: break;
    }
#endif
}

uint32_t programBase() { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&__executable_start)); }

void exitAfterFault(int status) {
    stopWatchedChildren();
    removeTemporaryFiles();
    _exit(status);
}
