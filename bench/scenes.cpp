// The precalculation and the scenes' frames: the whole precalculation (all
// fourteen steps behind the progress bar; the 386 took seconds) and one frame
// of the opening flight, presented, advanced one step and drawn. A frame of the
// 70 Hz display lasts 14.3 ms.
#include <benchmark/benchmark.h>

#include "platform/memory_pools.h"
#include "quiet_precalculation.h"
#include "scenes/opening_scene.h"
#include "shell/frame_timer.h"

static void BM_Precalculation(benchmark::State& state) {
    QuietConsole quiet;
    const size_t low = lowPool.free, high = highPool.free;
    for (auto _ : state) {
        precalculate();
        lowPool.free = low;  // every step allocates afresh: give it all back
        highPool.free = high;
    }
}
BENCHMARK(BM_Precalculation)->Unit(benchmark::kMillisecond);

static void BM_OpeningFrame(benchmark::State& state) {
    precalculateOnce();
    openingSceneStart();
    for (auto _ : state) {
        sceneFrames.store(1);
        openingSceneRender();
    }
    openingSceneEnd();
}
BENCHMARK(BM_OpeningFrame)->Unit(benchmark::kMicrosecond);
