// The desktop audio device (SDL2), used by platform/audio.cpp only.
#pragma once
#include <cstdint>

using AudioFill = void (*)(int16_t* frames, uint32_t count);

// Opens a 44100 Hz stereo 16-bit device with a buffer of `bufferFrames` and
// starts calling `fill` from its thread. False, with the reason in `why`, when
// there is no device.
bool audioDeviceOpen(AudioFill fill, uint32_t bufferFrames, const char** why);
void audioDeviceClose();
