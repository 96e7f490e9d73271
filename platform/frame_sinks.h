// Where finished frames go besides the window: PNG dumps and the video encoder.
#pragma once
#include <cstdint>

// Opens the sinks asked for by the run options; false after a message when one
// cannot be opened.
bool openFrameSinks();
// Frame `frame` (1 = the first of the show loop) as it is shown now.
void frameSinksTake(uint32_t frame, const uint8_t* pixels, const uint8_t* palette6);
// Finishes the video (muxing the WAV when there is one).
void closeFrameSinks();
