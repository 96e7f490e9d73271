#include "platform/outputs/frame_sinks.h"

#include "platform/frame_pipeline.h"
#include "platform/outputs/png_frames.h"
#include "platform/outputs/video_encoder.h"
#include "platform/run_options.h"

bool openFrameSinks() {
    if (!pngFramesOpen()) return false;
    if (!runOptions.videoFile.empty() && !videoEncoderOpen()) return false;
    framePipelineAllow(frameSinksWantPictures());
    return true;
}

void frameSinksExpect(uint32_t frames) { videoEncoderExpect(frames); }

void frameSinksStart() { videoEncoderStart(); }

bool frameSinksWantPictures() { return !runOptions.pngDir.empty() || !runOptions.videoFile.empty(); }

bool frameSinksWantSound() { return !runOptions.videoFile.empty(); }

void frameSinksTakeSound(const int16_t* frames, uint32_t count) { videoEncoderTakeSound(frames, count); }

namespace {
void deliver(uint32_t frame, const uint8_t* pixels, const uint8_t* palette6) {
    pngFramesTake(frame, pixels, palette6);
    videoEncoderTake(frame, pixels, palette6);
}
}

void frameSinksTake(uint32_t frame, const uint8_t* pixels, const uint8_t* palette6) {
    // Through the frame pipeline the sinks get the frame on its output
    // thread, in order, once it is drawn (the VisibleScreen may be a frame
    // still being drawn, not the video memory).
    if (framePipelineOn())
        framePipelineTake(frame, palette6, deliver);
    else
        deliver(frame, pixels, palette6);
}

bool closeFrameSinks(bool* videoWhole, bool* framesWhole) {
    framePipelineFinish();
    const bool video = videoEncoderClose();
    const bool png = pngFramesClose();
    if (videoWhole) *videoWhole = video;
    if (framesWhole) *framesWhole = png;
    return video && png;
}
