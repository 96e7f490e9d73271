// The picture's rate: VGA mode 13h shows 25.175 MHz / (800 x 449) frames per
// second, 70.086 Hz, and the sound's samples are counted against it.
#pragma once
#include <cstdint>

#include "gf1/output_rate.h"

constexpr uint32_t dotClockHz = 25175000;     // VGA 25.175 MHz dot clock
constexpr uint32_t dotsPerFrame = 800 * 449;  // mode 13h: 800 dots x 449 lines

// Output sample frames (44100 Hz) produced by the end of frame n:
// n * 44100 * 359200 / 25175000, exact, so the sound never drifts from the picture.
constexpr uint64_t samplesAtFrame(uint64_t n) { return n * outputRate * dotsPerFrame / dotClockHz; }
