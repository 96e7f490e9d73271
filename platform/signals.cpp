#include "platform/signals.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>

#include "platform/files.h"

namespace {
volatile sig_atomic_t stopRequested = 0;
std::atomic<pid_t> watchedChild{-1};

void onStopSignal(int sig) {
    if (stopRequested) {
        // The second one: stop now. Only async-signal-safe calls from here.
        stopWatchedChild();
        removeTemporaryFiles();
        _exit(128 + sig);
    }
    stopRequested = sig;
}
}

void installStopSignals() {
    struct sigaction sa {};
    sa.sa_handler = onStopSignal;
    sigemptyset(&sa.sa_mask);
    sigaddset(&sa.sa_mask, SIGINT);
    sigaddset(&sa.sa_mask, SIGTERM);
    sa.sa_flags = SA_RESTART;  // a write or a wait goes on; the main loop looks at the flag
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    signal(SIGXFSZ, SIG_IGN);
    signal(SIGPIPE, SIG_IGN);
}

int stopSignal() { return stopRequested; }

int stopExitStatus() { return stopRequested ? 128 + stopRequested : 0; }

void watchChildProcess(pid_t pid) { watchedChild.store(pid); }

void stopWatchedChild() {
    const pid_t child = watchedChild.load();
    if (child > 0) kill(child, SIGKILL);
}
