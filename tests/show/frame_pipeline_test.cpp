// The frame pipeline (headless runs that keep pictures draw their 3D frames on
// worker threads) shows exactly the frames of the serial path, whatever the
// number of workers: every scene of the show, with the opening's snapshot
// (shown by the origin card), a scripted capture in a 3D scene and a start
// from a music position. A thread-sanitizer build (-DMORVIK_TSAN=ON) runs the
// same test over its own executable.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "run_morvik.h"

namespace {
struct Shown {
    std::vector<std::string> frames;  // every 11th frame's PNG that was written, in order
    std::string capture, trace;
};

Shown runWith(const std::string& threads, const std::string& args) {
    // In a folder of its own: the capture is written where the program runs.
    const std::string dir = "pipeline-" + threads;
    std::system(("rm -rf " + dir + " && mkdir " + dir).c_str());
    const char* bin = std::getenv("MORVIK_BIN");
    const std::string command = "cd " + dir + " && env -u ULTRASND MORVIK_THREADS=" + threads + " '" +
                                std::string(bin ? bin : "..") + "/morvik' --headless --png png --every 11 " +
                                "--trace trace.jsonl " + args + " >run.stdout 2>run.stderr </dev/null";
    EXPECT_EQ(0, std::system(command.c_str())) << threads << " threads: " << readAll(dir + "/run.stderr");
    Shown s;
    for (int frame = 11; frame < 16000; frame += 11) {
        char name[40];
        std::snprintf(name, sizeof name, "/png/frame-%05d.png", frame);
        std::string png = readAll(dir + name);
        if (!png.empty()) s.frames.push_back(png);
    }
    s.capture = readAll(dir + "/capture.tga");
    s.trace = readAll(dir + "/trace.jsonl");
    return s;
}

void expectSameAsSerial(const std::string& args, size_t leastFrames) {
    const Shown serial = runWith("1", args);
    ASSERT_GE(serial.frames.size(), leastFrames);
    if (args.find("--press s@") != std::string::npos) {
        ASSERT_FALSE(serial.capture.empty());
    }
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
