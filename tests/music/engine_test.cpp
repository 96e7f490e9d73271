// The playback engine: tick timing, the published position, row advances,
// breaks and jumps, instruments and notes, the end of the song.
#include <gtest/gtest.h>

#include "music/song_length.h"
#include "music_harness.h"

namespace {

using EngineTest = MusicTest;

TEST_F(EngineTest, FirstPublishIsBeforeTheFirstOrderAndUndelayedNotesSoundOnCounterOne) {
    TestModule m;
    m.tempo = 133;
    m.patterns[0] = {noteCell(0, 0)};
    ASSERT_TRUE(start(m));
    EXPECT_EQ(player.tickLength, 469);  // 18.76 ms
    EXPECT_EQ(songOrder.load(), 65535);
    ticks(4);
    EXPECT_EQ(songRow.load(), 0);  // nothing published yet
    musicTick();                   // speed - 1 ticks after the start: the first row advance
    EXPECT_EQ(songOrder.load(), 65535);
    EXPECT_EQ(songRow.load(), 63);
    EXPECT_EQ(player.orderIndex, 0);
    EXPECT_EQ(channelState[0].note, 255);
    musicTick();  // counter 1
    EXPECT_EQ(channelState[0].note, 48);
    EXPECT_EQ(channelState[0].frequency, 8363u);  // C-4 at C2 speed 8363
    EXPECT_EQ(channelState[0].outputVolume, 64);
    ticks(5);
    EXPECT_EQ(songOrder.load(), 0);
    EXPECT_EQ(songRow.load(), 0);
    EXPECT_EQ(songPattern.load(), 0);
}

TEST_F(EngineTest, RowLengthsFollowTheSpeedAndTheEightBitCounter) {
    struct Case {
        const char* name;
        int speed;
        int delayedSpeedTick;  // >0: a cell on row 0 at this counter sets speed 2
        int ticksPerRow;
    } cases[] = {
        {"speed 6", 6, 0, 6},
        {"speed 0: the counter wraps", 0, 0, 256},
        {"speed set below the counter", 6, 3, 258},
    };
    for (const Case& c : cases) {
        TestModule m;
        m.speed = static_cast<uint8_t>(c.speed);
        m.patterns[0] = {commandCell(2, 0, cmdA, c.speed)};
        ASSERT_TRUE(start(m));
        runToRow(0, 1);
        if (c.delayedSpeedTick) {
            // No S3M cell carries a delayed A; place one in the buffer directly.
            patternBuffer[1][3] = {static_cast<uint8_t>(c.delayedSpeedTick), 255, 0, 255, cmdA, 2, 255, 0};
        }
        int n = 0;
        do {
            musicTick();
            n++;
        } while (!(player.row == 2 && player.tick == 1) && n < 1000);
        EXPECT_EQ(n, c.ticksPerRow) << c.name;
    }
}

TEST_F(EngineTest, NoteDelayedToTheAdvanceTickSoundsOnlyOnAnOrdinaryStep) {
    TestModule m;
    m.orders = {0, 1, 255};
    m.patterns = {{noteCell(1, 0, 0x40, cmdS, 0xD5),   // x + 1 = speed: at the advance into row 1
                   noteCell(2, 2, 0x40, cmdS, 0xD6),   // x + 1 > speed: never
                   commandCell(2, 3, cmdC, 0x05)},
                  {noteCell(0, 1, 0x40, cmdS, 0xD5),   // row 0 of a new pattern: never
                   noteCell(5, 3, 0x40, cmdS, 0xD5)}}; // entered by the break: never
    ASSERT_TRUE(start(m));
    runToRow(0, 0);
    ticks(4);
    EXPECT_EQ(channelState[0].note, 255);
    musicTick();  // the advance into row 1
    EXPECT_EQ(player.tick, 0);
    EXPECT_EQ(player.row, 1);
    EXPECT_EQ(channelState[0].note, 48);
    measureSong();
    for (int c = 1; c <= 3; c++) EXPECT_EQ(channelState[c].note, 255) << c;
}

TEST_F(EngineTest, BreakAndJumpOnOneRowBothApplyInEitherOrder) {
    for (bool breakFirst : {false, true}) {
        TestModule m;
        m.orders = {0, 0, 1, 255};
        TestCell jump = commandCell(3, breakFirst ? 1 : 0, cmdB, 2);
        TestCell brk = commandCell(3, breakFirst ? 0 : 1, cmdC, 0x12);  // row 12, decimal
        m.patterns = {{jump, brk}, {noteCell(12, 2)}};
        ASSERT_TRUE(start(m));
        runToRow(0, 3);
        ticks(6);
        EXPECT_EQ(player.orderIndex, 2) << breakFirst;
        EXPECT_EQ(player.row, 12) << breakFirst;
        EXPECT_EQ(channelState[2].note, 48) << breakFirst;
    }
}

TEST_F(EngineTest, BreakPastRowSixtyThreePlaysTheEmptyRowsForTheShowOnly) {
    TestModule m;
    m.orders = {0, 1, 255};
    m.patterns = {{commandCell(0, 0, cmdC, 0x70)}, {noteCell(0, 0)}};
    ASSERT_TRUE(start(m));
    SongLength show = measureSong();
    // Row 0, then rows 70..255 of order 1, then its rows 0..63.
    EXPECT_EQ(show.rows, 1u + 186 + 64);
    EXPECT_EQ(channelState[0].note, 255);  // the song's end reset the channel
    ASSERT_TRUE(start(m, 0, playerProfile));
    EXPECT_EQ(measureSong().rows, 1u + 64);
}

TEST_F(EngineTest, InstrumentWithoutNoteResetsVolumeAndSampleWithoutRestarting) {
    TestModule m;
    TestInstrument second{{1, 2, 3}};
    second.volume = 30;
    m.instruments.push_back(second);
    m.patterns[0] = {noteCell(0, 0, 0x40, -1, 0, 50), TestCell{1, 0, -1, 2},
                     TestCell{2, 0, 0x50, 0}};
    ASSERT_TRUE(start(m));
    runToRow(0, 0);
    EXPECT_EQ(channelState[0].volume, 50);
    EXPECT_EQ(channelState[0].sample, 1);
    takeFlags(0);
    runToRow(0, 1);
    EXPECT_EQ(channelState[0].volume, 30);
    EXPECT_EQ(channelState[0].sample, 2);
    EXPECT_EQ(takeFlags(0) & keyOn, 0);
    runToRow(0, 2);  // a note with instrument 0 keeps the sample and the volume
    EXPECT_EQ(channelState[0].sample, 2);
    EXPECT_EQ(channelState[0].volume, 30);
    EXPECT_NE(takeFlags(0) & keyOn, 0);
    EXPECT_EQ(channelState[0].note, 60);
}

TEST_F(EngineTest, EndOfTheOrderListStopsAndSilencesOrLoops) {
    TestModule m;
    m.patterns[0] = {noteCell(0, 0), commandCell(63, 1, cmdD, 0x01)};
    ASSERT_TRUE(start(m));
    SongLength length = measureSong();
    EXPECT_EQ(length.end, SongEnd::endOfOrders);
    EXPECT_EQ(length.rows, 64u);
    EXPECT_EQ(length.units, 64u * 6 * 500);  // 64 rows of 6 ticks of 20 ms
    EXPECT_EQ(player.playing, 0);
    EXPECT_EQ(songOrder.load(), 0);  // the last row played stays published
    EXPECT_EQ(songRow.load(), 63);
    EXPECT_EQ(channelState[0].frequency, 0u);
    EXPECT_EQ(channelState[0].volume, 0);
    EXPECT_EQ(channelState[0].flags & (frequencyChanged | volumeChanged), frequencyChanged | volumeChanged);
    musicTick();
    EXPECT_EQ(player.tickLength, idleTickLength);

    ASSERT_TRUE(start(m, musicLoopSong));
    runToRow(0, 63);
    runToRow(0, 0);
    EXPECT_EQ(player.playing, 1);
    EXPECT_EQ(channelState[0].note, 48);
}

TEST_F(EngineTest, OrderListsThatBreakTheRulesEndWithoutAHang) {
    struct Case {
        const char* name;
        std::vector<uint8_t> orders;
        std::vector<TestCell> cells;
        uint8_t options;
        SongEnd end;
        uint64_t rows;
    } cases[] = {
        {"no end marker", {0, 0}, {}, 0, SongEnd::endOfOrders, 128},
        {"jump past the end", {0, 0, 255}, {commandCell(0, 0, cmdB, 40)}, 0, SongEnd::endOfOrders, 1},
        {"jump past the end, looping", {0, 0, 255}, {commandCell(0, 0, cmdB, 40)}, musicLoopSong,
         SongEnd::loops, 1},
        {"end marker first, looping", {255, 0}, {}, musicLoopSong, SongEnd::endOfOrders, 0},
        {"skip markers", {254, 0, 254, 254}, {}, 0, SongEnd::endOfOrders, 64},
        {"jump back", {0, 0, 255}, {commandCell(10, 0, cmdB, 0)}, 0, SongEnd::loops, 11},
        {"pattern beyond the count", {7, 255}, {}, 0, SongEnd::endOfOrders, 64},
    };
    for (const Case& c : cases) {
        TestModule m;
        m.orders = c.orders;
        m.patterns[0] = c.cells;
        ASSERT_TRUE(start(m, c.options)) << c.name;
        SongLength length = measureSong();
        EXPECT_EQ(length.end, c.end) << c.name;
        EXPECT_EQ(length.rows, c.rows) << c.name;
    }
}

// Three ST3 rules that the player profile follows and the show does not.
TEST_F(EngineTest, PlayerProfileRowRules) {
    struct Case {
        const char* name;
        uint8_t speed;
        std::vector<uint8_t> orders;
        std::vector<std::vector<TestCell>> patterns;
        uint64_t showRows, playerRows;
    } cases[] = {
        // Speed 1: the show scans row 3 on the tick that also applies its break, so the
        // row entered (row 0 of the next order) is passed over: 3 rows an order, each
        // counted as entered.
        {"speed 1", 1, {0, 0, 255}, {{commandCell(3, 0, cmdC, 0x00)}}, 3 + 3, 4 + 4},
        // A break on a delayed row: the show leaves after the first play and the two
        // repeats fall on row 0 of the next order.
        {"break on a delayed row", 6, {0, 0, 255},
         {{commandCell(1, 0, cmdS, 0xE2), commandCell(1, 1, cmdC, 0x00)}}, 2 + 3, 4 + 4},
        // The loop start is row 0 of each new pattern for ST3; the show keeps row 5
        // from the first pattern, so the second pattern's loop goes back there.
        {"loop start per pattern", 6, {0, 1, 255},
         {{commandCell(5, 0, cmdS, 0xB0)}, {commandCell(10, 0, cmdS, 0xB1)}}, 64 + 11 + 6 + 53, 64 + 11 + 11 + 53},
    };
    for (const Case& c : cases) {
        TestModule m;
        m.speed = c.speed;
        m.orders = c.orders;
        m.patterns = c.patterns;
        ASSERT_TRUE(start(m));
        EXPECT_EQ(measureSong().rows, c.showRows) << c.name;
        ASSERT_TRUE(start(m, 0, playerProfile));
        EXPECT_EQ(measureSong().rows, c.playerRows) << c.name;
    }
}

TEST_F(EngineTest, NotesOutOfTheCardsRangeStaySilent) {
    TestModule m;
    m.instruments[0].c2Speed = 60000;
    // Octave 15: the shifted period times 8363 falls below the C2 speed.
    m.patterns[0] = {noteCell(0, 0, 0xF0, cmdE, 0x10), noteCell(0, 1, 0xFB, cmdF, 0x10)};
    ASSERT_TRUE(start(m));
    runToRow(0, 0);
    ticks(3);
    for (int c = 0; c < 2; c++) {
        EXPECT_EQ(channelState[c].period, 0u) << c;
        EXPECT_EQ(channelState[c].frequency, 0u) << c;
    }
}

TEST_F(EngineTest, PitchOfNotesAcrossOctaves) {
    struct Case {
        int note;
        uint32_t c2, frequency;
    } cases[] = {{0x40, 8363, 8363}, {0x50, 8363, 16726}, {0x30, 8363, 4181}, {0x49, 8363, 14064},
                 {0x40, 16726, 16726}, {0x40, 22050, 22052}};  // the exact rates within 0.01 %
    for (const Case& c : cases) {
        TestModule m;
        m.instruments[0].c2Speed = c.c2;
        m.patterns[0] = {noteCell(0, 0, c.note)};
        ASSERT_TRUE(start(m, 0, playerProfile));
        runToRow(0, 0);
        EXPECT_EQ(channelState[0].frequency, c.frequency) << std::hex << c.note << std::dec << " " << c.c2;
    }
}

}  // namespace
