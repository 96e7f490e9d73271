// The opening flight: the textured, shaded, grey-fogged terrain while the
// camera climbs steadily along +z, its gaze circling and bobbing. After 1400
// motion steps (about twenty seconds) one frame is drawn into snapshotFrame,
// which the origin title card shows later as a still.
#pragma once
#include <cstdint>

constexpr int32_t snapshotStep = 1400;  // motion steps before the snapshot frame

// 320x200 indices: one rendered frame of the flight, kept to the end of the show.
extern uint8_t* snapshotFrame;

// The scene's own variables. Angles in 4096 units per turn.
struct OpeningScene {
    int32_t a1, a2;             // the gaze's bob (1 a step) and circle (2 a step)
    int32_t framesAdvanced;     // motion steps since the start
    bool snapshotTaken;
    uint8_t* savedBuffer;       // the ScreenBuffer in use before the snapshot frame
};
extern OpeningScene openingScene;

void openingSceneStart();
void openingSceneEnd();
// The SceneRenderer: shows the last frame, advances the camera once per
// elapsed frame, and draws the next frame.
void openingSceneRender();
