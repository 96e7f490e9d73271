#include "platform/signals.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <atomic>

#include "platform/outputs/files.h"

namespace {
// Fixed slots, readable from a signal handler; 0 is a free slot.
constexpr int childSlots = 16;
std::atomic<pid_t> watchedChildren[childSlots];
std::atomic<void (*)()> immediateCleanup{nullptr};

void onStopSignal(int sig) {
    if (stopSignal()) {
        // The second one: stop now. Only async-signal-safe calls from here.
        stopWatchedChildren();
        removeTemporaryFiles();
        if (void (*cleanup)() = immediateCleanup.load()) cleanup();
        // Said, so that the status (the same as a finished stop's) is not read as
        // every output being whole.
        static const char said[] = ": stopped at once; the outputs not yet finished are removed\n";
        const char* name = program_invocation_short_name;
        (void)!write(STDERR_FILENO, "\n", 1);
        (void)!write(STDERR_FILENO, name, strlen(name));
        (void)!write(STDERR_FILENO, said, sizeof said - 1);
        _exit(128 + sig);
    }
    requestStop(sig);
}
}

void installStopSignals() {
    struct sigaction sa {};
    sa.sa_handler = onStopSignal;
    sigemptyset(&sa.sa_mask);
    sigaddset(&sa.sa_mask, SIGINT);
    sigaddset(&sa.sa_mask, SIGTERM);
    sigaddset(&sa.sa_mask, SIGHUP);
    sa.sa_flags = SA_RESTART;  // a write or a wait goes on; the main loop looks at the flag
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    // By default a closed terminal (or a lost ssh session) would kill the run on
    // the spot and leave its temporary files behind.
    sigaction(SIGHUP, &sa, nullptr);
    signal(SIGXFSZ, SIG_IGN);
    signal(SIGPIPE, SIG_IGN);
}

void setImmediateStopCleanup(void (*cleanup)()) { immediateCleanup.store(cleanup); }

int stopExitStatus() { return stopSignal() ? 128 + stopSignal() : 0; }

void watchChildProcess(pid_t pid) {
    for (auto& slot : watchedChildren) {
        pid_t expected = 0;
        if (slot.compare_exchange_strong(expected, pid)) return;
    }
}

void forgetChildProcess(pid_t pid) {
    for (auto& slot : watchedChildren) {
        pid_t expected = pid;
        if (slot.compare_exchange_strong(expected, 0)) return;
    }
}

void stopWatchedChildren() {
    for (auto& slot : watchedChildren) {
        const pid_t child = slot.load();
        if (child > 0) kill(child, SIGKILL);
    }
}

bool runInCopy(uint32_t (*work)(), uint32_t& result) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    if (pid == 0) {
        close(fds[0]);
        const int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (nowhere >= 0) {
            dup2(nowhere, STDOUT_FILENO);
            dup2(nowhere, STDERR_FILENO);
        }
        const uint32_t value = work();
        (void)!write(fds[1], &value, sizeof value);
        _exit(0);  // no exit-time destructors: they belong to the parent's files
    }
    close(fds[1]);
    uint32_t value = 0;
    ssize_t n;
    do n = read(fds[0], &value, sizeof value);
    while (n < 0 && errno == EINTR);
    close(fds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (n != static_cast<ssize_t>(sizeof value) || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
    result = value;
    return true;
}
