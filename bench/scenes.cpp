// The whole precalculation (all fourteen steps behind the progress bar; the
// 386 took seconds), and one frame of each 3D scene, as its renderer draws it
// in the show: the scene's own per-frame work (motion, meshes, maps) plus
// engineRenderFrame and presentFrame, with the show's precalculated tables.
// Each counter `percentOf70Hz` is the frame's share, in per cent, of the
// 14.3 ms that a 70 Hz frame lasts.
// The scenes move on by one frame per iteration, so the figure is an average
// over the scene's motion. unseen:1 is the same frame as --from's fast-forward
// runs it, nobody seeing it (framesUnseen): the motion without the drawing.
#include <benchmark/benchmark.h>

#include <chrono>

#include "engine3d/pipeline.h"
#include "engine3d/terrain.h"
#include "platform/memory_pools.h"
#include "quiet_precalculation.h"
#include "scenes/blob_scene.h"
#include "scenes/curl_scene.h"
#include "scenes/opening_scene.h"
#include "scenes/surface_scene.h"
#include "shell/frame_timer.h"
#include "shell/memory.h"
#include "shell/screen.h"
#include "show/startup.h"
#include "timeline/show_loop.h"

namespace {
constexpr double framePeriod = 1.0 / 70.086;  // seconds

// Every step allocates afresh from the pools, so each round gives it all back.
void BM_Precalculation(benchmark::State& state) {
    QuietConsole quiet;
    const size_t low = lowPool.free, high = highPool.free;
    for (auto _ : state) {
        precalculate();
        lowPool.free = low;
        highPool.free = high;
    }
}

BENCHMARK(BM_Precalculation)->Unit(benchmark::kMillisecond);

void runFrames(benchmark::State& state, void (*renderer)(), bool unseen) {
    framesUnseen = unseen;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        sceneFrames.store(1);
        renderer();
        benchmark::ClobberMemory();
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    framesUnseen = false;
    state.counters["percentOf70Hz"] = 100 * elapsed.count() / (double(state.iterations()) * framePeriod);
    state.counters["triangles"] = trianglesKept;
}

void BM_OpeningFrame(benchmark::State& state) {
    precalculateOnce();
    openingSceneStart();
    runFrames(state, openingSceneRender, state.range(0));
    openingSceneEnd();
}
BENCHMARK(BM_OpeningFrame)->ArgName("unseen")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_BlobFrame(benchmark::State& state) {
    precalculateOnce();
    blobSceneStart();
    blobLogoOn();
    runFrames(state, blobSceneRender, state.range(0));
    blobSceneEnd();
    setSceneRenderer(nullptr);
}
BENCHMARK(BM_BlobFrame)->ArgName("unseen")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_SurfaceFrame(benchmark::State& state) {
    precalculateOnce();
    surfaceSceneStart();
    if (state.range(0) == surfaceFineGrid) surfaceSceneRefine();
    runFrames(state, surfaceSceneRender, state.range(1));
    surfaceSceneEnd();
    setSceneRenderer(nullptr);
}
BENCHMARK(BM_SurfaceFrame)
    ->ArgNames({"grid", "unseen"})
    ->ArgsProduct({{surfaceCoarseGrid, surfaceFineGrid}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

void BM_CurlFrame(benchmark::State& state) {
    precalculateOnce();
    markScratch();
    curlSceneStart();
    bendOn();
    runFrames(state, curlSceneRender, state.range(0));
    bendOff();
    releaseScratch();
}
BENCHMARK(BM_CurlFrame)->ArgName("unseen")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
}
