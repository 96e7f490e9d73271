// Outputs are whole or clearly failed: each case runs the program in a folder
// of its own and checks the exit status, the message, and that no partial or
// temporary file is left where a whole one is expected.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <set>
#include <sstream>
#include <thread>

#include "run_morvik.h"
#include "terminal.h"

namespace fs = std::filesystem;

namespace {
std::string bin(const char* name) {
    const char* dir = std::getenv("MORVIK_BIN");
    return std::string(dir ? dir : ".") + "/" + name;
}

// A fresh folder for one case.
fs::path caseFolder(const std::string& name) {
    fs::path dir = fs::current_path() / ("outputs-" + name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

struct Result {
    int status;
    std::string err;
};

// Runs `command` (a bash command line; $MORVIK and $S3M name the programs) in
// `dir`, after `setup` (e.g. "ulimit -f 10") in the same subshell. Its stderr
// reaches the file through a pipe, so a file size limit does not cut it off.
Result runIn(const fs::path& dir, const std::string& setup, const std::string& command) {
    std::string script = "cd '" + dir.string() + "' || exit 99\nMORVIK='" + bin("morvik") + "'\nS3M='" +
                         bin("morvik-s3m") + "'\n{ ( " + (setup.empty() ? "" : setup + " && ") +
                         "exec env -u ULTRASND " + command + " ) 2>&1 >stdout.txt </dev/null; } | cat >stderr.txt\n" +
                         "exit ${PIPESTATUS[0]}\n";
    const std::string file = (dir / "run.sh").string();
    std::ofstream(file) << script;
    int rc = std::system(("bash '" + file + "'").c_str());
    return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, readAll((dir / "stderr.txt").string())};
}

// The names in `dir` other than the run's own stdout and stderr.
std::set<std::string> filesIn(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        std::string rel = fs::relative(e.path(), dir).string();
        if (rel != "stdout.txt" && rel != "stderr.txt" && rel != "run.sh") names.insert(rel);
    }
    return names;
}

bool underAddressSanitizer() {
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#endif
#endif
    return false;
}
}

