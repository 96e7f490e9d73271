#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "shell/capture.h"
#include "shell/keyboard.h"
#include "shell/frame_timer.h"
#include "shell/screen.h"
#include "timeline/fader.h"

namespace {
// The capture goes to the current folder, and CTest runs these cases side by
// side: each works in a folder of its own.
struct OwnFolder {
    std::filesystem::path previous = std::filesystem::current_path();
    OwnFolder() {
        const auto* test = testing::UnitTest::GetInstance()->current_test_info();
        auto dir = previous / (std::string("capture-") + test->test_suite_name() + "-" + test->name());
        std::filesystem::create_directories(dir);
        std::filesystem::current_path(dir);
    }
    ~OwnFolder() { std::filesystem::current_path(previous); }
};

int openDescriptors() {
    int n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (readdir(d)) ++n;
        closedir(d);
    }
    return n;
}

std::vector<uint8_t> readCapture() {
    std::ifstream in("capture.tga", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
}

TEST(Capture, WritesAColourMappedTgaBottomRowFirst) {
    OwnFolder folder;
    std::remove("capture.tga");
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) visibleScreen[y * 320 + x] = static_cast<uint8_t>(y);
    std::memset(fadePalette, 0, sizeof fadePalette);
    fadePalette[5 * 3 + 0] = 63;  // entry 5: red 63, green 1, blue 32
    fadePalette[5 * 3 + 1] = 1;
    fadePalette[5 * 3 + 2] = 32;
    captureScreen(fadePalette);
    std::vector<uint8_t> f = readCapture();
    ASSERT_EQ(captureFileSize, f.size());
    const uint8_t header[18] = {0, 1, 1, 0, 0, 0, 1, 24, 0, 0, 0, 0, 0x40, 1, 200, 0, 8, 0};
    EXPECT_EQ(0, std::memcmp(header, f.data(), 18));
    EXPECT_EQ(128, f[18 + 15 + 0]);  // blue 32 << 2
    EXPECT_EQ(4, f[18 + 15 + 1]);    // green
    EXPECT_EQ(252, f[18 + 15 + 2]);  // red 63 << 2
    EXPECT_EQ(199, f[786]);          // first pixel row is the screen's bottom row
    EXPECT_EQ(0, f[786 + 199 * 320]);
    std::memset(fadePalette, 0, sizeof fadePalette);
    std::memset(visibleScreen, 0, 64000);
}

TEST(Capture, ItsColoursAreTheFullPaletteEvenDuringAFade) {
    OwnFolder folder;
    std::memset(fadePalette, 40, sizeof fadePalette);
    fadeLevel = 100;  // a fade is running: the DAC shows darker colours
    captureScreen(fadePalette);
    std::vector<uint8_t> f = readCapture();
    ASSERT_EQ(captureFileSize, f.size());
    EXPECT_EQ(160, f[18]);
    std::memset(fadePalette, 0, sizeof fadePalette);
    fadeLevel = 0;
}

TEST(Capture, AFailedWriteLeavesNoFileOpen) {
    OwnFolder folder;
    // capture.tga on a full disk: the writes fail, the show goes on, and each
    // attempt must still close its file.
    std::remove("capture.tga");
    ASSERT_EQ(0, symlink("/dev/full", "capture.tga"));
    const int before = openDescriptors();
    for (int i = 0; i < 3; ++i) captureScreen(fadePalette);
    EXPECT_EQ(before, openDescriptors());
    std::remove("capture.tga");
}

TEST(Keyboard, PressAndReleaseBothAct) {
    OwnFolder folder;
    std::remove("capture.tga");
    keyboardInterrupt(0x1F | 0x80);  // releasing S captures too
    EXPECT_EQ(captureFileSize, readCapture().size());
    keyboardInterrupt(0x1E);  // A: ignored
    EXPECT_EQ(0, quitRequested.load());
    keyboardInterrupt(0x01 | 0x80);  // releasing Escape
    EXPECT_EQ(1, quitRequested.load());
    quitRequested.store(0);
}
