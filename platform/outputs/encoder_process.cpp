#include "platform/outputs/encoder_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "platform/signals.h"

extern "C" char** environ;

namespace {
using Clock = std::chrono::steady_clock;

// Choice: after a stop signal, an encoder that does nothing for half a second
// is stalled; a working one reads, writes or computes far more often.
constexpr auto stallTime = std::chrono::milliseconds(500);
constexpr int pollMilliseconds = 50;

bool setCloexecHigh(int& fd) {
    // Above the descriptors the child's dup2s aim at, so none of them is a no-op.
    int high = fcntl(fd, F_DUPFD_CLOEXEC, 10);
    close(fd);
    fd = high;
    return fd >= 0;
}

bool makePipe(int& readEnd, int& writeEnd) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    readEnd = fds[0];
    writeEnd = fds[1];
    if (!setCloexecHigh(readEnd) || !setCloexecHigh(writeEnd)) return false;
    // A large pipe: a whole enlarged frame moves in few system calls.
    fcntl(writeEnd, F_SETPIPE_SZ, 1 << 20);
    // Ours never blocks: a write that must wait does so in poll (see send).
    fcntl(writeEnd, F_SETFL, fcntl(writeEnd, F_GETFL) | O_NONBLOCK);
    return true;
}

// Runs a program with the given descriptors as its 0, 2, 3 and 4 (-1: /dev/null
// for 0 and 2, nothing for 3 and 4), in its own process group.
bool spawn(std::vector<std::string>& args, int in, int err, int fd3, int fd4, pid_t& pid) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (in >= 0)
        posix_spawn_file_actions_adddup2(&actions, in, 0);
    else
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (err >= 0)
        posix_spawn_file_actions_adddup2(&actions, err, 2);
    else
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (fd3 >= 0) posix_spawn_file_actions_adddup2(&actions, fd3, 3);
    if (fd4 >= 0) posix_spawn_file_actions_adddup2(&actions, fd4, 4);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    posix_spawnattr_setpgroup(&attr, 0);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);  // what morvik ignores, ffmpeg need not
    int rc = posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) errno = rc;
    return rc == 0;
}

void sleepBriefly() {
    // A signal cuts it short, so a stop is seen at once.
    timespec t{0, pollMilliseconds * 1000000L};
    nanosleep(&t, nullptr);
}

// A number that changes whenever the process works: its processor time and the
// bytes it read and wrote. False when /proc does not tell.
bool readActivity(pid_t pid, unsigned long long& mark) {
    char path[64], text[1024];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    FILE* f = std::fopen(path, "re");
    if (!f) return false;
    size_t n = std::fread(text, 1, sizeof text - 1, f);
    std::fclose(f);
    text[n] = 0;
    const char* p = std::strrchr(text, ')');  // after the command's name, which may hold anything
    unsigned long long utime = 0, stime = 0;
    if (!p || std::sscanf(p + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &utime, &stime) != 2)
        return false;
    mark = utime + stime;
    std::snprintf(path, sizeof path, "/proc/%d/io", static_cast<int>(pid));
    if ((f = std::fopen(path, "re"))) {
        unsigned long long rchar = 0, wchar = 0;
        if (std::fscanf(f, "rchar: %llu wchar: %llu", &rchar, &wchar) == 2) mark += rchar + wchar;
        std::fclose(f);
    }
    return true;
}

// Tells when a process we wait for has stalled: a stop was asked for and it
// has done nothing for stallTime.
// /proc is read only once a wait has begun, never on a write that goes
// straight through.
class StallWatch {
public:
    explicit StallWatch(pid_t pid) : pid(pid) {}
    void progressed() { since = Clock::now(); }
    bool stalled() {
        unsigned long long now = 0;
        if (readActivity(pid, now)) {
            if (known && now != mark) since = Clock::now();
            mark = now;
            known = true;
        }
        return stopSignal() && Clock::now() - since >= stallTime;
    }

private:
    pid_t pid;
    bool known = false;
    unsigned long long mark = 0;
    Clock::time_point since = Clock::now();
};

// Bytes written to a pipe that its reader has not read yet.
int unread(int fd) {
    int n = 0;
    return fd >= 0 && ioctl(fd, FIONREAD, &n) == 0 ? n : 0;
}

std::string describe(int status) {
    if (WIFSIGNALED(status)) return std::string("ffmpeg was stopped (") + strsignal(WTERMSIG(status)) + ")";
    return "ffmpeg failed with status " + std::to_string(WEXITSTATUS(status));
}

void closeAtomic(std::atomic<int>& fd) {
    int old = fd.exchange(-1);
    if (old >= 0) close(old);
}
}