TEST(Outputs, EveryFailureIsReportedAndLeavesNothingHalfWritten) {
    struct Case {
        const char* name;
        const char* setup;
        std::string command;
        int status;
        const char* message;             // part of stderr
        std::set<std::string> left;      // what the folder holds afterwards
    } cases[] = {
        // Cannot be opened: reported before the show starts.
        {"wav-folder", "", "$MORVIK --headless --max-frames 5 --wav none/w.wav", 1,
         "morvik: --wav: cannot write none/w.wav (No such file or directory)", {}},
        {"trace-folder", "", "$MORVIK --headless --max-frames 5 --trace none/t.jsonl", 1,
         "morvik: --trace: cannot write none/t.jsonl", {}},
        {"video-folder", "", "$MORVIK --headless --max-frames 5 --video none/v.mp4", 1,
         "morvik: --video: cannot write none/v.mp4 (No such file or directory)", {}},
        {"video-is-a-folder", "mkdir v.mp4", "$MORVIK --headless --max-frames 5 --video v.mp4", 1,
         "morvik: --video: cannot write v.mp4 (Is a directory)", {"v.mp4"}},
        {"video-extension", "", "$MORVIK --headless --max-frames 5 --video v.avi", 2,
         "morvik: --video needs a file name ending in .mp4, .mkv or .webm", {}},
        {"video-no-ffmpeg", "", "PATH=/nonexistent $MORVIK --headless --max-frames 5 --video v.mp4", 1,
         "morvik: --video needs ffmpeg, which was not found on PATH", {}},
        // A full device: the write fails during the run.
        {"wav-full", "", "$MORVIK --headless --max-frames 5 --wav /dev/full", 1,
         "morvik: --wav: writing /dev/full failed (No space left on device); the sound file is not kept", {}},
        {"trace-full", "", "$MORVIK --headless --max-frames 5 --trace /dev/full", 1,
         "morvik: --trace: writing /dev/full failed (No space left on device); the trace is not kept", {}},
        // A file size limit (SIGXFSZ is morvik's to ignore): the file is lost
        // whole, an earlier file of that name is kept as it was.
        {"wav-limit", "echo old >w.wav && ulimit -f 100", "$MORVIK --headless --max-frames 300 --wav w.wav", 1,
         "morvik: --wav: writing w.wav failed (File too large); the sound file is not kept", {"w.wav"}},
        {"png-limit", "mkdir d && ulimit -f 0", "$MORVIK --headless --max-frames 3 --png d --every 1", 1,
         "morvik: --png: cannot write d/frame-00001.png (File too large); no further frames are written", {"d"}},
        {"capture-limit", "ulimit -f 10", "$MORVIK --headless --max-frames 3 --press s@2", 1,
         "morvik: cannot write capture.tga (File too large); the show goes on without it", {}},
        {"video-limit", "ulimit -f 2", "$MORVIK --headless --max-frames 200 --video v.mp4", 1,
         "morvik: --video: v.mp4 is not written", {}},
        {"s3m-limit", "$MORVIK --export-assets a >/dev/null && ulimit -f 100", "$S3M a/show.s3m -o s.wav", 1,
         "morvik-s3m: writing s.wav failed (File too large); it is not written", {"a"}},
        {"s3m-info-and-output", "", "$S3M any.s3m --info -o x.wav", 2,
         "morvik-s3m: --info and -o cannot be combined", {}},
        {"s3m-output-is-the-module", "$MORVIK --export-assets a >/dev/null && mv a/show.s3m a/show.wav",
         "$S3M a/show.wav -o ./a/show.wav", 2,
         "morvik-s3m: -o ./a/show.wav would replace the module itself; choose another name", {"a"}},
        // Text for standard output that cannot be written there is a failure.
        {"s3m-info-full", "$MORVIK --export-assets a >/dev/null", "$S3M a/show.s3m --info >/dev/full", 1,
         "morvik-s3m: writing the summary to standard output failed (No space left on device)", {"a"}},
        {"help-full", "", "$MORVIK --help >/dev/full", 1,
         "morvik: writing the help to standard output failed (No space left on device)", {}},
        {"version-closed", "", "$MORVIK --version >&-", 1,
         "morvik: writing the version to standard output failed (Bad file descriptor)", {}},
        {"wav-stdout-closed", "", "$MORVIK --headless --max-frames 5 --wav /dev/stdout >&-", 1,
         "morvik: --wav: cannot write /dev/stdout (Bad file descriptor)", {}},
        // A name longer than the file system takes is known before the show, not after it.
        {"video-long-name", "", "$MORVIK --headless --video " + std::string(300, 'v') + ".mp4", 1,
         "(File name too long)", {}},
    };
    for (const Case& c : cases) {
        fs::path dir = caseFolder(c.name);
        Result r = runIn(dir, c.setup, c.command);
        EXPECT_EQ(c.status, r.status) << c.name << ": " << r.err;
        EXPECT_NE(std::string::npos, r.err.find(c.message)) << c.name << ": " << r.err;
        std::set<std::string> left = filesIn(dir);
        if (c.left.contains("a")) std::erase_if(left, [](const std::string& n) { return n.starts_with("a/"); });
        EXPECT_EQ(c.left, left) << c.name;
        if (std::string(c.name) == "wav-limit") {
            EXPECT_EQ("old\n", readAll((dir / "w.wav").string()));
        }
    }
}

TEST(Outputs, TooLittleAddressSpaceIsAClearMessage) {
    if (underAddressSanitizer()) GTEST_SKIP() << "the address sanitizer needs a large address space of its own";
    fs::path dir = caseFolder("memory");
    Result r = runIn(dir, "ulimit -v 30000", "$MORVIK --headless --max-frames 1");
    EXPECT_EQ(1, r.status) << r.err;
    EXPECT_NE(std::string::npos, r.err.find("morvik: out of memory")) << r.err;
}

