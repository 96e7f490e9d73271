// The sound card and its driver: seconds of music rendered per second of
// processor time ("music_s_per_s"), for corpus modules through morvik-s3m's
// path and for 14 voices all playing.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "assets/show_module.h"
#include "gus/device_select.h"
#include "gus/driver.h"
#include "gus/gf1_io.h"
#include "music/player.h"
#include "tests/corpus_dir.h"
#include "gf1/gf1_card.h"
#include "platform/frame_clock.h"
#include "gf1/gf1_mix.h"
#include "platform/interrupts.h"
#include "platform/sound_card.h"
#include "platform/run_options.h"

namespace fs = std::filesystem;

namespace {
constexpr uint32_t second = 44100;

void report(benchmark::State& state, double musicSeconds) {
    state.counters["music_s_per_s"] = benchmark::Counter(musicSeconds, benchmark::Counter::kIsRate);
}

// Fourteen looped voices at full volume, spread over the pan positions, at
// different pitches: the card's worst case in the show.
void BM_FourteenVoices(benchmark::State& state) {
    Gf1Card card(0x240);
    gusPort = 0x240;
    PortBlock* previous = setPortBlock(&card);
    voiceCount = 14;
    gusReset();
    gusOut(gusMixControl, 9);
    for (uint32_t a = 0; a < 4096; ++a) pokeCardByte(0x1000 + a, static_cast<uint8_t>(a * 7));
    for (int v = 0; v < 14; ++v) {
        selectVoice(static_cast<uint8_t>(v));
        setAddress(regPositionHigh, 0x1000);
        setAddress(regLoopStartHigh, 0x1000 + 100 * v);
        setAddress(regEndHigh, 0x2000);
        setRegister16(regFrequency, static_cast<uint16_t>(600 + 97 * v) & 0xFFFE);
        setRegister16(regVolume, 0xF120);
        setRegister8(regPan, static_cast<uint8_t>(v));
        setRegister8(regVoiceControl, 8);
    }
    std::vector<int16_t> out(2 * second);
    double rendered = 0;
    for (auto _ : state) {
        card.render(out.data(), second);
        benchmark::DoNotOptimize(out.data());
        rendered += 1;
    }
    report(state, rendered);
    setPortBlock(previous);
}
BENCHMARK(BM_FourteenVoices)->Unit(benchmark::kMillisecond);

// One voice's stretch of 4096 frames, the card's inner loop: 8-bit data at
// C-5 of an 8363 Hz sample (0.19 samples a frame), portable and AVX2.
void BM_Stretch(benchmark::State& state, bool avx2) {
    if (avx2 && !gf1mix::haveAvx2()) {
        state.SkipWithError("no AVX2 on this processor");
        return;
    }
    std::vector<uint8_t> mem(Gf1Card::memorySize + gf1mix::mirrorBytes);
    for (size_t i = 0; i < mem.size(); ++i) mem[i] = static_cast<uint8_t>(i * 37);
    std::vector<int64_t> acc(2 * 4096);
    const auto kernel = avx2 ? gf1mix::addForward8Avx2 : gf1mix::addForward8;
    for (auto _ : state) {
        kernel(mem.data(), uint64_t{0x1000} << 25, uint64_t{97} << 16, 4096, 30000 * 23170, 30000 * 23170, acc.data());
        benchmark::DoNotOptimize(acc.data());
    }
    state.counters["frames_per_s"] = benchmark::Counter(4096.0 * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK_CAPTURE(BM_Stretch, portable, false);
BENCHMARK_CAPTURE(BM_Stretch, avx2, true);

// A corpus module through the driver, the engine and the card, as morvik-s3m
// renders it (its channel count of voices).
void BM_CorpusModule(benchmark::State& state, const char* name) {
    const fs::path dir = s3mCorpusDir();
    std::ifstream f(dir / name, std::ios::binary);
    std::vector<uint8_t> module((std::istreambuf_iterator<char>(f)), {});
    if (module.empty()) {
        state.SkipWithError("corpus module not found (set MORVIK_S3M_CORPUS)");
        return;
    }
    runOptions.headless = true;
    soundInit(1, 0x240, 1, 11, 25000);
    std::vector<int16_t> out(2 * second);
    double rendered = 0;
    for (auto _ : state) {
        state.PauseTiming();
        musicStart(module.data(), module.size(), musicLoopSong, playerProfile);
        setVoiceCount(player.channelCount);
        startExactTicks();  // as morvik-s3m plays it
        state.ResumeTiming();
        for (int s = 0; s < 30; ++s) soundCard()->render(out.data(), second);  // 30 s of the song
        rendered += 30;
    }
    report(state, rendered);
    soundShutdown();
}
BENCHMARK_CAPTURE(BM_CorpusModule, inside_out, "xmp_inside_out.s3m")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CorpusModule, data_jack, "xmp_data_jack.s3m")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CorpusModule, mm2flash, "xmp_mm2flash.s3m")->Unit(benchmark::kMillisecond);
}  // namespace

namespace {
// The show's own sound path in a headless run: the embedded module in the show
// profile on 14 voices and timer 1's 4-ms interrupts, the card asked for one
// frame period of samples at a time (629 or 630), as the frame clock asks.
// One iteration is the show's 201.5 s (14120 frames). "mixing": the card makes
// the samples; "keeping_time": its share when the samples are made aside (it
// only keeps time and records, platform/audio_aside.h), the replay excluded.
void BM_ShowSoundPath(benchmark::State& state, bool keepingTime) {
    constexpr uint64_t showFrames = 14120;
    runOptions.headless = true;
    soundInit(1, 0x240, 1, 11, 25000);
    std::vector<CardEvent> log;
    // A card that stops mixing never mixes again: so a card of this benchmark's own.
    Gf1Card card(0x240);
    if (keepingTime) {
        card = *soundCard();
        card.stopMixing(&log);
    }
    Gf1Card& played = keepingTime ? card : *soundCard();
    PortBlock* previous = setPortBlock(&played);
    played.setInterruptHandler(gusTimerInterrupt);
    std::vector<int16_t> out(2 * 1024);
    double rendered = 0;
    for (auto _ : state) {
        state.PauseTiming();
        musicStart(showModule, showModuleSize, 0);
        log.clear();
        state.ResumeTiming();
        for (uint64_t f = 1; f <= showFrames; ++f) {
            const auto n = static_cast<uint32_t>(samplesAtFrame(f) - samplesAtFrame(f - 1));
            InterruptsOff off;
            played.render(out.data(), n);
            benchmark::DoNotOptimize(out.data());
        }
        rendered += static_cast<double>(samplesAtFrame(showFrames)) / second;
    }
    report(state, rendered);
    setPortBlock(previous);
    soundShutdown();
}
BENCHMARK_CAPTURE(BM_ShowSoundPath, mixing, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ShowSoundPath, keeping_time, true)->Unit(benchmark::kMillisecond);
}  // namespace
