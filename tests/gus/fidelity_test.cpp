// morvik-s3m's sound against openmpt123's and xmp's, on recipes where they
// agree: K and L with fine slides, the volume curve and the header's global
// volume, the steps that cuts leave, a short looped sine's spectrum in each
// interpolation mode, and two voices in unison.
#include <gtest/gtest.h>

#include <cmath>

#include "render_harness.h"

namespace {
constexpr int cmdK = 11, cmdL = 12, cmdO = 15, cmdS = 19;
constexpr size_t tickFrames = 882;  // 44100 x 2.5 / 125

double rms(const std::vector<int16_t>& pcm, size_t from, size_t to) {
    double sum = 0;
    for (size_t i = from; i < to; ++i) {
        const double m = double(pcm[2 * i]) + pcm[2 * i + 1];
        sum += m * m;
    }
    return std::sqrt(sum / double(to - from));
}
double dB(double a, double b) { return 20 * std::log10(a / b); }

// A 100-sample looped sine of amplitude 100 (unsigned 8-bit).
TestInstrument sineLoop(int length, double amplitude) {
    TestInstrument s;
    for (int i = 0; i < length; ++i)
        s.data.push_back(static_cast<uint8_t>(std::lround(128 + amplitude * std::sin(2 * M_PI * i / length))));
    s.looped = true;
    s.loopEnd = static_cast<uint32_t>(length);
    return s;
}

TEST(Fidelity, KAndLTakeFineVolumeSlides) {
    // KF1 then K00 for 15 rows, LF1 then L00 for 14, K1F then K00: the level of
    // each row (its middle, against row 0's) as openmpt123 and xmp play it,
    // which agree to 0.01 dB.
    TestModule m;
    m.instruments = {sineLoop(100, 100)};
    auto& p = m.patterns[0];
    p.push_back(TestCell{0, 0, 0x40, 1, 64, cmdK, 0xF1});
    for (int r = 1; r < 16; ++r) p.push_back(TestCell{r, 0, -1, 0, -1, cmdK, 0});
    p.push_back(TestCell{16, 0, -1, 0, -1, cmdL, 0xF1});
    for (int r = 17; r < 31; ++r) p.push_back(TestCell{r, 0, -1, 0, -1, cmdL, 0});
    p.push_back(TestCell{31, 0, -1, 0, -1, cmdK, 0x1F});
    for (int r = 32; r < 36; ++r) p.push_back(TestCell{r, 0, -1, 0, -1, cmdK, 0});
    const std::vector<int16_t> pcm = render(m, "fine-slides");
    const size_t row = 6 * tickFrames;
    ASSERT_GT(pcm.size() / 2, 40 * row);
    auto rowLevel = [&](int r) { return rms(pcm, r * row + 1500, r * row + 4500); };
    const double first = rowLevel(0);
    struct Peer {
        int row;
        double dB;
    };
    for (Peer peer : {Peer{8, -0.99}, Peer{15, -2.39}, Peer{16, -2.58}, Peer{30, -5.65}, Peer{31, -5.38}, Peer{35, -4.24}})
        EXPECT_NEAR(dB(rowLevel(peer.row), first), peer.dB, 0.1) << "row " << peer.row;
}

TEST(Fidelity, VolumeIsLinearAndTheHeaderSetsTheGlobalVolume) {
    // Notes at volumes 64, 40, 16, 4 and 1, four rows each: both peers play
    // them within 0.4 dB of 20 log10(v / 64). openmpt123 plays a header's global
    // volume of 32 6.0 dB quieter.
    const int volumes[] = {64, 40, 16, 4, 1};
    const size_t row = 6 * tickFrames;
    double loudest[2] = {0, 0};
    for (int g = 0; g < 2; ++g) {
        TestModule m;
        m.globalVolume = g == 0 ? 64 : 32;
        m.instruments = {sineLoop(100, 100)};
        for (int i = 0; i < 5; ++i) m.patterns[0].push_back(TestCell{4 * i, 0, 0x40, 1, volumes[i]});
        const std::vector<int16_t> pcm = render(m, "volumes-" + std::to_string(m.globalVolume));
        ASSERT_GT(pcm.size() / 2, 20 * row);
        auto levelOf = [&](int i) { return rms(pcm, 4 * i * row + 3000, (4 * i + 3) * row); };
        loudest[g] = levelOf(0);
        for (int i = 1; i < 5; ++i)
            EXPECT_NEAR(dB(levelOf(i), loudest[g]), 20 * std::log10(volumes[i] / 64.0), 0.4)
                << "volume " << volumes[i] << ", global volume " << int(m.globalVolume);
    }
    EXPECT_NEAR(dB(loudest[1], loudest[0]), -6.02, 0.1);
}

TEST(Fidelity, CutsLeaveNoStepAboveThreePercent) {
    // A steady level, cut by a note cut, volume 0, an O retrigger (its fade out
    // and the new start) and SC3: the largest step from one frame to the next
    // around each, against the level. openmpt123 2.5 %, xmp 2.6 % (0 for O,
    // which they restart without a fade).
    TestModule m;
    TestInstrument level{std::vector<uint8_t>(100, 128 + 64)};
    level.looped = true;
    level.loopEnd = 100;
    m.instruments = {level};
    m.patterns[0] = {TestCell{0, 0, 0x40, 1, 64},   TestCell{4, 0, 254},
                     TestCell{8, 0, 0x40, 1, 64},   TestCell{10, 0, -1, 0, 0},
                     TestCell{12, 0, -1, 0, 64},    TestCell{16, 0, -1, 0, -1, cmdO, 0},
                     TestCell{20, 0, -1, 0, -1, cmdS, 0xC3}};
    const std::vector<int16_t> pcm = render(m, "cuts");
    const size_t row = 6 * tickFrames;
    ASSERT_GT(pcm.size() / 2, 22 * row);
    struct Event {
        const char* name;
        int row;
    };
    for (Event e : {Event{"note cut", 4}, Event{"volume 0", 10}, Event{"O retrigger", 16}, Event{"SC3", 20},
                    Event{"note start", 8}}) {
        const double steady = std::max(std::abs(pcm[2 * (e.row * row - 300)]), std::abs(pcm[2 * (e.row * row + row / 2)]));
        ASSERT_GT(steady, 1000) << e.name;
        int step = 0;
        for (size_t i = e.row * row - 1000; i < e.row * row + 5000; ++i)
            step = std::max(step, std::abs(pcm[2 * (i + 1)] - pcm[2 * i]));
        EXPECT_LE(step / steady, 0.03) << e.name;
    }
}

// The magnitude of the Blackman-Harris-windowed spectrum of the mid signal of
// `n` frames from `from`, largest within 4 bins of `hz`.
double peakNear(const std::vector<int16_t>& pcm, size_t from, size_t n, double hz) {
    const double bin = 44100.0 / n;
    const long centre = std::lround(hz / bin);
    double best = 0;
    for (long k = std::max(0L, centre - 4); k <= centre + 4; ++k) {
        double re = 0, im = 0;
        for (size_t i = 0; i < n; ++i) {
            const double x = 2 * M_PI * i / n;
            const double w = 0.35875 - 0.48829 * std::cos(x) + 0.14128 * std::cos(2 * x) - 0.01168 * std::cos(3 * x);
            const double s = (double(pcm[2 * (from + i)]) + pcm[2 * (from + i) + 1]) * w;
            re += s * std::cos(x * k);
            im -= s * std::sin(x * k);
        }
        best = std::max(best, std::hypot(re, im));
    }
    return best;
}

TEST(Fidelity, AShortLoopedSinePlaysAsStored) {
    // 16 samples of a sine (amplitude 120, whose own harmonics lie 65 dB down)
    // looped at C-5: 16726 samples a second, a tone of 1045.4 Hz. Its
    // harmonics 2f..7f and DC stay 55 dB under the tone in every mode (the
    // card once played them at -33 dB, the loop's last two bytes written
    // over); the first image (15681 Hz) falls 60 dB under it with the default.
    // Measured here: none -23.6, linear -47.2, cubic -64.2, sinc -83.1 dB
    // (openmpt123 --filter 1/2/4/8: -23.6, -47.2, -64.2, -94.7; xmp's default
    // spline -59.2).
    TestModule m;
    m.instruments = {sineLoop(16, 120)};
    m.patterns[0] = {TestCell{0, 0, 0x50, 1, 64}};
    struct Mode {
        const char* name;
        double image;  // the most the first image may reach, dB under the tone
    };
    for (Mode mode : {Mode{"", -60}, Mode{"none", -20}, Mode{"linear", -45}, Mode{"cubic", -60}, Mode{"sinc", -80}}) {
        const std::string options = *mode.name ? std::string("--interpolation ") + mode.name : "";
        const std::vector<int16_t> pcm = render(m, std::string("sine-") + mode.name, options);
        constexpr size_t from = 22050, n = 8192;
        ASSERT_GT(pcm.size() / 2, from + n);
        const double f0 = 16726.0 / 16;
        const double tone = peakNear(pcm, from, n, f0);
        EXPECT_LT(dB(peakNear(pcm, from, n, 0), tone), -55) << "DC, " << mode.name;
        for (int k = 2; k <= 7; ++k) EXPECT_LT(dB(peakNear(pcm, from, n, k * f0), tone), -55) << k << "f, " << mode.name;
        EXPECT_LT(dB(peakNear(pcm, from, n, 15 * f0), tone), mode.image) << "first image, " << mode.name;
    }
}

TEST(Fidelity, ManyChannelsMixAtTheOutputRate) {
    // The same sine in a song of 20 channels: the chip mixes 20 voices at
    // 30870 Hz, where the tone has images at 30870 -+ 1045 Hz; resampled
    // linearly to 44100 Hz they fold to 14275 and 12185 Hz, 58 dB under the
    // tone. The player mixes at the output rate: 111 dB under it, as
    // openmpt123's 110.
    TestModule m;
    for (int c = 0; c < 20; ++c) m.channelSettings[c] = static_cast<uint8_t>(c % 16);
    m.instruments = {sineLoop(16, 120)};
    m.patterns[0] = {TestCell{0, 0, 0x50, 1, 64}};
    const std::vector<int16_t> pcm = render(m, "sine-20-channels");
    constexpr size_t from = 22050, n = 8192;
    ASSERT_GT(pcm.size() / 2, from + n);
    const double f0 = 16726.0 / 16, tone = peakNear(pcm, from, n, f0);
    EXPECT_LT(dB(peakNear(pcm, from, n, 44100 - (30870 - f0)), tone), -80);
    EXPECT_LT(dB(peakNear(pcm, from, n, 44100 - (30870 + f0)), tone), -80);
}

TEST(Fidelity, VoicesInUnisonAreNotInPhase) {
    // C-7 on a 100-sample loop, a second channel starting the same note 0.3 s
    // later (5 rows at speed 3), both on the left: at the exact rate the two
    // meet at a phase that sums to 1.24 (openmpt123) or 1.29 (xmp) times one
    // voice. A pitch 0.1 % sharp, as the card once played it, summed to 1.96.
    TestModule m;
    m.speed = 3;
    m.instruments = {sineLoop(100, 100)};
    m.patterns[0] = {TestCell{0, 0, 0x70, 1, 64}, TestCell{5, 1, 0x70, 1, 64}};
    const std::vector<int16_t> pcm = render(m, "unison");
    const size_t row = 3 * tickFrames;
    ASSERT_GT(pcm.size() / 2, 20 * row);
    const double ratio = rms(pcm, 8 * row, 20 * row) / rms(pcm, 2 * row, 5 * row - 100);
    EXPECT_GT(ratio, 1.1);
    EXPECT_LT(ratio, 1.35);
}
}  // namespace