// A silent run's sound is silence as long as the run, in the WAV and in the video.
TEST(Outputs, ASilentRunHasASilentTrackOfItsLength) {
    fs::path dir = caseFolder("silent");
    Result r = runIn(dir, "", "$MORVIK --headless --max-frames 140 --wav w.wav --video v.mp4");
    ASSERT_EQ(0, r.status) << r.err;
    EXPECT_EQ((std::set<std::string>{"v.mp4", "w.wav"}), filesIn(dir));
    // 140 frames at 70.086 Hz: 140 * 44100 * 359200 / 25175000 sample frames, 2.0 s.
    EXPECT_EQ(44u + 140ull * 44100 * 359200 / 25175000 * 4, readAll((dir / "w.wav").string()).size());
    std::string probe = dir.string() + "/probe.txt";
    std::system(("ffprobe -v error -show_entries stream=codec_type,duration -of csv=p=0 '" + dir.string() +
                 "/v.mp4' >'" + probe + "'").c_str());
    std::string streams = readAll(probe);
    EXPECT_NE(std::string::npos, streams.find("video,1.99")) << streams;
    EXPECT_NE(std::string::npos, streams.find("audio,1.9")) << streams;
}

TEST(Outputs, TheCaptureIsAColourMappedTgaNamedOnStderrAndALinkAtItsNameIsReplaced) {
    fs::path dir = caseFolder("capture");
    Result r = runIn(dir, "echo keep >target.tga && ln -s target.tga capture.tga",
                     "$MORVIK --headless --press s@50 --press s@100 --max-frames 100");
    ASSERT_EQ(0, r.status) << r.err;
    // Each capture is named on stderr, once for the press and release of one frame.
    const std::string written = "morvik: wrote " + (fs::canonical(dir) / "capture.tga").string();
    EXPECT_EQ(written + " (frame 50)\n" + written + " (frame 100)\n", r.err);
    EXPECT_FALSE(fs::is_symlink(dir / "capture.tga"));
    EXPECT_EQ("keep\n", readAll((dir / "target.tga").string()));
    EXPECT_EQ((std::set<std::string>{"capture.tga", "target.tga"}), filesIn(dir));
    std::string out = dir.string() + "/identify.txt";
    std::system(("identify -format '%m %w %h %r' '" + dir.string() + "/capture.tga' >'" + out + "' 2>&1").c_str());
    EXPECT_EQ(0u, readAll(out).find("TGA 320 200 PseudoClass")) << readAll(out);  // colour-mapped
}

// SIGINT (sent to morvik's process group, as a terminal's Ctrl-C is), SIGTERM
// and SIGHUP (a closed terminal) end the run as Escape does, with every output finished.
TEST(Outputs, AStopSignalFinishesEveryOutput) {
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        fs::path dir = caseFolder("signal-" + std::to_string(sig));
        std::string exe = bin("morvik");
        const char* argv[] = {exe.c_str(), "--headless", "--wav", "w.wav", "--video", "v.mp4", "--trace", "t.jsonl",
                              nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, (dir / "stdout.txt").c_str(), O_WRONLY | O_CREAT, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, (dir / "stderr.txt").c_str(), O_WRONLY | O_CREAT, 0644);
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attr, 0);
        fs::path previous = fs::current_path();
        fs::current_path(dir);
        pid_t pid;
        extern char** environ;
        ASSERT_EQ(0, posix_spawn(&pid, exe.c_str(), &actions, &attr, const_cast<char**>(argv), environ));
        fs::current_path(previous);
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
        // Wait until the show has run a second (the sound's temporary file holds it).
        for (int i = 0; i < 600; ++i) {
            bool running = false;
            for (const auto& e : fs::directory_iterator(dir))
                if (e.path().filename().string().starts_with(".w.wav.") && e.file_size() > 200000) running = true;
            if (running) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (sig == SIGINT)
            kill(-pid, SIGINT);  // the whole group, as the terminal does
        else
            kill(pid, sig);
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status)) << sig;
        EXPECT_EQ(128 + sig, WEXITSTATUS(status)) << readAll((dir / "stderr.txt").string());
        EXPECT_EQ((std::set<std::string>{"t.jsonl", "v.mp4", "w.wav"}), filesIn(dir)) << sig;
        auto t = readTrace((dir / "t.jsonl").string());
        ASSERT_FALSE(t.empty());
        EXPECT_EQ("escape", t.back().end);
        const long frames = t.back().frame;
        EXPECT_GT(frames, 70);
        // The WAV holds the run's samples, and sox reads them all.
        std::string soxi = dir.string() + "/soxi.txt";
        std::system(("soxi -s '" + dir.string() + "/w.wav' >'" + soxi + "' 2>&1").c_str());
        EXPECT_EQ(std::to_string(frames * 44100LL * 359200 / 25175000) + "\n", readAll(soxi));
        // The video is complete up to that frame.
        std::string probe = dir.string() + "/probe.txt";
        std::system(("ffprobe -v error -count_frames -select_streams v -show_entries stream=nb_read_frames "
                     "-of csv=p=0 '" + dir.string() + "/v.mp4' >'" + probe + "' 2>&1").c_str());
        EXPECT_EQ(std::to_string(frames) + "\n", readAll(probe));
    }
}

