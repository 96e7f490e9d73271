// The whole show with sound: the script follows the music's position, and the
// WAV holds exactly the samples of the frames that ran.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "assets/show_module.h"
#include "gus/driver.h"
#include "music/player.h"
#include "platform/audio_aside.h"
#include "platform/frame_clock.h"
#include "gf1/gf1_card.h"
#include "platform/interrupts.h"
#include "platform/run_options.h"
#include "platform/sound_card.h"
#include "show/script.h"

namespace fs = std::filesystem;

namespace {
long field(const std::string& line, const char* name) {
    const std::string key = std::string("\"") + name + "\":";
    size_t at = line.find(key);
    return at == std::string::npos ? -1 : std::strtol(line.c_str() + at + key.size(), nullptr, 10);
}

TEST(ShowWithSound, ScriptFollowsTheMusicAndTheWavMatchesTheFrames) {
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

// The show's sound made beside the show (a card that only keeps time, its copy
// replaying on a thread of its own) is the card's own, sample for sample, and
// the keeping card's interrupts move the music exactly as the mixing card's.
std::vector<int16_t> asideSamples;
void keepAsideSamples(const int16_t* frames, uint32_t count) { asideSamples.insert(asideSamples.end(), frames, frames + 2 * count); }

TEST(ShowWithSound, SoundMadeAsideIsTheCardsOwn) {
    runOptions.headless = true;
    constexpr uint32_t showFrames = 14120;  // the whole show's frame periods
    struct Run {
        std::vector<int16_t> samples;
        std::vector<uint32_t> positions;  // order * 64 + row after each frame period
    };
    auto play = [&](bool aside) {
        Run run;
        soundInit(1, 0x240, 1, 11, 25000);
        musicStart(showModule, showModuleSize, 0);
        asideSamples.clear();
        if (aside) {
            EXPECT_TRUE(soundAsideStart(*soundCard(), keepAsideSamples));
        }
        std::vector<int16_t> block;
        for (uint32_t f = 1; f <= showFrames; ++f) {
            const auto n = static_cast<uint32_t>(samplesAtFrame(f) - samplesAtFrame(f - 1));
            block.assign(2 * n, 0);
            {
                InterruptsOff off;
                soundCard()->render(block.data(), n);
            }
            if (aside) soundAsidePassOn();
            else run.samples.insert(run.samples.end(), block.begin(), block.end());
            run.positions.push_back(player.orderIndex * 64u + player.row);
        }
        soundShutdown();
        if (aside) {
            soundAsideFinish();
            run.samples = asideSamples;
        }
        return run;
    };
    // The machine's card lives as long as the process: each way of playing
    // gets a fresh one, the mixing card in a child process that hands back
    // what it played.
    const fs::path file = fs::temp_directory_path() / ("morvik-mixed-" + std::to_string(::getpid()));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const Run run = play(false);
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(run.samples.data()), 2 * run.samples.size());
        out.write(reinterpret_cast<const char*>(run.positions.data()), 4 * run.positions.size());
        out.close();
        _exit(out ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const Run made = play(true);
    Run mixed;
    {
        std::ifstream in(file, std::ios::binary);
        mixed.samples.resize(made.samples.size());
        mixed.positions.resize(made.positions.size());
        in.read(reinterpret_cast<char*>(mixed.samples.data()), 2 * mixed.samples.size());
        in.read(reinterpret_cast<char*>(mixed.positions.data()), 4 * mixed.positions.size());
        EXPECT_TRUE(in && in.peek() == EOF) << "the mixing card played another length";
    }
    fs::remove(file);
    EXPECT_EQ(made.positions, mixed.positions);
    EXPECT_TRUE(made.samples == mixed.samples);
    EXPECT_NE(std::count(mixed.samples.begin(), mixed.samples.end(), 0), static_cast<long>(mixed.samples.size()));
}
}  // namespace
