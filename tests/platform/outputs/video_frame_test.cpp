#include <gtest/gtest.h>

#include <vector>

#include "platform/outputs/video_frame.h"

TEST(VideoFrame, EverySourcePixelIsAnExactBlockOfLuma) {
    for (int scale : {1, 2, 3, 4}) {
        VideoFrame f;
        initVideoFrame(f, scale);
        ASSERT_EQ(320 * scale, f.width);
        ASSERT_EQ(240 * scale, f.height);
        // A palette where each entry has its own luma, a picture where each
        // pixel differs from its neighbours.
        std::vector<uint8_t> palette(768);
        for (int i = 0; i < 256; ++i) palette[i * 3] = palette[i * 3 + 1] = palette[i * 3 + 2] = (i % 64);
        std::vector<uint8_t> pixels(64000);
        for (int i = 0; i < 64000; ++i) pixels[i] = static_cast<uint8_t>((i % 320 + i / 320 * 3) % 64);
        fillVideoFrame(f, pixels.data(), palette.data());
        uint8_t y[256], cb[256], cr[256];
        paletteToYuv(palette.data(), y, cb, cr);
        // Source row r covers the output rows from ceil(r * 1.2 * scale); each
        // block is scale wide and 1.2 * scale tall, give or take a row.
        std::vector<int> rowsOf(200, 0);
        for (int oy = 0; oy < f.height; ++oy) {
            const int r = f.sourceRow[oy];
            ASSERT_EQ(r, oy * 200 / f.height);
            ++rowsOf[r];
            for (int ox = 0; ox < f.width; ++ox)
                ASSERT_EQ(y[pixels[r * 320 + ox / scale]], f.planes[oy * f.width + ox]) << scale << ": " << ox << "," << oy;
        }
        for (int r = 0; r < 200; ++r) {
            EXPECT_GE(rowsOf[r], 6 * scale / 5) << r;
            EXPECT_LE(rowsOf[r], (6 * scale + 4) / 5) << r;
        }
    }
}

TEST(VideoFrame, ColoursAreBt709LimitedRangeAndChromaIsTheMeanOfItsBlock) {
    std::vector<uint8_t> palette(768, 0);
    const uint8_t colours[][3] = {{0, 0, 0}, {63, 63, 63}, {63, 0, 0}, {0, 63, 0}, {0, 0, 63}};
    for (int i = 0; i < 5; ++i)
        for (int k = 0; k < 3; ++k) palette[i * 3 + k] = colours[i][k];
    uint8_t y[256], cb[256], cr[256];
    paletteToYuv(palette.data(), y, cb, cr);
    const int expected[][3] = {{16, 128, 128}, {235, 128, 128}, {63, 102, 240}, {173, 42, 26}, {32, 240, 118}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(expected[i][0], y[i]) << i;
        EXPECT_EQ(expected[i][1], cb[i]) << i;
        EXPECT_EQ(expected[i][2], cr[i]) << i;
    }
    // Columns alternate red and blue at scale 3: chroma sample 1 covers output
    // columns 2 and 3, one red and one blue pixel, in rows of a single source row.
    VideoFrame f;
    initVideoFrame(f, 3);
    std::vector<uint8_t> pixels(64000);
    for (int i = 0; i < 64000; ++i) pixels[i] = (i % 2) ? 4 : 2;
    fillVideoFrame(f, pixels.data(), palette.data());
    const uint8_t* cbPlane = f.planes.data() + f.width * f.height;
    EXPECT_EQ(cb[2], cbPlane[0]);                         // columns 0, 1: red
    EXPECT_EQ((cb[2] + cb[4] + 1) / 2, cbPlane[1]);       // columns 2 (red), 3 (blue)
    EXPECT_EQ(cb[4], cbPlane[2]);                         // columns 4, 5: blue
}
