#include "scenes/opening_scene.h"

#include <cstring>

#include "assets/art.h"
#include "engine3d/math.h"
#include "engine3d/objects.h"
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

uint8_t* snapshotFrame = nullptr;
OpeningScene openingScene;

namespace {
constexpr uint8_t fogGrey[3] = {20, 20, 20};  // the grey FogTable's fog colour
}

void openingSceneStart() {
    // The scene runs once; starting from zero here is the same as the
    // variables' zeros at program load.
    openingScene = {};
    for (int32_t& phase : wavePhases) phase = 0;

    snapshotFrame = static_cast<uint8_t*>(allocMemory(screenSize, "the snapshot frame"));  // kept
    markScratch();

    // The background matches the fog; the search's cache entries are temporary.
    {
        const HighPoolScope temporary;
        resetColourCache();
        clearColour = nearestColour(fogGrey, palette3D, tableColourCount);
    }

    clearScreens();
    fadeSpeed = 4;
    fadeEntryCount = 240;

    // The logo's colour goes into entry 240, though this scene does not draw
    // the logo: the blob scene draws it later with this entry.
    resetImageColours();
    allocImageColour(sceneCornerLogo, scenePalette3D);

    texturePage = tileTextureAlt;
    uploadPalette(0, scenePalette3D, 256);
    objectCount = 0;
    terrainCreate();
    setSceneRenderer(openingSceneRender);
    setScenePalette(scenePalette3D);
    takeSceneFrames();  // the scene counts its frames from here
    cameraEye[0] = 0.0f;
    cameraEye[2] = 0.0f;
    cameraTarget[2] = 200.0f;
    std::memset(snapshotFrame, clearColour, screenSize);
}

void openingSceneEnd() {
    releaseScratch();
    setSceneRenderer(nullptr);
}

void openingSceneRender() {
    OpeningScene& s = openingScene;
    // The last frame to the screen; snapshotFrame is shown but never cleared.
    if (screenBuffer != snapshotFrame)
        presentFrame();
    else
        std::memcpy(visibleScreen, screenBuffer, screenSize);

    // Exactly one frame goes to snapshotFrame: the call whose count before its
    // own motion reaches 1400 draws into it, the next one shows it and switches back.
    if (s.snapshotTaken) {
        screenBuffer = s.savedBuffer;
    } else if (s.framesAdvanced >= snapshotStep) {
        s.savedBuffer = screenBuffer;
        screenBuffer = snapshotFrame;
        s.snapshotTaken = true;
    }

    // One motion step per elapsed frame, so a late drawing keeps the speed.
    for (uint32_t n = takeSceneFrames(); n > 0; --n) {
        s.a1 += 1;
        s.a2 += 2;
        cameraEye[1] = -300.0f;
        cameraEye[2] += 4.0f;  // about 280 units a second at 70 frames a second
        cameraTarget[1] = static_cast<float>(mulSin(200000, s.a1)) / 1000.0f;  // -200..200
        cameraTarget[0] = static_cast<float>(mulSin(400000, s.a2)) / 1000.0f;  // a circle of radius 400
        cameraTarget[2] = static_cast<float>(mulCos(400, s.a2)) + cameraEye[2];
        s.framesAdvanced += 1;
    }
    terrainUpdate();
    engineRenderFrame();
}
