// morvik-s3m's renders of small modules built from recipes, against figures on
// which openmpt123 and xmp agree: when a note is first heard, and how a sample
// without loop ends.
#include <gtest/gtest.h>

#include "render_harness.h"

namespace {
TestCell noteOn(int row) { return TestCell{row, 0, 0x40, 1}; }  // C-4, instrument 1

TEST(Render, NotesAreHeardWhenThePeersPlayThem) {
    // One looped note on the given row; the first sound in frames of 44100 Hz,
    // where openmpt123 and xmp agree to within a frame (at 2.5 / tempo seconds a
    // tick, from sample 0). Goal: within 1 ms.
    struct Case {
        int row, speed, tempo;
        long frame;
    };
    for (Case c : {Case{0, 6, 125, 0}, Case{1, 6, 125, 5292}, Case{5, 6, 125, 26460}, Case{40, 2, 90, 98000},
                   Case{63, 1, 255, 27216}, Case{10, 3, 33, 100200}}) {
        TestModule m;
        m.speed = uint8_t(c.speed);
        m.tempo = uint8_t(c.tempo);
        m.instruments = {TestInstrument{std::vector<uint8_t>(4000, 128 + 40)}};
        m.instruments[0].looped = true;
        m.instruments[0].loopEnd = 4000;
        m.patterns = {{noteOn(c.row)}};
        const std::string name = "row" + std::to_string(c.row) + "-tempo" + std::to_string(c.tempo);
        const std::vector<int16_t> pcm = render(m, name);
        EXPECT_NEAR(firstSound(pcm), c.frame, 44) << name;
    }
}

TEST(Render, ATonePortamentoOnASilentChannelPlaysItsNoteAtOnce) {
    // G08, and L00, with a note on a channel where nothing sounds yet: there is
    // nothing to slide from, and openmpt123 and xmp play the note at once at
    // its own pitch (first sound at frame 0 or 1; a square wave of 32 samples
    // at 8363 Hz repeats every 168.7 output frames, 261.4 Hz).
    for (int command : {7, 12}) {
        TestModule m;
        std::vector<uint8_t> square;
        for (int i = 0; i < 4000; ++i) square.push_back(static_cast<uint8_t>((i / 16) % 2 ? 128 - 40 : 128 + 40));
        m.instruments = {TestInstrument{square}};
        m.instruments[0].looped = true;
        m.instruments[0].loopEnd = 4000;
        m.patterns = {{TestCell{0, 0, 0x40, 1, -1, command, command == 7 ? 0x08 : 0x00}}};
        const std::string name = command == 7 ? "silent-g" : "silent-l";
        const std::vector<int16_t> pcm = render(m, name);
        ASSERT_GT(pcm.size(), 2u * 44100) << name;
        EXPECT_NEAR(firstSound(pcm), 0, 44) << name;
        std::vector<size_t> rising;  // upward zero crossings of the left channel over the first second
        for (size_t i = 1; i < 44100; ++i)
            if (pcm[2 * (i - 1)] <= 0 && pcm[2 * i] > 0) rising.push_back(i);
        ASSERT_GT(rising.size(), 100u) << name;
        const double period = double(rising.back() - rising[1]) / double(rising.size() - 2);
        EXPECT_NEAR(period, 168.7, 0.5) << name;
    }
}

TEST(Render, ASampleWithoutLoopEndsInSilenceWithoutAClick) {
    // A one-shot sample of 4000 samples at one steady level: openmpt123 and xmp
    // play the level and then fall silent, never louder than the level, in 8 and
    // 16 bits alike. Here the card follows the sample with silence, so after it
    // every frame is 0. A card that held the byte after the sample as -128
    // clicked there (a body at 774 peaked at 12386).
    struct Case {
        const char* name;
        TestInstrument sample;
    };
    TestInstrument wide{std::vector<uint8_t>(8000)};
    for (size_t i = 0; i < wide.data.size(); i += 2) wide.data[i + 1] = 0x80 + 8;  // unsigned 16-bit, 0x8800
    wide.flags = 4;
    for (const Case& c : {Case{"8-bit", TestInstrument{std::vector<uint8_t>(4000, 128 + 8)}}, Case{"16-bit", wide}}) {
        TestModule m;
        m.instruments = {c.sample};
        m.patterns = {{noteOn(0)}};
        const std::vector<int16_t> pcm = render(m, std::string("oneshot-") + c.name);
        // C-4 at 8363 Hz: the sample lasts 4000 x 44100 / 8363 frames from its first sound.
        const long first = firstSound(pcm);
        ASSERT_GE(first, 0) << c.name;
        const size_t end = size_t(first) + 4000 * 44100 / 8363;
        ASSERT_GT(pcm.size() / 2, end + 4410) << c.name;
        const int body = level(pcm, (size_t(first) + end) / 2);
        EXPECT_GT(body, 100) << c.name;
        // Band-limited, the fall to silence rings above the level just before
        // it: the default 8-tap sinc's step overshoots by 11.4 % at most (1.4 %
        // here; openmpt123's 0.2 %), nothing like a click.
        for (size_t i = 0; i < end + 44; ++i) ASSERT_LE(level(pcm, i), body * 112 / 100) << c.name << " at frame " << i;
        for (size_t i = end + 44; i < pcm.size() / 2; ++i) ASSERT_EQ(level(pcm, i), 0) << c.name << " at frame " << i;
    }
}

TEST(Render, AChannelAtVolumeZeroIsSilent) {
    // A loud looped note at volume 0, then the same at volume 1: openmpt123 and
    // xmp render the first as digital silence and sound the second from row 8.
    // (Volume 0 once played a faint copy of the note, a few LSB here.)
    TestModule m;
    m.instruments = {TestInstrument{std::vector<uint8_t>(4000)}};
    for (size_t i = 0; i < 4000; ++i) m.instruments[0].data[i] = i % 40 < 20 ? 255 : 0;  // a full-scale square
    m.instruments[0].looped = true;
    m.instruments[0].loopEnd = 4000;
    m.patterns = {{TestCell{0, 0, 0x40, 1, 0}, TestCell{8, 0, 0x40, 1, 1}, TestCell{10, 0, -1, 0, -1, 3, 0}}};
    const std::vector<int16_t> pcm = render(m, "volume0");
    const size_t row8 = 8 * 5292;  // 8 rows of 6 ticks at tempo 125
    ASSERT_GT(pcm.size(), 2 * (row8 + 44));
    for (size_t i = 0; i < row8 - 44; ++i) ASSERT_EQ(level(pcm, i), 0) << "frame " << i;
    EXPECT_GT(level(pcm, row8 + 100), 0) << "volume 1 is heard";
}
}  // namespace
