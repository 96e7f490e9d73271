#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "engine3d/math.h"
#include "engine3d/pipeline.h"
#include "engine3d/terrain.h"
#include "scene_run.h"
#include "scenes/scene_art.h"
#include "scenes/surface_scene.h"
#include "scenes/tile_tables.h"
#include "timeline/fader.h"

namespace {
// The scene started afresh on the coarse grid, as at program start.
void startSurface() {
    precalculateOnce();
    surfaceGrid = surfaceCoarseGrid;
    surfaceEyeHeight = -200;
    surfaceAngle = 0;
    for (int32_t& p : surfacePhases) p = 0;
    cameraTarget[0] = cameraTarget[1] = cameraTarget[2] = 0;
    surfaceSceneStart();
}
void endSurface() {
    surfaceSceneEnd();
    replaceRenderer();
}
const int16_t* vertex(int k) { return surfaceObject->vertices[k]; }
}

TEST(SurfaceScene, GridsCoarseAndFine) {
    startSurface();
    struct Expected {
        int G;
        int last;  // x and z of the last vertex: (1500 * (G - 1)) div G - 750
        int lastTexel;
    };
    for (const Expected e : {Expected{20, 675, 243}, Expected{40, 712, 249}}) {
        if (e.G == 40) surfaceSceneRefine();
        const Object3D& grid = *surfaceObject;
        EXPECT_EQ(objectCount, 1);
        EXPECT_EQ(objectTable[0], surfaceObject);
        EXPECT_EQ(grid.vertexCount, e.G * e.G);
        EXPECT_EQ(grid.faceCount, (e.G - 1) * (e.G - 1) * 2);
        EXPECT_EQ(grid.flags, FLAG_VERTEX_SHADE | FLAG_FOG);
        EXPECT_EQ(vertex(0)[0], -750);
        EXPECT_EQ(vertex(0)[2], -750);
        EXPECT_EQ(vertex(e.G * e.G - 1)[0], e.last) << e.G;
        EXPECT_EQ(vertex(e.G * e.G - 1)[2], e.last) << e.G;
        EXPECT_EQ(grid.texCoords[e.G * e.G - 1][0], e.lastTexel);
        EXPECT_EQ(grid.texCoords[e.G * e.G - 1][1], e.lastTexel);
        // The cells' two triangles, row-major.
        const uint16_t G = static_cast<uint16_t>(e.G);
        EXPECT_EQ(grid.faces[0][0], 0);
        EXPECT_EQ(grid.faces[0][1], 1);
        EXPECT_EQ(grid.faces[0][2], G + 1);
        EXPECT_EQ(grid.faces[1][0], G + 1);
        EXPECT_EQ(grid.faces[1][1], G);
        EXPECT_EQ(grid.faces[1][2], 0);
        const int lastFace = grid.faceCount - 1;
        EXPECT_EQ(grid.faces[lastFace][0], G * G - 1);
        EXPECT_EQ(grid.faces[lastFace][2], G * G - G - 2);
        EXPECT_EQ(grid.vertexShade[0], 63);
    }
    EXPECT_EQ(surfaceEyeHeight, -150);
    endSurface();
}

TEST(SurfaceScene, HeightsFromThePhases) {
    startSurface();
    surfaceFillHeights();
    surfaceApplyHeights();
    EXPECT_EQ(surfaceHeights[0], 0) << "every wave sample at phase 0 is 0";
    EXPECT_EQ(vertex(0)[1], 128);
    int16_t low = 0, high = 0;
    for (int step = 0; step < 600; step++) {
        for (int k = 0; k < 4; k++) surfacePhases[k] += 31 * (k + 1);
        surfaceFillHeights();
        for (int k = 0; k < surfaceGrid * surfaceGrid; k++)
            low = std::min(low, surfaceHeights[k]), high = std::max(high, surfaceHeights[k]);
    }
    EXPECT_GE(low, -280);
    EXPECT_LE(high, 280);
    EXPECT_LT(low, -150) << "the surface ripples";
    EXPECT_GT(high, 150);
    endSurface();
}

