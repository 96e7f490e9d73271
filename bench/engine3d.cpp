// The 3D engine's speed: the span loop in pixels per second (fogged and not),
// drawTriangle in triangles per second for small and large triangles, and
// whole frames of the terrain and of the blob scene's five spheres. A frame of
// the 70 Hz display lasts 14.3 ms.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine3d/sphere.h"
#include "engine3d/terrain.h"
#include "tests/engine3d/harness.h"

namespace {
constexpr int32_t px = 65536;

struct Frame {
    std::vector<uint8_t> pixels = std::vector<uint8_t>(screenSize, 0);
    EngineTables tables = EngineTables::typical();
    Frame() {
        startEngine();
        tables.install();
        screenBuffer = pixels.data();
    }
};

ScreenTriangle triangleOf(double x0, double y0, double x1, double y1, double x2, double y2, double fogRow) {
    ScreenTriangle t{};
    const double xy[3][2] = {{x0, y0}, {x1, y1}, {x2, y2}};
    for (int k = 0; k < 3; k++) {
        t.vertex[k].x = static_cast<int32_t>(xy[k][0] * px);
        t.vertex[k].y = static_cast<int32_t>(xy[k][1] * px);
        t.vertex[k].u = static_cast<uint16_t>(k * 90);
        t.vertex[k].v = static_cast<uint16_t>(k * 40);
        t.vertex[k].intensity = (20 + 40 * k) * px;
        t.vertex[k].fog = static_cast<int32_t>(fogRow * k * px);
    }
    return t;
}

int pixelsOf(const ScreenTriangle& t, Frame& frame) {
    std::fill(frame.pixels.begin(), frame.pixels.end(), 0);
    EngineTables marker([](int, int) { return uint8_t{1}; }, [](int, int c) { return static_cast<uint8_t>(c); },
                        [](int, int c) { return static_cast<uint8_t>(c); });
    marker.install();
    drawTriangle(t);
    frame.tables.install();
    int n = 0;
    for (uint8_t p : frame.pixels) n += p != 0;
    return n;
}

// A large triangle over most of the screen: the span loop dominates.
void spans(benchmark::State& state, double fogRow) {
    Frame frame;
    const ScreenTriangle t = triangleOf(2, 1, 318, 60, 40, 199, fogRow);
    const int pixels = pixelsOf(t, frame);
    for (auto _ : state) {
        drawTriangle(t);
        benchmark::ClobberMemory();
    }
    state.counters["pixels/s"] = benchmark::Counter(double(pixels) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["pixels"] = pixels;
}
void BM_DrawSpans(benchmark::State& state) { spans(state, 0); }
void BM_DrawSpansFogged(benchmark::State& state) { spans(state, 60); }
BENCHMARK(BM_DrawSpans);
BENCHMARK(BM_DrawSpansFogged);

// Triangles per second: small ones (a terrain cell far away) and large ones.
void BM_DrawTriangle(benchmark::State& state) {
    Frame frame;
    const double size = static_cast<double>(state.range(0));
    std::vector<ScreenTriangle> triangles;
    for (int i = 0; i < 64; i++) {
        const double x = 5 + (i * 37) % (310 - static_cast<int>(size)), y = 3 + (i * 53) % (195 - static_cast<int>(size));
        triangles.push_back(triangleOf(x, y + 0.3, x + size, y + size * 0.4, x + size * 0.2, y + size, i % 2 ? 40 : 0));
    }
    size_t i = 0;
    for (auto _ : state) {
        drawTriangle(triangles[i++ & 63]);
        benchmark::ClobberMemory();
    }
    state.counters["triangles/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["pixels"] = pixelsOf(triangles[0], frame);
}
BENCHMARK(BM_DrawTriangle)->Arg(6)->Arg(120);

// The terrain, still waves, seen from the opening camera path's start.
void setUpTerrainView() {
    objectCount = 0;
    for (int32_t& p : wavePhases) p = 0;
    cameraEye[0] = 0, cameraEye[1] = -300, cameraEye[2] = 400;
    cameraTarget[0] = 150, cameraTarget[1] = 50, cameraTarget[2] = 750;
    cameraRoll = 0;
    terrainCreate();
}

// The opening landscape's frame: the terrain (576 vertices, 1058 faces) seen
// from the camera path's start, fogged.
void BM_RenderTerrain(benchmark::State& state) {
    Frame frame;
    setUpTerrainView();
    for (auto _ : state) {
        terrainUpdate();
        engineRenderFrame();
        benchmark::ClobberMemory();
    }
    state.counters["triangles"] = trianglesKept;
}
BENCHMARK(BM_RenderTerrain)->Unit(benchmark::kMillisecond);

// The curling landscape's per-frame work: maps rebuilt from moving phases,
// the grid re-dressed, and the frame drawn with the depth bend at its cap.
void BM_RenderCurlingTerrain(benchmark::State& state) {
    Frame frame;
    setUpTerrainView();
    bendOn();
    bendFactor = 3000;
    for (auto _ : state) {
        wavePhases[0] += 6, wavePhases[1] -= 3, wavePhases[2] -= 4, wavePhases[3] += 9, terrainWavePhase -= 6;
        terrainBuildMaps();
        terrainUpdate();
        engineRenderFrame();
        benchmark::ClobberMemory();
    }
    bendOff();
    state.counters["triangles"] = trianglesKept;
}
BENCHMARK(BM_RenderCurlingTerrain)->Unit(benchmark::kMillisecond);

// The blob scene's frame: five 290-vertex spheres, lit, four of them fogged.
void BM_RenderSpheres(benchmark::State& state) {
    Frame frame;
    objectCount = 0;
    setUpFiveSpheres(false);
    for (auto _ : state) {
        engineRenderFrame();
        benchmark::ClobberMemory();
    }
    state.counters["triangles"] = trianglesKept;
}
BENCHMARK(BM_RenderSpheres)->Unit(benchmark::kMillisecond);
}
