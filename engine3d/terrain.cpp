#include "engine3d/terrain.h"

#include <algorithm>

#include "engine3d/math.h"
#include "shell/memory.h"

Object3D* terrainObject;
int16_t* heightMap;
int16_t* slopeShadeMap;
int32_t waveTable[waveTableSize];
int32_t wavePhases[4];
int32_t terrainWavePhase;
int32_t terrainCellX, terrainCellZ;

namespace {
constexpr int waveCount = 5;
// Entry steps of the five waves per map row and per map column; every wave
// completes whole periods across 128 cells, so the map tiles.
constexpr int32_t rowStep[waveCount] = {40, -24, 32, -16, 48};
constexpr int32_t columnStep[waveCount] = {48, 60, -36, 48, -36};

int32_t* phase(int k) { return k < 4 ? &wavePhases[k] : &terrainWavePhase; }
}

void terrainCreate() {
    heightMap = static_cast<int16_t*>(allocHighMemory(terrainMapCells * sizeof(int16_t), "the terrain height map"));
    slopeShadeMap = static_cast<int16_t*>(allocHighMemory(terrainMapCells * sizeof(int16_t), "the terrain shade map"));
    terrainBuildMaps();
    terrainObject = createObject(terrainVertexCount, terrainFaceCount, FLAG_VERTEX_SHADE | FLAG_FOG);
    terrainObject->position[0] = terrainObject->position[1] = terrainObject->position[2] = 0.0f;
    terrainBuildFaces();
    terrainBuildGrid();
    terrainUpdate();
}

namespace {
// Height-map row r from the five phases as they stand before the building
// pass: the pass has walked them by r rows of 4 * rowStep bytes when it
// reaches row r.
void buildHeightRow(int r) {
    // Each wave's entry for column c, bytes to entries with an arithmetic
    // shift, stepped along the row (the five in locals: this runs every
    // frame of the curling landscape).
    constexpr uint32_t mask = waveTableSize - 1;
    uint32_t e[waveCount];
    for (int k = 0; k < waveCount; k++) e[k] = static_cast<uint32_t>(wrapAdd(*phase(k), 4 * rowStep[k] * r) >> 2);
    int16_t* row = heightMap + r * terrainMapSize;
    for (int c = 0; c < terrainMapSize; c++) {
        const int32_t sum = waveTable[e[0] & mask] + waveTable[e[1] & mask] + waveTable[e[2] & mask] +
                            waveTable[e[3] & mask] + waveTable[e[4] & mask];
        row[c] = static_cast<int16_t>(sum >> 1);
        for (int k = 0; k < waveCount; k++) e[k] += static_cast<uint32_t>(columnStep[k]);
    }
}

// Shade-map row r from the height map. The neighbour at i + 127: one row
// down and one column left, or for column 0 the last cell of the same row.
// Departure: past the map's end (the last row) it wraps to the first
// row, which keeps the map seamless (the PC read past the end of the map).
void buildShadeRow(int r) {
    auto shade = [](int16_t height, int16_t neighbour) {
        const int16_t difference = static_cast<int16_t>(height - neighbour);
        return static_cast<int16_t>(std::clamp(difference + 10, 1, 64) + 10);
    };
    const int first = r * terrainMapSize;
    const int wrapFrom = std::min(first + terrainMapSize, terrainMapCells - 127);
    int i = first;
    for (; i < wrapFrom; i++) slopeShadeMap[i] = shade(heightMap[i], heightMap[i + 127]);
    for (; i < first + terrainMapSize; i++) slopeShadeMap[i] = shade(heightMap[i], heightMap[i + 127 - terrainMapCells]);
}
}

void terrainBuildMaps() {
    for (int j = 0; j < waveTableSize; j++) waveTable[j] = mulSin(140, 8 * j);
    if (!heightMap || !slopeShadeMap) return;  // terrainCreate has not run
    for (int r = 0; r < terrainMapSize; r++) buildHeightRow(r);
    for (int r = 0; r < terrainMapSize; r++) buildShadeRow(r);
    // Faithful: the pass walks the stored phases a row at a time (4 bytes
    // per entry), 128 rows in all: whole periods, so their effect is unchanged.
    terrainWalkMapPhases();
}

