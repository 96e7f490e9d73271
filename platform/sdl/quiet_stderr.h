// Keeps stderr quiet while SDL probes for a device or a display: the system
// libraries it tries write their own diagnostics there (ALSA eight lines when a
// machine has no sound card, Wayland one when there is no session), while
// SDL's error text already names the failure in the one line the caller prints.
#pragma once
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

class QuietErrorStream {
public:
    QuietErrorStream() {
        std::fflush(stderr);
        saved = ::dup(STDERR_FILENO);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved >= 0 && null >= 0) ::dup2(null, STDERR_FILENO);
        if (null >= 0) ::close(null);
    }
    ~QuietErrorStream() {
        if (saved < 0) return;
        std::fflush(stderr);
        ::dup2(saved, STDERR_FILENO);
        ::close(saved);
    }
    QuietErrorStream(const QuietErrorStream&) = delete;
    QuietErrorStream& operator=(const QuietErrorStream&) = delete;

private:
    int saved = -1;
};
