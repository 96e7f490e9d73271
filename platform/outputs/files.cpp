#include "platform/outputs/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <system_error>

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

// True when `path` is a name in /dev or /proc (after resolving its folder):
// the system's own links there name open streams, never files to replace.
bool inSystemFolder(const std::string& path) {
    std::error_code ec;
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (folder.empty()) folder = ".";
    const std::string real = std::filesystem::canonical(folder, ec).string();
    if (ec) return false;
    for (const char* root : {"/dev", "/proc"})
        if (real == root || real.starts_with(std::string(root) + "/")) return true;
    return false;
}

bool writeAll(int fd, const char* p, size_t n, int& err) {
    while (n) {
        ssize_t k = ::write(fd, p, n);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) {
            err = k < 0 ? errno : EIO;
            return false;
        }
        p += k;
        n -= static_cast<size_t>(k);
    }
    return true;
}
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

const char* OutputFile::errorText() const { return std::strerror(error ? error : EIO); }

bool OutputFile::open(const std::string& path) {
    discard();
    error = 0;
    released = false;
    finalPath = path;
    buffer.clear();
    struct stat st {};
    mode_t keepMode = 0;
    inPlace = false;
    if (lstat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return fail(EISDIR);
        if (S_ISLNK(st.st_mode)) {
            // A link to a device or a pipe is a way of naming that stream; a link
            // to anything else is replaced.
            struct stat target {};
            if (stat(path.c_str(), &target) == 0 && !S_ISDIR(target.st_mode) &&
                (!S_ISREG(target.st_mode) || inSystemFolder(path)))
                inPlace = true;
        } else if (!S_ISREG(st.st_mode)) {
            inPlace = true;
        } else {
            keepMode = st.st_mode & 07777;  // a replaced file keeps its permissions
        }
    }
    if (inPlace) {
        tempPath = path;
        fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        return fd >= 0 || fail(errno);
    }
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        tempPath = temporaryName(path);
        fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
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

bool OutputFile::flush() {
    if (fd < 0 || error) return false;
    if (!buffer.empty() && !writeAll(fd, buffer.data(), buffer.size(), error)) return false;
    buffer.clear();
    return true;
}

bool OutputFile::write(const void* data, size_t bytes) {
    if (fd < 0 || error) return false;
    if (buffer.size() + bytes > bufferBytes && !flush()) return false;
    if (bytes >= bufferBytes) return writeAll(fd, static_cast<const char*>(data), bytes, error);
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
