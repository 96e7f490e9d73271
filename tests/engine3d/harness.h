// A small engine harness for tests and benchmarks: the engine started once,
// tables made from formulas, and frames rendered into a buffer of the caller's,
// so that nothing needs the show's own data.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "engine3d/math.h"
#include "engine3d/pipeline.h"
#include "engine3d/rasteriser.h"
#include "shell/screen.h"

// engineInit and buildSineTable, once per process.
inline void startEngine() {
    static const bool started = [] {
        engineInit();
        buildSineTable();
        return true;
    }();
    (void)started;
}

// A TexturePage, ShadeTable and FogTable made from functions of their indices.
struct EngineTables {
    std::vector<uint8_t> texture = std::vector<uint8_t>(256 * 256);
    std::vector<uint8_t> shade = std::vector<uint8_t>(128 * 256);
    std::vector<uint8_t> fog = std::vector<uint8_t>(128 * 256);

    EngineTables(const std::function<uint8_t(int v, int u)>& texel,
                 const std::function<uint8_t(int row, int colour)>& shadeEntry,
                 const std::function<uint8_t(int row, int colour)>& fogEntry) {
        for (int v = 0; v < 256; v++)
            for (int u = 0; u < 256; u++) texture[v * 256 + u] = texel(v, u);
        for (int r = 0; r < 128; r++)
            for (int c = 0; c < 256; c++) {
                shade[r * 256 + c] = shadeEntry(r, c);
                fog[r * 256 + c] = fogEntry(r, c);
            }
    }
    // A checker texture under a darkening shade and a fog towards colour 255.
    static EngineTables typical() {
        return EngineTables([](int v, int u) { return static_cast<uint8_t>(((u >> 4) ^ (v >> 4)) & 1 ? 200 : 100); },
                            [](int r, int c) { return static_cast<uint8_t>(c * r / 127); },
                            [](int r, int c) { return static_cast<uint8_t>(c + (255 - c) * r / 127); });
    }
    void install() {
        texturePage = texture.data();
        shadeTable = shade.data();
        fogTable = fog.data();
    }
};

// One engineRenderFrame into `frame` (64000 bytes), which is not cleared first.
inline void renderFrameInto(uint8_t* frame) {
    uint8_t* const saved = screenBuffer;
    screenBuffer = frame;
    engineRenderFrame();
    screenBuffer = saved;
}

// The frame's kept triangles in drawing order (far buckets first).
inline std::vector<const ScreenTriangle*> keptTriangles() {
    std::vector<const ScreenTriangle*> all;
    for (int b = depthBucketCount - 1; b >= 1; b--)
        for (const ScreenTriangle* t = depthBuckets[b]; t; t = t->next) all.push_back(t);
    return all;
}
