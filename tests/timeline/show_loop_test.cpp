#include <gtest/gtest.h>

#include <set>
#include <string>

#include "gus/device_select.h"
#include "music/player.h"
#include "show/script.h"
#include "timeline/show_loop.h"

TEST(SoftClock, OneRowEverySixFramesAndAnOrderEvery384) {
    softClock = {6, 0, 0};
    for (int i = 0; i < 5; ++i) advanceSoftClock();
    EXPECT_EQ(0, softClock.row);
    advanceSoftClock();
    EXPECT_EQ(1, softClock.row);
    for (int i = 0; i < 384 - 6; ++i) advanceSoftClock();
    EXPECT_EQ(1, softClock.order);
    EXPECT_EQ(0, softClock.row);
    softClock = {6, 0, 0};
}

TEST(MusicPosition, FollowsTheSoftClockOrThePublishedPosition) {
    soundOff = 1;
    softClock = {3, 17, 4};
    MusicPosition p = musicPosition();
    EXPECT_EQ(4u, p.order);
    EXPECT_EQ(17u, p.row);

    soundOff = 0;
    songOrder.store(0xFFFF);  // no row played yet reads as order 0
    songRow.store(63);
    p = musicPosition();
    EXPECT_EQ(0u, p.order);
    EXPECT_EQ(63u, p.row);
    songOrder.store(0x0113);  // the low byte is the order
    songRow.store(2);
    p = musicPosition();
    EXPECT_EQ(0x13u, p.order);
    songOrder.store(0xFFFF);
    songRow.store(0);
    soundOff = 0;
    softClock = {6, 0, 0};
}

TEST(Script, FortyThreeRowsInOrderEndingAt27_60) {
    ASSERT_EQ(43, scriptLength);
    for (int i = 1; i < scriptLength; ++i)
        EXPECT_LE(showScript[i - 1].order * 64 + showScript[i - 1].row, showScript[i].order * 64 + showScript[i].row)
            << "entry " << i;
    EXPECT_EQ(nullptr, showScript[42].action);
    EXPECT_EQ(27, showScript[42].order);
    EXPECT_EQ(60, showScript[42].row);
    for (int i = 0; i < 42; ++i) EXPECT_NE(nullptr, showScript[i].action) << "entry " << i;
    EXPECT_EQ(std::string("fadeOut"), showScript[2].name);
    EXPECT_EQ(3, showScript[2].order);
    EXPECT_EQ(48, showScript[2].row);
}
