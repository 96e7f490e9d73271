#include "platform/outputs/video_encoder.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/frame_rate.h"
#include "platform/outputs/files.h"
#include "platform/outputs/video_frame.h"
#include "platform/run_options.h"
#include "platform/signals.h"
#include "platform/terminal.h"

extern "C" char** environ;

namespace {
using Clock = std::chrono::steady_clock;

// --video: one ffmpeg process, started with an argument vector (never through
// a shell, so a file name is only a name) in a process group of its own (so
// the terminal's Ctrl-C reaches only morvik, which then ends the video
// properly). It reads raw RGB frames on its standard input and the sound as
// raw 16-bit stereo on descriptor 3, and writes the finished file under a
// temporary name that is renamed when the encoder succeeded.
pid_t encoder = -1;
int pictureInput = -1;                // our end of ffmpeg's stdin
std::atomic<int> soundInput{-1};      // our end of ffmpeg's descriptor 3
int encoderLog = -1;                  // ffmpeg's stderr, kept for a failure message
std::atomic<bool> encoderBroken{false};  // a write failed: ffmpeg stopped early
std::atomic<bool> videoRunning{false};  // the frame clock has started
uint64_t soundFramesSent = 0;
uint32_t framesSent = 0;
uint32_t lastFrame = 0;  // the show's number of the last frame sent (--from starts past 1)
OutputFile videoFile;

// The picture for the encoder (platform/outputs/video_frame.h).
VideoFrame videoFrame;

// The progress line (a terminal only).
bool progress = false;
uint32_t expectedFrames = 0;
Clock::time_point progressStart, progressShown;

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
    return true;
}

// Runs a program with the given descriptors as its 0, 2 and 3 (-1: /dev/null
// for 0 and 2, nothing for 3), in its own process group.
bool spawn(std::vector<std::string> args, int in, int err, int fd3, pid_t& pid) {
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
    return rc == 0;
}

// Waits for the program; true when it exited with status 0. `how` says what
// became of it otherwise.
bool waitFor(pid_t pid, std::string* how = nullptr) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return false;
    if (how && WIFSIGNALED(status)) *how = std::string("ffmpeg was stopped (") + strsignal(WTERMSIG(status)) + ")";
    if (how && WIFEXITED(status)) *how = "ffmpeg failed with status " + std::to_string(WEXITSTATUS(status));
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool ffmpegAvailable() {
    pid_t pid;
    return spawn({"ffmpeg", "-hide_banner", "-version"}, -1, -1, -1, pid) && waitFor(pid);
}

std::string frameRate() {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%u/%u", dotClockHz, dotsPerFrame);  // 70.086 Hz exactly
    return buf;
}

