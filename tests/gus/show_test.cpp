// The whole show with sound: the script follows the music's position, and the
// WAV holds exactly the samples of the frames that ran.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "assets/show_module.h"
#include "timeline/script.h"

namespace fs = std::filesystem;

namespace {
long field(const std::string& line, const char* name) {
    const std::string key = std::string("\"") + name + "\":";
    size_t at = line.find(key);
    return at == std::string::npos ? -1 : std::strtol(line.c_str() + at + key.size(), nullptr, 10);
}

TEST(ShowWithSound, ScriptFollowsTheMusicAndTheWavMatchesTheFrames) {
    if (showModuleSize == 0) GTEST_SKIP() << "no module is embedded yet";
    const char* bin = std::getenv("MORVIK_BIN");
    ASSERT_NE(bin, nullptr);
    const fs::path dir = fs::temp_directory_path() / ("morvik-show-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path trace = dir / "t.jsonl", wav = dir / "w.wav";
    const std::string cmd = "ULTRASND=240,1,1,11,7 " + std::string(bin) + "/morvik --headless --max-frames 200000 --trace '" +
                            trace.string() + "' --wav '" + wav.string() + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);

    struct Ran {
        long frame, entry, order, row;
    };
    std::vector<Ran> rows;
    long endFrame = -1;
    std::string endKind;
    std::ifstream in(trace);
    for (std::string line; std::getline(in, line);) {
        if (line.find("\"end\"") != std::string::npos) {
            endFrame = field(line, "frame");
            endKind = line.substr(line.find("\"end\":\"") + 7);
        } else if (line.find("\"entry\"") != std::string::npos) {
            rows.push_back({field(line, "frame"), field(line, "entry"), field(line, "order"), field(line, "row")});
        }
    }
    EXPECT_EQ(endKind.rfind("script", 0), 0u) << endKind;
    ASSERT_EQ(rows.size(), size_t(scriptLength - 1));  // every row once; the last is the end marker
    const TimelineEntry& end = showScript[scriptLength - 1];
    EXPECT_EQ(end.order * 64 + end.row, 27 * 64 + 60);
    for (size_t k = 0; k < rows.size(); ++k) {
        const TimelineEntry& e = showScript[k];
        EXPECT_EQ(rows[k].entry, long(k));
        const long target = e.order * 64 + e.row, at = rows[k].order * 64 + rows[k].row;
        EXPECT_GE(at, target) << "entry " << k;
        EXPECT_LE(at, target + 1) << "entry " << k << " ran more than a row late";
        if (k > 0) {
            const TimelineEntry& p = showScript[k - 1];
            if (p.order == e.order && p.row == e.row)
                EXPECT_EQ(rows[k].frame, rows[k - 1].frame + 1) << "entries sharing a position, " << k;
            else
                EXPECT_GT(rows[k].frame, rows[k - 1].frame);
        }
    }

    // 44100 samples a second of 70.086 frames: the WAV ends with the last frame.
    std::ifstream w(wav, std::ios::binary | std::ios::ate);
    const long long bytes = static_cast<long long>(w.tellg());
    ASSERT_GT(endFrame, 0);
    const long long frames = (bytes - 44) / 4;
    EXPECT_EQ(frames, static_cast<long long>(endFrame) * 44100 * 359200 / 25175000);
    fs::remove_all(dir);
}
}  // namespace
