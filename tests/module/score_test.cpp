// The score reader: what its notation places in the cells, and the message it
// gives for a score it cannot read.
#include <gtest/gtest.h>

#include <string>

#include "tools/music/score.h"

namespace {

const std::string kHead = R"(song "test"
channels kick snare hat bass pad1 pad2 pad3 lead echo arp bell stab1 stab2 fx
instrument kick volume 60
instrument pad volume 30
instrument lead volume 40
instrument bass volume 50
instrument bell volume 32
chord Bb Bb F3 Bb3 D4
)";

// S3M note byte of a MIDI pitch for an instrument whose native note plays its base pitch.
uint8_t noteByte(int midi, int native, int base) {
    const int n = native + midi - base;
    return static_cast<uint8_t>((n / 12) << 4 | (n % 12));
}

TEST(ScoreReader, PlacesChordsRootsEchoesAndVariants) {
    const std::string score = kHead + R"(
part chord pad
  *:20/D10 /D10
end
part low bass around D2
  r . r+12
end
part tune lead
  D5 . F5:48/SC2
end
pattern p
  harmony Bb:4 Bb
  pad1+pad2+pad3 chord
  bass @1 low
  lead tune @8 tune+12
  echo = lead delay 2 volume 50%
  bell tune~bell:20
  kick @63 x
end
order p p
)";
    // "x" is not a part: the reader names it.
    music::Song song;
    std::string error;
    ASSERT_FALSE(music::readScore(score, song, error));
    EXPECT_NE(error.find("unknown part 'x'"), std::string::npos) << error;

    std::string fixed = score;
    fixed.replace(fixed.find("  kick @63 x\n"), 13, "");
    ASSERT_TRUE(music::readScore(fixed, song, error)) << error;
    ASSERT_EQ(song.patterns.size(), 1u);
    EXPECT_EQ(song.orders, (std::vector<uint8_t>{0, 0}));
    const auto& row = song.patterns[0].cells;

    // The chord: one voice a channel, each with the row's volume and slide.
    const int voicing[3] = {53, 58, 62};  // F3 Bb3 D4
    for (int v = 0; v < 3; ++v) {
        EXPECT_EQ(row[0][4 + v].note, noteByte(voicing[v], 48, 48));
        EXPECT_EQ(row[0][4 + v].instrument, 2);
        EXPECT_EQ(row[0][4 + v].volume, 20);
        EXPECT_EQ(row[0][4 + v].command, music::cmdVolumeSlide);
        EXPECT_EQ(row[1][4 + v].note, 255) << "an effect alone keeps the note";
        EXPECT_EQ(row[1][4 + v].param, 0x10);
    }
    // The root nearest D2 of a Bb chord is Bb1; "r+12" an octave above.
    EXPECT_EQ(row[1][3].note, noteByte(34, 48, 36));
    EXPECT_EQ(row[3][3].note, noteByte(46, 48, 36));
    // The tune, then the same an octave up from row 8.
    EXPECT_EQ(row[0][7].note, noteByte(74, 72, 72));
    EXPECT_EQ(row[2][7].volume, 48);
    EXPECT_EQ(row[2][7].command, music::cmdSpecial);
    EXPECT_EQ(row[2][7].param, 0xC2);
    EXPECT_EQ(row[8][7].note, noteByte(86, 72, 72));
    // The echo: two rows later, at half the volume (the default one where none is given).
    EXPECT_EQ(row[2][8].note, row[0][7].note);
    EXPECT_EQ(row[2][8].volume, 20);
    EXPECT_EQ(row[4][8].volume, 24);
    EXPECT_EQ(row[4][8].param, 0xC2);
    // The same tune on the bell, every note at volume 20.
    EXPECT_EQ(row[0][10].instrument, 5);
    EXPECT_EQ(row[0][10].note, noteByte(74, 60, 72));
    EXPECT_EQ(row[2][10].volume, 20);
}

// A fade lowers every note in a straight line and writes the falling volume of
// a held note every other row; a channel that slides its own volume is left to
// its slides. The gain then scales every volume, defaults included, up to 64.
TEST(ScoreReader, FadesAndGainScaleTheVolumes) {
    const std::string score = kHead + R"(
gain 150%
part held lead
  D5:40
end
part beat kick
  x:60 . . . x:60 . . . x:60
end
part slide pad
  *:20 . . . . /D02
end
pattern p
  harmony Bb
  lead held
  kick beat
  pad1+pad2+pad3 slide
  fade 4 8 50%
end
order p
)";
    music::Song song;
    std::string error;
    ASSERT_TRUE(music::readScore(score, song, error)) << error;
    const auto& row = song.patterns[0].cells;
    EXPECT_EQ(row[0][0].volume, 64) << "60 x 150%, at most 64";
    EXPECT_EQ(row[4][0].volume, 64) << "the fade's first row keeps the note: 60, then the gain";
    EXPECT_EQ(row[8][0].volume, 45) << "60 x 50% x 150%";
    EXPECT_EQ(row[5][7].volume, 53) << "held 40 x 87.5% x 150%";
    EXPECT_EQ(row[6][7].volume, 255) << "every other row";
    EXPECT_EQ(row[7][7].volume, 38) << "held 40 x 62.5% x 150%";
    for (int r = 4; r <= 8; ++r) EXPECT_EQ(row[r][4].volume, 255) << "the sliding pad, row " << r;
    EXPECT_EQ(song.instruments[2].volume, 60) << "the lead's default 40 x 150%";
}

