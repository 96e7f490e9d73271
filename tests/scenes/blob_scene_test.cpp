#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine3d/math.h"
#include "engine3d/pipeline.h"
#include "engine3d/sphere.h"
#include "engine3d/terrain.h"
#include "scene_run.h"
#include "scenes/blob_scene.h"
#include "scenes/scene_art.h"
#include "scenes/tile_tables.h"
#include "timeline/fader.h"

namespace {
// The scene started afresh: angle, logo flag and phases zero, as at program start.
void startBlob() {
    precalculateOnce();
    blobAngle = 0;
    blobLogoFlag = 0;
    for (int32_t& p : wavePhases) p = 0;
    blobSceneStart();
}
void endBlob() {
    blobSceneEnd();
    replaceRenderer();
}
int cellRow(int vertex) { return blobVertexCells[vertex] / blobCellSide; }
int cellColumn(int vertex) { return blobVertexCells[vertex] % blobCellSide; }
}

TEST(BlobScene, StartBuildsFiveObjectsOnOneMesh) {
    startBlob();
    EXPECT_EQ(objectCount, blobObjectCount);
    EXPECT_EQ(objectTable[0]->flags, FLAG_GOURAUD);
    EXPECT_EQ(objectTable[0]->vertices, sphereVertices);
    EXPECT_EQ(objectTable[0]->faces, sphereFaces);
    EXPECT_EQ(objectTable[0]->texCoords, sphereTexCoords);
    const float expected[4][2] = {{-1300, 0}, {0, -1300}, {1300, 0}, {0, 1300}};
    for (int i = 1; i < blobObjectCount; i++) {
        const Object3D& s = *objectTable[i];
        EXPECT_EQ(s.flags, FLAG_GOURAUD | FLAG_FOG);
        // One vertex and one normal array for all five: always the same shape.
        EXPECT_EQ(s.vertices, objectTable[0]->vertices);
        EXPECT_EQ(s.vertexNormals, objectTable[0]->vertexNormals);
        EXPECT_EQ(s.faces, objectTable[0]->faces);
        EXPECT_EQ(s.texCoords, objectTable[0]->texCoords);
        EXPECT_NE(s.viewVertices, objectTable[0]->viewVertices) << "the engine's outputs stay private";
        EXPECT_NE(s.faceNormals, objectTable[0]->faceNormals);
        EXPECT_NEAR(s.position[0], expected[i - 1][0], 1.0f) << i;
        EXPECT_EQ(s.position[1], 0.0f);
        EXPECT_NEAR(s.position[2], expected[i - 1][1], 1.0f) << i;
    }
    const uint8_t grey[3] = {20, 20, 20};
    EXPECT_EQ(clearColour, referenceNearest(grey, scenePalette3D, 240));
    EXPECT_EQ(texturePage, tileTexture);
    EXPECT_EQ(cameraEye[0], -600.0f);
    EXPECT_EQ(cameraEye[2], -700.0f);
    EXPECT_EQ(fadeSpeed, 2);
    EXPECT_EQ(fadeEntryCount, 256u);
    endBlob();
}

TEST(BlobScene, VertexCellsFollowTheDirection) {
    startBlob();
    for (int i = 0; i < sphereVertexCount; i++) {
        int32_t n[3] = {blobBaseVertices[i][0], blobBaseVertices[i][1], blobBaseVertices[i][2]};
        normalizeTo1024(n);
        // (n + 1024) div 32 reaches 32 at n = 0 and is capped at 31.
        if (n[0] >= 0) {
            EXPECT_EQ(cellColumn(i), 31) << "vertex " << i;
        }
        if (n[1] >= 0) {
            EXPECT_EQ(cellRow(i), 31) << "vertex " << i;
        }
        if (n[0] < -32) {
            EXPECT_LT(cellColumn(i), 31) << "vertex " << i;
        }
    }
    EXPECT_EQ(cellRow(1), 31) << "top pole";
    EXPECT_EQ(cellColumn(1), 31);
    EXPECT_EQ(cellRow(0), 0) << "bottom pole";
    EXPECT_EQ(cellColumn(0), 31);
    endBlob();
}

TEST(BlobScene, CellTableFromThePhases) {
    startBlob();
    blobFillCells();
    EXPECT_EQ(blobCells[0], 100) << "every wave sample at phase 0 is 0";
    // Over many phases the cells stay within the scaling the mesh can take.
    int32_t low = 1 << 30, high = -(1 << 30);
    for (int step = 0; step < 700; step++) {
        for (int k = 0; k < 4; k++) wavePhases[k] += (k + 1) * 37 - 60;
        blobFillCells();
        for (int c = 0; c < blobCellSide * blobCellSide; c++) low = std::min(low, blobCells[c]), high = std::max(high, blobCells[c]);
    }
    EXPECT_GE(low, -180);
    EXPECT_LE(high, 380);
    EXPECT_LT(low, 0) << "the table does swing";
    EXPECT_GT(high, 300);
    // A negative phase selects from the table's end: -3 is entry 511.
    for (int32_t& p : wavePhases) p = -3;
    blobFillCells();
    EXPECT_EQ(blobCells[0], ((4 * waveTable[511]) >> 1) + 100);
    endBlob();
}

