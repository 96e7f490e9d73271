#include "scenes/surface_scene.h"

#include <algorithm>
#include <cstring>

#include "engine3d/math.h"
#include "engine3d/pipeline.h"
#include "engine3d/terrain.h"
#include "scenes/scene_art.h"
#include "scenes/tile_tables.h"
#include "shell/frame_timer.h"
#include "shell/mask_image.h"
#include "shell/memory.h"
#include "shell/screen.h"
#include "timeline/fader.h"
#include "timeline/show_loop.h"

int32_t surfaceGrid = surfaceCoarseGrid;
int32_t surfacePhases[4];
int32_t surfaceAngle;
int32_t surfaceEyeHeight = -200;
Object3D* surfaceObject;
int16_t* surfaceHeights;

namespace {
// Wave phase steps (bytes of the wave table, four to an entry): per frame of
// motion on the coarse and on the fine grid, per grid row and per grid column.
constexpr int32_t coarseStep[4] = {6, -3, -6, 9};
constexpr int32_t fineStep[4] = {4, -2, -4, 6};
constexpr int32_t rowStep[4] = {160, -96, 128, -64};
constexpr int32_t columnStep[4] = {192, 240, -144, 192};
constexpr int32_t heightOffset = 128;  // vertex y = height + 128
constexpr int32_t slopeNeighbour = 39; // one row down and one column left on the fine grid
constexpr int logoX = 200, logoY = 176;

// A phase selects entry (phase >> 2) mod 512: bits 2 to 10 in two's complement.
int32_t wave(int32_t phase) { return waveTable[(phase >> 2) & (waveTableSize - 1)]; }
}

void surfaceBuildGrid() {
    const int32_t G = surfaceGrid;
    Object3D* grid = createObject(G * G, (G - 1) * (G - 1) * 2, FLAG_VERTEX_SHADE | FLAG_FOG);
    for (int i = 0; i < G; i++) {
        for (int j = 0; j < G; j++) {
            const int k = i * G + j;
            grid->vertices[k][0] = static_cast<int16_t>(j * surfaceWorldSize / G - surfaceWorldSize / 2);
            grid->vertices[k][1] = 0;
            grid->vertices[k][2] = static_cast<int16_t>(i * surfaceWorldSize / G - surfaceWorldSize / 2);
            // The texture stretched once over the grid.
            grid->texCoords[k][0] = static_cast<uint16_t>(j * 256 / G);
            grid->texCoords[k][1] = static_cast<uint16_t>(i * 256 / G);
            grid->vertexShade[k] = 63;
        }
    }
    uint16_t(*face)[3] = grid->faces;
    for (int i = 0; i < G - 1; i++) {
        for (int j = 0; j < G - 1; j++) {
            const uint16_t k = static_cast<uint16_t>(i * G + j);
            const uint16_t right = k + 1, below = static_cast<uint16_t>(k + G), diagonal = static_cast<uint16_t>(k + 1 + G);
            face[0][0] = k, face[0][1] = right, face[0][2] = diagonal;
            face[1][0] = diagonal, face[1][1] = below, face[1][2] = k;
            face += 2;
        }
    }
    surfaceHeights = static_cast<int16_t*>(allocMemory(sizeof(int16_t) * G * G, "the surface's heights"));
    std::memset(surfaceHeights, 0, sizeof(int16_t) * G * G);
    surfaceObject = grid;
}

void surfaceSceneStart() {
    markScratch();
    fadeSpeed = 2;
    fadeEntryCount = 240;  // the logo's entry keeps its colour through the fades
    resetImageColours();
    allocImageColour(sceneCornerLogo, scenePalette3D);

    // The first picture: the logo on black, copied to the screen.
    std::memset(screenBuffer, 0, screenSize);
    drawMaskImage(logoX, logoY, sceneCornerLogo, screenBuffer);
    std::memcpy(visibleScreen, screenBuffer, screenSize);

    texturePage = tileTexture;
    uploadPalette(0, scenePalette3D, 256);
    objectCount = 0;
    surfaceBuildGrid();
    setSceneRenderer(surfaceSceneRender);
    setScenePalette(scenePalette3D);
    takeSceneFrames();  // the scene counts its frames from here
    // clearColour keeps the blob scene's grey, which matches the grey fog.
}

