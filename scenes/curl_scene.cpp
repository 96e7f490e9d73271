#include "scenes/curl_scene.h"

#include <algorithm>

#include "engine3d/math.h"
#include "engine3d/pipeline.h"
#include "engine3d/rasteriser.h"
#include "engine3d/terrain.h"
#include "scenes/scene_art.h"
#include "scenes/tile_tables.h"
#include "shell/colour_cache.h"
#include "shell/frame_timer.h"
#include "shell/mask_image.h"
#include "shell/memory.h"
#include "shell/screen.h"
#include "timeline/fader.h"
#include "timeline/show_loop.h"

int32_t curlAngle1, curlAngle2;

namespace {
// Wave phase steps per frame of motion (bytes of the wave table).
constexpr int32_t phaseStep[4] = {6, -3, -4, 9};
constexpr int32_t terrainPhaseStep = -6;
constexpr int logoX = 200, logoY = 176;

}

void curlSceneStart() {
    for (int32_t& p : wavePhases) p = 0;
    clearScreens();
    blankPalette();
    markScratch();

    // The background matches the black fog; the cache nodes of the search are temporary.
    resetColourCache();
    {
        const HighPoolScope temporary;
        const uint8_t black[3] = {0, 0, 0};
        clearColour = nearestColour(black, scenePalette3D, tableColourCount);
    }
    clearScreens();

    fadeSpeed = 4;
    fadeEntryCount = 256;
    resetImageColours();
    allocImageColour(sceneCornerLogo, scenePalette3D);
    texturePage = tileTextureAlt;
    // The maps come from the zeroed wavePhases and from terrainWavePhase,
    // which only whole periods have changed since program start.
    objectCount = 0;
    terrainCreate();
    setSceneRenderer(curlSceneRender);
    setScenePalette(scenePalette3D);
    takeSceneFrames();  // the scene counts its frames from here
    cameraEye[0] = 0, cameraEye[2] = 0;
    cameraTarget[2] = 200;
    fogTable = blackFogTable;  // stays installed after the scene
    // The terrain and its maps are never released: no 3D scene follows.
}

void curlMotionStep() {
    curlAngle1 += 1;
    curlAngle2 += 3;
    cameraEye[1] = -300;
    cameraEye[2] += 4;
    // Single-precision divisions and sums of the integer products.
    cameraTarget[1] = static_cast<float>(mulSin(200000, curlAngle1)) / 1000.0f;
    cameraTarget[0] = static_cast<float>(mulSin(400000, curlAngle2)) / 1000.0f;
    cameraTarget[2] = static_cast<float>(mulCos(400, curlAngle2)) + cameraEye[2];
    for (int k = 0; k < 4; k++) wavePhases[k] = wrapAdd(wavePhases[k], phaseStep[k]);
    terrainWavePhase = wrapAdd(terrainWavePhase, terrainPhaseStep);
    curlAngle2 += 1;  // b2 grows by 4 a step; the target used it before this increment
}

void curlSceneRender() {
    drawMaskImage(logoX, logoY, sceneCornerLogo, screenBuffer);  // over the previous call's frame
    presentFrame();
    for (uint32_t n = takeSceneFrames(); n > 0; n--) curlMotionStep();
    // One unit of bend per motion step so far, up to the cap; it takes effect
    // once the script's bendOn row has run (after this scene's first frame).
    bendFactor = std::min(curlAngle2 / 4, curlBendCap);
    // The maps only dress the terrain for drawing: a frame nobody sees keeps
    // just what building them does to the phases.
    if (framesUnseen)
        terrainWalkMapPhases();
    else
        terrainBuildMapsNearCamera();
    terrainUpdate();
    engineRenderFrame();
}
