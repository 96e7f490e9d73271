// morvik-s3m -o: a module through the show's own driver and emulated card, in
// virtual time, written as a WAV. The driver plays as many voices as the module
// has channels (14 to 32; the card's mixing rate falls with the count and its
// output is resampled to 44100 Hz), and 16-bit samples in the card's 16-bit mode.
#include "app/s3m_render.h"

#include <cstdio>
#include <vector>

#include "gus/driver.h"
#include "music/card_hooks.h"
#include "music/player.h"
#include "music/song_length.h"
#include "platform/audio.h"
#include "gf1/gf1_card.h"
#include "platform/sound_card.h"
#include "platform/interrupts.h"
#include "platform/run_options.h"
#include "platform/signals.h"
#include "platform/terminal.h"
#include "platform/outputs/wav_file.h"

namespace {
constexpr uint32_t blockFrames = outputRate / 100;           // render in 10 ms steps
constexpr uint64_t tailFrames = outputRate / 2;              // after the song's end: let the ramps finish
constexpr uint64_t longestRender = uint64_t{outputRate} * 3600;  // an hour: bounds a song that never ends

// The song's length in output frames, measured by running the engine alone
// (no card, every sample accepted).
bool measure(const LoadedModuleArgs& args, SongLength& length) {
    CardHooks saved = cardHooks;
    cardHooks = {[] { return true; }, [] {},
                 [](uint16_t, uint16_t, uint32_t, const uint8_t*, uint32_t, uint32_t) { return true; }};
    bool ok = musicStart(args.bytes.data(), args.bytes.size(), 0, playerProfile);
    if (ok) length = measureSong();
    cardHooks = saved;
    return ok;
}

void drawProgress(uint64_t done, uint64_t total) {
    const int width = 40;
    const int filled = total ? static_cast<int>(done * width / total) : width;
    char bar[width + 1];
    for (int i = 0; i < width; ++i) bar[i] = i < filled ? '#' : '.';
    bar[width] = 0;
    const unsigned s = static_cast<unsigned>(done / outputRate), t = static_cast<unsigned>(total / outputRate);
    std::fprintf(stderr, "\r[%s] %3u%%  %u:%02u / %u:%02u", bar, static_cast<unsigned>(total ? done * 100 / total : 100),
                 s / 60, s % 60, t / 60, t % 60);
    std::fflush(stderr);
}
}

int renderModule(const LoadedModuleArgs& args) {
    SongLength length;
    if (!measure(args, length)) {
        std::fprintf(stderr, "morvik-s3m: %s: %s\n", args.path.c_str(), musicError());
        return 1;
    }
    // The song's own length; --loop plays it twice through (back to order 0, or
    // through the jump that makes it repeat).
    uint64_t planned = static_cast<uint64_t>(length.units) * outputRate / 25000;
    if (args.loop) planned *= 2;
    if (length.end == SongEnd::limit || planned > longestRender) {
        std::fprintf(stderr, "morvik-s3m: %s: the song runs past an hour; rendering the first hour\n",
                     args.path.c_str());
        planned = longestRender;
    }

    if (length.end == SongEnd::notPlaying)
        std::fprintf(stderr, "morvik-s3m: %s: the order list names no pattern; the WAV is empty\n", args.path.c_str());

    // The WAV is written whole or not at all (platform/outputs/files.h). SIGINT,
    // SIGTERM or SIGHUP ends the render where it stands, with a WAV of what was played.
    installStopSignals();
    WavFile wav;
    if (!wav.open(args.outputPath)) {
        std::fprintf(stderr, "morvik-s3m: cannot write %s (%s)\n", args.outputPath.c_str(), wav.errorText());
        return 1;
    }

    runOptions.headless = true;  // virtual time: as fast as the machine runs
    soundInit(1, 0x240, 1, 11, 25000);
    if (!musicStart(args.bytes.data(), args.bytes.size(), args.loop ? musicLoopSong : 0, playerProfile)) {
        std::fprintf(stderr, "morvik-s3m: %s: %s\n", args.path.c_str(), musicError());
        soundShutdown();
        wav.discard();
        return 1;
    }
    setVoiceCount(player.channelCount);  // 14..32 voices
    if (playerProfile.exactTicks) startExactTicks();

    // The measured length counts from the first row; the engine reaches it a few
    // ticks after the start (255 ticks at speed 1), so the plan starts there. A
    // song that stops gets half a second more for its last ramps; one that would
    // repeat is cut where it repeats; nothing runs past the hour.
    const uint64_t extra = length.end == SongEnd::endOfOrders && !args.loop ? tailFrames : 0;
    uint64_t limit = longestRender;
    bool started = false, ended = false;
    const bool progress = errorStreamIsTerminal();
    std::vector<int16_t> block(2 * blockFrames);
    uint64_t done = 0;
    while (done < limit && !stopSignal() && !wav.failed()) {
        if (!started && player.orderIndex != noOrder) {
            started = true;
            if (done + planned + extra < limit) limit = done + planned + extra;
        }
        if (!ended && !player.playing) {
            ended = true;
            if (done + tailFrames < limit) limit = done + tailFrames;
        }
        const uint32_t n = static_cast<uint32_t>(limit - done < blockFrames ? limit - done : blockFrames);
        {
            InterruptsOff off;
            soundCard()->render(block.data(), n);
        }
        wav.write(block.data(), n);
        done += n;
        if (progress && done % (blockFrames * 5) == 0) drawProgress(done, limit);
    }
    if (progress) {
        if (!stopSignal() && !wav.failed()) drawProgress(limit, limit);
        std::fputc('\n', stderr);
    }
    soundShutdown();
    if (!wav.close()) {
        std::fprintf(stderr, "morvik-s3m: writing %s failed (%s); it is not written\n", args.outputPath.c_str(),
                     wav.errorText());
        return 1;
    }
    return stopExitStatus();
}
