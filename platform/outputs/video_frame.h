// The picture as the video encoder takes it: the 320x200 indices enlarged to
// 320N x 240N (4:3, each pixel 1.2 times as tall as wide) and turned into
// planar YUV 4:2:0 (BT.709, limited range), so the encoder has no conversion
// or scaling of its own to do and the pipe carries half the bytes of RGB.
//
// The enlargement is nearest neighbour: every source pixel becomes an exact
// block of N x 1.2N output pixels (3x3 or 3x4 at N = 3) in the luma plane.
// Each chroma sample is the mean of the 2x2 output pixels it covers.
#pragma once
#include <cstdint>
#include <vector>

struct VideoFrame {
    int scale = 0;
    int width = 0, height = 0;      // of the luma plane; the chroma planes are half each way
    std::vector<uint8_t> planes;    // Y (width x height), then Cb, then Cr
    std::vector<int> sourceRow;     // for each output row, the source row it shows
    std::vector<int> sourceColumn;  // for each output column, the source column
};

void initVideoFrame(VideoFrame& frame, int scale);
// Fills the planes from 320x200 palette indices and a 6-bit palette.
void fillVideoFrame(VideoFrame& frame, const uint8_t* pixels, const uint8_t* palette6);

// One 6-bit palette entry in BT.709 limited range: Y 16..235, Cb and Cr 16..240.
void paletteToYuv(const uint8_t* palette6, uint8_t* y, uint8_t* cb, uint8_t* cr);
