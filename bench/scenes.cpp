// One frame of each 3D scene, as its renderer draws it in the show: the
// scene's own per-frame work (motion, meshes, maps) plus engineRenderFrame
// and presentFrame, with the show's precalculated tables. Each counter
// `percentOf70Hz` is the frame's share, in per cent, of the 14.3 ms that a
// 70 Hz frame lasts.
// The scenes move on by one frame per iteration, so the figure is an average
// over the scene's motion.
#include <benchmark/benchmark.h>

#include <chrono>

#include "engine3d/pipeline.h"
#include "engine3d/terrain.h"
#include "scenes/blob_scene.h"
#include "scenes/curl_scene.h"
#include "scenes/opening_scene.h"
#include "scenes/surface_scene.h"
#include "shell/frame_timer.h"
#include "shell/memory.h"
#include "shell/startup.h"
#include "timeline/show_loop.h"

namespace {
constexpr double framePeriod = 1.0 / 70.086;  // seconds

void precalculateOnce() {
    static const bool done = [] {
        precalculate();
        return true;
    }();
    (void)done;
}

void runFrames(benchmark::State& state, void (*renderer)()) {
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        sceneFrames.store(1);
        renderer();
        benchmark::ClobberMemory();
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    state.counters["percentOf70Hz"] = 100 * elapsed.count() / (double(state.iterations()) * framePeriod);
    state.counters["triangles"] = trianglesKept;
}

void BM_OpeningFrame(benchmark::State& state) {
    precalculateOnce();
    openingSceneStart();
    runFrames(state, openingSceneRender);
    openingSceneEnd();
}
BENCHMARK(BM_OpeningFrame)->Unit(benchmark::kMicrosecond);

void BM_BlobFrame(benchmark::State& state) {
    precalculateOnce();
    blobSceneStart();
    blobLogoOn();
    runFrames(state, blobSceneRender);
    blobSceneEnd();
    setSceneRenderer(nullptr);
}
BENCHMARK(BM_BlobFrame)->Unit(benchmark::kMicrosecond);

void BM_SurfaceFrame(benchmark::State& state) {
    precalculateOnce();
    surfaceSceneStart();
    if (state.range(0) == surfaceFineGrid) surfaceSceneRefine();
    runFrames(state, surfaceSceneRender);
    surfaceSceneEnd();
    setSceneRenderer(nullptr);
}
BENCHMARK(BM_SurfaceFrame)->Arg(surfaceCoarseGrid)->Arg(surfaceFineGrid)->Unit(benchmark::kMicrosecond);

void BM_CurlFrame(benchmark::State& state) {
    precalculateOnce();
    markScratch();
    curlSceneStart();
    bendOn();
    runFrames(state, curlSceneRender);
    bendOff();
    releaseScratch();
}
BENCHMARK(BM_CurlFrame)->Unit(benchmark::kMicrosecond);
}