// The same in a window: a silent desktop run's WAV and video sound last as
// long as its frames.
TEST(Outputs, ASilentDesktopRunHasASilentTrackOfItsLength) {
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
    fs::path dir = caseFolder("silent-desktop");
    // The sanitizer options are those of the other desktop tests (show_run_test.cpp).
    Result r = runIn(dir, "",
                     "ASAN_OPTIONS=detect_leaks=1:intercept_tls_get_addr=0 LSAN_OPTIONS=suppressions=" MORVIK_SOURCE_DIR
                     "/tests/lsan.supp SDL_AUDIODRIVER=dummy xvfb-run -a -s '-screen 0 1024x768x24' $MORVIK "
                     "--max-frames 140 --wav w.wav --video v.mp4 --trace t.jsonl");
    ASSERT_EQ(0, r.status) << r.err;
    // A window runs on the wall clock: on a loaded machine the loop can find
    // several frame periods passed at once, and sees the Escape of frame 140 on
    // the frame it reaches then. The trace names that frame; the WAV holds the
    // sound of that many frames, to the sample.
    auto t = readTrace((dir / "t.jsonl").string());
    ASSERT_FALSE(t.empty());
    const long frames = t.back().frame;
    EXPECT_GE(frames, 140);
    const size_t bytes = readAll((dir / "w.wav").string()).size();
    EXPECT_EQ(44 + frames * 44100ull * 359200 / 25175000 * 4, bytes) << "the sound of " << frames << " frames";
    std::string probe = dir.string() + "/probe.txt";
    std::system(("ffprobe -v error -show_entries stream=codec_type,duration -of csv=p=0 '" + dir.string() +
                 "/v.mp4' >'" + probe + "'").c_str());
    std::istringstream streams(readAll(probe));
    double video = 0, audio = 0;
    for (std::string line; std::getline(streams, line);) {
        if (line.rfind("video,", 0) == 0) video = std::stod(line.substr(6));
        if (line.rfind("audio,", 0) == 0) audio = std::stod(line.substr(6));
    }
    const double seconds = frames / 70.086;
    EXPECT_NEAR(seconds, video, 0.015) << readAll(probe);
    EXPECT_NEAR(seconds, audio, 0.05) << readAll(probe);
}

// On a terminal --video shows its progress; the show's length for it is
// measured beforehand without touching the run: the sound is the same bytes.
TEST(Outputs, TheVideoProgressLineLeavesTheRunAsItWas) {
    fs::path dir = caseFolder("progress");
    const std::string card = "ULTRASND=240,1,1,11,7";
    std::string out;
    bool terminalSame = false;
    ASSERT_EQ(0, runOnTerminal("--headless --max-frames 300 --wav '" + (dir / "a.wav").string() + "' --video '" +
                                   (dir / "a.mp4").string() + "'",
                               out, terminalSame, card));
    EXPECT_NE(std::string::npos, out.find("\r--video: frame 300 of 300 (100%), ")) << out;
    Result r = runIn(dir, "", card + " $MORVIK --headless --max-frames 300 --wav b.wav");
    ASSERT_EQ(0, r.status) << r.err;
    const std::string a = readAll((dir / "a.wav").string());
    EXPECT_EQ(44u + 300ull * 44100 * 359200 / 25175000 * 4, a.size());
    EXPECT_TRUE(a == readAll((dir / "b.wav").string()));
}

