// The frame regression test: the silent show runs headless once, and the frames
// named in frames.txt are compared with their expected hashes. A frame that
// differs is kept under the build folder, and its path printed, for a look.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "indexed_png.h"

namespace {
namespace fs = std::filesystem;

const std::string tablePath = MORVIK_SOURCE_DIR "/tests/frames/frames.txt";

struct FrameRow {
    long frame = 0;
    std::string scene, hash;
    size_t line = 0;  // in frames.txt, 0-based
};

std::vector<std::string> readLines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string s; std::getline(in, s);) lines.push_back(s);
    return lines;
}

std::vector<FrameRow> parseRows(const std::vector<std::string>& lines) {
    std::vector<FrameRow> rows;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::istringstream in(lines[i]);
        FrameRow row;
        if (lines[i].empty() || lines[i][0] == '#' || !(in >> row.frame)) continue;
        in >> row.scene >> row.hash;
        row.line = i;
        rows.push_back(row);
    }
    return rows;
}

std::string frameName(long frame) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%05ld.png", frame);
    return name;
}
}

TEST(FrameRegression, ShowFramesMatchTheirExpectedHashes) {
    const std::vector<std::string> lines = readLines(tablePath);
    const std::vector<FrameRow> rows = parseRows(lines);
    ASSERT_FALSE(rows.empty()) << "no frames in " << tablePath;

    std::string at;
    long last = 0;
    for (const FrameRow& row : rows) {
        at += (at.empty() ? "" : ",") + std::to_string(row.frame);
        last = std::max(last, row.frame);
    }
    const fs::path dir = fs::current_path() / "frames-run";
    const fs::path got = fs::path(MORVIK_BINARY_DIR) / "tests" / "frames" / "got";
    fs::remove_all(dir);
    fs::remove_all(got);
    const char* bin = std::getenv("MORVIK_BIN");
    // The show past the last frame asked for is not needed: Escape one frame later.
    const std::string cmd = "env -u ULTRASND '" + std::string(bin ? bin : ".") + "/morvik' --headless --png '" +
                            dir.string() + "' --at " + at + " --max-frames " + std::to_string(last + 1) +
                            " >frames-run.stdout 2>frames-run.stderr </dev/null";
    const int rc = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0) << cmd;

    const bool update = std::getenv("MORVIK_UPDATE_FRAMES") != nullptr;
    std::vector<std::string> updated = lines;
    for (const FrameRow& row : rows) {
        IndexedFrame frame;
        const fs::path png = dir / frameName(row.frame);
        ASSERT_TRUE(readIndexedPng(png.string(), frame)) << png;
        ASSERT_EQ(frame.pixels.size(), 64000u);
        const std::string hash = frameHash(frame);
        if (hash == row.hash) continue;
        char text[128];
        std::snprintf(text, sizeof text, "%05ld  %-8s %s", row.frame, row.scene.c_str(), hash.c_str());
        updated[row.line] = text;
        if (update) continue;
        fs::create_directories(got);
        const fs::path kept = got / (frameName(row.frame).substr(0, 11) + "-" + row.scene + ".png");
        fs::copy_file(png, kept, fs::copy_options::overwrite_existing);
        ADD_FAILURE() << "frame " << row.frame << " (" << row.scene << ") has hash " << hash << ", expected "
                      << row.hash << "\n  the frame it got: " << kept.string() << "\n  its row: " << text;
    }
    if (update) {
        std::ofstream out(tablePath);
        for (const std::string& line : updated) out << line << "\n";
        std::printf("rewrote %s\n", tablePath.c_str());
    }
}

// Started at a music position (--from), the show's frames from there on are
// the same: every frame of the table at or after the position. Silent, the
// position order,row is reached on frame (order * 64 + row) * 6. 3,54 is just
// after the opening flight's snapshot, which the origin card shows reflected.
TEST(FrameRegression, FramesAfterAStartFromAPositionMatchTheirExpectedHashes) {
    const std::vector<FrameRow> rows = parseRows(readLines(tablePath));
    const struct {
        int order, row;
    } positions[] = {{3, 54}, {19, 40}};
    const char* bin = std::getenv("MORVIK_BIN");
    for (const auto& p : positions) {
        const long first = (p.order * 64L + p.row) * 6;
        std::string at;
        long last = 0;
        for (const FrameRow& row : rows)
            if (row.frame >= first) {
                if (!at.empty()) at += ',';
                at += std::to_string(row.frame);
                last = std::max(last, row.frame);
            }
        ASSERT_FALSE(at.empty());
        const fs::path dir = fs::current_path() / "from-frames-run";
        fs::remove_all(dir);
        const std::string cmd = "env -u ULTRASND '" + std::string(bin ? bin : ".") + "/morvik' --headless --from " +
                                std::to_string(p.order) + "," + std::to_string(p.row) + " --png '" + dir.string() +
                                "' --at " + at + " --max-frames " + std::to_string(last + 1) +
                                " >from-frames-run.stdout 2>from-frames-run.stderr </dev/null";
        const int rc = std::system(cmd.c_str());
        ASSERT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0) << cmd;
        for (const FrameRow& row : rows) {
            if (row.frame < first) continue;
            IndexedFrame frame;
            ASSERT_TRUE(readIndexedPng((dir / frameName(row.frame)).string(), frame)) << row.frame;
            EXPECT_EQ(row.hash, frameHash(frame)) << "--from " << p.order << "," << p.row << ": frame " << row.frame
                                                  << " (" << row.scene << ")";
        }
    }
}
