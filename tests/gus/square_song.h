// A small song for morvik-s3m's program tests: a looped square wave, loud
// enough to see, on row 0 of each of two patterns (orders 0 1): C-4 on channel
// 0, then C-5 on channel 0 and G-4 on channel 1. 15.36 s at speed 6, tempo 125.
#pragma once
#include "tests/music/module_writer.h"

inline TestModule squareSong() {
    TestModule m;
    TestInstrument square{std::vector<uint8_t>(400)};
    for (size_t i = 0; i < square.data.size(); ++i) square.data[i] = i % 40 < 20 ? 200 : 56;
    square.looped = true;
    square.loopEnd = 400;
    m.instruments = {square};
    m.patterns = {{TestCell{0, 0, 0x40, 1}}, {TestCell{0, 0, 0x50, 1}, TestCell{0, 1, 0x47, 1}}};
    m.orders = {0, 1, 255};
    return m;
}
