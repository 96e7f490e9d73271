#include <gtest/gtest.h>

#include "app/options.h"
#include "platform/sdl/window_fit.h"
#include "run_morvik.h"

namespace {
ParsedCommand parse(std::vector<const char*> args, RunOptions& o) {
    args.insert(args.begin(), "morvik");
    return parseMorvikOptions(static_cast<int>(args.size()), args.data(), o);
}
}

TEST(Options, ParsesWhatARunAsksFor) {
    RunOptions o;
    ParsedCommand c = parse({"--headless", "--max-frames", "900", "--png", "d", "--at", "1,70,140", "--press",
                             "esc@0", "--press", "s@12", "--trace", "t.jsonl", "--scale", "2", "--wav", "w.wav"},
                            o);
    ASSERT_EQ(Command::runShow, c.command) << c.error;
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(900u, o.maxFrames);
    EXPECT_EQ((std::vector<uint32_t>{1, 70, 140}), o.pngAt);
    ASSERT_EQ(2u, o.presses.size());
    EXPECT_EQ(ScriptedKey::escape, o.presses[0].key);
    EXPECT_EQ(0u, o.presses[0].frame);
    EXPECT_EQ(ScriptedKey::s, o.presses[1].key);
    EXPECT_EQ(12u, o.presses[1].frame);
    EXPECT_EQ(2, o.scale);
    EXPECT_EQ("w.wav", o.wavFile);
    EXPECT_FALSE(o.startFrom);
    ASSERT_EQ(Command::runShow, parse({"--from", "27,59"}, o).command);
    EXPECT_TRUE(o.startFrom);
    EXPECT_EQ(27u, o.fromOrder);
    EXPECT_EQ(59u, o.fromRow);
    // Every option with a value takes it after '=' as well.
    RunOptions e;
    ASSERT_EQ(Command::runShow, parse({"--max-frames=70", "--png=d", "--every=5", "--at=1,2", "--wav=w.wav",
                                       "--video=v.mkv", "--press=s@3", "--trace=t.jsonl", "--from=3,0",
                                       "--scale=1", "--fault=divide"},
                                      e).command);
    EXPECT_EQ(70u, e.maxFrames);
    EXPECT_EQ("d", e.pngDir);
    EXPECT_EQ(5u, e.pngEvery);
    EXPECT_EQ((std::vector<uint32_t>{1, 2}), e.pngAt);
    EXPECT_EQ("v.mkv", e.videoFile);
    EXPECT_EQ(3u, e.presses[0].frame);
    EXPECT_EQ("t.jsonl", e.traceFile);
    EXPECT_EQ(3u, e.fromOrder);
    EXPECT_EQ(1, e.scale);
    EXPECT_EQ(FaultKind::divide, e.fault);
    RunOptions f;
    ParsedCommand x = parse({"--export-assets=dir"}, f);
    EXPECT_EQ(Command::exportAssets, x.command);
    EXPECT_EQ("dir", x.exportDir);
    // A device is written in place: any number of outputs may share it.
    EXPECT_EQ(Command::runShow, parse({"--wav", "/dev/null", "--trace", "/dev/null"}, o).command);
}

TEST(Options, BadOptionsNameTheOption) {
    struct Case {
        std::vector<const char*> args;
        const char* mentions;
    } cases[] = {
        {{"--bogus"}, "--bogus"},
        {{"--max-frame=10"}, "unknown option '--max-frame' (did you mean '--max-frames'?); see 'morvik --help'"},
        {{"headless"}, "'headless': morvik takes options only (did you mean '--headless'?)"},
        {{"notes.txt"}, "'notes.txt': morvik plays the show and takes no file; see 'morvik --help'"},
        {{"--headless=1"}, "option '--headless' takes no value"},
        {{"--max-frames="}, "--max-frames needs a number"},
        {{"--scale=9"}, "--scale needs a number from 1 to 8"},
        {{"--max-frames"}, "--max-frames"},
        {{"--max-frames", "12x"}, "--max-frames"},
        {{"--max-frames", "-3"}, "--max-frames"},
        {{"--press", "q@4"}, "--press"},
        {{"--press", "esc"}, "--press"},
        {{"--press", "esc@"}, "--press"},
        {{"--at", "1,,2", "--png", "d"}, "--at"},
        {{"--at", "5,0", "--png", "d"}, "--at needs frame numbers from 1"},
        {{"--png", "d"}, "--png"},
        {{"--every", "3"}, "--every"},
        {{"--scale", "0"}, "--scale"},
        {{"--scale", "99"}, "--scale"},
        {{"--from"}, "--from"},
        {{"--from", "12"}, "--from"},
        {{"--from", "12,"}, "--from"},
        {{"--from", "12,64"}, "--from"},
        {{"--from", "27,60"}, "--from"},  // the end of the script: nothing left to show
        {{"--from", "4294967295,0"}, "--from"},
        {{"--max-frames", "99999999999999"}, "--max-frames"},
        // Two outputs of one name would leave only the last one written.
        {{"--wav", "run.out", "--trace", "./run.out"}, "--wav and --trace name the same file (./run.out)"},
        {{"--video", ".//v.mp4", "--wav", "v.mp4"}, "--wav and --video name the same file"},
        // Every output counts: the capture (pressed by --press, or in a window) and the frames.
        {{"--headless", "--trace", "capture.tga", "--press", "s@100"},
         "--trace and the capture (S) name the same file (capture.tga)"},
        {{"--wav", "./capture.tga"}, "--wav and the capture (S) name the same file (capture.tga)"},
        {{"--headless", "--png", "pp", "--at", "7,100", "--wav", "pp/frame-00100.png"},
         "--wav and --png name the same file (pp/frame-00100.png)"},
        {{"--headless", "--png", "pp", "--every", "25", "--trace", "pp/../pp/frame-00050.png"},
         "--trace and --png name the same file (pp/../pp/frame-00050.png)"},
        // The export runs no show, so what only a show writes would be lost.
        {{"--export-assets", "a", "--wav", "w.wav"}, "--export-assets writes the assets and exits; --wav"},
        {{"--from", "3,0", "--export-assets", "a"}, "--from"},
    };
    for (const Case& c : cases) {
        RunOptions o;
        ParsedCommand p = parse(c.args, o);
        EXPECT_EQ(Command::usageError, p.command) << c.args[0];
        EXPECT_NE(std::string::npos, p.error.find(c.mentions)) << p.error;
    }
}

