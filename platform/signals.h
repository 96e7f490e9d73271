// Signals that end a run from outside: SIGINT (Ctrl-C), SIGTERM (a window
// manager, a shell's kill) and SIGHUP (the terminal closed) end it as Escape does, so every output is finished
// up to that frame; the program then exits with 128 + the signal's number.
// A second such signal while the outputs are being finished stops at once:
// temporary files and the encoder are removed, nothing half-written is left.
//
// SIGXFSZ (a file size limit) and SIGPIPE (an encoder that died) are ignored:
// the write fails instead, and the output that was lost is reported.
#pragma once
#include <sys/types.h>

#include <cstdint>

#include "platform/stop_request.h"  // stopSignal

void installStopSignals();
// An async-signal-safe routine that a second signal runs before the program
// exits (the terminal's modes put back); nullptr for none.
void setImmediateStopCleanup(void (*cleanup)());
// The exit status of a run that a signal stopped (130, 143, 129), or 0.
int stopExitStatus();
// Helper processes (video encoders) that every way out kills: a second
// signal, a processor fault, a fatal error. Up to 16 at once.
void watchChildProcess(pid_t pid);
void forgetChildProcess(pid_t pid);
// Kills every watched process now; async-signal-safe (for the fault handler).
void stopWatchedChildren();

// Runs `work` in a forked copy of the process and returns its result, so
// nothing it changes reaches this one (a trial run of the show). The copy's
// standard output and error go nowhere. Only before any thread is started and
// any output is opened. False when the copy could not be made or died.
bool runInCopy(uint32_t (*work)(), uint32_t& result);
