#include <gtest/gtest.h>

#include <vector>

#include "shell/mask_image.h"

namespace {
// A MaskImage from rows of '#' (drawn) and '.' (transparent).
std::vector<uint8_t> image(std::vector<const char*> rows, uint8_t r = 1, uint8_t g = 2, uint8_t b = 3) {
    int w = static_cast<int>(std::char_traits<char>::length(rows[0])), h = static_cast<int>(rows.size());
    std::vector<uint8_t> img = {static_cast<uint8_t>(w), 0, static_cast<uint8_t>(h), 0, r, g, b, 0};
    for (const char* row : rows)
        for (int x = 0; x < w; ++x) img.push_back(row[x] == '#' ? 1 : 0);
    return img;
}

struct Target {
    std::vector<uint8_t> px = std::vector<uint8_t>(64000, 0);
    uint8_t at(int x, int y) const { return px[y * 320 + x]; }
    int count() const {
        int n = 0;
        for (uint8_t p : px) n += p != 0;
        return n;
    }
};
}

TEST(MaskImage, AllZeroMaskDrawsNothing) {
    auto img = image({"....", "...."});
    Target t;
    drawMaskImageIn(10, 10, img.data(), t.px.data(), 9);
    drawMaskImageTurned(10, 10, img.data(), t.px.data(), 9);
    EXPECT_EQ(0, t.count());
}

TEST(MaskImage, UprightUsesItsOwnColourOrTheGivenOne) {
    auto img = image({"#.", ".#"});
    img[7] = 200;
    Target t;
    drawMaskImage(5, 7, img.data(), t.px.data());
    EXPECT_EQ(200, t.at(5, 7));
    EXPECT_EQ(0, t.at(6, 7));
    EXPECT_EQ(200, t.at(6, 8));
    drawMaskImageIn(0, 0, img.data(), t.px.data(), 33);
    EXPECT_EQ(33, t.at(0, 0));
    EXPECT_EQ(4, t.count());
}

TEST(MaskImage, TurnedQuarterClockwiseAndStretched) {
    // 4 wide, 3 high: with turnStretch 2 it covers 3 columns and 8 rows.
    auto img = image({"#...", "....", "...#"});
    turnStretch = 2;
    Target t;
    drawMaskImageTurned(100, 50, img.data(), t.px.data(), 7);
    turnStretch = 1;
    // Top row's first pixel (c=0, r=0) lands in the right-hand column, top rows.
    EXPECT_EQ(7, t.at(102, 50));
    EXPECT_EQ(7, t.at(102, 51));
    // Bottom row's last pixel (c=3, r=2) lands in the left column, bottom rows.
    EXPECT_EQ(7, t.at(100, 56));
    EXPECT_EQ(7, t.at(100, 57));
    EXPECT_EQ(4, t.count());

    auto full = image({"####", "####", "####"});
    Target f;
    turnStretch = 2;
    drawMaskImageTurned(0, 0, full.data(), f.px.data(), 1);
    turnStretch = 1;
    EXPECT_EQ(3 * 8, f.count());
    EXPECT_EQ(1, f.at(2, 7));
    EXPECT_EQ(0, f.at(3, 0));
    EXPECT_EQ(0, f.at(0, 8));
}

TEST(MaskImage, PartsOutsideTheScreenAreSkipped) {
    auto img = image({"###", "###"});
    Target t;
    drawMaskImageIn(318, 199, img.data(), t.px.data(), 5);
    drawMaskImageIn(-2, -1, img.data(), t.px.data(), 6);
    EXPECT_EQ(5, t.at(318, 199));
    EXPECT_EQ(5, t.at(319, 199));
    EXPECT_EQ(6, t.at(0, 0));
    EXPECT_EQ(3, t.count());
}

TEST(MaskImage, ColoursAreHandedOutFrom240) {
    uint8_t palette[768] = {};
    auto a = image({"#"}, 10, 20, 30), b = image({"#"}, 40, 50, 60);
    resetImageColours();
    allocImageColour(a.data(), palette);
    allocImageColour(b.data(), palette);
    EXPECT_EQ(240, a[7]);
    EXPECT_EQ(241, b[7]);
    EXPECT_EQ(40, palette[241 * 3]);
    EXPECT_EQ(60, palette[241 * 3 + 2]);
    for (int i = 0; i < 20; ++i) allocImageColour(a.data(), palette);  // more than 16: stays on 255
    EXPECT_EQ(255, a[7]);
    resetImageColours();
    allocImageColour(b.data(), palette);
    EXPECT_EQ(240, b[7]);
    resetImageColours();
}