TEST(SurfaceScene, SlopeShades) {
    startSurface();
    surfaceSceneRefine();
    const int count = surfaceGrid * surfaceGrid;
    std::fill(surfaceHeights, surfaceHeights + count, 77);
    surfaceApplyHeights();
    for (int k = 0; k < count; k++) {
        ASSERT_EQ(surfaceObject->vertexShade[k], 56) << "a flat surface, vertex " << k;
        ASSERT_EQ(vertex(k)[1], 77 + 128);
    }
    // d = height[k] - height[k + 39]: min(64, max(1, (d + 60) >> 1)) + 26.
    const struct {
        int d, shade;
    } cases[] = {{0, 56}, {-59, 27}, {-60, 27}, {-200, 27}, {-57, 27}, {-56, 28}, {1, 56}, {2, 57}, {68, 90}, {67, 89}, {300, 90}};
    for (const auto& c : cases) {
        std::fill(surfaceHeights, surfaceHeights + count, 0);
        surfaceHeights[100] = static_cast<int16_t>(c.d);
        surfaceApplyHeights();
        EXPECT_EQ(surfaceObject->vertexShade[100], c.shade) << "d = " << c.d;
        EXPECT_EQ(surfaceObject->vertexShade[100 - 39], (std::min(64, std::max(1, (-c.d + 60) >> 1)) + 26))
            << "its neighbour's slope, d = " << -c.d;
    }
    // Vertices whose neighbour would lie past the grid take themselves: flat.
    for (int k = 0; k < count; k++) surfaceHeights[k] = static_cast<int16_t>((k * 37) % 200 - 100);
    surfaceApplyHeights();
    for (int k = count - 39; k < count; k++) EXPECT_EQ(surfaceObject->vertexShade[k], 56) << k;
    endSurface();
}

TEST(SurfaceScene, ElapsedFramesAdvanceTheMotionOnceEachAndDrawOnce) {
    for (const bool fine : {false, true}) {
        startSurface();
        if (fine) surfaceSceneRefine();
        for (int i = 0; i < 3; i++) renderAfter(surfaceSceneRender, 1);
        const std::vector<uint8_t> stepByStep = frameOf(screenBuffer);
        const float eye[3] = {cameraEye[0], cameraEye[1], cameraEye[2]}, roll = cameraRoll;
        endSurface();

        startSurface();
        if (fine) surfaceSceneRefine();
        renderAfter(surfaceSceneRender, 3);
        EXPECT_EQ(surfaceAngle, fine ? 9 : 15);
        EXPECT_EQ(surfacePhases[0], fine ? 12 : 18);
        EXPECT_EQ(surfacePhases[1], fine ? -6 : -9);
        EXPECT_EQ(surfacePhases[2], fine ? -12 : -18);
        EXPECT_EQ(surfacePhases[3], fine ? 18 : 27);
        EXPECT_EQ(cameraEye[1], fine ? -150.0f : -200.0f);
        EXPECT_EQ(cameraEye[0], static_cast<float>(mulSin(180000, surfaceAngle)) / 1000.0f);
        EXPECT_EQ(cameraRoll, static_cast<float>(mulCos(800, surfaceAngle)) / 1000.0f);
        for (int k = 0; k < 3; k++) EXPECT_EQ(cameraEye[k], eye[k]);
        EXPECT_EQ(cameraRoll, roll);
        EXPECT_TRUE(frameOf(screenBuffer) == stepByStep) << (fine ? "fine" : "coarse");
        endSurface();
    }
}

TEST(SurfaceScene, StartShowsTheLogoOnBlackAndDrawsItOverEveryFrame) {
    startSurface();
    EXPECT_EQ(sceneCornerLogo[7], 240);
    EXPECT_EQ(scenePalette3D[240 * 3], sceneCornerLogo[4]);
    EXPECT_EQ(fadeEntryCount, 240u);
    EXPECT_EQ(texturePage, tileTexture);
    const int logoPixels = static_cast<int>(std::count(visibleScreen, visibleScreen + screenSize, 240));
    EXPECT_GT(logoPixels, 100);
    EXPECT_EQ(std::count(visibleScreen, visibleScreen + screenSize, 0), screenSize - logoPixels);
    renderAfter(surfaceSceneRender, 1);
    renderAfter(surfaceSceneRender, 1);
    EXPECT_EQ(std::count(visibleScreen, visibleScreen + screenSize, 240), logoPixels) << "over the surface";
    EXPECT_LT(std::count(visibleScreen, visibleScreen + screenSize, 0), screenSize / 2) << "the surface is drawn";
    endSurface();
}

TEST(SurfaceScene, EndedSceneKeepsItsMemoryUntilTheRendererIsReplaced) {
    PoisonedScratch poisoned;
    startSurface();
    surfaceSceneRefine();
    renderAfter(surfaceSceneRender, 1);
    surfaceSceneEnd();
    for (int i = 0; i < 6; i++) renderAfter(surfaceSceneRender, 1);  // the frames of one music row
    const std::vector<uint8_t> afterEnd = frameOf(screenBuffer);
    int16_t* const heights = surfaceHeights;
    replaceRenderer();
    EXPECT_TRUE(releasedScratch(heights, 2 * surfaceFineGrid * surfaceFineGrid)) << "released when the renderer was replaced";

    startSurface();
    surfaceSceneRefine();
    for (int i = 0; i < 7; i++) renderAfter(surfaceSceneRender, 1);
    EXPECT_TRUE(frameOf(screenBuffer) == afterEnd) << "the calls after the end read intact memory";
    endSurface();
}
