#include "platform/frame_sinks.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/files.h"
#include "platform/frame_clock.h"
#include "platform/png.h"
#include "platform/run_options.h"
#include "platform/vga.h"

extern "C" char** environ;

namespace {
bool pngWanted = false;

// The video encoder: ffmpeg reading raw RGB frames on a pipe. It is started
// with an argument vector, never through a shell, so a file name is only a name.
pid_t encoder = -1;
int encoderInput = -1;
std::string videoTemp;
std::vector<uint8_t> rgbFrame;
int videoWidth = 0, videoHeight = 0;

bool runProgram(std::vector<std::string> args, int* stdinPipe, pid_t* pidOut) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int fds[2] = {-1, -1};
    if (stdinPipe && pipe(fds) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdinPipe) {
        posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
        posix_spawn_file_actions_addclose(&actions, fds[1]);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
    }
    // ffmpeg's own chatter goes to /dev/null; its exit status tells success.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (stdinPipe) close(fds[0]);
    if (rc != 0) {
        if (stdinPipe) close(fds[1]);
        return false;
    }
    if (stdinPipe) *stdinPipe = fds[1];
    *pidOut = pid;
    return true;
}

bool waitProgram(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool ffmpegAvailable() {
    pid_t pid;
    if (!runProgram({"ffmpeg", "-hide_banner", "-version"}, nullptr, &pid)) return false;
    return waitProgram(pid);
}

std::string frameRate() {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%u/%u", dotClockHz, dotsPerFrame);  // 70.086 Hz exactly
    return buf;
}
}

bool openFrameSinks() {
    pngWanted = !runOptions.pngDir.empty();
    if (pngWanted && !makeDirectories(runOptions.pngDir)) {
        std::fprintf(stderr, "morvik: --png: cannot create the folder %s\n", runOptions.pngDir.c_str());
        return false;
    }
    if (!runOptions.videoFile.empty()) {
        if (!ffmpegAvailable()) {
            std::fprintf(stderr, "morvik: --video needs ffmpeg on PATH (Debian package ffmpeg)\n");
            return false;
        }
        std::signal(SIGPIPE, SIG_IGN);  // a dying encoder must not kill the show
        videoWidth = screenWidthPixels * runOptions.scale;
        videoHeight = 240 * runOptions.scale;  // 4:3, each pixel 1.2 times as tall as wide
        rgbFrame.resize(static_cast<size_t>(videoWidth) * videoHeight * 3);
        videoTemp = runOptions.videoFile + ".video.mkv";
        char size[32];
        std::snprintf(size, sizeof size, "%dx%d", videoWidth, videoHeight);
        if (!runProgram({"ffmpeg", "-y", "-loglevel", "error", "-f", "rawvideo", "-pix_fmt", "rgb24", "-s", size, "-r",
                         frameRate(), "-i", "-", "-c:v", "libx264", "-preset", "veryfast", "-crf", "16", "-pix_fmt",
                         "yuv420p", videoTemp},
                        &encoderInput, &encoder)) {
            std::fprintf(stderr, "morvik: --video: cannot start ffmpeg\n");
            return false;
        }
    }
    return true;
}

void frameSinksTake(uint32_t frame, const uint8_t* pixels, const uint8_t* palette6) {
    if (pngWanted) {
        bool wanted = (runOptions.pngEvery && frame % runOptions.pngEvery == 0) ||
                      std::find(runOptions.pngAt.begin(), runOptions.pngAt.end(), frame) != runOptions.pngAt.end();
        if (wanted) {
            char name[32];
            std::snprintf(name, sizeof name, "/frame-%05u.png", frame);
            if (!writeIndexedPng(runOptions.pngDir + name, screenWidthPixels, screenHeightPixels, pixels, screenWidthPixels, palette6,
                                 256))
                std::fprintf(stderr, "morvik: --png: cannot write %s%s\n", runOptions.pngDir.c_str(), name);
        }
    }
    if (encoderInput >= 0) {
        uint8_t rgb[256 * 3];
        for (int i = 0; i < 256 * 3; ++i) rgb[i] = static_cast<uint8_t>((palette6[i] << 2) | (palette6[i] >> 4));
        uint8_t* out = rgbFrame.data();
        for (int y = 0; y < videoHeight; ++y) {
            const uint8_t* src = pixels + (y * screenHeightPixels / videoHeight) * screenWidthPixels;
            for (int x = 0; x < videoWidth; ++x) {
                const uint8_t* c = rgb + src[x * screenWidthPixels / videoWidth] * 3;
                *out++ = c[0];
                *out++ = c[1];
                *out++ = c[2];
            }
        }
        size_t left = rgbFrame.size();
        const uint8_t* p = rgbFrame.data();
        while (left) {
            ssize_t n = write(encoderInput, p, left);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                std::fprintf(stderr, "morvik: --video: ffmpeg stopped taking frames\n");
                close(encoderInput);
                encoderInput = -1;
                break;
            }
            p += n;
            left -= static_cast<size_t>(n);
        }
    }
}

void closeFrameSinks() {
    if (encoder < 0) return;
    if (encoderInput >= 0) close(encoderInput);
    encoderInput = -1;
    bool ok = waitProgram(encoder);
    encoder = -1;
    if (!ok) {
        std::fprintf(stderr, "morvik: --video: ffmpeg failed to encode %s\n", runOptions.videoFile.c_str());
        std::remove(videoTemp.c_str());
        return;
    }
    const char* wav = audioCapturePath();
    pid_t pid;
    std::vector<std::string> mux = {"ffmpeg", "-y", "-loglevel", "error", "-i", videoTemp};
    const std::string& out = runOptions.videoFile;
    bool webm = out.size() >= 5 && out.compare(out.size() - 5, 5, ".webm") == 0;
    if (wav) mux.insert(mux.end(), {"-i", wav, "-c:a", webm ? "libopus" : "aac", "-b:a", "192k", "-shortest"});
    if (webm)
        mux.insert(mux.end(), {"-c:v", "libvpx-vp9", "-crf", "20", "-b:v", "0", out});
    else
        mux.insert(mux.end(), {"-c:v", "copy", out});
    if (!runProgram(mux, nullptr, &pid) || !waitProgram(pid))
        std::fprintf(stderr, "morvik: --video: ffmpeg failed to write %s\n", runOptions.videoFile.c_str());
    std::remove(videoTemp.c_str());
}
