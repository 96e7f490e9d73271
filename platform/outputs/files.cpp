#include "platform/outputs/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <system_error>

#include "platform/stop_request.h"

#include "platform/console.h"

namespace {
constexpr size_t bufferBytes = 256 * 1024;  // bytes gathered before one write(2)

// The registry of temporary files, readable from a signal handler: fixed
// slots, each claimed, then given its path, then marked ready.
constexpr int registrySlots = 32;
constexpr int slotFree = 0, slotClaimed = 1, slotReady = 2;
char registryPaths[registrySlots][PATH_MAX];
std::atomic<int> registryState[registrySlots];

std::atomic<unsigned> temporaryCounter{0};

// ".NAME.PID-N.part" in the folder of `path`. Long names are shortened so the
// temporary name stays within the file system's limit.
std::string temporaryName(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    if (base.size() > 200) base.resize(200);
    return dir + "." + base + "." + std::to_string(getpid()) + "-" + std::to_string(temporaryCounter++) + ".part";
}

std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// True when `path` is a descriptor's link in /proc (/proc/PID/fd/N, reached
// also as /dev/fd/N or /dev/stdout): it names an open stream, which may be a
// regular file (`--wav /dev/stdout > song.wav`), not a file to replace.
bool isDescriptorLink(const std::string& path) {
    std::error_code ec;
    const std::string folder = std::filesystem::canonical(folderOf(path), ec).string();
    if (ec || !folder.starts_with("/proc/") || !folder.ends_with("/fd")) return false;
    // /proc/PID/fd or /proc/PID/task/TID/fd
    const std::string middle = folder.substr(6, folder.size() - 9);
    size_t digits = middle.find_first_not_of("0123456789");
    if (digits == 0) return false;
    if (digits == std::string::npos) return true;
    const std::string task = middle.substr(digits);
    return task.starts_with("/task/") && task.size() > 6 &&
           task.find_first_not_of("0123456789", 6) == std::string::npos;
}

// How an output name is written.
enum class Place {
    newFile,     // under a temporary name, renamed over the name when whole
    device,      // a device, FIFO or socket: in place, opened without following a link
    descriptor,  // a descriptor's link in /proc: in place, through the link
    directory,   // a folder: not writable as a file
};

// Follows the links at `path` as far as they may be followed: those of root
// and of this user, never another user's (one planted in /dev/shm or /tmp
// would aim our write at a file of that user's choosing). `target` receives
// the name to open in place; `keepMode` a replaced file's permissions.
Place examine(const std::string& path, std::string& target, mode_t& keepMode) {
    std::string p = path;
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st {};
        if (lstat(p.c_str(), &st) != 0) return Place::newFile;  // nothing there, or a dangling link to replace
        if (S_ISLNK(st.st_mode)) {
            if (st.st_uid != 0 && st.st_uid != geteuid()) return Place::newFile;
            if (isDescriptorLink(p)) {
                target = p;
                return Place::descriptor;
            }
            char link[PATH_MAX];
            const ssize_t n = readlink(p.c_str(), link, sizeof link - 1);
            if (n <= 0) return Place::newFile;
            link[n] = 0;
            p = link[0] == '/' ? std::string(link) : folderOf(p) + "/" + link;
            continue;
        }
        if (S_ISDIR(st.st_mode)) return hop == 0 ? Place::directory : Place::newFile;  // a link to a folder is replaced
        if (S_ISREG(st.st_mode)) {
            if (hop == 0) keepMode = st.st_mode & 07777;  // a replaced file keeps its permissions
            return Place::newFile;  // a link to a file is replaced, the file left alone
        }
        target = p;
        return Place::device;
    }
    return Place::newFile;
}

// Choice: a FIFO's reader is given 5 s to come (started just before or after
// morvik), then the output fails rather than waiting forever.
constexpr auto readerWait = std::chrono::seconds(5);
constexpr auto stuckAfterStop = std::chrono::seconds(1);  // a stream that takes nothing after a stop