void surfaceSceneRefine() {
    // The coarse grid stays allocated, no longer drawn, until the scene ends.
    surfaceGrid = surfaceFineGrid;
    objectCount = 0;
    surfaceEyeHeight = -150;
    surfaceBuildGrid();
}

void surfaceSceneEnd() {
    // Departure: the release waits until the next row's picture scene
    // replaces the renderer; the PC released at once, and the renderer went on
    // reading the released grid, under a black palette, for a music row.
    holdScratchRelease();
}

void surfaceMotionStep() {
    const bool fine = surfaceGrid == surfaceFineGrid;
    const int32_t* step = fine ? fineStep : coarseStep;
    for (int k = 0; k < 4; k++) surfacePhases[k] = wrapAdd(surfacePhases[k], step[k]);
    surfaceAngle += fine ? 3 : 5;
    const int32_t ang = surfaceAngle;
    cameraEye[1] = static_cast<float>(surfaceEyeHeight);
    // Single-precision divisions of the integer products; the target stays at
    // the origin, where the blob scene left it.
    cameraEye[2] = static_cast<float>(mulCos(180000, ang)) / 1000.0f;
    cameraEye[0] = static_cast<float>(mulSin(180000, ang)) / 1000.0f;
    cameraRoll = static_cast<float>(mulCos(800, ang)) / 1000.0f;  // radians, about +-0.8
}

void surfaceFillHeights() {
    const int32_t G = surfaceGrid;
    // The engine's wave table, rebuilt: the scene's own would hold the same entries.
    for (int j = 0; j < waveTableSize; j++) waveTable[j] = mulSin(140, 8 * j);
    for (int i = 0; i < G; i++) {
        int32_t q[4];
        for (int k = 0; k < 4; k++) q[k] = wrapAdd(surfacePhases[k], i * rowStep[k]);
        int16_t* row = surfaceHeights + i * G;
        for (int j = 0; j < G; j++) {
            row[j] = static_cast<int16_t>((wave(q[0]) + wave(q[1]) + wave(q[2]) + wave(q[3])) >> 1);
            for (int k = 0; k < 4; k++) q[k] = wrapAdd(q[k], columnStep[k]);
        }
    }
}

void surfaceApplyHeights() {
    const int32_t G = surfaceGrid;
    Object3D& grid = *surfaceObject;
    const int32_t count = G * G;
    for (int k = 0; k < count; k++) grid.vertices[k][1] = static_cast<int16_t>(surfaceHeights[k] + heightOffset);
    for (int k = 0; k < count; k++) {
        // The slope towards vertex k + 39: one row down and one column left on
        // the fine grid, two rows down and one column left on the coarse one.
        // Departure: past the grid's end the vertex is its own neighbour (flat
        // shade 56); the PC read past the heights.
        const int32_t neighbour = k + slopeNeighbour < count ? k + slopeNeighbour : k;
        const int16_t d = static_cast<int16_t>(surfaceHeights[k] - surfaceHeights[neighbour]);
        grid.vertexShade[k] = static_cast<uint16_t>(std::min(64, std::max(1, (d + 60) >> 1)) + 26);  // rows 27..90
    }
}

void surfaceSceneRender() {
    presentFrame();
    for (uint32_t n = takeSceneFrames(); n > 0; n--) surfaceMotionStep();
    // Heights and shades are made anew for every frame drawn, from the
    // phases: a frame nobody sees needs none.
    if (!framesUnseen) {
        surfaceFillHeights();
        surfaceApplyHeights();
    }
    engineRenderFrame();
    // Shown by the next call's presentFrame.
    drawMaskImage(logoX, logoY, sceneCornerLogo, screenBuffer);
}