TEST(Options, TheProgramExitsWithStatus2OnAUsageError) {
    MorvikRun r = runMorvik("--frobnicate", "", "usage");
    EXPECT_EQ(2, r.status);
    EXPECT_EQ("morvik: unknown option '--frobnicate'; see 'morvik --help'\n", r.err);
    EXPECT_TRUE(r.out.empty());
    EXPECT_EQ(0, runMorvik("--help", "", "help").status);
    EXPECT_EQ(0, runMorvik("--version", "", "version").out.find("morvik "));
    EXPECT_EQ(runMorvik("--version", "", "version").out, runMorvik("-V", "", "version").out);
    // A module named on morvik's command line: the answer names the program that plays one.
    r = runMorvik("'my song.s3m'", "", "usage");
    EXPECT_EQ(2, r.status);
    EXPECT_EQ("morvik: 'my song.s3m': morvik plays the show and takes no file; 'morvik-s3m 'my song.s3m'' plays a module\n",
              r.err);
}

// --scale sets the window's size only as far as the screen holds it.
TEST(Options, TheWindowScaleShrinksToFitTheScreen) {
    struct Case {
        int scale, width, height, expected;
    } cases[] = {
        {3, 1920, 1053, 3},  // 960x720 and its frame fit
        {8, 1920, 1053, 4},  // 1280x960 is the largest that fits
        {3, 1366, 741, 2},   // a laptop's screen: 720 rows and a title bar do not fit
        {8, 1280, 1024, 3},  // 1280 columns leave no room for the frame
        {2, 300, 200, 1},    // never below 1
        {5, 0, 0, 5},        // the screen's size unknown
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, windowScaleThatFits(c.scale, c.width, c.height)) << c.scale << " " << c.width << "x" << c.height;
}

// --sound and --silent decide over ULTRASND; a recording made without a card says
// that it holds the silent show.
TEST(Options, SoundIsChosenOnTheCommandLineOverTheEnvironment) {
    struct Case {
        const char* args;
        const char* env;
        const char* device;
        bool silentRecordingLine;
    } cases[] = {
        {"--sound", "", "Sound device: Gravis Ultrasound", false},
        {"--silent", "ULTRASND=240,1,1,11,7", "Sound device: No sound", false},
        {"--sound --sound", "ULTRASND=220,1,1,5,7", "Sound device: Gravis Ultrasound", false},
        {"--wav sound.wav", "", "Sound device: No sound", true},
        {"--wav sound.wav --silent", "", "Sound device: No sound", false},  // asked for: nothing to say
        {"--wav sound.wav", "ULTRASND=240,1,1,11,7", "Sound device: Gravis Ultrasound", false},
    };
    for (const Case& c : cases) {
        MorvikRun r = runMorvik(std::string("--headless --max-frames 2 ") + c.args, c.env, "sound");
        EXPECT_EQ(0, r.status) << c.args << r.err;
        EXPECT_NE(std::string::npos, r.out.find(c.device)) << c.args << "\n" << r.out;
        EXPECT_EQ(c.silentRecordingLine ? "morvik: no sound card (ULTRASND is not set): sound.wav gets the silent show, "
                                          "which runs to frame 10728 on its own clock; --sound records the show with its "
                                          "music\n"
                                        : "",
                  r.err)
            << c.args;
    }
    MorvikRun both = runMorvik("--sound --headless --silent", "", "sound");
    EXPECT_EQ(2, both.status);
    EXPECT_EQ("morvik: --sound and --silent contradict each other; give one of them\n", both.err);
}
