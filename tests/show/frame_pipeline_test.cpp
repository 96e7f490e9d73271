// The frame pipeline (headless runs that keep pictures draw their 3D frames on
// worker threads) shows exactly the frames of the serial path, whatever the
// number of workers: every scene of the show, with the opening's snapshot
// (shown by the origin card), a scripted capture in a 3D scene and a start
// from a music position. A thread-sanitizer build (-DMORVIK_TSAN=ON) runs the
// same test over its own executable.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_morvik.h"

namespace {
struct Shown {
    std::vector<std::string> frames;  // every 11th frame's PNG that was written, in order
    std::string capture, trace;
};

Shown runWith(const std::string& threads, const std::string& args) {
    const std::string dir = "pipeline-" + threads;
    std::system(("rm -rf " + dir + " && mkdir " + dir).c_str());
    MorvikRun r = runMorvik("--headless --png " + dir + "/png --every 11 --trace " + dir + "/trace.jsonl " + args,
                            "MORVIK_THREADS=" + threads, dir + "/run");
    EXPECT_EQ(0, r.status) << threads << " threads: " << r.err;
    Shown s;
    for (int frame = 11; frame < 16000; frame += 11) {
        char name[40];
        std::snprintf(name, sizeof name, "/png/frame-%05d.png", frame);
        std::string png = readAll(dir + name);
        if (!png.empty()) s.frames.push_back(png);
    }
    s.capture = readAll("capture.tga");
    s.trace = readAll(dir + "/trace.jsonl");
    std::remove("capture.tga");
    return s;
}

void expectSameAsSerial(const std::string& args, size_t leastFrames) {
    const Shown serial = runWith("1", args);
    ASSERT_GE(serial.frames.size(), leastFrames);
    for (const char* threads : {"2", "3", "16"}) {  // 1, 2 and 15 workers
        SCOPED_TRACE(std::string(threads) + " threads, " + args);
        const Shown piped = runWith(threads, args);
        ASSERT_EQ(serial.frames.size(), piped.frames.size());
        for (size_t i = 0; i < serial.frames.size(); ++i)
            ASSERT_TRUE(serial.frames[i] == piped.frames[i]) << "frame " << 11 * (i + 1);
        EXPECT_TRUE(serial.capture == piped.capture);
        EXPECT_EQ(serial.trace, piped.trace);
    }
}
}

TEST(FramePipeline, EveryWorkerCountShowsTheSerialFrames) {
    // The whole silent show, with a capture in the blob scene.
    expectSameAsSerial("--press s@2700", 900);
    // From the surface scene on: the fast-forward draws nothing, then the
    // pipeline starts on the frames before the position.
    expectSameAsSerial("--from 16,17 --max-frames 7400", 40);
}
