// The silent run's stand-in for the music position: one row every 6 frames,
// advanced by the fader (the FrameHook) once per frame and read by the main
// loop's musicPosition.
#pragma once
#include <cstdint>

struct SoftClock {
    uint8_t framesLeft;  // frame down-counter; 6 at program load, never reset by the loop
    uint8_t row;
    uint8_t order;
};

extern SoftClock softClock;

// One frame: every sixth one moves to the next row, every 64th row to the next order.
void advanceSoftClock();