// An output named as the process's standard output (a file it was redirected
// to, or a pipe) gets that stream to itself: the banner and progress line go to
// stderr instead of ahead of the WAV's header or among the trace's lines.
TEST(Outputs, AnOutputOnStandardOutputKeepsItToItself) {
    struct Case {
        const char* name;
        const char* command;
        const char* file;   // where the output ends up
        const char* start;  // its first bytes
    };
    const Case cases[] = {
        {"wav-file", "$MORVIK --headless --max-frames 10 --wav /dev/stdout", "stdout.txt", "RIFF"},
        {"trace-fd", "$MORVIK --headless --max-frames 10 --trace /dev/fd/1", "stdout.txt", "{\"frame\":1,"},
        {"wav-pipe", "$MORVIK --headless --max-frames 10 --wav /proc/self/fd/1 | cat >piped.wav", "piped.wav",
         "RIFF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path dir = caseFolder(std::string("stdout-") + c.name);
        Result r = runIn(dir, "", c.command);
        ASSERT_EQ(0, r.status) << r.err;
        EXPECT_EQ(c.start, readAll((dir / c.file).string()).substr(0, std::strlen(c.start)));
        EXPECT_NE(std::string::npos, r.err.find("Sound device: No sound")) << r.err;
    }
    // Without an output there, the console stays on stdout.
    fs::path dir = caseFolder("stdout-console");
    Result r = runIn(dir, "", "$MORVIK --headless --max-frames 10 --trace t.json");
    ASSERT_EQ(0, r.status) << r.err;
    EXPECT_NE(std::string::npos, readAll((dir / "stdout.txt").string()).find("Sound device: No sound"));
}

// Started with a standard stream closed, the program does not hand that
// descriptor's number to an output file, where the console's text or the error
// messages would land inside the WAV or the trace.
TEST(Outputs, AClosedStandardStreamIsNotTakenByAnOutput) {
    // 5 frames at 70.086 Hz: 5 * 44100 * 359200 / 25175000 sample frames.
    const size_t wavBytes = 44 + 5ull * 44100 * 359200 / 25175000 * 4;
    for (const char* closing : {">&-", "2>&-", ">&- 2>&-"}) {
        SCOPED_TRACE(closing);
        fs::path dir = caseFolder("closed-stream");
        Result r = runIn(dir, "", std::string("$MORVIK --headless --max-frames 5 --wav w.wav --trace t.json ") + closing);
        ASSERT_EQ(0, r.status) << r.err;
        EXPECT_EQ(wavBytes, readAll((dir / "w.wav").string()).size());
        const std::string trace = readAll((dir / "t.json").string());
        EXPECT_EQ(0u, trace.find("{\"frame\":1,")) << trace;
        EXPECT_EQ(std::string::npos, trace.find("Sound device")) << trace;
    }
}

// A second Ctrl-C stops at once: what was not finished is removed, and the
// run says so, since its status alone reads as a stop with every output whole.
TEST(Outputs, ASecondStopSignalRemovesTheUnfinishedAndSaysSo) {
    fs::path dir = caseFolder("second-signal");
    Result r = runIn(dir, "",
                     "$MORVIK --headless --png p --every 1 --wav w.wav & p=$!; "
                     "until ls .w.wav.*.part >/dev/null 2>&1; do sleep 0.02; done; "
                     "kill -INT $p; kill -INT $p; wait $p");
    EXPECT_EQ(130, r.status) << r.err;
    // Two signals sent back to back can reach the process as one (a signal
    // still pending is not queued twice), most often on a busy machine: then
    // the run stops as on one Ctrl-C, with its outputs whole and no word of
    // removal. Either way nothing unfinished is left.
    const bool stoppedAtOnce =
        r.err.find("morvik: stopped at once; the outputs not yet finished are removed") != std::string::npos;
    const std::set<std::string> files = filesIn(dir);
    EXPECT_EQ(!stoppedAtOnce, files.count("w.wav") == 1) << r.err;
    for (const std::string& name : files) EXPECT_EQ(std::string::npos, name.find(".part")) << name;
}

// A frame asked for by number that the run never shows is named on stderr
// instead of simply missing; the frames it did show are written.
TEST(Outputs, AFrameTheRunNeverShowsIsNamed) {
    fs::path dir = caseFolder("png-not-shown");
    Result r = runIn(dir, "", "$MORVIK --headless --png d --at 5,500,7,500 --max-frames 10");
    ASSERT_EQ(0, r.status) << r.err;
    EXPECT_EQ((std::set<std::string>{"d", "d/frame-00005.png", "d/frame-00007.png"}), filesIn(dir));
    EXPECT_EQ("morvik: --png: not shown in this run, so not written: frame 500\n", r.err);
}

namespace {
// A stand-in for ffmpeg, first on PATH in the case's folder: it answers the
// version check and then does what `body` says (a shell command).
std::string fakeFfmpeg(const fs::path& dir, const std::string& body) {
    fs::create_directories(dir / "fake");
    std::ofstream(dir / "fake/ffmpeg") << "#!/bin/sh\ncase \"$*\" in *-version*) exit 0;; esac\n" << body << "\n";
    fs::permissions(dir / "fake/ffmpeg", fs::perms::owner_all);
    return "PATH=" + (dir / "fake").string() + ":$PATH ";
}

// A WAV whose header's sizes match its length: finished, not cut off.
bool wholeWav(const std::string& bytes) {
    if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0) return false;
    auto le32 = [&](size_t at) {
        return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 |
               uint32_t(uint8_t(bytes[at + 2])) << 16 | uint32_t(uint8_t(bytes[at + 3])) << 24;
    };
    return le32(4) == bytes.size() - 8 && le32(40) == bytes.size() - 44;
}
}

