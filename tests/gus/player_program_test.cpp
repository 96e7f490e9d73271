// morvik-s3m as a user runs it: the output rate, subsongs, where it starts and
// stops, standard output, the audio device (SDL's disk driver) and what it
// refuses.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "square_song.h"
#include "wav_reader.h"

namespace fs = std::filesystem;

namespace {

struct PlayerRun {
    int status;
    std::string out;  // stdout, then stderr unless it is sent elsewhere
};

// Runs morvik-s3m with `arguments` (shell words) and returns its status and output.
// With `mergeErrors` false, stderr is dropped; `pipeTo` is a command that reads stdout.
PlayerRun runPlayer(const std::string& arguments, const std::string& environment = "", bool mergeErrors = true,
                    const std::string& pipeTo = "") {
    const char* bin = std::getenv("MORVIK_BIN");
    const std::string command = environment + " " + std::string(bin ? bin : ".") + "/morvik-s3m " + arguments +
                                (mergeErrors ? " 2>&1" : " 2>/dev/null") + " </dev/null" +
                                (pipeTo.empty() ? "" : " | " + pipeTo);
    std::FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    char buffer[65536];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    const int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

class PlayerProgram : public ::testing::Test {
protected:
    fs::path dir = fs::temp_directory_path() / ("morvik-player-" + std::to_string(::getpid()));
    void SetUp() override { fs::create_directories(dir); }
    void TearDown() override { fs::remove_all(dir); }

    std::string write(const std::string& name, const TestModule& m) {
        const std::vector<uint8_t> bytes = writeModule(m);
        const fs::path path = dir / name;
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return path.string();
    }
    std::string path(const std::string& name) const { return (dir / name).string(); }
};

double seconds(const std::vector<int16_t>& pcm, uint32_t rate) { return pcm.size() / 2.0 / rate; }

TEST_F(PlayerProgram, TheWavLastsWhatInfoSaysAtEveryRate) {
    // Two patterns of 64 rows at speed 6, tempo 125: 2 x 64 x 0.12 s = 15.36 s.
    const std::string song = write("rates.s3m", squareSong());
    const PlayerRun info = runPlayer("'" + song + "' --info --json", "", false);
    ASSERT_EQ(info.status, 0);
    EXPECT_NE(info.out.find("\"seconds\":15.360"), std::string::npos) << info.out;
    for (uint32_t rate : {44100u, 48000u, 8000u, 192000u}) {
        const std::string wav = path("rate" + std::to_string(rate) + ".wav");
        const PlayerRun r = runPlayer("'" + song + "' --samplerate " + std::to_string(rate) + " -o '" + wav + "'");
        ASSERT_EQ(r.status, 0) << r.out;
        uint32_t got = 0;
        const std::vector<int16_t> pcm = readWav(wav, got);
        EXPECT_EQ(got, rate);
        EXPECT_NEAR(seconds(pcm, rate), 15.36, 0.001) << rate << " Hz";
    }
}

TEST_F(PlayerProgram, GainAndStereoSeparationShapeTheMix) {
    // The square on channel 0 (left) and 1 (left), G-4 on channel 1: the mix is
    // left-heavy. Separation 0 makes it mono, -6.02 dB halves it, 200 widens
    // the difference of the sides to twice; none of them changes the length.
    TestModule m = squareSong();
    m.channelSettings[1] = 8;  // channel 1 on the right
    const std::string song = write("shape.s3m", m);
    auto render = [&](const std::string& options) {
        const std::string wav = path("shape.wav");
        const PlayerRun r = runPlayer("'" + song + "' " + options + " --time 1 -o '" + wav + "'");
        EXPECT_EQ(r.status, 0) << options << ": " << r.out;
        uint32_t rate = 0;
        return readWav(wav, rate);
    };
    const std::vector<int16_t> plain = render(""), mono = render("--stereo-separation 0"),
                               half = render("--gain=-6.0206"), wide = render("--stereo-separation=200 --gain -6.0206");
    ASSERT_EQ(plain.size(), 2u * 44100);
    ASSERT_EQ(mono.size(), plain.size());
    long side = 0;
    for (size_t i = 0; i < plain.size(); i += 2) {
        ASSERT_NEAR(mono[i], mono[i + 1], 1) << "frame " << i / 2;
        ASSERT_NEAR(mono[i], (plain[i] + plain[i + 1]) / 2.0, 1.5) << "frame " << i / 2;
        ASSERT_NEAR(half[i], plain[i] / 2.0, 1.5) << "frame " << i / 2;
        // Half the mid, the whole side: left = (3L - R) / 4.
        ASSERT_NEAR(wide[i], (3.0 * plain[i] - plain[i + 1]) / 4, 1.5) << "frame " << i / 2;
        side += std::abs(plain[i] - plain[i + 1]);
    }
    EXPECT_GT(side, 44100L * 100) << "the two sides differ to begin with";
}

TEST_F(PlayerProgram, PlaysTheSubsongAskedFor) {
    // Orders 0 255 1 255: two songs. The second is pattern 1 alone, broken
    // after row 31 (C00), so 32 rows: 3.84 s; the first is pattern 0: 7.68 s.
    TestModule m = squareSong();
    m.patterns[1] = {TestCell{0, 0, 0x60, 1}, TestCell{31, 2, -1, 0, -1, 3, 0}};  // C-6 alone
    m.orders = {0, 255, 1, 255};
    const std::string song = write("two.s3m", m);
    const PlayerRun info = runPlayer("'" + song + "' --info --json", "", false);
    EXPECT_NE(info.out.find("\"subsongs\":[{\"order\":0,\"seconds\":7.680,\"rows\":64,\"end\":\"end\"},"
                            "{\"order\":2,\"seconds\":3.840,\"rows\":32,\"end\":\"end\"}]"),
              std::string::npos)
        << info.out;
    const PlayerRun readable = runPlayer("'" + song + "' --info");
    EXPECT_NE(readable.out.find("Subsongs:    2"), std::string::npos) << readable.out;
    const PlayerRun list = runPlayer("'" + song + "' --list", "", false);
    EXPECT_EQ(list.out, "0\torder 0\t0:07.680\tend\n1\torder 2\t0:03.840\tend\n");

    struct Case {
        int subsong;
        double seconds;
    };
    std::vector<double> periods;
    for (Case c : {Case{0, 7.68}, Case{1, 3.84}}) {
        const std::string wav = path("sub" + std::to_string(c.subsong) + ".wav");
        const PlayerRun r = runPlayer("'" + song + "' --subsong " + std::to_string(c.subsong) + " -o '" + wav + "'");
        ASSERT_EQ(r.status, 0) << r.out;
        uint32_t rate = 0;
        const std::vector<int16_t> pcm = readWav(wav, rate);
        EXPECT_NEAR(seconds(pcm, rate), c.seconds, 0.001) << "subsong " << c.subsong;
        // Zero crossings of the left channel over the first second: the second
        // subsong plays its note two octaves higher.
        int crossings = 0;
        for (size_t i = 2; i < 2 * size_t{rate}; i += 2) crossings += (pcm[i - 2] < 0) != (pcm[i] < 0);
        periods.push_back(crossings);
    }
    EXPECT_NEAR(periods[1], 4 * periods[0], 0.05 * periods[1]);
    const PlayerRun missing = runPlayer("'" + song + "' --subsong 2 -o '" + path("none.wav") + "'");
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.out.find("there is no subsong 2 (it has 2, from 0)"), std::string::npos) << missing.out;
    EXPECT_FALSE(fs::exists(path("none.wav")));
}

TEST_F(PlayerProgram, StartsAndStopsWhereAsked) {
    // The two patterns of 7.68 s each; --start 1 plays the second alone, and
    // its samples are those of the whole song's second half after the first
    // notes (the notes of both patterns start on row 0).
    const std::string song = write("start.s3m", squareSong());
    const std::string whole = path("whole.wav");
    ASSERT_EQ(runPlayer("'" + song + "' -o '" + whole + "'").status, 0);
    uint32_t rate = 0;
    const std::vector<int16_t> all = readWav(whole, rate);
    struct Case {
        std::string arguments;
        double seconds;
    };
    // --seek starts at the row playing then (row 2 of order 1, at 7.92 s).
    for (const Case& c : {Case{"--start 1", 7.68}, Case{"--start 0,32", 11.52}, Case{"--seek 8", 7.44},
                          Case{"--time 2.5", 2.5}, Case{"--end-time 4", 4.0}, Case{"--start=1 --time=1", 1.0},
                          Case{"--loop 1", 30.72}, Case{"--start 1 --loop 1", 23.04}}) {
        const std::string wav = path("part.wav");
        const PlayerRun r = runPlayer("'" + song + "' " + c.arguments + " -o '" + wav + "'");
        ASSERT_EQ(r.status, 0) << c.arguments << ": " << r.out;
        const std::vector<int16_t> pcm = readWav(wav, rate);
        EXPECT_NEAR(seconds(pcm, rate), c.seconds, 0.001) << c.arguments;
    }
    const PlayerRun backwards = runPlayer("'" + song + "' --start 1 --end-time 5 -o '" + path("none.wav") + "'");
    EXPECT_EQ(backwards.status, 1);
    EXPECT_NE(backwards.out.find("--end-time 0:05 comes before the start (0:07)"), std::string::npos) << backwards.out;
    EXPECT_FALSE(fs::exists(path("none.wav")));
    const std::string second = path("second.wav");
    ASSERT_EQ(runPlayer("'" + song + "' --start 1 -o '" + second + "'").status, 0);
    const std::vector<int16_t> tail = readWav(second, rate);
    const size_t half = all.size() - tail.size();
    ASSERT_GT(tail.size(), 44100u);
    // A second into the pattern, the voices are what the whole song plays there.
    for (size_t i = 2 * 44100; i < 2 * 44100 + 2000; ++i) ASSERT_EQ(tail[i], all[half + i]) << "sample " << i;
}

TEST_F(PlayerProgram, WritesTheWavToStandardOutput) {
    // Through a pipe, a header that cannot be rewritten says "unknown length";
    // the samples are those of the file.
    const std::string song = write("pipe.s3m", squareSong());
    const std::string wav = path("file.wav");
    ASSERT_EQ(runPlayer("'" + song + "' -o '" + wav + "'").status, 0);
    const PlayerRun piped = runPlayer("'" + song + "' -o -", "", false, "cat");
    ASSERT_EQ(piped.status, 0);
    ASSERT_GT(piped.out.size(), 44u);
    EXPECT_EQ(piped.out.substr(0, 4), "RIFF");
    std::ifstream f(wav, std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(f)), {});
    EXPECT_EQ(piped.out.size(), file.size());
    EXPECT_TRUE(piped.out.substr(44) == file.substr(44)) << "the samples differ";
    EXPECT_FALSE(fs::exists("-"));
}

