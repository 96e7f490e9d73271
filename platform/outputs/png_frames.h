// --png: frames written as indexed PNG files in a folder (a frame sink,
// platform/outputs/frame_sinks.h), each whole or not at all.
#pragma once
#include <cstdint>

// Checks that the --png folder (if one was asked for) exists or can be made
// and can be written in; false after a message when not.
bool pngFramesOpen();
// Frame `frame` as it is shown now: written when --png-every or --at asks.
void pngFramesTake(uint32_t frame, const uint8_t* pixels, const uint8_t* palette6);
// Names the --at frames the run never showed; false when a frame file was lost.
bool pngFramesClose();
