// musicTick on real modules: the show's own (as embedded) and, when the
// shared corpus is there, a 31-instrument song under the player profile.
// Ticks per second.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "assets/show_module.h"
#include "music/card_hooks.h"
#include "music/player.h"
#include "music/module_loader.h"
#include "platform/read_file.h"
#include "tests/corpus_dir.h"

namespace {

CardHooks acceptingCard() {
    return {[] { return true; }, [] {},
            [](uint16_t, uint16_t, uint32_t, const uint8_t*, uint32_t, uint32_t) { return true; }};
}

void musicTickShowModule(benchmark::State& state) {
    cardHooks = acceptingCard();
    if (!musicStart(showModule, showModuleSize, musicLoopSong)) {
        state.SkipWithError(musicError());
        return;
    }
    for (auto _ : state) {
        musicTick();
        benchmark::DoNotOptimize(channelState[0].frequency);
    }
    state.SetItemsProcessed(state.iterations());  // items = ticks
}
BENCHMARK(musicTickShowModule);

void musicStartShowModule(benchmark::State& state) {
    cardHooks = acceptingCard();
    for (auto _ : state) benchmark::DoNotOptimize(musicStart(showModule, showModuleSize, 0));
}
BENCHMARK(musicStartShowModule);

void musicTickCorpusSong(benchmark::State& state) {
    std::vector<uint8_t> bytes;
    std::string error;
    if (!readWholeFile((s3mCorpusDir() / "xmp_inside_out.s3m").string(), maxModuleSize, bytes, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    cardHooks = acceptingCard();
    if (!musicStart(bytes.data(), bytes.size(), musicLoopSong, playerProfile)) {
        state.SkipWithError(musicError());
        return;
    }
    for (auto _ : state) {
        musicTick();
        benchmark::DoNotOptimize(channelState[0].frequency);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(musicTickCorpusSong);

}  // namespace
