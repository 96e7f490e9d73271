// The platform's output paths: the picture for the video encoder.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "platform/outputs/video_frame.h"

namespace {
// One 3x enlarged frame, 320x200 indices to 960x720 YUV 4:2:0, with a palette
// and a picture of many colours (every pixel differs from its neighbours).
void BM_FillVideoFrame(benchmark::State& state) {
    VideoFrame frame;
    initVideoFrame(frame, static_cast<int>(state.range(0)));
    std::vector<uint8_t> pixels(64000), palette(768);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 7 + i / 320);
    for (size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<uint8_t>(i % 64);
    for (auto _ : state) {
        fillVideoFrame(frame, pixels.data(), palette.data());
        benchmark::DoNotOptimize(frame.planes.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(frame.planes.size()));
}
BENCHMARK(BM_FillVideoFrame)->Arg(3)->Arg(2);
}
