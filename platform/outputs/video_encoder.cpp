#include "platform/outputs/video_encoder.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/frame_rate.h"
#include "platform/run_options.h"
#include "platform/terminal.h"

namespace {
using Clock = std::chrono::steady_clock;

std::string frameRate() {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%u/%u", dotClockHz, dotsPerFrame);  // 70.086 Hz exactly
    return buf;
}

bool endsWith(const std::string& s, const char* tail) {
    size_t n = std::strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}
}

// H.264 for .mp4 and .mkv, VP9 for .webm; the settings are the README's
// ("Video export"). Both inputs are pipes (pipe:0 and pipe:3) and the output
// is named with the file: prefix (or is pipe:4), so that no file name is read
// as a protocol ("pipe:", "http:", "concat:" in a folder's name).
std::vector<std::string> VideoEncoder::command(const std::string& output, const std::string& name, int width,
                                               int height, bool stream) {
    char size[32];
    std::snprintf(size, sizeof size, "%dx%d", width, height);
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
        else if (stream)
            // Choice: a pipe or FIFO cannot be sought back to, so the MP4 is
            // written in fragments, each playable as it arrives.
            a.insert(a.end(), {"-movflags", "+frag_keyframe+empty_moov+default_base_moof", "-f", "mp4"});
        else
            a.insert(a.end(), {"-movflags", "+faststart", "-f", "mp4"});
    }
    a.insert(a.end(), {"-shortest", output});
    return a;
}

bool VideoEncoder::open(const std::string& name, int scale, const char* optionName) {
    option = optionName;
    framesSent = lastFrame = 0;
    soundFramesSent = 0;
    bool found = false;
    if (!EncoderProcess::runs({"ffmpeg", "-hide_banner", "-version"}, found)) {
        if (found)
            std::fprintf(stderr, "morvik: %s: ffmpeg was found but does not run ('ffmpeg -version' failed)\n",
                         option.c_str());
        else
            std::fprintf(stderr, "morvik: %s needs ffmpeg, which was not found on PATH (Debian package ffmpeg)\n",
                         option.c_str());
        return false;
    }
    if (!file.open(name)) {
        std::fprintf(stderr, "morvik: %s: cannot write %s (%s)\n", option.c_str(), name.c_str(), file.errorText());
        return false;
    }
    initVideoFrame(picture, scale);
    // A device, pipe or FIFO is handed to ffmpeg open, as its descriptor 4;
    // a file is written by ffmpeg under the temporary name.
    const bool stream = file.writesInPlace();
    // ffmpeg writes in the ordinary way, blocking (ours is non-blocking, files.h).
    if (stream) fcntl(file.descriptor(), F_SETFL, fcntl(file.descriptor(), F_GETFL) & ~O_NONBLOCK);
    const std::string output = stream ? "pipe:4" : "file:" + file.writingPath();
    const bool started =
        encoder.start(command(output, name, picture.width, picture.height, stream), stream ? file.descriptor() : -1);
    const int why = errno;
    file.releaseDescriptor();
    if (!started) {
        std::fprintf(stderr, "morvik: %s: cannot start ffmpeg (%s)\n", option.c_str(), std::strerror(why));
        file.discard();
        return false;
    }
    return true;
}

void VideoEncoder::take(uint32_t frame, const uint8_t* pixels, const uint8_t* palette6) {
    if (!encoder.running() || encoder.broken()) return;
    fillVideoFrame(picture, pixels, palette6);
    // When ffmpeg stops taking frames, close says why.
    if (encoder.sendPicture(picture.planes.data(), picture.planes.size())) ++framesSent, lastFrame = frame;
}

void VideoEncoder::takeSound(const int16_t* frames, uint32_t count) {
    if (!encoder.running() || encoder.broken()) return;
    // Little-endian on the pipe, as ffmpeg's s16le reads it, whatever the host.
    soundBytes.resize(static_cast<size_t>(count) * 4);
    for (uint32_t i = 0; i < 2 * count; ++i) {
        const uint16_t v = static_cast<uint16_t>(frames[i]);
        soundBytes[2 * i] = static_cast<uint8_t>(v);
        soundBytes[2 * i + 1] = static_cast<uint8_t>(v >> 8);
    }
    if (encoder.sendSound(soundBytes.data(), soundBytes.size())) soundFramesSent += count;
}

