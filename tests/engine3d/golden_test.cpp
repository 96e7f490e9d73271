// Whole frames pinned to the bit: the terrain of the opening flight (plain,
// bent) and the blob scene's five spheres, drawn with the harness's tables.
// The checksums were taken from this engine; a change to any of them means
// the engine's arithmetic changed, which must be deliberate. A frame that
// differs is written as golden-<name>.png (grey levels of its palette
// indices) in the test's folder, so a reader can look at what changed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine3d/sphere.h"
#include "engine3d/terrain.h"
#include "harness.h"
#include "platform/outputs/png.h"
#include "shell/memory.h"

namespace {
uint64_t fnv1a(const std::vector<uint8_t>& bytes) {
    uint64_t h = 1469598103934665603ull;
    for (uint8_t b : bytes) h = (h ^ b) * 1099511628211ull;
    return h;
}

class GoldenFrames : public testing::Test {
  protected:
    EngineTables tables = EngineTables::typical();
    std::vector<uint8_t> frame = std::vector<uint8_t>(screenSize, 0);
    void SetUp() override {
        startEngine();
        markScratch();
        objectCount = 0;
        tables.install();
        lightPoint[0] = 0, lightPoint[1] = 0, lightPoint[2] = -100;
        cameraRoll = 0;
        bendOff();
        bendFactor = 0;
        for (int32_t& p : wavePhases) p = 0;
        terrainWavePhase = 0;
    }
    void TearDown() override {
        objectCount = 0;
        bendOff();
        bendFactor = 0;
        terrainObject = nullptr;
        heightMap = slopeShadeMap = nullptr;
        releaseScratch();
    }
    // Renders a frame and compares its checksum; on a mismatch the frame goes
    // to golden-<name>.png and the message names the file.
    void expectFrame(uint64_t expected, const std::string& name) {
        std::fill(frame.begin(), frame.end(), 0);
        renderFrameInto(frame.data());
        const uint64_t got = fnv1a(frame);
        if (got == expected) return;
        uint8_t greys[768];
        for (int i = 0; i < 256; i++) greys[3 * i] = greys[3 * i + 1] = greys[3 * i + 2] = static_cast<uint8_t>(i >> 2);
        const std::filesystem::path png = std::filesystem::absolute("golden-" + name + ".png");
        const bool written = writeIndexedPng(png.string(), screenWidthPixels, screenHeightPixels, frame.data(),
                                             screenWidthPixels, greys, 256);
        ADD_FAILURE() << name << ": checksum " << got << ", expected " << expected << "; the frame "
                      << (written ? "is in " + png.string() : std::string("could not be written"));
    }
};
}

TEST_F(GoldenFrames, Terrain) {
    cameraEye[0] = 0, cameraEye[1] = -300, cameraEye[2] = 400;
    cameraTarget[0] = 150, cameraTarget[1] = 50, cameraTarget[2] = 750;
    terrainCreate();
    expectFrame(15483859474948255205u, "terrain-plain");
    bendOn();
    bendFactor = 3000;
    expectFrame(7480355315488909997u, "terrain-bent");
}

TEST_F(GoldenFrames, FiveSpheres) {
    setUpFiveSpheres(true);
    expectFrame(4317348558504520175u, "five-spheres");
}
