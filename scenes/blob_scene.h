// The five deforming spheres: one lathe sphere mesh shared by a centre object
// and four satellites, every vertex pushed in or out along its own direction
// by a 32x32 table of summed sine waves that drifts over time, lit by a light
// circling at twice the camera's speed. From order 8 on the corner logo is
// drawn over the frame.
#pragma once
#include <cstdint>

#include "engine3d/objects.h"

constexpr int blobObjectCount = 5;
constexpr int blobCellSide = 32;  // the cell table is 32x32

// Scene state, zero at program start and never reset: the angle a (4096
// units per turn) and the logo flag. The rest lives in the scene's scratch.
extern int32_t blobAngle;
extern uint8_t blobLogoFlag;
extern Object3D* blobObjects[blobObjectCount];  // the centre object first
extern int16_t (*blobBaseVertices)[3];         // the undeformed sphere
extern int32_t* blobCells;                     // 32x32, row-major; between -180 and 380
extern uint16_t* blobVertexCells;              // the cell each vertex reads, row * 32 + column

void blobSceneStart();
void blobLogoOn();
void blobSceneEnd();
void blobSceneRender();

// The steps of blobSceneRender, for the tests.
void blobMotionStep();      // one frame of camera, roll, light and wave motion
void blobFillCells();       // the cell table from the current wavePhases
void blobDeform();          // the shared vertices from the base vertices and the cells
void blobComputeNormals();  // face normals of the centre object, then the shared vertex normals
