// The curling landscape: the opening's height-field terrain again, in black
// fog on a black background, its waves flowing (the maps are rebuilt every
// frame from moving phases) and the engine's depth bend growing with every
// frame of motion, so that the ground curls away more and more. The camera
// follows the opening's path with a faster swing; the corner logo is drawn
// over every frame.
#pragma once
#include <cstdint>

constexpr int32_t curlBendCap = 3000;

// Scene state, zero at program start (the scene runs once): the angles b1
// and b2, 4096 units per turn.
extern int32_t curlAngle1, curlAngle2;

void curlSceneStart();
void curlSceneRender();

// One frame of camera and wave motion, for the tests.
void curlMotionStep();
