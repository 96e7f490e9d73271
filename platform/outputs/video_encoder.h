// --video: the finished frames and the run's sound, encoded by an ffmpeg
// process into the video file (a frame sink, platform/outputs/frame_sinks.h).
#pragma once
#include <cstdint>

// Starts the encoder for the --video file; false after a message when it
// cannot (no ffmpeg, the file cannot be written).
bool videoEncoderOpen();
// The show's length in frames as far as it is known beforehand, for the
// progress line (0: unknown).
void videoEncoderExpect(uint32_t frames);
// The frame clock starts: sound from here on belongs to the video.
void videoEncoderStart();
// Frame `frame` as it is shown now.
void videoEncoderTake(uint32_t frame, const uint8_t* pixels, const uint8_t* palette6);
// Output sample frames (44100 Hz stereo) for the sound track.
void videoEncoderTakeSound(const int16_t* frames, uint32_t count);
// Ends the video up to the last frame taken and puts it in place; true also
// when no video was asked for, false (after a message) when it was lost.
bool videoEncoderClose();
