#include "scenes/blob_scene.h"

#include <algorithm>
#include <cstring>

#include "engine3d/math.h"
#include "engine3d/pipeline.h"
#include "engine3d/sphere.h"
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

int32_t blobAngle;
uint8_t blobLogoFlag;
Object3D* blobObjects[blobObjectCount];
int16_t (*blobBaseVertices)[3];
int32_t* blobCells;
uint16_t* blobVertexCells;

namespace {
constexpr int cellCount = blobCellSide * blobCellSide;
// Wave phase steps (bytes of waveTable, four to an entry): per frame of
// motion, per cell row and per cell column.
constexpr int32_t phaseStep[4] = {6, -3, -6, 9};
constexpr int32_t rowStep[4] = {50, -30, 48, -16};
constexpr int32_t columnStep[4] = {54, 42, -24, 40};
constexpr int32_t satelliteAngles[4] = {3072, 2048, 1024, 0};  // about -x, -z, +x, +z
constexpr int32_t satelliteDistance = 1300;
constexpr int logoX = 200, logoY = 176;

// A phase selects entry (phase >> 2) mod 512: bits 2 to 10 in two's complement.
int32_t wave(int32_t phase) { return waveTable[(phase >> 2) & (waveTableSize - 1)]; }
}

void blobSceneStart() {
    clearScreens();
    markScratch();
    fadeEntryCount = 256;
    fadeSpeed = 2;

    // The background matches the grey fog; the cache nodes of the search are temporary.
    resetColourCache();
    {
        const HighPoolScope temporary;
        const uint8_t grey[3] = {20, 20, 20};
        clearColour = nearestColour(grey, scenePalette3D, tableColourCount);
    }

    objectCount = 0;
    cameraEye[0] = 0, cameraEye[1] = 0, cameraEye[2] = -700;
    cameraTarget[0] = cameraTarget[1] = cameraTarget[2] = 1;
    Object3D* centre = createObject(sphereVertexCount, sphereFaceCount, FLAG_GOURAUD);
    centre->vertices = sphereVertices;
    centre->faces = sphereFaces;
    centre->texCoords = sphereTexCoords;
    buildSphereFaces();
    buildSphereVertices();
    blobObjects[0] = centre;
    blobBaseVertices = static_cast<int16_t(*)[3]>(allocMemory(sizeof(int16_t[3]) * sphereVertexCount, "the blob's base vertices"));
    std::memcpy(blobBaseVertices, sphereVertices, sizeof(int16_t[3]) * sphereVertexCount);
    // The satellites share the centre's mesh and vertex normals, so all five
    // always show the same shape; their own outputs stay private.
    for (int i = 0; i < 4; i++) {
        Object3D* satellite = createObject(sphereVertexCount, sphereFaceCount, FLAG_GOURAUD | FLAG_FOG);
        satellite->vertices = centre->vertices;
        satellite->faces = centre->faces;
        satellite->vertexNormals = centre->vertexNormals;
        satellite->texCoords = centre->texCoords;
        satellite->position[0] = static_cast<float>(mulSin(satelliteDistance, satelliteAngles[i]));
        satellite->position[1] = 0.0f;
        satellite->position[2] = static_cast<float>(mulCos(satelliteDistance, satelliteAngles[i]));
        blobObjects[1 + i] = satellite;
    }

    blobCells = static_cast<int32_t*>(allocMemory(sizeof(int32_t) * cellCount, "the blob's cell table"));
    std::memset(blobCells, 0, sizeof(int32_t) * cellCount);
    blobVertexCells = static_cast<uint16_t*>(allocMemory(sizeof(uint16_t) * sphereVertexCount, "the blob's vertex cells"));
    for (int i = 0; i < sphereVertexCount; i++) {
        // The cell under the vertex's direction: x picks the column, y the row.
        // A component of 0 gives (0 + 1024) div 32 = 32, capped at 31.
        int32_t n[3] = {blobBaseVertices[i][0], blobBaseVertices[i][1], blobBaseVertices[i][2]};
        normalizeTo1024(n);
        const int32_t column = std::min(blobCellSide - 1, (n[0] + 1024) / 32);
        const int32_t row = std::min(blobCellSide - 1, (n[1] + 1024) / 32);
        blobVertexCells[i] = static_cast<uint16_t>(row * blobCellSide + column);
    }

    texturePage = tileTexture;
    setScenePalette(scenePalette3D);
    uploadPalette(0, scenePalette3D, 256);
    cameraEye[0] = -600;
    setSceneRenderer(blobSceneRender);
    // Faithful: sceneFrames is left alone, so the first frame catches up with
    // every frame since the opening scene last took the count.
}

