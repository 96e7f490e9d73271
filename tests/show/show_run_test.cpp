#include <algorithm>
#include <climits>
#include <gtest/gtest.h>

#include <unistd.h>

#include <iterator>
#include <string>
#include <vector>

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
    // sanitizer build is told to expect them. It is also told not to follow
    // __tls_get_addr: with those libraries loaded, its record of their dynamic
    // TLS can go stale, and the leak checker's thread then crashes reading it
    // at exit ("Tracer caught signal 11") after a clean run.
    std::string cmd = std::string("ASAN_OPTIONS=detect_leaks=1:intercept_tls_get_addr=0 LSAN_OPTIONS=suppressions=" MORVIK_SOURCE_DIR
                                  "/tests/lsan.supp ") +
                      "SDL_AUDIODRIVER=dummy xvfb-run -a -s '-screen 0 1024x768x24' '" +
                      (bin ? bin : ".") + "/morvik' --max-frames 140 --trace desktop.jsonl >desktop.stdout 2>desktop.stderr";
    int rc = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(rc)) << readAll("desktop.stderr");
    EXPECT_EQ(0, WEXITSTATUS(rc)) << readAll("desktop.stderr");
    auto t = readTrace("desktop.jsonl");
    ASSERT_FALSE(t.empty());
    EXPECT_EQ("escape", t.back().end);
    // On the wall clock the loop sees the Escape of frame 140 on the frame it
    // reaches next, later than 140 on a loaded machine, never earlier.
    EXPECT_GE(t.back().frame, 140);
    EXPECT_EQ(std::string::npos, readAll("desktop.stderr").find("no window")) << readAll("desktop.stderr");
}

// Without an audio device the card plays on a wall clock, and the one line that
// says so waits for the device line's end instead of splitting it.
TEST(DesktopShow, NoAudioDeviceIsOneLineAfterTheDeviceLine) {
    const char* bin = std::getenv("MORVIK_BIN");
    std::string cmd = std::string("ASAN_OPTIONS=detect_leaks=1:intercept_tls_get_addr=0 LSAN_OPTIONS=suppressions=" MORVIK_SOURCE_DIR
                                  "/tests/lsan.supp ") +
                      "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=nosuchdriver ULTRASND=240,1,1,11,7 '" + (bin ? bin : ".") +
                      "/morvik' --max-frames 3 >nodevice.txt 2>&1 </dev/null";
    int rc = std::system(cmd.c_str());
    std::string both = readAll("nodevice.txt");
    ASSERT_TRUE(WIFEXITED(rc)) << both;
    EXPECT_EQ(0, WEXITSTATUS(rc)) << both;
    EXPECT_NE(std::string::npos,
              both.find("\r\n\r\nSound device: Gravis Ultrasound\r\n"
                        "morvik: no audio device (Audio target 'nosuchdriver' not available); "
                        "the card plays on a wall clock, unheard\nEvaluating highly complex equations ["))
        << both;
}

// Without a display there is no window to see: a run that asks for one stops
// before it starts, in one line (and nothing of the window system's probing),
// unless --sound asks for the music alone, which then plays.
TEST(DesktopShow, NoDisplayIsOneClearLine) {
    const std::string noDisplay = "-u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy "
                                  "ASAN_OPTIONS=detect_leaks=1:intercept_tls_get_addr=0 "
                                  "LSAN_OPTIONS=suppressions=" MORVIK_SOURCE_DIR "/tests/lsan.supp";
    MorvikRun r = runMorvik("--max-frames 3 --trace nodisplay.jsonl", noDisplay, "nodisplay");
    EXPECT_EQ(1, r.status) << r.err;
    EXPECT_EQ("morvik: no display to open a window on; --headless runs the show without a window, --sound plays "
              "its music alone\n",
              r.err);
    EXPECT_EQ("", r.out);
    EXPECT_FALSE(std::ifstream("nodisplay.jsonl").good()) << "no output is made for a show that does not start";

    MorvikRun music = runMorvik("--sound --max-frames 3", noDisplay, "nodisplay-sound");
    EXPECT_EQ(0, music.status) << music.err;
    EXPECT_EQ("morvik: no display to open a window on: the music plays alone, without a picture\n", music.err);
    EXPECT_NE(std::string::npos, music.out.find("Sound device: Gravis Ultrasound")) << music.out;
    EXPECT_EQ(", done.\r\n", music.out.substr(music.out.size() - 9)) << music.out;
}

