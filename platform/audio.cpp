#include "platform/audio.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "gf1/gf1_card.h"
#include "platform/audio_aside.h"
#include "platform/audio_device.h"
#include "platform/console.h"
#include "platform/outputs/files.h"
#include "platform/outputs/frame_sinks.h"
#include "platform/interrupts.h"
#include "platform/run_options.h"
#include "platform/outputs/wav_file.h"

namespace {
using Clock = std::chrono::steady_clock;

bool started = false;
bool deviceOpen = false;
Gf1Card* card = nullptr;  // set under the interrupt lock, read under it

// Capture: --wav, opened before the show (audioOpenCapture).
WavFile wav;
bool wavLost = false;

// Desktop captures are written by their own thread, so the audio thread never
// waits for the disk: the audio thread appends under a short lock.
std::mutex queueLock;
std::condition_variable queueReady;
std::vector<int16_t> queued;
bool writerStop = false;
std::thread writer;

// --from: while set, the main thread runs the card and the device plays
// silence. `held` is written by the main thread only while the flag is set and
// read by the device only after it is cleared (release/acquire on the flag).
std::atomic<bool> fastForward{false};
std::vector<int16_t> held;  // the last frame period run unheard, interleaved
size_t heldPlayed = 0;      // samples of `held` the device has played

// Headless runs that keep their sound in the WAV file only (or nowhere) make
// it beside the show (platform/audio_aside.h); decided at the first frame
// period, when the music has been loaded into the card.
bool asideDecided = false;
bool aside = false;

// Without an audio device: a thread that consumes samples at real-time pace.
std::thread wallClock;
std::atomic<bool> wallClockStop{false};

void wavFailed() {
    if (wavLost) return;
    wavLost = true;
    reportLostOutput("--wav: writing " + runOptions.wavFile + " failed (" + wav.errorText() +
                     "); the sound file is not kept");
}

// The samples of the run: to the WAV file and to the video's sound track.
void capture(const int16_t* frames, uint32_t count) {
    if (wav.isOpen() && !wavLost) {
        wav.write(frames, count);
        if (wav.failed()) wavFailed();
    }
    frameSinksTakeSound(frames, count);
}

// The aside thread's sink: the WAV file alone (no frame sink wants the sound).
void captureWav(const int16_t* frames, uint32_t count) {
    if (wavLost) return;
    wav.write(frames, count);
    if (wav.failed()) wavFailed();
}

// Runs the card for `count` frames: its interrupt (the music) runs in here, so
// the interrupt lock is held throughout. Silence when no card is plugged in.
void renderCard(int16_t* out, uint32_t count) {
    InterruptsOff off;
    if (card) {
        card->render(out, count);
    } else {
        for (uint32_t i = 0; i < 2 * count; ++i) out[i] = 0;
    }
}

void queueCapture(const int16_t* frames, uint32_t count) {
    if (!writer.joinable()) return;
    {
        std::lock_guard<std::mutex> hold(queueLock);
        queued.insert(queued.end(), frames, frames + 2 * static_cast<size_t>(count));
    }
    queueReady.notify_one();
}

void writerLoop() {
    std::vector<int16_t> batch;
    for (;;) {
        {
            std::unique_lock<std::mutex> hold(queueLock);
            queueReady.wait(hold, [] { return writerStop || !queued.empty(); });
            batch.swap(queued);
            if (batch.empty() && writerStop) return;
        }
        capture(batch.data(), static_cast<uint32_t>(batch.size() / 2));
        batch.clear();
    }
}

// What the device (or the wall-clock thread) plays: silence during a
// fast-forward, then the held frame period, then the card.
void deviceFill(int16_t* out, uint32_t count) {
    if (fastForward.load(std::memory_order_acquire)) {
        for (uint32_t i = 0; i < 2 * count; ++i) out[i] = 0;
        return;
    }
    uint32_t done = 0;
    while (heldPlayed < held.size() && done < count) {
        out[2 * done] = held[heldPlayed];
        out[2 * done + 1] = held[heldPlayed + 1];
        heldPlayed += 2;
        ++done;
    }
    if (done < count) renderCard(out + 2 * done, count - done);
    queueCapture(out, count);
}

void wallClockLoop() {
    int16_t block[2 * audioDeviceFrames];
    const Clock::time_point start = Clock::now();
    uint64_t produced = 0;
    while (!wallClockStop.load()) {
        deviceFill(block, audioDeviceFrames);
        produced += audioDeviceFrames;
        std::this_thread::sleep_until(start + std::chrono::microseconds(produced * 1000000 / outputRate));
    }
}
}

