// The main loop and the music-position clock the scene script follows.
#pragma once
#include <cstdint>

using SceneRenderer = void (*)();

// A MusicPosition: order and row (0..63), compared as order * 64 + row.
struct MusicPosition {
    uint32_t order;
    uint32_t row;
};

// The silent run's stand-in for the music: one row every 6 frames.
struct SoftClock {
    uint8_t framesLeft;  // frame down-counter; 6 at program load, never reset by the loop
    uint8_t row;
    uint8_t order;
};

extern SoftClock softClock;
extern uint32_t scriptIndex;  // the next script entry to wait for

// Runs the script until its end marker or Escape.
void runShow();
// How the last runShow ended: "script" or "escape".
extern const char* showEnding;
MusicPosition musicPosition();
// The routine the main loop calls every frame from the next frame on; nullptr for none.
void setSceneRenderer(SceneRenderer renderer);
void advanceSoftClock();
