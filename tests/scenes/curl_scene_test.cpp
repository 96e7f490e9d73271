#include <gtest/gtest.h>

#include <algorithm>

#include "engine3d/math.h"
#include "engine3d/pipeline.h"
#include "engine3d/rasteriser.h"
#include "engine3d/terrain.h"
#include "scene_run.h"
#include "scenes/curl_scene.h"
#include "scenes/scene_art.h"
#include "scenes/tile_tables.h"
#include "timeline/fader.h"

namespace {
// The scene started afresh, the bend off as the show leaves it before the
// scene's own bendOn row.
void startCurl() {
    precalculateOnce();
    curlAngle1 = curlAngle2 = 0;
    terrainWavePhase = 0;  // the scene leaves it alone: program start's value
    bendOff();
    bendFactor = 0;
    curlSceneStart();
}
// The scene never gives its memory back; the tests do, and put the engine's
// grey fog back.
void endCurl() {
    bendOff();
    bendFactor = 0;
    fogTable = greyFogTable;
    releaseScratch();
}
}

TEST(CurlScene, StartInBlackFogOnBlack) {
    for (int32_t& p : wavePhases) p = 123;
    startCurl();
    // Building the maps moves the stored phases by whole periods (2048 bytes).
    for (int32_t p : wavePhases) EXPECT_EQ(p & 2047, 0);
    const uint8_t black[3] = {0, 0, 0};
    EXPECT_EQ(clearColour, referenceNearest(black, scenePalette3D, 240));
    EXPECT_EQ(fogTable, blackFogTable);
    EXPECT_EQ(texturePage, tileTextureAlt);
    EXPECT_EQ(fadeSpeed, 4);
    EXPECT_EQ(fadeEntryCount, 256u);
    EXPECT_EQ(objectCount, 1);
    EXPECT_EQ(objectTable[0], terrainObject);
    EXPECT_EQ(cameraTarget[2], 200.0f);
    // The background and the far terrain both end in the same black.
    const uint8_t* background = scenePalette3D + 3 * clearColour;
    EXPECT_EQ(background[0] + background[1] + background[2], 0);
    for (int c = 0; c < 240; c++) {
        const uint8_t* fogged = scenePalette3D + 3 * blackFogTable[127 * 256 + c];
        EXPECT_LE(fogged[0] + fogged[1] + fogged[2], 1) << "colour " << c << " under the thickest fog";
    }
    endCurl();
}

TEST(CurlScene, BendFollowsTheMotionStepsUpToItsCap) {
    startCurl();
    renderAfter(curlSceneRender, 1);
    EXPECT_EQ(bendEnabled, 0) << "the first frame is drawn before the bendOn row";
    const std::vector<uint8_t> unbent = frameOf(screenBuffer);
    bendOn();
    const struct {
        uint32_t elapsed;
        int32_t bend;
    } steps[] = {{1, 2}, {1, 3}, {5, 8}, {100, 108}};
    for (const auto& s : steps) {
        renderAfter(curlSceneRender, s.elapsed);
        EXPECT_EQ(bendFactor, s.bend);
        EXPECT_EQ(curlAngle2, 4 * s.bend);
        EXPECT_EQ(curlAngle1, s.bend);
    }
    // Near the cap: 2998 steps, then the cap holds.
    curlAngle2 = 4 * 2998;
    renderAfter(curlSceneRender, 1);
    EXPECT_EQ(bendFactor, 2999);
    renderAfter(curlSceneRender, 1);
    EXPECT_EQ(bendFactor, 3000);
    renderAfter(curlSceneRender, 50);
    EXPECT_EQ(bendFactor, curlBendCap);
    endCurl();

    // The same first frame drawn with the bend on differs: the first frame is flat.
    startCurl();
    bendOn();
    renderAfter(curlSceneRender, 1);
    EXPECT_FALSE(frameOf(screenBuffer) == unbent);
    endCurl();
}

TEST(CurlScene, ElapsedFramesAdvanceWavesCameraAndBendOnceEachAndDrawOnce) {
    startCurl();
    bendOn();
    for (int i = 0; i < 4; i++) renderAfter(curlSceneRender, 1);
    const std::vector<uint8_t> stepByStep = frameOf(screenBuffer);
    const float eye[3] = {cameraEye[0], cameraEye[1], cameraEye[2]};
    const float target[3] = {cameraTarget[0], cameraTarget[1], cameraTarget[2]};
    const int32_t phases[4] = {wavePhases[0], wavePhases[1], wavePhases[2], wavePhases[3]};
    const int32_t terrainPhase = terrainWavePhase;
    endCurl();

    startCurl();
    bendOn();
    renderAfter(curlSceneRender, 4);
    EXPECT_EQ(bendFactor, 4);
    EXPECT_EQ(curlAngle1, 4);
    EXPECT_EQ(cameraEye[1], -300.0f);
    EXPECT_EQ(cameraEye[2], 16.0f);
    // The target uses b2 before its last increment of the step: 4 * 4 - 1.
    EXPECT_EQ(cameraTarget[0], static_cast<float>(mulSin(400000, 15)) / 1000.0f);
    EXPECT_EQ(cameraTarget[2], static_cast<float>(mulCos(400, 15)) + 16.0f);
    // Phases compared within one period: building the maps moves them by whole ones.
    const int32_t expected[4] = {24, -12, -16, 36};
    for (int k = 0; k < 4; k++) {
        EXPECT_EQ(wavePhases[k] & 2047, expected[k] & 2047) << k;
        EXPECT_EQ(wavePhases[k] & 2047, phases[k] & 2047) << k;
    }
    EXPECT_EQ(terrainWavePhase & 2047, -24 & 2047);
    EXPECT_EQ(terrainWavePhase & 2047, terrainPhase & 2047);
    for (int k = 0; k < 3; k++) {
        EXPECT_EQ(cameraEye[k], eye[k]);
        EXPECT_EQ(cameraTarget[k], target[k]);
    }
    EXPECT_TRUE(frameOf(screenBuffer) == stepByStep);
    EXPECT_GT(std::count_if(stepByStep.begin(), stepByStep.end(), [](uint8_t c) { return c != clearColour; }), 3000)
        << "the terrain is drawn";
    endCurl();
}