void audioStart(Gf1Card* plugged) {
    if (started) return;
    started = true;
    {
        InterruptsOff off;
        card = plugged;
    }
    if (runOptions.headless) return;  // headless runs produce samples on request
    if (wav.isOpen() || frameSinksWantSound()) writer = std::thread(writerLoop);
    const char* why = "";
    deviceOpen = audioDeviceOpen(deviceFill, audioDeviceFrames, &why);
    if (!deviceOpen) {
        consoleNote(std::string("morvik: no audio device (") + why + "); the card plays on a wall clock, unheard\n");
        wallClock = std::thread(wallClockLoop);
    }
}

bool audioOpenCapture() {
    if (runOptions.wavFile.empty()) return true;
    if (wav.open(runOptions.wavFile)) return true;
    std::fprintf(stderr, "morvik: --wav: cannot write %s (%s)\n", runOptions.wavFile.c_str(), wav.errorText());
    return false;
}

void audioRunHeadless(uint32_t sampleFrames) {
    if (!asideDecided) {
        asideDecided = true;
        aside = card && !frameSinksWantSound() && soundAsideStart(*card, wav.isOpen() ? captureWav : nullptr);
    }
    static std::vector<int16_t> block;
    block.resize(2 * static_cast<size_t>(sampleFrames));
    renderCard(block.data(), sampleFrames);
    if (aside) {
        soundAsidePassOn();  // the card made no samples: its copy makes them
        return;
    }
    capture(block.data(), sampleFrames);
}

void audioFramePeriod(uint32_t sampleFrames) {
    if (runOptions.headless) {
        audioRunHeadless(sampleFrames);
    } else if (!started) {
        // A silent desktop run: no device plays, but its outputs still hold
        // the run's length of silence, as a headless run's do.
        static std::vector<int16_t> silence;
        silence.assign(2 * static_cast<size_t>(sampleFrames), 0);
        capture(silence.data(), sampleFrames);
    }
}

void audioBeginFastForward() {
    held.clear();
    heldPlayed = 0;
    fastForward.store(true, std::memory_order_release);
}

void audioRunUnheard(uint32_t sampleFrames) {
    held.resize(2 * static_cast<size_t>(sampleFrames));
    renderCard(held.data(), sampleFrames);
}

void audioEndFastForward() {
    // Headless, and a silent desktop run (no device), capture the held period
    // here; a desktop device plays it, and captures it, before the card.
    if (runOptions.headless || !started) {
        capture(held.data(), static_cast<uint32_t>(held.size() / 2));
        held.clear();
    }
    fastForward.store(false, std::memory_order_release);
}

bool audioClose() {
    soundAsideFinish();  // every sample of the run reaches the WAV file first
    if (deviceOpen) audioDeviceClose();
    deviceOpen = false;
    if (wallClock.joinable()) {
        wallClockStop.store(true);
        wallClock.join();
    }
    if (writer.joinable()) {
        {
            std::lock_guard<std::mutex> hold(queueLock);
            writerStop = true;
        }
        queueReady.notify_one();
        writer.join();
    }
    if (wav.isOpen()) {
        if (wavLost)
            wav.discard();
        else if (!wav.close())
            wavFailed();
    }
    return !wavLost;
}
