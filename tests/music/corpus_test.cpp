// Real S3M files: every one loads under the player profile (and the show's
// profile takes or rejects it without harm), and the song lengths agree with
// an established player's, where one is installed.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>

#include "music/song_length.h"
#include "music_harness.h"
#include "tests/corpus_dir.h"

namespace {

const std::filesystem::path corpusDir = s3mCorpusDir();

// Files whose length depends on pattern-loop and break edge cases on which the
// trackers themselves disagree (the reference players differ from each other
// by up to a factor of 100 on them); this engine plays ST3's loop counter.
// The *_breakjump files (a loop with B or C on its row) are compared: the
// engine plays them to openmpt123's lengths.
const std::set<std::string> loopEdgeCases = {
    "mpt_LoopReset.s3m",        // loop start reset across patterns, with a loop that re-arms
    "mpt_weirdloop.s3m",        // a break past the end of the order list (ST3 wraps round)
    "xmp_pattern_loop_imf.s3m", "xmp_pattern_loop_mpt.s3m",
    "xmp_pattern_loop_st301.s3m", "xmp_pattern_loop_st321.s3m",
};

std::vector<std::filesystem::path> corpusFiles() {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(corpusDir, ec))
        if (e.path().extension() == ".s3m") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<uint8_t> readBytes(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

// openmpt123's "Duration...: [HH:]MM:SS.mmm", in seconds; < 0 when unavailable.
double openmptSeconds(const std::filesystem::path& p) {
    // Subsong 0: the song from order 0 (without it, --info adds up every subsong).
    const std::string command = "openmpt123 --info --subsong 0 '" + p.string() + "' 2>/dev/null";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return -1;
    char line[512];
    double seconds = -1;
    while (std::fgets(line, sizeof line, pipe)) {
        std::string s = line;
        if (s.rfind("Duration", 0) != 0) continue;
        double total = 0;
        std::string value = s.substr(s.find(':') + 1);
        size_t at = 0;
        while (true) {
            size_t colon = value.find(':', at);
            total = total * 60 + std::stod(value.substr(at, colon - at));
            if (colon == std::string::npos) break;
            at = colon + 1;
        }
        seconds = total;
    }
    pclose(pipe);
    return seconds;
}

bool haveOpenmpt() { return std::system("openmpt123 --version >/dev/null 2>&1") == 0; }

using CorpusTest = MusicTest;

TEST_F(CorpusTest, EveryFileLoadsAndEnds) {
    const auto files = corpusFiles();
    if (files.empty()) GTEST_SKIP() << "no corpus at " << corpusDir;
    for (const auto& path : files) {
        const std::vector<uint8_t> bytes = readBytes(path);
        const std::string name = path.filename().string();
        // The show's profile either plays it or says why not.
        if (musicStart(bytes.data(), bytes.size(), 0, showProfile)) {
            EXPECT_NE(measureSong().end, SongEnd::limit) << name;
        } else {
            EXPECT_STRNE(musicError(), "") << name;
        }
        ASSERT_TRUE(musicStart(bytes.data(), bytes.size(), 0, playerProfile)) << name << ": " << musicError();
        const SongLength length = measureSong();
        EXPECT_NE(length.end, SongEnd::limit) << name;
        EXPECT_GT(length.rows, 0u) << name;
    }
}

TEST_F(CorpusTest, LengthsAgreeWithOpenmpt) {
    const auto files = corpusFiles();
    if (files.empty()) GTEST_SKIP() << "no corpus at " << corpusDir;
    if (!haveOpenmpt()) GTEST_SKIP() << "openmpt123 is not installed";
    for (const auto& path : files) {
        const std::string name = path.filename().string();
        if (loopEdgeCases.count(name)) continue;
        const std::vector<uint8_t> bytes = readBytes(path);
        ASSERT_TRUE(musicStart(bytes.data(), bytes.size(), 0, playerProfile)) << name;
        const SongLength length = measureSong();
        const double reference = openmptSeconds(path);
        ASSERT_GE(reference, 0) << name;
        const double oneRow = length.rows ? length.seconds() / length.rows : 0;
        const double allowed = std::max(reference * 0.01, oneRow);
        EXPECT_NEAR(length.seconds(), reference, allowed) << name;
    }
}

}  // namespace