void terrainBuildMapsNearCamera() {
    for (int j = 0; j < waveTableSize; j++) waveTable[j] = mulSin(140, 8 * j);
    if (!heightMap || !slopeShadeMap || !terrainObject) return;  // terrainCreate has not run
    // The grid's 24 rows start at the camera's map row; a row's last columns
    // may run on into the next map row, and each shade reads the row below.
    terrainFollowCamera();
    const int mz = terrainCellZ & (terrainMapSize - 1);
    constexpr int shadedRows = terrainGridSize + 1, heightRows = shadedRows + 1;
    for (int r = 0; r < heightRows; r++) buildHeightRow((mz + r) & (terrainMapSize - 1));
    for (int r = 0; r < shadedRows; r++) buildShadeRow((mz + r) & (terrainMapSize - 1));
    terrainWalkMapPhases();
}

void terrainWalkMapPhases() {
    // The build's 128 rows of 4 * rowStep bytes each.
    for (int k = 0; k < waveCount; k++)
        *phase(k) = static_cast<int32_t>(static_cast<uint32_t>(*phase(k)) + 512u * static_cast<uint32_t>(rowStep[k]));
}

void terrainBuildFaces() {
    uint16_t(*face)[3] = terrainObject->faces;
    constexpr int W = terrainGridSize;
    for (int r = 0; r < W - 1; r++) {
        for (int c = 0; c < W - 1; c++) {
            const uint16_t k = static_cast<uint16_t>(r * W + c);
            const uint16_t right = k + 1, below = k + W, diagonal = k + 1 + W;
            face[0][0] = k, face[0][1] = right, face[0][2] = diagonal;
            face[1][0] = diagonal, face[1][1] = below, face[1][2] = k;
            face += 2;
        }
    }
}

void terrainBuildGrid() {
    constexpr int W = terrainGridSize, half = terrainWorldSize / 2;
    for (int r = 0; r < W; r++) {
        for (int c = 0; c < W; c++) {
            int16_t* v = terrainObject->vertices[r * W + c];
            v[0] = static_cast<int16_t>(c * terrainWorldSize / W - half);  // -1294 .. 1186, steps of 107 or 108
            v[1] = 0;
            v[2] = static_cast<int16_t>(r * terrainWorldSize / W - half);
        }
    }
}

void terrainFollowCamera() {
    const int32_t ex = roundToInt32(cameraEye[0]), ez = roundToInt32(cameraEye[2]);
    terrainCellX = ex / terrainCellSize;  // truncating toward zero
    terrainCellZ = ez / terrainCellSize;
    // Faithful: placed with the real cell size but indexed with the integer
    // one, so the grid drifts ahead of the camera by about 0.83 units per cell.
    terrainObject->position[0] = static_cast<float>(static_cast<long double>(terrainCellX) * terrainCellSizeF);
    terrainObject->position[2] = static_cast<float>(static_cast<long double>(terrainCellZ) * terrainCellSizeF);
}

void terrainUpdate() {
    if (!terrainObject) return;  // terrainCreate has not run
    // The terrain object itself, which the scenes create first, in
    // objectTable[0] (the slot the PC named).
    terrainFollowCamera();
    const int32_t mx = terrainCellX & (terrainMapSize - 1), mz = terrainCellZ & (terrainMapSize - 1);
    Object3D& t = *terrainObject;
    for (int r = 0; r < terrainGridSize; r++) {
        for (int c = 0; c < terrainGridSize; c++) {
            const int n = r * terrainGridSize + c;
            // A linear index: a column past 127 continues in the next map row.
            const int m = ((mz + r) * terrainMapSize + mx + c) % terrainMapCells;
            t.vertices[n][1] = static_cast<int16_t>(heightMap[m] + 128);
            t.vertexShade[n] = static_cast<uint16_t>(slopeShadeMap[m] + 20);  // ShadeTable rows 31..94
            // 8 texels per cell: the texture repeats every 32 cells.
            t.texCoords[n][0] = static_cast<uint16_t>(8 * (mx + c));
            t.texCoords[n][1] = static_cast<uint16_t>(8 * (mz + r));
        }
    }
}