// "bars late" moves the bar grid one row on: grid row r sounds on row r + 1,
// the pickup (@-1) or else a note on the last grid row comes round to row 0;
// "from R" leaves the rows before R and rests on row R. "level" scales a
// pattern's volumes from its row on; "peak" scales an instrument's so that its
// loudest is the value given, in place of the gain.
TEST(ScoreReader, LateBarsPickupsLevelsAndPeaks) {
    const std::string score = kHead + R"(
gain 150%
peak kick 64
part beat kick
  x:54 . . . x:30
end
part tune lead
  D5:40 . F5:40
end
part last lead
  A5:20
end
pattern wrap
  bars late
  lead tune @63 last
  kick beat
end
pattern pickup
  bars late
  level 50% from 1
  lead @-1 last @0 tune @63 last
  kick beat
end
pattern half
  bars late from 32
  lead @30 tune @63 last
end
order wrap pickup half
)";
    music::Song song;
    std::string error;
    ASSERT_TRUE(music::readScore(score, song, error)) << error;
    const uint8_t d5 = noteByte(74, 72, 72), f5 = noteByte(77, 72, 72), a5 = noteByte(81, 72, 72);
    const auto& wrap = song.patterns[0].cells;
    EXPECT_EQ(wrap[1][7].note, d5);
    EXPECT_EQ(wrap[3][7].note, f5);
    EXPECT_EQ(wrap[0][7].note, a5) << "the last grid row comes round to row 0";
    EXPECT_EQ(wrap[1][0].volume, 58) << "54 x 64 / 60: the kick's default, 60, is its loudest";
    EXPECT_EQ(wrap[5][0].volume, 32) << "30 x 64 / 60, not the gain";
    EXPECT_EQ(song.instruments[0].volume, 64) << "the default, scaled to 64";
    EXPECT_EQ(wrap[1][7].volume, 60) << "the lead keeps the gain: 40 x 150%";
    const auto& pickup = song.patterns[1].cells;
    EXPECT_EQ(pickup[0][7].note, a5) << "the pickup on row 0";
    EXPECT_EQ(pickup[0][7].volume, 30) << "20 x 150%: the pickup is before the level's row";
    EXPECT_EQ(pickup[1][7].volume, 60) << "grid row 0 is before 'from 1'";
    EXPECT_EQ(pickup[3][7].volume, 30) << "40 x 50% x 150%";
    EXPECT_EQ(pickup[5][0].volume, 16) << "30 x 50%, then x 64 / 60";
    const auto& half = song.patterns[2].cells;
    EXPECT_EQ(half[30][7].note, d5) << "before row 32 the grid stays";
    EXPECT_TRUE(half[32][7].empty()) << "row 32 rests";
    EXPECT_EQ(half[33][7].note, f5) << "grid row 32 sounds on row 33";
    EXPECT_TRUE(half[0][7].empty()) << "the last grid row is dropped, not wrapped";

    music::Song other;
    EXPECT_FALSE(music::readScore(kHead + "part a lead\n  D5\nend\npattern p\n  lead @-1 a\nend\n", other, error));
    EXPECT_NE(error.find("@-1 (a pickup) needs 'bars late'"), std::string::npos) << error;
    EXPECT_FALSE(music::readScore(kHead + "peak organ 64\n", other, error));
    EXPECT_NE(error.find("unknown instrument 'organ'"), std::string::npos) << error;
}

TEST(ScoreReader, RejectsWhatTheModuleCannotHoldWithTheLine) {
    struct Case { const char* body; const char* message; };
    const Case cases[] = {
        {"part a lead\n  D5/H01\nend\n", "line 10: effect 'H01' is not one of"},
        {"part a lead\n  D5/D00\nend\n", "parameter 00"},
        {"part a lead\n  D5/S81\nend\n", "only SC1..SCF"},
        {"part a lead\n  D5/T20\nend\n", "tempo 'T20' must be 21..FF"},
        {"part a lead\n  D5:65\nend\n", "volume in 'D5:65' must be 0..64"},
        {"part a lead\n  B9\nend\npattern p\n  lead a\nend\n", "out of the module's range"},
        {"part a lead\n  D5\nend\npattern p\n  lead @63 a a\nend\n", "runs past row 63"},
        {"part a lead\n  D5\nend\npattern p\n  pad1+pad2 a\nend\n", "a single note on a line of 2 channels"},
        {"part a bass around D2\n  r\nend\npattern p\n  bass a\nend\n", "no harmony"},
        {"part a lead\n  D5\n", "'part' block has no 'end'"},
        {"instrument organ volume 40\n", "no synthesised sound is called 'organ'"},
        {"pattern p\n  organ x\nend\n", "unknown channel 'organ'"},
        {"order nowhere\n", "unknown pattern 'nowhere'"},
        {"pan kick 16\n", "pan of 'kick' must be 0..15"},
        {"pattern p\n  fade 8 4 50%\nend\n", "a fade reads 'fade FROM TO PERCENT%'"},
        {"gain 0%\n", "gain must be 1..400%"},
        {"pan kick 7 snare 7\n", "no pan for channel 'hat'"},
    };
    for (const Case& c : cases) {
        music::Song song;
        std::string error;
        EXPECT_FALSE(music::readScore(kHead + c.body, song, error)) << c.body;
        EXPECT_NE(error.find(c.message), std::string::npos) << "got: " << error;
    }
}

}  // namespace