bool VideoEncoder::close() {
    if (!encoder.running()) return true;
    // A video as long as the frames taken: the sound track is padded with
    // silence where the run made less (a desktop run's device stops early).
    const uint64_t soundWanted = samplesAtFrame(framesSent);
    static const int16_t silence[2 * 1024] = {};
    while (soundFramesSent < soundWanted && !encoder.broken()) {
        const uint64_t n = std::min<uint64_t>(1024, soundWanted - soundFramesSent);
        if (encoder.sendSound(silence, n * 4)) soundFramesSent += n;
    }
    std::string why;
    bool ok = encoder.finish(why);
    if (ok && framesSent == 0) {
        ok = false;
        why = "no frame was shown";
    }
    if (ok && !file.commit()) {
        reportLostOutput(option + ": cannot put " + file.path() + " in place (" + file.errorText() + ")");
        return false;
    }
    if (!ok) {
        reportLostOutput(option + ": " + file.path() + " is not written: " + why);
        file.discard();
    }
    return ok;
}

void VideoEncoder::abandon() {
    encoder.stop();
    file.discard();
}

namespace {
// The run's --video, and its progress line (a terminal only).
VideoEncoder theVideo;
std::atomic<bool> videoRunning{false};  // the frame clock has started
bool progress = false;
uint32_t expectedFrames = 0;
Clock::time_point progressStart, progressShown;

void showProgress(bool last) {
    const Clock::time_point now = Clock::now();
    if (!last && now - progressShown < std::chrono::milliseconds(250)) return;
    progressShown = now;
    const double wall = std::chrono::duration<double>(now - progressStart).count();
    const double shown = theVideo.framesTaken() * static_cast<double>(dotsPerFrame) / dotClockHz;
    const uint32_t lastFrame = theVideo.lastFrameTaken();
    char line[160];
    int n;
    // The length comes from a trial of the run itself (show/show_length.h);
    // should the run still go further, the line follows it.
    if (lastFrame > expectedFrames && expectedFrames) expectedFrames = lastFrame;
    if (expectedFrames) {
        // Time left at the pace so far (--from starts past frame 1: the
        // frames before it were not encoded).
        const uint32_t taken = theVideo.framesTaken(), left = expectedFrames - lastFrame;
        const double remaining = taken && !last ? wall * left / taken : 0.0;
        char eta[32] = "";
        if (!last && taken) std::snprintf(eta, sizeof eta, ", %um%02us left", static_cast<unsigned>(remaining) / 60,
                                          static_cast<unsigned>(remaining) % 60);
        n = std::snprintf(line, sizeof line, "\r--video: frame %u of %u (%u%%), %.1fx real time%s\033[K", lastFrame,
                          expectedFrames, static_cast<unsigned>(uint64_t{lastFrame} * 100 / expectedFrames),
                          wall > 0 ? shown / wall : 0.0, eta);
    } else
        n = std::snprintf(line, sizeof line, "\r--video: frame %u, %.1fx real time\033[K", lastFrame,
                          wall > 0 ? shown / wall : 0.0);
    if (last && n < static_cast<int>(sizeof line) - 1) line[n++] = '\n';
    (void)!write(STDERR_FILENO, line, static_cast<size_t>(n));
}
}

bool videoEncoderOpen() {
    if (!theVideo.open(runOptions.videoFile, runOptions.scale)) return false;
    progress = errorStreamIsTerminal();
    return true;
}

bool videoEncoderClose() {
    if (!theVideo.isOpen()) return true;
    if (progress) showProgress(true);
    return theVideo.close();
}

void videoEncoderExpect(uint32_t frames) { expectedFrames = frames; }

void videoEncoderStart() {
    if (theVideo.isOpen()) {
        progressStart = progressShown = Clock::now();
        videoRunning.store(true);
    }
}

void videoEncoderTakeSound(const int16_t* frames, uint32_t count) {
    if (videoRunning.load()) theVideo.takeSound(frames, count);  // sound before the first frame is not the video's
}

void videoEncoderTake(uint32_t frame, const uint8_t* pixels, const uint8_t* palette6) {
    if (!theVideo.isOpen()) return;
    theVideo.take(frame, pixels, palette6);
    if (progress) showProgress(false);
}
