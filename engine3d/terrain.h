// The height-field terrain: an endless rolling landscape drawn as one
// Object3D, a 24x24 vertex grid that moves with the camera in whole cells and
// is re-dressed every frame with heights, shades and texture coordinates from
// a 128x128 tiling height map (a sum of five sine waves) and a shade map
// derived from its slope.
#pragma once
#include <cstdint>

#include "engine3d/objects.h"

constexpr int terrainGridSize = 24;     // vertices per side
constexpr int terrainWorldSize = 2588;  // world units across the grid
constexpr int terrainCellSize = 107;    // 2588 div 24: the camera's cell index uses this
constexpr float terrainCellSizeF = 2588.0f / 24.0f;  // 107.8333: the grid's placement uses this
constexpr int terrainVertexCount = terrainGridSize * terrainGridSize;                  // 576
constexpr int terrainFaceCount = (terrainGridSize - 1) * (terrainGridSize - 1) * 2;    // 1058
constexpr int terrainMapSize = 128;     // map cells per side; the maps tile seamlessly
constexpr int terrainMapCells = terrainMapSize * terrainMapSize;                       // 16384
constexpr int waveTableSize = 512;

extern Object3D* terrainObject;  // FLAG_VERTEX_SHADE | FLAG_FOG, created by terrainCreate
extern int16_t* heightMap;       // 128x128, row = z cell, column = x cell; within +-350
extern int16_t* slopeShadeMap;   // 128x128, 11..74
extern int32_t waveTable[waveTableSize];  // entry j = mulSin(140, 8j): amplitude 140, 512 per turn
// Wave phases, byte offsets into waveTable (four bytes per entry): 1 to 4 are
// shared with the blob scene, the fifth is the terrain's own.
extern int32_t wavePhases[4];
extern int32_t terrainWavePhase;
extern int32_t terrainCellX, terrainCellZ;  // the camera's cell, recomputed every frame

// Allocates the maps (high pool), builds them, creates the terrain object
// (the caller has just set objectCount to 0, so it is objectTable[0]), builds
// its faces and grid and dresses it once.
void terrainCreate();
// waveTable, heightMap and slopeShadeMap from the five phases.
void terrainBuildMaps();
// The same for just the map rows that terrainUpdate reads at the camera's
// present cell (the curling landscape's every frame): the other rows keep
// what they held. The phases move as with terrainBuildMaps.
void terrainBuildMapsNearCamera();
// What terrainBuildMaps does to the five phases, without the maps: for a
// frame nobody sees (framesUnseen), whose terrain is never drawn.
void terrainWalkMapPhases();
// terrainFollowCamera, then heights, shades and texture coordinates.
void terrainUpdate();
void terrainBuildFaces();
void terrainBuildGrid();
void terrainFollowCamera();
