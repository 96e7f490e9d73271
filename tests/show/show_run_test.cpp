#include <gtest/gtest.h>

#include <unistd.h>

#include "run_morvik.h"

namespace {
const char banner[] =
    "Read the infofile for more information.\r\n"
    "\r\n"
    "Sound device: No sound\r\n"
    "Evaluating highly complex equations [..............]";
}

TEST(SilentShow, EveryScriptRowRunsOnItsSoftClockFrame) {
    MorvikRun r = runMorvik("--headless --trace silent.jsonl", "", "silent");
    ASSERT_EQ(0, r.status) << r.err;
    auto t = readTrace("silent.jsonl");
    ASSERT_EQ(44u, t.size());  // 42 rows, the triangle count, the end
    // Row k of the script at (order, row) is due on frame (order*64 + row) * 6;
    // rows that share a position follow on consecutive frames.
    long previousFrame = 0;
    for (size_t k = 0; k + 2 < t.size(); ++k) {
        EXPECT_EQ(static_cast<long>(k), t[k].entry);
        long due = (t[k].order * 64 + t[k].row) * 6;
        EXPECT_EQ(std::max({due, previousFrame + 1, 1L}), t[k].frame) << t[k].text;
        previousFrame = t[k].frame;
    }
    EXPECT_EQ("openingSceneStart", t[0].action);
    EXPECT_EQ(1, t[0].frame);
    EXPECT_EQ(1440, t[2].frame);
    EXPECT_EQ(R"({"frame":10728,"droppedTriangles":0})", t[42].text);
    EXPECT_EQ(R"({"frame":10728,"end":"script"})", t.back().text);
}

TEST(SilentShow, ConsoleShowsTheFinishedProgressLine) {
    MorvikRun r = runMorvik("--headless --max-frames 1", "", "console");
    ASSERT_EQ(0, r.status) << r.err;
    EXPECT_NE(std::string::npos, r.out.find(banner)) << r.out;
    // The marks land on the dots: back over 14 dots and the bracket, 14 marks,
    // then over the bracket and ", done.".
    std::string marks = std::string(15, '\b') + std::string(14, 'o') + "], done.";
    EXPECT_NE(std::string::npos, r.out.find(marks)) << r.out;
    // The line has no end of its own; the program ends it at exit.
    EXPECT_EQ(", done.\r\n", r.out.substr(r.out.size() - 9));
}

TEST(SilentShow, EscapeEndsTheShow) {
    struct Case {
        const char* press;
        long lastFrame;
        size_t rows;  // script rows that ran
    } cases[] = {
        {"esc@0", 1, 1},      // pressed during start-up: the first frame runs, then the end
        {"esc@500", 500, 2},  // rows 0 and 1 have run by frame 500
    };
    for (const Case& c : cases) {
        MorvikRun r = runMorvik(std::string("--headless --trace esc.jsonl --press ") + c.press, "", "esc");
        ASSERT_EQ(0, r.status) << r.err;
        auto t = readTrace("esc.jsonl");
        ASSERT_EQ(c.rows + 2, t.size()) << c.press;  // the rows, the triangle count, the end
        EXPECT_EQ("escape", t.back().end) << c.press;
        EXPECT_EQ(c.lastFrame, t.back().frame) << c.press;
    }
}

TEST(SilentShow, SPressesWriteCaptures) {
    unlink("capture.tga");
    MorvikRun r = runMorvik("--headless --trace s.jsonl --press s@0 --press s@3 --max-frames 5", "", "s");
    ASSERT_EQ(0, r.status) << r.err;
    auto t = readTrace("s.jsonl");
    int during = 0, atThree = 0;
    for (auto& l : t) {
        if (l.capture == "capture.tga" && l.frame == 0) ++during;
        if (l.capture == "capture.tga" && l.frame == 3) ++atThree;
    }
    EXPECT_EQ(2, during);  // a tap is a press and a release, and both act
    EXPECT_EQ(2, atThree);
    EXPECT_EQ(64786u, readAll("capture.tga").size());
}

TEST(SilentShow, FramesAreWrittenAsIndexedPngs) {
    MorvikRun r = runMorvik("--headless --max-frames 12 --png frames --every 5 --at 1,7", "", "png");
    ASSERT_EQ(0, r.status) << r.err;
    for (int f : {1, 5, 7, 10}) {
        char name[64];
        std::snprintf(name, sizeof name, "frames/frame-%05d.png", f);
        std::string png = readAll(name);
        ASSERT_GT(png.size(), 800u) << name;
        EXPECT_EQ("\x89PNG", png.substr(0, 4));
        EXPECT_EQ(3, png[25]) << name;  // colour type 3: indexed
    }
    EXPECT_TRUE(readAll("frames/frame-00002.png").empty());
}

TEST(SilentShow, SameRunSameFrames) {
    runMorvik("--headless --max-frames 40 --png same1 --at 40", "", "same1");
    runMorvik("--headless --max-frames 40 --png same2 --at 40", "", "same2");
    std::string a = readAll("same1/frame-00040.png"), b = readAll("same2/frame-00040.png");
    EXPECT_FALSE(a.empty());
    EXPECT_EQ(a, b);
}

// The desktop back end under a virtual X server: the window opens and frames run.
TEST(DesktopShow, RunsInAWindowUnderXvfb) {
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
    const char* bin = std::getenv("MORVIK_BIN");
    // The window system's libraries keep a few allocations to the end; a
    // sanitizer build is told to expect them.
    std::string cmd = std::string("LSAN_OPTIONS=suppressions=" MORVIK_SOURCE_DIR "/tests/lsan.supp ") +
                      "SDL_AUDIODRIVER=dummy xvfb-run -a -s '-screen 0 1024x768x24' '" +
                      (bin ? bin : ".") + "/morvik' --max-frames 140 --trace desktop.jsonl >desktop.stdout 2>desktop.stderr";
    int rc = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(rc)) << readAll("desktop.stderr");
    EXPECT_EQ(0, WEXITSTATUS(rc)) << readAll("desktop.stderr");
    auto t = readTrace("desktop.jsonl");
    ASSERT_FALSE(t.empty());
    EXPECT_EQ("escape", t.back().end);
    EXPECT_EQ(140, t.back().frame);
    EXPECT_EQ(std::string::npos, readAll("desktop.stderr").find("no window")) << readAll("desktop.stderr");
}