void blobLogoOn() { blobLogoFlag = 1; }

void blobSceneEnd() {
    // Departure: the release waits until the next row's title card replaces
    // the renderer; the PC released at once, and the renderer's one more call
    // read the released objects and tables.
    holdScratchRelease();
}

void blobMotionStep() {
    blobAngle += 2;
    const int32_t a = blobAngle;
    for (int k = 0; k < 4; k++) wavePhases[k] = wrapAdd(wavePhases[k], phaseStep[k]);
    cameraTarget[0] = cameraTarget[1] = cameraTarget[2] = 0;
    // A vertical ellipse around the group; single-precision divisions of the integer products.
    cameraEye[0] = static_cast<float>(mulCos(700000, a)) / 1000.0f;
    cameraEye[1] = -400;
    cameraEye[2] = static_cast<float>(mulSin(750000, a)) / 1000.0f;
    // The light circles at radius 1100, twice as fast.
    lightPoint[0] = mulSin(1100, 2 * a);
    lightPoint[1] = 0;
    lightPoint[2] = mulCos(1100, 2 * a);
    cameraRoll = static_cast<float>(mulCos(600, a)) / 1000.0f;  // radians, about +-0.6
}

void blobFillCells() {
    for (int j = 0; j < waveTableSize; j++) waveTable[j] = mulSin(140, 8 * j);
    for (int r = 0; r < blobCellSide; r++) {
        int32_t q[4];
        for (int k = 0; k < 4; k++) q[k] = wrapAdd(wavePhases[k], r * rowStep[k]);
        int32_t* row = blobCells + r * blobCellSide;
        for (int c = 0; c < blobCellSide; c++) {
            // Half the sum of four waves (rounded towards minus infinity), around 100.
            row[c] = ((wave(q[0]) + wave(q[1]) + wave(q[2]) + wave(q[3])) >> 1) + 100;
            for (int k = 0; k < 4; k++) q[k] = wrapAdd(q[k], columnStep[k]);
        }
    }
}

void blobDeform() {
    int16_t(*vertices)[3] = blobObjects[0]->vertices;
    for (int i = 0; i < sphereVertexCount; i++) {
        // Radius scaled by 1 + f/512 along the vertex's own direction.
        const int32_t f = blobCells[blobVertexCells[i]];
        for (int b = 0; b < 3; b++) {
            const int32_t base = blobBaseVertices[i][b];
            vertices[i][b] = static_cast<int16_t>(base + ((base * f) >> 9));
        }
    }
}

void blobComputeNormals() {
    Object3D& centre = *blobObjects[0];
    const int16_t(*v)[3] = centre.vertices;
    for (int f = 0; f < centre.faceCount; f++) {
        const uint16_t* corner = centre.faces[f];
        const int16_t *A = v[corner[0]], *B = v[corner[1]], *C = v[corner[2]];
        const int32_t e1[3] = {B[0] - A[0], B[1] - A[1], B[2] - A[2]};
        const int32_t e2[3] = {C[0] - A[0], C[1] - A[1], C[2] - A[2]};
        int32_t* n = centre.faceNormals[f];
        n[0] = (e1[1] * e2[2] - e1[2] * e2[1]) >> 4;
        n[1] = (e1[2] * e2[0] - e1[0] * e2[2]) >> 4;
        n[2] = (e1[0] * e2[1] - e1[1] * e2[0]) >> 4;
    }
    int32_t(*normals)[3] = centre.vertexNormals;
    std::memset(normals, 0, sizeof(int32_t[3]) * centre.vertexCount);
    for (int f = 0; f < centre.faceCount; f++)
        for (int k = 0; k < 3; k++)
            for (int b = 0; b < 3; b++) normals[centre.faces[f][k]][b] += centre.faceNormals[f][b];
    for (int i = 0; i < centre.vertexCount; i++) normalizeTo1024(normals[i]);  // a zero sum stays zero
}

void blobSceneRender() {
    // The logo goes over the frame drawn by the previous call, just before it is shown.
    if (blobLogoFlag) drawMaskImage(logoX, logoY, sceneCornerLogo, screenBuffer);
    presentFrame();
    for (uint32_t n = takeSceneFrames(); n > 0; n--) blobMotionStep();
    // The centre's mesh is made anew for every frame drawn, from the phases
    // and its base: a frame nobody sees needs none.
    if (!framesUnseen) {
        blobFillCells();
        blobDeform();
        blobComputeNormals();
    }
    engineRenderFrame();
}