void sleepBriefly() {
    timespec t{0, 50 * 1000000L};  // a signal cuts it short
    nanosleep(&t, nullptr);
}

// Removes what an earlier run into `folder` left when it was killed: the
// temporary files (".NAME.PID-N.part") of processes that no longer exist.
// Each folder is looked at once per run. Another user's are only named.
void removeStaleTemporaryFiles(const std::string& folder) {
    static std::mutex lock;
    static std::set<std::string> seen;
    std::error_code ec;
    const std::string key = std::filesystem::weakly_canonical(folder, ec).string();
    {
        std::lock_guard<std::mutex> hold(lock);
        if (!seen.insert(ec ? folder : key).second) return;
    }
    DIR* d = opendir(folder.c_str());
    if (!d) return;
    while (dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name.size() < 9 || name[0] != '.' || !name.ends_with(".part")) continue;
        const size_t dot = name.rfind('.', name.size() - 6);
        const size_t dash = name.find('-', dot == std::string::npos ? 0 : dot);
        if (dot == std::string::npos || dot == 0 || dash == std::string::npos) continue;
        const std::string pid = name.substr(dot + 1, dash - dot - 1);
        const std::string count = name.substr(dash + 1, name.size() - 5 - dash - 1);
        if (pid.empty() || pid.size() > 9 || count.empty() || pid.find_first_not_of("0123456789") != std::string::npos ||
            count.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const pid_t writer = static_cast<pid_t>(std::stol(pid));
        if (writer <= 0 || writer == getpid() || kill(writer, 0) == 0 || errno != ESRCH) continue;
        const std::string path = folder + "/" + name;
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (st.st_uid == geteuid() && unlink(path.c_str()) == 0)
            std::fprintf(stderr, "morvik: removed %s, left unfinished by a run that was killed\n", path.c_str());
        else
            std::fprintf(stderr, "morvik: %s was left unfinished by a run that was killed (not removed: another "
                                 "user's)\n", path.c_str());
    }
    closedir(d);
}
}

const char* sharedFolderProblem(const std::string& folder) {
    struct stat st {};
    if (stat(folder.c_str(), &st) == 0 && (st.st_mode & S_IWOTH) && !(st.st_mode & S_ISVTX))
        return "its folder is writable by every user without the sticky bit, so anyone could swap the file";
    return nullptr;
}

int registerTemporaryFile(const std::string& path) {
    if (path.size() >= PATH_MAX) return -1;
    for (int i = 0; i < registrySlots; ++i) {
        int expected = slotFree;
        if (!registryState[i].compare_exchange_strong(expected, slotClaimed)) continue;
        std::memcpy(registryPaths[i], path.c_str(), path.size() + 1);
        registryState[i].store(slotReady);  // only now may a handler read the name
        return i;
    }
    return -1;  // more than 32 at once: not removable by a handler, still removed normally
}

void forgetTemporaryFile(int slot) {
    if (slot < 0 || slot >= registrySlots) return;
    registryState[slot].store(slotFree);
}

void removeTemporaryFiles() {
    for (int i = 0; i < registrySlots; ++i)
        if (registryState[i].load() == slotReady) unlink(registryPaths[i]);
}

bool OutputFile::fail(int err) {
    if (!error) error = err ? err : EIO;
    return false;
}

const char* OutputFile::errorText() const { return reason ? reason : std::strerror(error ? error : EIO); }