// --from: the show runs unseen and unheard up to the position, then exactly as a
// run from the beginning does: the same trace, the same frames from the first
// one at the position on, and the same sound from that frame's period on.
namespace {
struct FromCase {
    int order, row;
    const char* what;
    long target() const { return order * 64L + row; }
    std::string from() const { return std::to_string(order) + "," + std::to_string(row); }
};

std::string pngName(const std::string& dir, long f) {
    char name[32];
    std::snprintf(name, sizeof name, "/frame-%05ld.png", f);
    return dir + name;
}

// The trace's script rows up to frame `last`, then the triangle count and the
// end that --max-frames `last` gives.
std::vector<std::string> traceUpTo(const std::vector<TraceLine>& t, long last) {
    std::vector<std::string> lines;
    for (const TraceLine& l : t)
        if (l.entry >= 0 && l.frame <= last) lines.push_back(l.text);
    lines.push_back(R"({"frame":)" + std::to_string(last) + R"(,"droppedTriangles":0})");
    lines.push_back(R"({"frame":)" + std::to_string(last) + R"(,"end":"escape"})");
    return lines;
}

// The frames compared after the position: the first two are drawn in the
// frames just before it, the third on the first frame seen; later ones are
// the show going on.
constexpr long framesAfter[] = {0, 1, 2, 40};
constexpr long lastAfter = 40;

std::string atList(const std::vector<long>& firsts) {
    std::string at;
    for (long first : firsts)
        for (long k : framesAfter) {
            if (!at.empty()) at += ',';
            at += std::to_string(first + k);
        }
    return at;
}

// One --from run up to `first` + lastAfter against the whole run's frames,
// trace and (given its WAV) sound: the first frame it writes is `first`.
// Its files are named after `tag`; the whole run's frames are in tag-whole/.
void expectSameFromThePosition(const std::string& tag, const FromCase& c, long first, const std::string& env,
                               const std::vector<TraceLine>& whole, const std::string& wholeWav = "") {
    SCOPED_TRACE(env + " --from " + c.from() + " (" + c.what + "), first frame " + std::to_string(first));
    const long last = first + lastAfter;
    const std::string from = tag + "-from";
    std::system(("rm -rf " + from).c_str());
    const std::string wav = wholeWav.empty() ? "" : " --wav " + from + ".wav";
    MorvikRun run = runMorvik("--headless --from " + c.from() + " --trace " + from + ".jsonl --png " + from + " --at " +
                                  std::to_string(first - 1) + "," + atList({first}) + wav + " --max-frames " +
                                  std::to_string(last),
                              env, from);
    ASSERT_EQ(0, run.status) << run.err;
    std::vector<std::string> got;
    for (const TraceLine& l : readTrace(from + ".jsonl")) got.push_back(l.text);
    EXPECT_EQ(traceUpTo(whole, last), got);
    EXPECT_TRUE(readAll(pngName(from, first - 1)).empty()) << "a frame before the position was shown";
    for (long k : framesAfter) {
        const std::string expected = readAll(pngName(tag + "-whole", first + k));
        ASSERT_FALSE(expected.empty()) << first + k;
        EXPECT_TRUE(expected == readAll(pngName(from, first + k))) << "frame " << first + k;
    }
    if (wholeWav.empty()) return;
    // The sound from the first frame's period to the last frame's, sample for
    // sample: 44100 * 359200 / 25175000 samples a frame, exact, 4 bytes a
    // sample frame after a 44-byte header.
    auto bytesBefore = [](long frame) { return 4 * (static_cast<uint64_t>(frame) * 44100 * 359200 / 25175000); };
    const std::string wb = readAll(from + ".wav");
    ASSERT_GT(wb.size(), 44u);
    ASSERT_EQ(bytesBefore(last) - bytesBefore(first - 1), wb.size() - 44);
    EXPECT_TRUE(wholeWav.compare(44 + bytesBefore(first - 1), wb.size() - 44, wb, 44, std::string::npos) == 0);
    EXPECT_NE(std::string(wb.size() - 44, '\0'), wb.substr(44)) << "the sound is silence";
}
}