TEST_F(PlayerProgram, PlaysToTheAudioDeviceWhatItRenders) {
    // SDL's disk driver writes what the device was given: after the silence
    // before the song is loaded, the samples of -o, then silence.
    const std::string song = write("device.s3m", squareSong());
    const std::string wav = path("device.wav"), raw = path("device.raw");
    ASSERT_EQ(runPlayer("'" + song + "' --time 3 -o '" + wav + "'").status, 0);
    const PlayerRun played = runPlayer("'" + song + "' --time 3",
                                 "SDL_AUDIODRIVER=disk SDL_DISKAUDIODELAY=0 SDL_DISKAUDIOFILE='" + raw + "'");
    ASSERT_EQ(played.status, 0) << played.out;
    EXPECT_EQ(played.out, "");  // no terminal: quietly
    uint32_t rate = 0;
    const std::vector<int16_t> rendered = readWav(wav, rate);
    std::ifstream f(raw, std::ios::binary);
    std::vector<int16_t> heard;
    int16_t s;
    while (f.read(reinterpret_cast<char*>(&s), 2)) heard.push_back(s);
    size_t lead = 0;
    while (lead + 1 < heard.size() && heard[lead] == 0 && heard[lead + 1] == 0) lead += 2;
    ASSERT_GE(heard.size(), lead + rendered.size());
    EXPECT_TRUE(std::equal(rendered.begin(), rendered.end(), heard.begin() + static_cast<long>(lead)));
    for (size_t i = lead + rendered.size(); i < heard.size(); ++i) ASSERT_EQ(heard[i], 0) << "after the song, " << i;

    const PlayerRun none = runPlayer("'" + song + "'", "SDL_AUDIODRIVER=nosuch");
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.out.find("morvik-s3m: no audio device ("), 0u) << none.out;
    EXPECT_EQ(std::count(none.out.begin(), none.out.end(), '\n'), 1) << none.out;
}

