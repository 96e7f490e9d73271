// The one sample rate of the sound path: the emulated card's output, the audio
// device, the WAV capture and the frame clock's sample count all run at it.
#pragma once
#include <cstdint>

constexpr uint32_t outputRate = 44100;  // Hz, stereo 16-bit frames