bool endsWith(const std::string& s, const char* tail) {
    size_t n = std::strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// The encoder's command line. H.264 for .mp4 and .mkv, VP9 for .webm; the
// settings are the README's ("Video export").
std::vector<std::string> encoderCommand(const std::string& output) {
    char size[32];
    std::snprintf(size, sizeof size, "%dx%d", videoFrame.width, videoFrame.height);
    // Both inputs are raw with every parameter given, so ffmpeg is told not to
    // probe them: probing one pipe for seconds of data while morvik waits to
    // write the other would stall both programs.
    std::vector<std::string> a = {"ffmpeg", "-hide_banner", "-nostdin", "-loglevel", "error", "-y",
                                  "-probesize", "32", "-analyzeduration", "0", "-thread_queue_size", "64",
                                  "-f", "rawvideo", "-pix_fmt", "yuv420p", "-s", size, "-framerate", frameRate(),
                                  "-i", "pipe:0",
                                  "-probesize", "32", "-analyzeduration", "0", "-thread_queue_size", "1024",
                                  "-f", "s16le", "-ar", "44100", "-ac", "2", "-i", "pipe:3",
                                  "-map", "0:v", "-map", "1:a"};
    // The frames are BT.709 limited range (video_frame.h), and say so.
    a.insert(a.end(), {"-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709",
                       "-color_range", "tv"});
    const std::string& name = runOptions.videoFile;
    if (endsWith(name, ".webm")) {
        a.insert(a.end(), {"-c:v", "libvpx-vp9", "-deadline", "realtime", "-cpu-used", "8", "-row-mt", "1",
                           "-crf", "20", "-b:v", "0", "-pix_fmt", "yuv420p", "-c:a", "libopus", "-b:a", "192k",
                           "-f", "webm"});
    } else {
        // superfast with x264's macroblock tree kept on: half the time of
        // veryfast for the same quality within 0.3 dB (the flat, blocky
        // pictures gain most from it); tuned for animation.
        a.insert(a.end(), {"-c:v", "libx264", "-preset", "superfast", "-tune", "animation", "-x264-params",
                           "mbtree=1:rc-lookahead=10", "-crf", "16", "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a",
                           "192k"});
        if (endsWith(name, ".mkv"))
            a.insert(a.end(), {"-f", "matroska"});
        else
            a.insert(a.end(), {"-movflags", "+faststart", "-f", "mp4"});
    }
    a.insert(a.end(), {"-shortest", output});
    return a;
}

// The last line ffmpeg wrote on its stderr, for a failure message.
std::string encoderComplaint() {
    if (encoderLog < 0) return "";
    char buf[4096];
    off_t end = lseek(encoderLog, 0, SEEK_END);
    off_t from = end > static_cast<off_t>(sizeof buf - 1) ? end - static_cast<off_t>(sizeof buf - 1) : 0;
    ssize_t n = pread(encoderLog, buf, sizeof buf - 1, from);
    if (n <= 0) return "";
    std::string text(buf, static_cast<size_t>(n));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    size_t nl = text.find_last_of('\n');
    return nl == std::string::npos ? text : text.substr(nl + 1);
}

bool sendAll(int fd, const void* data, size_t bytes) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    while (bytes) {
        ssize_t n = write(fd, p, bytes);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        bytes -= static_cast<size_t>(n);
    }
    return true;
}

void stopFeeding() {
    encoderBroken = true;
    if (pictureInput >= 0) close(pictureInput);
    pictureInput = -1;
}

void showProgress(bool last) {
    const Clock::time_point now = Clock::now();
    if (!last && now - progressShown < std::chrono::milliseconds(250)) return;
    progressShown = now;
    const double wall = std::chrono::duration<double>(now - progressStart).count();
    const double shown = framesSent * static_cast<double>(dotsPerFrame) / dotClockHz;
    char line[160];
    int n;
    // With music the length is an estimate, a few frames short or long.
    if (lastFrame > expectedFrames && expectedFrames) expectedFrames = lastFrame;
    if (expectedFrames)
        n = std::snprintf(line, sizeof line, "\r--video: frame %u of %u (%u%%), %.1fx real time\033[K", lastFrame,
                          expectedFrames, static_cast<unsigned>(uint64_t{lastFrame} * 100 / expectedFrames),
                          wall > 0 ? shown / wall : 0.0);
    else
        n = std::snprintf(line, sizeof line, "\r--video: frame %u, %.1fx real time\033[K", lastFrame,
                          wall > 0 ? shown / wall : 0.0);
    if (last && n < static_cast<int>(sizeof line) - 1) line[n++] = '\n';
    (void)!write(STDERR_FILENO, line, static_cast<size_t>(n));
}

}