bool OutputFile::openInPlace(const std::string& target, bool throughLink) {
    // A FIFO without a reader would block the open: the reader is waited for
    // a few seconds (a stop signal ends the wait), then the output fails.
    const auto start = std::chrono::steady_clock::now();
    bool said = false;
    while (true) {
        fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK | (throughLink ? O_TRUNC : O_NOFOLLOW));
        if (fd >= 0 || errno != ENXIO) break;
        struct stat st {};
        if (stat(target.c_str(), &st) != 0 || !S_ISFIFO(st.st_mode)) break;
        if (!said)
            std::fprintf(stderr, "morvik: waiting up to %d s for a program to read the FIFO %s\n",
                         static_cast<int>(readerWait.count()), finalPath.c_str());
        said = true;
        if (stopSignal() || std::chrono::steady_clock::now() - start >= readerWait) {
            reason = "no program reads this FIFO";
            errno = ENXIO;
            break;
        }
        sleepBriefly();
    }
    if (fd < 0) return fail(errno);
    struct stat st {};
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode) || (!throughLink && S_ISREG(st.st_mode))) {
        // Changed between the look and the open (a file swapped in): not ours to write.
        ::close(fd);
        fd = -1;
        return fail(S_ISDIR(st.st_mode) ? EISDIR : EEXIST);
    }
    if (throughLink) {
        // This process's own descriptor, open for reading only: a standard
        // stream that was closed and holds /dev/null (keepStandardStreamsOpen),
        // which must fail as a closed stream does.
        std::error_code ec;
        const std::string real = std::filesystem::canonical(folderOf(target), ec).string();
        const std::string own = "/proc/" + std::to_string(getpid()) + "/fd";
        if (!ec && real == own) {
            const int number = std::atoi(target.substr(target.rfind('/') + 1).c_str());
            const int flags = fcntl(number, F_GETFL);
            if (flags >= 0 && (flags & O_ACCMODE) == O_RDONLY) {
                ::close(fd);
                fd = -1;
                return fail(EBADF);
            }
        }
    }
    return true;
}

bool OutputFile::open(const std::string& path) {
    discard();
    error = 0;
    reason = nullptr;
    released = false;
    finalPath = path;
    buffer.clear();
    // Taken now, whole: a buffer that grew during the show could be what a
    // memory limit denies mid-run.
    buffer.reserve(bufferBytes);
    inPlace = false;
    const size_t slash = path.rfind('/');
    const std::string folder = folderOf(path);
    const long nameMax = pathconf(folder.c_str(), _PC_NAME_MAX);
    if (path.size() - (slash == std::string::npos ? 0 : slash + 1) > static_cast<size_t>(nameMax > 0 ? nameMax : NAME_MAX))
        return fail(ENAMETOOLONG);  // known now, not at the rename after the whole run
    std::string target;
    mode_t keepMode = 0;
    const Place place = examine(path, target, keepMode);
    if (place == Place::directory) return fail(EISDIR);
    if (place != Place::newFile) {
        inPlace = true;
        tempPath = path;
        return openInPlace(target, place == Place::descriptor);
    }
    if (const char* problem = sharedFolderProblem(folder)) {
        reason = problem;
        return fail(EPERM);
    }
    removeStaleTemporaryFiles(folder);
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        tempPath = temporaryName(path);
        fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        fail(errno);
        tempPath.clear();
        return false;
    }
    slot = registerTemporaryFile(tempPath);
    if (keepMode) fchmod(fd, keepMode);
    return true;
}

bool OutputFile::writeAll(const char* p, size_t n) {
    // In place the descriptor is non-blocking: a reader that takes nothing is
    // waited for in poll, which a stop signal interrupts; after a stop the
    // stream gets a second more, then the output is given up.
    std::chrono::steady_clock::time_point stoppedAt{};
    while (n) {
        ssize_t k = ::write(fd, p, n);
        if (k > 0) {
            p += k;
            n -= static_cast<size_t>(k);
            stoppedAt = {};
            continue;
        }
        if (k < 0 && errno == EINTR) continue;
        if (k < 0 && errno == EAGAIN) {
            pollfd w{fd, POLLOUT, 0};
            poll(&w, 1, 50);
            if (stopSignal()) {
                const auto now = std::chrono::steady_clock::now();
                if (stoppedAt == std::chrono::steady_clock::time_point{}) stoppedAt = now;
                if (now - stoppedAt >= stuckAfterStop) {
                    reason = "nothing read it after the stop signal";
                    return fail(EAGAIN);
                }
            }
            continue;
        }
        return fail(k < 0 ? errno : EIO);
    }
    return true;
}

