#include <gtest/gtest.h>

#include "gus/device_select.h"

TEST(Ultrasnd, ReadsPortAndInterrupt) {
    struct Case {
        const char* value;
        uint16_t port;
        uint8_t irq;
    } cases[] = {
        {"240,1,1,11,7", 0x240, 11},
        {"220,5,5,7,7", 0x220, 7},
        {"240 1 1 11 7", 0x240, 11},   // any separator is skipped like a comma
        {"240;;1,,1 : 11", 0x240, 11},
        {"2A0,1,1,5", 0x2, 1},         // A is not a digit: 2, then 0, 1, 1 -> interrupt 1
        {"240,1,1", 0x240, 0},         // missing numbers read as 0, nothing past the end
        {"", 0, 0},
        {",,,", 0, 0},
        {"240", 0x240, 0},
        {"99999,1,1,300", 0x9999, 300 & 0xFF},  // 0x99999 and 300 wrap to their widths
    };
    for (const Case& c : cases) {
        UltrasndValue v = readUltrasnd(c.value);
        EXPECT_EQ(c.port, v.port) << c.value;
        EXPECT_EQ(c.irq, v.irq) << c.value;
    }
}

TEST(Ultrasnd, OnlyTheExactNameCounts) {
    const char* none[] = {"PATH=/bin", "ULTRASNDX=240,1,1,11,7", "ultrasnd=240,1,1,11,7", "ULTRASND", nullptr};
    EXPECT_EQ(nullptr, findUltrasnd(none));
    const char* two[] = {"HOME=/", "ULTRASND=220,1,1,5,5", "ULTRASND=240,1,1,11,7", nullptr};
    EXPECT_STREQ("220,1,1,5,5", findUltrasnd(two));
    const char* empty[] = {nullptr};
    EXPECT_EQ(nullptr, findUltrasnd(empty));
}