TEST(BlobScene, DeformationScalesAlongEachDirectionAndNormalsFollow) {
    startBlob();
    for (int32_t& p : wavePhases) p = 0;
    std::fill(blobCells, blobCells + blobCellSide * blobCellSide, 512);  // radius doubled
    blobDeform();
    for (int i = 0; i < sphereVertexCount; i++)
        for (int b = 0; b < 3; b++) EXPECT_EQ(sphereVertices[i][b], 2 * blobBaseVertices[i][b]);
    std::fill(blobCells, blobCells + blobCellSide * blobCellSide, -100);
    blobDeform();
    // b + (b * f) >> 9, the shift arithmetic: -1 * -100 >> 9 is 0, 5 * -100 >> 9 is -1.
    EXPECT_EQ(sphereVertices[0][0], 5 + ((5 * -100) >> 9));
    EXPECT_EQ(sphereVertices[0][1], -440 + ((-440 * -100) >> 9));
    blobComputeNormals();
    const Object3D& centre = *objectTable[0];
    for (int i = 0; i < sphereVertexCount; i++) {
        const int32_t* n = centre.vertexNormals[i];
        const int64_t lengthSquared = int64_t{n[0]} * n[0] + int64_t{n[1]} * n[1] + int64_t{n[2]} * n[2];
        EXPECT_NEAR(std::sqrt(double(lengthSquared)), 1024.0, 3.0) << i;
        // On a sphere the normal points outwards, along the vertex.
        const int16_t* v = sphereVertices[i];
        EXPECT_GT(int64_t{n[0]} * v[0] + int64_t{n[1]} * v[1] + int64_t{n[2]} * v[2], 0) << i;
    }
    endBlob();
}

TEST(BlobScene, ElapsedFramesAdvanceTheMotionOnceEachAndDrawOnce) {
    startBlob();
    for (int i = 0; i < 3; i++) renderAfter(blobSceneRender, 1);
    const std::vector<uint8_t> stepByStep = frameOf(screenBuffer);
    const float eye[3] = {cameraEye[0], cameraEye[1], cameraEye[2]}, roll = cameraRoll;
    const int32_t light[3] = {lightPoint[0], lightPoint[1], lightPoint[2]};
    endBlob();

    startBlob();
    renderAfter(blobSceneRender, 3);
    EXPECT_EQ(blobAngle, 6);
    EXPECT_EQ(wavePhases[0], 18);
    EXPECT_EQ(wavePhases[1], -9);
    EXPECT_EQ(wavePhases[2], -18);
    EXPECT_EQ(wavePhases[3], 27);
    EXPECT_EQ(cameraEye[0], static_cast<float>(mulCos(700000, 6)) / 1000.0f);
    EXPECT_EQ(cameraEye[1], -400.0f);
    EXPECT_EQ(lightPoint[0], mulSin(1100, 12));
    EXPECT_EQ(lightPoint[2], mulCos(1100, 12));
    for (int k = 0; k < 3; k++) {
        EXPECT_EQ(cameraEye[k], eye[k]);
        EXPECT_EQ(cameraTarget[k], 0.0f);
        EXPECT_EQ(lightPoint[k], light[k]);
    }
    EXPECT_EQ(cameraRoll, roll);
    EXPECT_TRUE(frameOf(screenBuffer) == stepByStep) << "one drawing at the third step is the same picture";
    const uint8_t background = clearColour;
    EXPECT_GT(std::count_if(stepByStep.begin(), stepByStep.end(), [&](uint8_t c) { return c != background; }), 5000)
        << "the spheres are drawn";
    endBlob();
}

TEST(BlobScene, LogoFromItsRowOn) {
    startBlob();
    sceneCornerLogo[7] = 240;  // as the opening scene left it
    renderAfter(blobSceneRender, 1);
    renderAfter(blobSceneRender, 1);
    EXPECT_NE(visibleScreen[(176 + 7) * 320 + 200 + 1], 240);
    const int before = static_cast<int>(std::count(visibleScreen, visibleScreen + screenSize, 240));
    blobLogoOn();
    renderAfter(blobSceneRender, 1);
    const int after = static_cast<int>(std::count(visibleScreen, visibleScreen + screenSize, 240));
    EXPECT_GT(after - before, 100) << "the logo is drawn over the previous frame and shown";
    for (int i = 0; i < screenSize; i++)
        if (visibleScreen[i] == 240) {
            EXPECT_GE(i / 320, 176);
            EXPECT_GE(i % 320, 200);
        }
    endBlob();
}

TEST(BlobScene, EndedSceneKeepsItsMemoryUntilTheRendererIsReplaced) {
    PoisonedScratch poisoned;
    startBlob();
    renderAfter(blobSceneRender, 1);
    renderAfter(blobSceneRender, 1);
    blobSceneEnd();
    renderAfter(blobSceneRender, 1);  // the one call after the end row
    const std::vector<uint8_t> afterEnd = frameOf(screenBuffer);
    Object3D* const firstAllocation = objectTable[0];
    int32_t* const cells = blobCells;
    replaceRenderer();
    EXPECT_FALSE(scratchReleaseHeld());
    EXPECT_TRUE(releasedScratch(cells, 4 * blobCellSide * blobCellSide)) << "released when the renderer was replaced";
    EXPECT_EQ(allocMemory(16, "the next allocation"), static_cast<void*>(firstAllocation));
    releaseScratch();

    startBlob();
    for (int i = 0; i < 3; i++) renderAfter(blobSceneRender, 1);
    EXPECT_TRUE(frameOf(screenBuffer) == afterEnd) << "the call after the end read intact memory";
    endBlob();
}