bool OutputFile::flush() {
    if (fd < 0 || error) return false;
    if (!buffer.empty() && !writeAll(buffer.data(), buffer.size())) return false;
    buffer.clear();
    return true;
}

bool OutputFile::write(const void* data, size_t bytes) {
    if (fd < 0 || error) return false;
    if (buffer.size() + bytes > bufferBytes && !flush()) return false;
    if (bytes >= bufferBytes) return writeAll(static_cast<const char*>(data), bytes);
    buffer.append(static_cast<const char*>(data), bytes);
    return true;
}

bool OutputFile::writeAt(uint64_t offset, const void* data, size_t bytes) {
    if (!flush()) return false;
    const char* p = static_cast<const char*>(data);
    while (bytes) {
        ssize_t k = pwrite(fd, p, bytes, static_cast<off_t>(offset));
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) return fail(k < 0 ? errno : EIO);
        p += k;
        offset += static_cast<uint64_t>(k);
        bytes -= static_cast<size_t>(k);
    }
    return true;
}

bool OutputFile::canRewrite() const { return fd >= 0 && (!inPlace || lseek(fd, 0, SEEK_CUR) >= 0); }

void OutputFile::releaseDescriptor() {
    flush();
    if (fd >= 0) ::close(fd);
    fd = -1;
    released = true;
}

bool OutputFile::commit() {
    if (fd < 0 && !released) return fail(EBADF);
    flush();
    if (fd >= 0 && ::close(fd) != 0) fail(errno);
    fd = -1;
    released = false;
    if (!inPlace && !error && std::rename(tempPath.c_str(), finalPath.c_str()) != 0) fail(errno);
    if (!inPlace && error) unlink(tempPath.c_str());
    forgetTemporaryFile(slot);
    slot = -1;
    return !error;
}

void OutputFile::discard() {
    if (fd >= 0) ::close(fd);
    if ((fd >= 0 || released) && !inPlace) unlink(tempPath.c_str());
    fd = -1;
    released = false;
    buffer.clear();
    forgetTemporaryFile(slot);
    slot = -1;
}

bool writeWholeFile(const std::string& path, const void* data, size_t bytes, std::string* why) {
    OutputFile f;
    bool ok = f.open(path) && f.write(data, bytes) && f.commit();
    if (!ok && why) *why = f.errorText();
    return ok;
}

bool makeDirectories(const std::string& path) {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    return std::filesystem::is_directory(path, ec);
}

void keepStandardStreamsOpen() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
        // The lowest free number is fd itself, since those below it are open.
        // Opened the other way round, so the stream still acts closed: writing
        // stdout fails with EBADF (and `--version >&-` says so), reading stdin too.
        const int null = ::open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
        if (null >= 0 && null != fd) ::close(null);
    }
}

bool namesStandardOutput(const std::string& path) {
    struct stat named {}, out {};
    // A device (a terminal, /dev/null) mixes or drops whatever reaches it anyway.
    return stat(path.c_str(), &named) == 0 && fstat(STDOUT_FILENO, &out) == 0 && !S_ISCHR(out.st_mode) &&
           named.st_dev == out.st_dev && named.st_ino == out.st_ino;
}

namespace {
std::atomic<bool> outputLost{false};
}

void reportLostOutput(const std::string& message) {
    outputLost = true;
    // On a terminal the console's line (or a progress line) may be open: start a new one.
    std::string line = (isatty(STDERR_FILENO) ? "\nmorvik: " : "morvik: ") + message + "\n";
    (void)!::write(STDERR_FILENO, line.data(), line.size());
}

bool anyOutputLost() { return outputLost; }

void reportWrittenFile(const std::string& path, const std::string& note) {
    std::error_code ec;
    std::filesystem::path full = std::filesystem::absolute(path, ec);
    consoleBreakLine();  // the console's line (", done.") may still be open
    std::string line = "morvik: wrote " + (ec ? path : full.lexically_normal().string()) + " (" + note + ")\n";
    (void)!::write(STDERR_FILENO, line.data(), line.size());
}
