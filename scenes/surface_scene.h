// The rippling surface: a square textured grid, 1500 units on a side, whose
// heights are recomputed every frame as four travelling sine waves and whose
// vertices are shaded by the local slope, seen by a camera circling in front
// of it with a swinging roll. At order 14 the grid is rebuilt twice as fine,
// the camera comes closer and the motion slows. The corner logo is drawn
// throughout.
#pragma once
#include <cstdint>

#include "engine3d/objects.h"

constexpr int surfaceCoarseGrid = 20;  // vertices per side until the refinement
constexpr int surfaceFineGrid = 40;    // and after it
constexpr int surfaceWorldSize = 1500; // world units across the grid

// Scene state, zero (or as noted) at program start and never reset.
extern int32_t surfaceGrid;          // G: 20, then 40
extern int32_t surfacePhases[4];     // the scene's own wave phases, bytes of the wave table
extern int32_t surfaceAngle;         // 4096 units per turn
extern int32_t surfaceEyeHeight;     // -200, then -150
extern Object3D* surfaceObject;      // the grid drawn now
extern int16_t* surfaceHeights;      // G*G, row-major; between -280 and 280

void surfaceSceneStart();
void surfaceSceneRefine();
void surfaceSceneEnd();
void surfaceSceneRender();

// The steps of surfaceSceneRender, for the tests.
void surfaceBuildGrid();     // a new grid object (and its heights) for the current G
void surfaceMotionStep();    // one frame of phase and camera motion
void surfaceFillHeights();   // heights from the current phases
void surfaceApplyHeights();  // vertex y and slope shades from the heights
