// Whole frames pinned to the bit: the terrain of the opening flight (plain,
// bent) and the blob scene's five spheres, drawn with the harness's tables.
// The checksums were taken from this engine; a change to any of them means
// the engine's arithmetic changed, which must be deliberate.
#include <gtest/gtest.h>

#include <vector>

#include "engine3d/sphere.h"
#include "engine3d/terrain.h"
#include "harness.h"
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
    uint64_t render() {
        std::fill(frame.begin(), frame.end(), 0);
        renderFrameInto(frame.data());
        return fnv1a(frame);
    }
};
}

TEST_F(GoldenFrames, Terrain) {
    cameraEye[0] = 0, cameraEye[1] = -300, cameraEye[2] = 400;
    cameraTarget[0] = 150, cameraTarget[1] = 50, cameraTarget[2] = 750;
    terrainCreate();
    EXPECT_EQ(render(), 15483859474948255205u) << "plain";
    bendOn();
    bendFactor = 3000;
    EXPECT_EQ(render(), 7480355315488909997u) << "bent";
}

TEST_F(GoldenFrames, FiveSpheres) {
    setUpFiveSpheres(true);
    EXPECT_EQ(render(), 4317348558504520175u);
}