// An encoder that stops reading (stalled, or stopped) does not hold the run:
// one SIGTERM ends it within a second or two, the WAV and the trace whole,
// the video that cannot be finished removed.
TEST(Outputs, OneStopSignalEndsARunWhoseEncoderStalled) {
    fs::path dir = caseFolder("stalled-encoder");
    const std::string path = fakeFfmpeg(dir, "exec sleep 60");
    Result r = runIn(dir, "",
                     path + "$MORVIK --headless --wav w.wav --trace t.jsonl --video v.mp4 & p=$!; "
                     "for i in $(seq 500); do ls .t.jsonl.*.part >/dev/null 2>&1 && break; sleep 0.02; done; sleep 1; "
                     "s=$(date +%s%N); kill -TERM $p; wait $p; rc=$?; "
                     "echo $(( ($(date +%s%N) - s) / 1000000 )) >ms.txt; exit $rc");
    EXPECT_EQ(143, r.status) << r.err;
    // The promise is a second; the bound leaves room for a loaded machine.
    EXPECT_LT(std::stol(readAll((dir / "ms.txt").string())), 4000);
    EXPECT_NE(std::string::npos, r.err.find("morvik: --video: v.mp4 is not written: ffmpeg stopped working after "
                                            "the stop signal; it was ended")) << r.err;
    EXPECT_NE(std::string::npos, r.err.find("morvik: stopped by SIGTERM: w.wav whole, v.mp4 removed, t.jsonl whole"))
        << r.err;
    std::set<std::string> left = filesIn(dir);
    std::erase_if(left, [](const std::string& n) { return n.starts_with("fake") || n == "ms.txt"; });
    EXPECT_EQ((std::set<std::string>{"t.jsonl", "w.wav"}), left);
    EXPECT_TRUE(wholeWav(readAll((dir / "w.wav").string())));
    auto t = readTrace((dir / "t.jsonl").string());
    ASSERT_FALSE(t.empty());
    EXPECT_EQ("escape", t.back().end);
}