// Silent, the soft clock reaches order,row on frame (order * 64 + row) * 6.
// Positions in every scene: just after scene changes, inside the 3D scenes,
// cards, slides and the closing, and around the opening flight's snapshot
// (its 1400th motion step, near frame 1401), which the origin card reflects.
TEST(StartFrom, SilentFromAnyPositionOnTheRunIsTheWholeRun) {
    const FromCase cases[] = {
        {1, 0, "opening flight"},       {3, 48, "opening, its fade-out"}, {3, 54, "opening, after the snapshot"},
        {4, 0, "chapter card"},         {5, 10, "subtitle card"},         {6, 0, "blobs start"},
        {7, 33, "blobs"},               {10, 0, "origin card"},           {12, 0, "surface starts"},
        {14, 0, "surface refined"},     {16, 17, "fine surface"},         {17, 63, "first slide"},
        {18, 40, "second slide"},       {19, 32, "curling landscape"},    {21, 5, "curl"},
        {24, 30, "part card"},          {26, 0, "closing card"},          {26, 33, "closing reveal"},
        {27, 0, "closing vanish"},      {27, 50, "closing, near the end"},
    };
    std::vector<long> firsts;
    for (const FromCase& c : cases) firsts.push_back(c.target() * 6);
    std::system("rm -rf ff-silent-whole");
    MorvikRun whole = runMorvik("--headless --trace ff-silent-whole.jsonl --png ff-silent-whole --at " + atList(firsts) +
                                    " --max-frames " + std::to_string(firsts.back() + lastAfter),
                                "", "ff-silent-whole");
    ASSERT_EQ(0, whole.status) << whole.err;
    const auto trace = readTrace("ff-silent-whole.jsonl");
    for (size_t i = 0; i < std::size(cases); ++i) expectSameFromThePosition("ff-silent", cases[i], firsts[i], "", trace);
}

// With the music the first frame at a position is the one on which the card
// has played into it; a position with a script row finds it in the trace.
TEST(StartFrom, WithTheMusicFromAPositionOnTheRunIsTheWholeRun) {
    const std::string card = "ULTRASND=240,1,1,11,7";
    const FromCase cases[] = {
        {3, 48, "opening, its fade-out"}, {8, 0, "blobs, the logo"},     {14, 0, "surface refined"},
        {19, 32, "curling landscape"},    {23, 42, "curl, its fade-out"}, {26, 0, "closing card"},
    };
    // Far enough to reach the last position: about 8 frames a row.
    MorvikRun whole =
        runMorvik("--headless --trace ff-music-whole.jsonl --max-frames " + std::to_string(26 * 64 * 9), card, "ff-music-whole");
    ASSERT_EQ(0, whole.status) << whole.err;
    std::vector<long> firsts;
    for (const FromCase& c : cases) {
        long first = -1;
        for (const TraceLine& l : readTrace("ff-music-whole.jsonl"))
            if (first < 0 && l.order * 64 + l.row >= c.target()) first = l.frame;
        ASSERT_GT(first, 1) << c.what;
        firsts.push_back(first);
    }
    const long last = firsts.back() + lastAfter;
    std::system("rm -rf ff-music-whole");
    whole = runMorvik("--headless --trace ff-music-whole.jsonl --wav ff-music-whole.wav --png ff-music-whole --at " +
                          atList(firsts) + " --max-frames " + std::to_string(last),
                      card, "ff-music-whole");
    ASSERT_EQ(0, whole.status) << whole.err;
    const auto trace = readTrace("ff-music-whole.jsonl");
    const std::string wa = readAll("ff-music-whole.wav");
    ASSERT_GT(wa.size(), 44u);
    for (size_t i = 0; i < std::size(cases); ++i) expectSameFromThePosition("ff-music", cases[i], firsts[i], card, trace, wa);
}

