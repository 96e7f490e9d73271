// The desktop audio device (SDL2), used by platform/audio.cpp and by
// morvik-s3m's player.
#pragma once
#include <cstdint>

#include "gf1/output_rate.h"

using AudioFill = void (*)(int16_t* frames, uint32_t count);

// Opens a stereo 16-bit device at `rate` Hz with a buffer of `bufferFrames`
// and starts calling `fill` from its thread. False, with the reason in `why`,
// when there is no device.
bool audioDeviceOpen(AudioFill fill, uint32_t bufferFrames, const char** why, uint32_t rate = outputRate);
void audioDeviceClose();