// An encoder that ends before it took every frame fails the video, whatever
// its status; a failing one is reported as what it is.
TEST(Outputs, AnEncoderThatEndsEarlyFailsTheVideo) {
    const struct {
        const char* name;
        const char* body;
        const char* message;
    } cases[] = {
        {"status-3", "exit 3", "morvik: --video: v.mp4 is not written: ffmpeg failed with status 3"},
        {"status-0", "exit 0", "morvik: --video: v.mp4 is not written: ffmpeg ended before it took every frame"},
        {"reads-a-little", "head -c 1000 >/dev/null; exit 0",
         "morvik: --video: v.mp4 is not written: ffmpeg ended before it took every frame"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path dir = caseFolder(std::string("early-encoder-") + c.name);
        Result r = runIn(dir, "", fakeFfmpeg(dir, c.body) + "$MORVIK --headless --max-frames 20 --video v.mp4");
        EXPECT_EQ(1, r.status) << r.err;
        EXPECT_NE(std::string::npos, r.err.find(c.message)) << r.err;
        EXPECT_EQ((std::set<std::string>{"fake", "fake/ffmpeg"}), filesIn(dir));
    }
}

// A folder whose name looks like one of ffmpeg's protocols is only a folder.
TEST(Outputs, AVideoInAFolderNamedLikeAProtocolIsWrittenThere) {
    for (const char* folder : {"file:x", "pipe:", "concat:a"}) {
        SCOPED_TRACE(folder);
        fs::path dir = caseFolder("protocol-folder");
        fs::create_directories(dir / folder);
        Result r = runIn(dir, "", std::string("$MORVIK --headless --max-frames 20 --scale 1 --video '") + folder +
                                      "/show.mp4'");
        ASSERT_EQ(0, r.status) << r.err;
        EXPECT_EQ((std::set<std::string>{folder, std::string(folder) + "/show.mp4"}), filesIn(dir));
        std::string probe = dir.string() + "/probe.txt";
        std::system(("ffprobe -v error -count_frames -select_streams v -show_entries stream=nb_read_frames "
                     "-of csv=p=0 'file:" + (dir / folder / "show.mp4").string() + "' >'" + probe + "' 2>&1").c_str());
        EXPECT_EQ("20\n", readAll(probe));
    }
}

// A link in a shared system folder (/dev/shm) is not a way into the file it
// names: the output replaces the link and the file stays as it was, whether
// the link is the user's own or another user's. A folder anyone may write
// without the sticky bit is refused.
TEST(Outputs, ALinkInASharedFolderIsReplacedNotFollowed) {
    if (!fs::is_directory("/dev/shm")) GTEST_SKIP() << "no /dev/shm here";
    fs::path dir = caseFolder("shm-link");
    const std::string tag = std::to_string(getpid());
    const fs::path wavLink = "/dev/shm/morvik-test-" + tag + ".wav";
    const fs::path frames = "/dev/shm/morvik-test-" + tag + "-frames";
    std::ofstream(dir / "victim.txt") << "keep\n";
    std::ofstream(dir / "victim2.txt") << "keep\n";
    fs::remove(wavLink);
    fs::remove_all(frames);
    fs::create_directories(frames);
    fs::create_symlink(dir / "victim.txt", wavLink);
    fs::create_symlink(dir / "victim2.txt", frames / "frame-00005.png");
    Result r = runIn(dir, "", "$MORVIK --headless --max-frames 10 --wav " + wavLink.string() + " --png " +
                                  frames.string() + " --at 5");
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_EQ("keep\n", readAll((dir / "victim.txt").string()));
    EXPECT_EQ("keep\n", readAll((dir / "victim2.txt").string()));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(wavLink)));
    EXPECT_EQ("RIFF", readAll(wavLink.string()).substr(0, 4));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(frames / "frame-00005.png")));
    fs::remove(wavLink);
    fs::remove_all(frames);

    // Another user's link (as root: nobody's), never followed.
    if (geteuid() == 0 && std::system("command -v setpriv >/dev/null 2>&1") == 0) {
        fs::permissions(dir, fs::perms::others_exec | fs::perms::others_read, fs::perm_options::add);
        ASSERT_EQ(0, std::system(("setpriv --reuid=nobody --regid=nogroup --clear-groups ln -s '" +
                                  (dir / "victim.txt").string() + "' " + wavLink.string()).c_str()));
        Result s = runIn(dir, "", "$MORVIK --headless --max-frames 10 --wav " + wavLink.string());
        EXPECT_EQ(0, s.status) << s.err;
        EXPECT_EQ("keep\n", readAll((dir / "victim.txt").string()));
        EXPECT_EQ("RIFF", readAll(wavLink.string()).substr(0, 4));
        fs::remove(wavLink);
    }

    fs::create_directories(dir / "open");
    fs::permissions(dir / "open", fs::perms::all);
    Result open = runIn(dir, "", "$MORVIK --headless --max-frames 10 --wav open/w.wav");
    EXPECT_EQ(1, open.status);
    EXPECT_NE(std::string::npos, open.err.find("morvik: --wav: cannot write open/w.wav (its folder is writable by "
                                               "every user without the sticky bit, so anyone could swap the file)"))
        << open.err;
    EXPECT_TRUE(fs::is_empty(dir / "open"));
}