// A capture scripted before the position writes the picture of its frame, as
// in the whole run, though nobody sees the frames around it. (Captures go to
// the working folder: each run has its own.)
TEST(StartFrom, ACaptureBeforeThePositionIsThePictureOfItsFrame) {
    const char* bin = std::getenv("MORVIK_BIN");
    auto capture = [&](const std::string& dir, const std::string& args) {
        const std::string cmd = "rm -rf " + dir + " && mkdir " + dir + " && cd " + dir + " && env -u ULTRASND '" +
                                (bin ? bin : ".") + "/morvik' --headless " + args + " >out.txt 2>&1 </dev/null";
        const int rc = std::system(cmd.c_str());
        EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0) << dir;
        return readAll(dir + "/capture.tga");
    };
    const std::string expected = capture("ff-capture-whole", "--press s@1000 --max-frames 1001");
    ASSERT_FALSE(expected.empty());
    EXPECT_TRUE(expected == capture("ff-capture-from", "--from 6,0 --press s@1000 --max-frames 2400"));
}

// On the desktop the fast-forward is virtual time too, so everything up to the
// position is as in a headless run; from there the show plays in real time.
TEST(StartFrom, TheDesktopFastForwardsThenPlaysInRealTime) {
    const std::string card = "ULTRASND=240,1,1,11,7";
    MorvikRun headless = runMorvik("--headless --max-frames 5200 --trace ff-headless.jsonl", card, "ff-headless");
    ASSERT_EQ(0, headless.status) << headless.err;
    auto expected = readTrace("ff-headless.jsonl");
    size_t upTo = 0;  // the trace lines up to the first row at 10,0
    while (upTo < expected.size() && expected[upTo].order * 64 + expected[upTo].row < 10 * 64) ++upTo;
    ASSERT_LT(upTo, expected.size());
    const long first = expected[upTo].frame;

    MorvikRun desktop = runMorvik("--from 10,0 --max-frames " + std::to_string(first + 70) + " --trace ff-desktop.jsonl",
                                  "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " + card, "ff-desktop");
    ASSERT_EQ(0, desktop.status) << desktop.err;
    auto t = readTrace("ff-desktop.jsonl");
    ASSERT_GT(t.size(), upTo + 1);
    // The same rows. On the desktop the music has already played in real time
    // through start-up when the show loop starts, so every row comes a few
    // frames earlier than headless; how many depends on how long start-up took
    // on this machine (more under load). From there the fast-forward runs on
    // virtual time, so the lead stays the same from row to row, give or take
    // the frame a row boundary falls in.
    long fewest = LONG_MAX, most = LONG_MIN;
    for (size_t k = 0; k <= upTo; ++k) {
        EXPECT_EQ(expected[k].entry, t[k].entry) << t[k].text;
        EXPECT_EQ(expected[k].order * 64 + expected[k].row, t[k].order * 64 + t[k].row) << t[k].text;
        if (expected[k].order == 0 && expected[k].row == 0) continue;  // rows before the music starts
        fewest = std::min(fewest, expected[k].frame - t[k].frame);
        most = std::max(most, expected[k].frame - t[k].frame);
    }
    EXPECT_GE(fewest, -1);
    EXPECT_LE(most, 70) << "more than a second of start-up ahead of the show";
    EXPECT_LE(most - fewest, 2) << "the lead changed during the fast-forward";
    EXPECT_EQ("escape", t.back().end);
    EXPECT_EQ(first + 70, t.back().frame);
    EXPECT_EQ(std::string::npos, desktop.err.find("no audio device")) << desktop.err;
}
