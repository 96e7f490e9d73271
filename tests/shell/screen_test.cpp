#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/vga.h"
#include "shell/screen.h"

TEST(Screen, PresentCopiesTheFrameAndLeavesClearColour) {
    std::vector<uint8_t> frame(screenSize);
    for (int i = 0; i < screenSize; ++i) frame[i] = static_cast<uint8_t>(i * 7);
    std::vector<uint8_t> buffer = frame;
    screenBuffer = buffer.data();
    clearColour = 0x5A;
    presentFrame();
    EXPECT_EQ(0, std::memcmp(visibleScreen, frame.data(), screenSize));
    for (uint8_t b : buffer) ASSERT_EQ(0x5A, b);

    clearScreens();
    for (int i = 0; i < screenSize; ++i) ASSERT_EQ(0, visibleScreen[i] | buffer[i]);
    screenBuffer = nullptr;
    clearColour = 0;
}

TEST(Screen, UploadPaletteWritesEntriesFromTheFirstIndex) {
    blankPalette();
    const uint8_t colours[6] = {1, 2, 3, 63, 62, 61};
    uploadPalette(254, colours, 2);
    const uint8_t* dac = dacPalette();
    EXPECT_EQ(0, std::memcmp(dac + 254 * 3, colours, 6));
    EXPECT_EQ(0, dac[253 * 3]);

    // Count 0 leaves the DAC untouched.
    uploadPalette(0, colours, 0);
    EXPECT_EQ(0, dac[0]);

    blankPalette();
    for (int i = 0; i < 768; ++i) ASSERT_EQ(0, dac[i]);
}

TEST(Screen, DacKeepsSixBitsAndWrapsItsIndex) {
    dacSetWriteIndex(255);
    for (uint8_t c : {0xFF, 0x40, 0x3F, 0x01, 0x02, 0x03}) dacWriteComponent(c);
    const uint8_t* dac = dacPalette();
    EXPECT_EQ(63, dac[765]);
    EXPECT_EQ(0, dac[766]);  // 0x40 & 63
    EXPECT_EQ(63, dac[767]);
    EXPECT_EQ(1, dac[0]);  // the index wrapped to entry 0
    blankPalette();
}