bool EncoderProcess::start(std::vector<std::string> args, int output) {
    stop();
    lost = stalled = false;
    reaped = false;
    int pictureRead = -1, pictureWrite = -1, soundRead = -1, soundWrite = -1;
    // A copy above the child's numbers: the output may itself be descriptor 3 or 4.
    int outputCopy = output >= 0 ? fcntl(output, F_DUPFD_CLOEXEC, 10) : -1;
    log = memfd_create("ffmpeg-stderr", MFD_CLOEXEC);
    bool ok = log >= 0 && (output < 0 || outputCopy >= 0) && setCloexecHigh(log) &&
              makePipe(pictureRead, pictureWrite) && makePipe(soundRead, soundWrite) &&
              spawn(args, pictureRead, log, soundRead, outputCopy, pid);
    const int saved = errno;
    if (pictureRead >= 0) close(pictureRead);
    if (soundRead >= 0) close(soundRead);
    if (outputCopy >= 0) close(outputCopy);
    if (!ok) {
        if (pictureWrite >= 0) close(pictureWrite);
        if (soundWrite >= 0) close(soundWrite);
        if (log >= 0) close(log);
        log = -1;
        pid = -1;
        errno = saved;
        return false;
    }
    pictureInput = pictureWrite;
    soundInput = soundWrite;
    watchChildProcess(pid);
    return true;
}

bool EncoderProcess::send(std::atomic<int>& input, const void* data, size_t bytes) {
    const int fd = input.load();
    if (fd < 0 || lost) return false;
    const char* p = static_cast<const char*>(data);
    StallWatch watch(pid);
    while (bytes) {
        ssize_t n = write(fd, p, bytes);
        if (n > 0) {
            p += n;
            bytes -= static_cast<size_t>(n);
            watch.progressed();
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            pollfd waitFor{fd, POLLOUT, 0};
            poll(&waitFor, 1, pollMilliseconds);
            if (!watch.stalled()) continue;
            stalled = true;
        }
        lost = true;  // EPIPE: it ended; or it stalled
        return false;
    }
    return true;
}

bool EncoderProcess::exited(int& status) {
    if (reaped) {
        status = exitStatus;
        return true;
    }
    if (pid <= 0 || waitpid(pid, &exitStatus, WNOHANG) != pid) return false;
    reaped = true;
    forgetChildProcess(pid);
    status = exitStatus;
    return true;
}

bool EncoderProcess::finish(std::string& why) {
    if (pid <= 0) {
        why = "ffmpeg did not run";
        return false;
    }
    int status = 0;
    // Every byte is taken before the inputs end: an encoder that exits with
    // bytes unread, or before it saw the end, did not take every frame,
    // whatever its status says.
    bool early = false;
    StallWatch watch(pid);
    while (!lost && !stalled) {
        if (exited(status)) {
            early = true;
            break;
        }
        if (unread(pictureInput) == 0 && unread(soundInput) == 0) break;
        if (watch.stalled()) stalled = true;
        else sleepBriefly();
    }
    closeAtomic(pictureInput);
    closeAtomic(soundInput);
    while (!stalled && !exited(status)) {
        if (watch.stalled()) stalled = true;
        else sleepBriefly();
    }
    if (stalled) {
        stop();
        why = "ffmpeg stopped working after the stop signal; it was ended";
        return false;
    }
    const bool clean = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    std::string said = complaint();
    if (!clean)
        why = said.empty() ? describe(status) : said;
    else if (lost || early)
        why = said.empty() ? "ffmpeg ended before it took every frame" : said;
    if (log >= 0) close(log);
    log = -1;
    pid = -1;
    return clean && !lost && !early;
}

void EncoderProcess::stop() {
    closeAtomic(pictureInput);
    closeAtomic(soundInput);
    if (pid > 0 && !reaped) {
        kill(pid, SIGKILL);
        // Killed, it is gone at once unless the kernel holds it in a device's
        // wait (a hung network disk): then it is left, never waited for.
        int status = 0;
        for (int i = 0; i < 20 && !exited(status); ++i) sleepBriefly();
        if (!reaped) forgetChildProcess(pid);
    }
    if (log >= 0) close(log);
    log = -1;
    pid = -1;
    reaped = false;
}

std::string EncoderProcess::complaint() const {
    // The last line ffmpeg wrote on its stderr.
    if (log < 0) return "";
    char buf[4096];
    off_t end = lseek(log, 0, SEEK_END);
    off_t from = end > static_cast<off_t>(sizeof buf - 1) ? end - static_cast<off_t>(sizeof buf - 1) : 0;
    ssize_t n = pread(log, buf, sizeof buf - 1, from);
    if (n <= 0) return "";
    std::string text(buf, static_cast<size_t>(n));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    size_t nl = text.find_last_of('\n');
    return nl == std::string::npos ? text : text.substr(nl + 1);
}

bool EncoderProcess::runs(std::vector<std::string> args, bool& found) {
    pid_t child;
    found = spawn(args, -1, -1, -1, -1, child) || errno != ENOENT;
    if (!found) return false;
    watchChildProcess(child);
    StallWatch watch(child);
    int status = 0;
    bool done = false;
    while (!(done = waitpid(child, &status, WNOHANG) == child)) {
        if (watch.stalled()) break;
        sleepBriefly();
    }
    if (!done) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    forgetChildProcess(child);
    return done && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