bool videoEncoderOpen() {
    const std::string& name = runOptions.videoFile;
    if (!ffmpegAvailable()) {
        std::fprintf(stderr, "morvik: --video needs ffmpeg, which was not found on PATH (Debian package ffmpeg)\n");
        return false;
    }
    if (!videoFile.open(name)) {
        std::fprintf(stderr, "morvik: --video: cannot write %s (%s)\n", name.c_str(), videoFile.errorText());
        return false;
    }
    videoFile.releaseDescriptor();  // ffmpeg writes the temporary file by name
    initVideoFrame(videoFrame, runOptions.scale);
    int pictureRead = -1, soundRead = -1, soundWrite = -1;
    encoderLog = memfd_create("ffmpeg-stderr", MFD_CLOEXEC);
    if (!makePipe(pictureRead, pictureInput) || !makePipe(soundRead, soundWrite) || encoderLog < 0 ||
        !setCloexecHigh(encoderLog) ||
        !spawn(encoderCommand(videoFile.writingPath()), pictureRead, encoderLog, soundRead, encoder)) {
        std::fprintf(stderr, "morvik: --video: cannot start ffmpeg (%s)\n", std::strerror(errno));
        if (pictureRead >= 0) close(pictureRead);
        if (soundRead >= 0) close(soundRead);
        if (soundWrite >= 0) close(soundWrite);
        videoFile.discard();
        return false;
    }
    close(pictureRead);
    close(soundRead);
    soundInput.store(soundWrite);
    watchChildProcess(encoder);
    progress = errorStreamIsTerminal();
    return true;
}

bool videoEncoderClose() {
    if (encoder < 0) return true;
    // A video as long as the frames taken: the sound track is padded with
    // silence where the run made less (a desktop run's device stops early).
    const uint64_t soundWanted = samplesAtFrame(framesSent);
    int fd = soundInput.load();
    if (fd >= 0 && !encoderBroken) {
        static const int16_t silence[2 * 1024] = {};
        while (soundFramesSent < soundWanted) {
            uint64_t n = std::min<uint64_t>(1024, soundWanted - soundFramesSent);
            if (!sendAll(fd, silence, n * 4)) break;
            soundFramesSent += n;
        }
    }
    if (fd >= 0) close(fd);
    soundInput.store(-1);
    if (pictureInput >= 0) close(pictureInput);
    pictureInput = -1;
    std::string how;
    const bool encoded = waitFor(encoder, &how);
    watchChildProcess(-1);
    encoder = -1;
    if (progress) showProgress(true);
    bool ok = encoded && framesSent > 0;
    if (ok && !videoFile.commit()) {
        reportLostOutput("--video: cannot put " + runOptions.videoFile + " in place (" + videoFile.errorText() + ")");
        ok = false;
    } else if (!ok) {
        std::string why = encoderComplaint();
        if (why.empty()) why = framesSent ? how : "no frame was shown";
        reportLostOutput("--video: " + runOptions.videoFile + " is not written: " + why);
        videoFile.discard();
    }
    close(encoderLog);
    encoderLog = -1;
    return ok;
}

void videoEncoderExpect(uint32_t frames) { expectedFrames = frames; }

void videoEncoderStart() {
    if (encoder >= 0) {
        progressStart = progressShown = Clock::now();
        videoRunning.store(true);
    }
}

void videoEncoderTakeSound(const int16_t* frames, uint32_t count) {
    if (!videoRunning.load()) return;  // sound before the first frame is not the video's
    int fd = soundInput.load();
    if (fd < 0 || encoderBroken) return;
    // Little-endian on the pipe, as ffmpeg's s16le reads it, whatever the host.
    static std::vector<uint8_t> bytes;
    bytes.resize(static_cast<size_t>(count) * 4);
    for (uint32_t i = 0; i < 2 * count; ++i) {
        const uint16_t v = static_cast<uint16_t>(frames[i]);
        bytes[2 * i] = static_cast<uint8_t>(v);
        bytes[2 * i + 1] = static_cast<uint8_t>(v >> 8);
    }
    if (sendAll(fd, bytes.data(), bytes.size()))
        soundFramesSent += count;
    else
        encoderBroken = true;
}

void videoEncoderTake(uint32_t frame, const uint8_t* pixels, const uint8_t* palette6) {
    if (pictureInput >= 0 && !encoderBroken) {
        fillVideoFrame(videoFrame, pixels, palette6);
        if (sendAll(pictureInput, videoFrame.planes.data(), videoFrame.planes.size()))
            ++framesSent, lastFrame = frame;
        else
            stopFeeding();  // ffmpeg stopped taking frames; videoEncoderClose says why
        if (progress) showProgress(false);
    }
}