TEST_F(PlayerProgram, SeveralFilesInARowAndABadOneNamed) {
    const std::string a = write("a.s3m", squareSong());
    std::ofstream(path("bad.s3m")) << "not a module";
    const std::string wav = path("row.wav");
    const PlayerRun r = runPlayer("'" + a + "' '" + path("bad.s3m") + "' '" + a + "' -o '" + wav + "'");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("bad.s3m: not an S3M module"), std::string::npos) << r.out;
    uint32_t rate = 0;
    const std::vector<int16_t> pcm = readWav(wav, rate);
    EXPECT_NEAR(seconds(pcm, rate), 2 * 15.36, 0.002);
    const PlayerRun info = runPlayer("'" + a + "' '" + path("bad.s3m") + "' --info --json", "", false);
    EXPECT_EQ(info.status, 1);
    EXPECT_EQ(std::count(info.out.begin(), info.out.end(), '\n'), 1) << info.out;
}

TEST_F(PlayerProgram, RefusesWhatItCannotDo) {
    const std::string song = write("refuse.s3m", squareSong());
    struct Case {
        std::string arguments, message;
    } cases[] = {
        {"-o '" + path("x.mp3") + "'", "x.mp3: morvik-s3m writes WAV files only; name it *.wav"},
        {"--samplerat 48000 -o x.wav", "unknown option '--samplerat' (did you mean '--samplerate'?); see 'morvik-s3m --help'"},
        {"--samplerate 4000 -o x.wav", "--samplerate needs a rate in Hz, 8000 to 192000"},
        {"--stereo-separation 201", "--stereo-separation needs a percentage, 0 to 200"},
        {"--interpolation bicubic", "--interpolation needs none, linear, cubic or sinc"},
        {"--start 1,64", "--start needs ORDER or ORDER,ROW"},
        {"--info -o x.wav", "--info and -o cannot be combined"},
        {"--loop", "--loop needs a value"},
    };
    for (const Case& c : cases) {
        const PlayerRun r = runPlayer("'" + song + "' " + c.arguments);
        EXPECT_EQ(r.status, 2) << c.arguments;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << c.arguments << ": " << r.out;
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << c.arguments << ": " << r.out;
    }
    EXPECT_FALSE(fs::exists(path("x.mp3")));
}

}  // namespace
