// Where finished frames go besides the window: PNG dumps and the video encoder.
#pragma once
#include <cstdint>

// Opens the sinks asked for by the run options, before the show: the --png
// folder, and for --video the encoder and the file it writes. False after a
// message when one cannot be opened.
bool openFrameSinks();
// The show's length in frames as far as it is known beforehand, for the
// --video progress line (0: unknown).
void frameSinksExpect(uint32_t frames);
// The frame clock starts: sound from here on belongs to the video.
void frameSinksStart();
// Frame `frame` (1 = the first of the show loop) as it is shown now.
void frameSinksTake(uint32_t frame, const uint8_t* pixels, const uint8_t* palette6);
// Whether a sink keeps any picture: --png or --video (in the page: the still mode).
bool frameSinksWantPictures();
// Whether the video wants the run's sound (frameSinksTakeSound).
bool frameSinksWantSound();
// Output sample frames (44100 Hz stereo) for the video's sound track; from the
// audio writer thread on the desktop, from the main thread headless.
void frameSinksTakeSound(const int16_t* frames, uint32_t count);
// Finishes the video up to the last frame taken and puts it in place; false
// (after a message) when the video or a frame file was lost. `videoWhole` and
// `framesWhole`, when given, say which.
bool closeFrameSinks(bool* videoWhole = nullptr, bool* framesWhole = nullptr);