// A FIFO as --wav or --video is written as a stream when a program reads it;
// without one the run says so after a few seconds instead of waiting forever.
TEST(Outputs, AFifoIsWrittenWhenReadAndReportedWhenNot) {
    for (const char* name : {"f.wav", "f.mkv", "f.mp4"}) {
        SCOPED_TRACE(name);
        const std::string option = std::string(name).ends_with(".wav") ? "--wav " : "--scale 1 --video ";
        fs::path dir = caseFolder("fifo");
        ASSERT_EQ(0, mkfifo((dir / name).c_str(), 0600));
        Result r = runIn(dir, "", "$MORVIK --headless --max-frames 30 " + option + name +
                                      " & cat " + name + " >got; wait $!");
        EXPECT_EQ(0, r.status) << r.err;
        if (option == "--wav ") {
            const std::string got = readAll((dir / "got").string());
            EXPECT_EQ(44u + 30ull * 44100 * 359200 / 25175000 * 4, got.size());
        } else {
            std::string probe = dir.string() + "/probe.txt";
            std::system(("ffprobe -v error -count_frames -select_streams v -show_entries stream=nb_read_frames "
                         "-of csv=p=0 '" + (dir / "got").string() + "' >'" + probe + "' 2>&1").c_str());
            EXPECT_EQ("30\n", readAll(probe));
        }
        if (std::string(name) != "f.mp4") continue;  // each case waits its few seconds
        Result alone = runIn(dir, "", "$MORVIK --headless --max-frames 30 " + option + name);
        EXPECT_EQ(1, alone.status);
        EXPECT_NE(std::string::npos, alone.err.find(std::string("morvik: waiting up to 5 s for a program to read "
                                                                "the FIFO ") + name)) << alone.err;
        EXPECT_NE(std::string::npos, alone.err.find(std::string("cannot write ") + name +
                                                    " (no program reads this FIFO)")) << alone.err;
    }
}

// Under an address-space limit a run either ends with "out of memory" or
// finishes; either way no temporary file stays behind and every output is
// whole or absent. The limits span those where start-up, the show's first
// frames or nothing at all runs out.
TEST(Outputs, RunningOutOfMemoryLeavesNoTemporaryFile) {
    if (underAddressSanitizer()) GTEST_SKIP() << "the address sanitizer needs a large address space of its own";
    for (int limit : {80000, 90000, 100000, 110000, 130000, 150000}) {
        SCOPED_TRACE(limit);
        fs::path dir = caseFolder("memory-limit");
        Result r = runIn(dir, "ulimit -v " + std::to_string(limit),
                         "ULTRASND=240,1,1,11,7 $MORVIK --headless --max-frames 3000 --wav w.wav --trace t.jsonl");
        const std::set<std::string> left = filesIn(dir);
        if (r.status == 0) {
            EXPECT_EQ((std::set<std::string>{"t.jsonl", "w.wav"}), left);
            EXPECT_TRUE(wholeWav(readAll((dir / "w.wav").string())));
        } else {
            EXPECT_EQ(1, r.status) << r.err;
            EXPECT_NE(std::string::npos, r.err.find("out of memory")) << r.err;
            EXPECT_TRUE(left.empty()) << *left.begin();
        }
    }
}

// A run killed outright (SIGKILL) leaves its temporary files; the next run
// into that folder removes those whose process is gone, and says so.
TEST(Outputs, ANextRunRemovesTheTemporaryFilesOfAKilledOne) {
    fs::path dir = caseFolder("stale-part");
    const pid_t gone = fork();
    if (gone == 0) _exit(0);
    waitpid(gone, nullptr, 0);
    const std::string stale = ".w.wav." + std::to_string(gone) + "-0.part";
    const std::string alive = ".w.wav." + std::to_string(getpid()) + "-0.part";  // this test's: still running
    std::ofstream(dir / stale) << "left";
    std::ofstream(dir / alive) << "in use";
    Result r = runIn(dir, "", "$MORVIK --headless --max-frames 5 --wav w.wav");
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_NE(std::string::npos, r.err.find("morvik: removed ./" + stale + ", left unfinished by a run that was killed"))
        << r.err;
    EXPECT_EQ((std::set<std::string>{alive, "w.wav"}), filesIn(dir));
}
