// --video: the finished frames and the run's sound, encoded by an ffmpeg
// process into the video file (a frame sink, platform/outputs/frame_sinks.h).
//
// A VideoEncoder is one ffmpeg process writing one file; several can run side
// by side. The free functions below drive the run's own --video one.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/outputs/encoder_process.h"
#include "platform/outputs/files.h"
#include "platform/outputs/video_frame.h"

class VideoEncoder {
public:
    // Starts ffmpeg writing `name` (.mp4, .mkv or .webm) at 320N x 240N;
    // false after a message when it cannot (no ffmpeg, the file cannot be
    // written). `option` names the file in messages ("--video").
    bool open(const std::string& name, int scale, const char* option = "--video");
    bool isOpen() const { return encoder.running(); }
    // Frame `frame` (the show's number) as it is shown now.
    void take(uint32_t frame, const uint8_t* pixels, const uint8_t* palette6);
    // Output sample frames (44100 Hz stereo) for the sound track.
    void takeSound(const int16_t* frames, uint32_t count);
    // Pads the sound to the frames taken, ends the video and puts it in place;
    // true when it is whole, false after a message (and nothing left) when not.
    bool close();
    // Drops the video: ffmpeg is killed, its file removed.
    void abandon();
    uint32_t framesTaken() const { return framesSent; }
    uint32_t lastFrameTaken() const { return lastFrame; }

    // The command line for ffmpeg writing `output` (a name it reads as a
    // plain file, or "pipe:4") with pictures of `width` x `height`; `name`
    // (the user's name) chooses the format; `stream` asks for a format that
    // needs no seeking (an MP4 in fragments).
    static std::vector<std::string> command(const std::string& output, const std::string& name, int width,
                                            int height, bool stream);

private:
    EncoderProcess encoder;
    OutputFile file;
    VideoFrame picture;  // the picture for the encoder (platform/outputs/video_frame.h)
    std::string option = "--video";
    std::vector<uint8_t> soundBytes;
    uint64_t soundFramesSent = 0;
    uint32_t framesSent = 0;
    uint32_t lastFrame = 0;  // the show's number of the last frame sent (--from starts past 1)
};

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
