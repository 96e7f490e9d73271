// morvik-s3m without -o: the audio device's thread renders the song as it
// plays (SongRun::render, under the interrupt lock); the main thread loads the
// songs, reads the keys and draws the status line.
//
// On a terminal: one status line on stderr (file, order and row, time and
// length, a level meter) and single keys on stdin: space pauses, left/right
// move by a pattern, up/down by 10 seconds, n/p the next/previous file, q
// quits. Without one the songs play quietly to their end.
#include "app/s3m_play.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "app/s3m_song.h"
#include "gus/driver.h"
#include "music/module_loader.h"
#include "music/player.h"
#include "platform/audio_device.h"
#include "platform/read_file.h"
#include "platform/signals.h"
#include "platform/terminal.h"

namespace {
SongRun song;
std::atomic<bool> songActive{false};  // the device plays `song`; else silence
std::atomic<bool> paused{false};

void deviceFill(int16_t* out, uint32_t count) {
    uint32_t done = 0;
    if (songActive.load(std::memory_order_acquire) && !paused.load()) done = song.render(out, count);
    for (uint32_t i = 2 * done; i < 2 * count; ++i) out[i] = 0;
}

// The level as a bar of 10: each mark 4 dB, the full bar at full scale.
std::string meter(int peak) {
    const double db = peak > 0 ? 20 * std::log10(peak / 32768.0) : -100;
    const int marks = db <= -40 ? 0 : static_cast<int>((db + 40) / 4 + 0.5);
    std::string bar(10, ' ');
    for (int i = 0; i < marks && i < 10; ++i) bar[i] = '=';
    return bar;
}

// The file's name without its folder, at most `width` characters.
std::string shortName(const std::string& path, size_t width) {
    const size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.size() > width) name = name.substr(0, width - 1) + "~";
    return name;
}

void drawStatus(const std::string& path, size_t index, size_t count) {
    const uint32_t rate = song.rate();
    const uint16_t order = songOrder.load();
    const unsigned row = songRow.load();
    char position[32];
    if (order == noOrder) std::snprintf(position, sizeof position, "order -   row -");
    else std::snprintf(position, sizeof position, "order %-3u row %-2u", order, row);
    char files[48] = "";
    if (count > 1) std::snprintf(files, sizeof files, "[%zu/%zu] ", index + 1, count);
    char line[256];
    std::snprintf(line, sizeof line, "%s%s  %s  %s / %s  [%s]%s", files, shortName(path, 28).c_str(), position,
                  clockText(double(song.songTime()) / rate).c_str(), clockText(song.lengthSeconds()).c_str(), meter(song.peakLevel()).c_str(),
                  paused.load() ? "  paused" : "");
    // Within the terminal's width, so that the line never wraps onto a new one.
    std::string shown = line;
    const size_t width = static_cast<size_t>(errorStreamColumns() - 1);
    if (shown.size() > width) shown.resize(width);
    std::fprintf(stderr, "\r%s\033[K", shown.c_str());
    std::fflush(stderr);
}

// A message while the status line may stand: on a line of its own.
void say(bool statusShown, const std::string& line) {
    std::fprintf(stderr, "%smorvik-s3m: %s\n", statusShown ? "\r\033[K" : "", line.c_str());
}

enum class Next { following, previous, quit };
}  // namespace

int playSongs(const S3mCommand& command) {
    installStopSignals();
    const uint32_t rate = command.song.sampleRate;
    const uint32_t bufferFrames = rate > 96000 ? 2048 : rate > 48000 ? 1024 : 512;  // about 11 ms
    const char* why = "";
    if (!audioDeviceOpen(deviceFill, bufferFrames, &why, rate)) {
        std::fprintf(stderr, "morvik-s3m: no audio device (%s); -o FILE.wav renders to a file instead\n", why);
        return 1;
    }
    const bool status = !command.quiet && errorStreamIsTerminal();
    const bool keys = terminalKeysBegin();
    bool allPlayed = true;
    bool shown = false;  // a status line stands on the terminal
    Next next = Next::following;
    std::vector<uint8_t> bytes;
    const size_t count = command.files.size();
    for (size_t i = 0; i < count && !stopSignal();) {
        const std::string& path = command.files[i];
        std::string error;
        bool ok = readWholeFile(path, maxModuleSize, bytes, error);
        if (!ok) {
            say(shown, error);
        } else if (!(ok = song.start(bytes, command.song, error))) {
            say(shown, path + ": " + error);
        } else if (song.ending() == SongEnd::notPlaying) {
            say(shown, path + ": the order list names no pattern; nothing to play");
        }
        if (!ok) allPlayed = false;
        next = Next::following;
        if (ok) {
            paused = false;
            songActive.store(true, std::memory_order_release);
            while (!song.finished() && !stopSignal()) {
                if (status) {
                    drawStatus(path, i, count);
                    shown = true;
                }
                const int key = keys ? readTerminalKey(100) : -1;
                if (!keys) std::this_thread::sleep_for(std::chrono::milliseconds(50));
                if (key == 'q' || key == 'Q') {
                    next = Next::quit;
                    break;
                } else if (key == ' ') {
                    paused = !paused.load();
                } else if (key == 'n') {
                    break;
                } else if (key == 'p') {
                    next = Next::previous;
                    break;
                } else if (key == keyRight) {
                    song.seekOrders(1);
                } else if (key == keyLeft) {
                    song.seekOrders(-1);
                } else if (key == keyUp) {
                    song.seekSeconds(10);
                } else if (key == keyDown) {
                    song.seekSeconds(-10);
                }
            }
            // What the device holds still plays out before the next song starts.
            if (song.finished())
                std::this_thread::sleep_for(std::chrono::microseconds(uint64_t{2} * bufferFrames * 1000000 / rate));
            songActive.store(false, std::memory_order_release);
        }
        if (next == Next::quit) break;
        if (next == Next::previous) i = i > 0 ? i - 1 : 0;
        else ++i;
    }
    songActive = false;
    audioDeviceClose();
    if (keys) terminalKeysEnd();
    if (shown) std::fputc('\n', stderr);
    soundShutdown();
    if (stopSignal()) return stopExitStatus();
    return allPlayed ? 0 : 1;
}
