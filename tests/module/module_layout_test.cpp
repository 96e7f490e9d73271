// The show's embedded module, read byte by byte: the header the loader
// expects, the instruments and their samples, and every packed pattern.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <set>
#include <vector>

#include "assets/show_module.h"
#include "tools/music/s3m_write.h"

namespace {

const uint8_t* mod() { return showModule; }
uint16_t u16(size_t at) { return static_cast<uint16_t>(mod()[at] | mod()[at + 1] << 8); }
uint32_t u32(size_t at) { return u16(at) | static_cast<uint32_t>(u16(at + 2)) << 16; }

constexpr int kOrders = 30, kInstruments = 9, kPatterns = 20;
size_t instrumentHeader(int i) { return u16(0x60 + kOrders + 2 * i) * 16u; }
size_t patternAt(int p) { return u16(0x60 + kOrders + 2 * kInstruments + 2 * p) * 16u; }

struct Instrument {
    uint32_t data, length, loopBegin, loopEnd;
    uint8_t volume, flags;
};
Instrument instrument(int i) {
    const size_t h = instrumentHeader(i);
    return {u16(h + 0x0E) * 16u, u32(h + 0x10), u32(h + 0x14), u32(h + 0x18), mod()[h + 0x1C], mod()[h + 0x1F]};
}

// One unpacked cell and where it was.
struct Cell {
    int row, channel, note = 255, instrument = 0, volume = 255, command = 255, param = 0;
};
// Walks a packed pattern as the loader does: to the 64th row end, but never
// past its packed length (the test must not read beyond the data it checks).
struct Unpacked {
    std::vector<Cell> cells;
    int rowEnds = 0;
    size_t used = 0;  // bytes read, length word included
};
Unpacked unpack(int p) {
    Unpacked u;
    const size_t at = patternAt(p), length = u16(at);
    size_t i = 2;
    while (u.rowEnds < 64 && i < length) {
        const uint8_t mask = mod()[at + i++];
        if (mask == 0) { u.rowEnds++; continue; }
        Cell c{u.rowEnds, mask & 31};
        if (mask & 0x20) c.note = mod()[at + i], c.instrument = mod()[at + i + 1], i += 2;
        if (mask & 0x40) c.volume = mod()[at + i++];
        if (mask & 0x80) c.command = mod()[at + i], c.param = mod()[at + i + 1], i += 2;
        u.cells.push_back(c);
    }
    u.used = i;
    return u;
}

TEST(ShowModuleHeader, FieldsAreThoseTheShowExpects) {
    ASSERT_GT(showModuleSize, 0x60u + kOrders + 2 * (kInstruments + kPatterns));
    struct { size_t at; int width; uint32_t value; const char* what; } fields[] = {
        {0x1C, 1, 0x1A, "end-of-text byte"}, {0x1D, 1, 16, "type: S3M"},
        {0x20, 2, kOrders, "order count"},    {0x22, 2, kInstruments, "instrument count"},
        {0x24, 2, kPatterns, "pattern count"}, {0x26, 2, 0, "flags"},
        {0x28, 2, 0x1320, "tracker version"}, {0x2A, 2, 2, "sample format: unsigned"},
        {0x2C, 4, 0x4D524353, "SCRM"},        {0x30, 1, 64, "global volume"},
        {0x31, 1, 6, "initial speed"},        {0x32, 1, 133, "initial tempo"},
        {0x35, 1, 252, "default-pan table follows the parapointers"},
    };
    for (auto& f : fields) {
        const uint32_t v = f.width == 1 ? mod()[f.at] : f.width == 2 ? u16(f.at) : u32(f.at);
        EXPECT_EQ(v, f.value) << f.what << " at 0x" << std::hex << f.at;
    }
    const uint8_t settings[32] = {0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 255, 255, 255, 255, 255, 255,
                                  255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
    for (int c = 0; c < 32; ++c) EXPECT_EQ(mod()[0x40 + c], settings[c]) << "channel setting " << c;
}

// Players that apply stored pans read the table after the parapointers. Its 16
// positions have no exact centre, so kick, snare, bass and lead sit on 7 and 8,
// just left and just right of it, and their low end balances; the others
// spread to both sides, and the unused channels carry no pan.
// Kick, snare, bass and lead on the card's centre step (7), the rest spread.
TEST(ShowModuleHeader, DefaultPansCentreTheLowEndAndSpreadTheRest) {
    const size_t table = 0x60 + kOrders + 2 * (kInstruments + kPatterns);
    const int centred[] = {0, 1, 3, 7};  // kick, snare, bass, lead
    for (int c : centred) EXPECT_EQ(mod()[table + c], 0x20 | 7) << "channel " << c;
    int left = 0, right = 0;
    for (int c = 0; c < 32; ++c) {
        const uint8_t p = mod()[table + c];
        if (c >= 14) { EXPECT_EQ(p & 0x20, 0) << "unused channel " << c; continue; }
        ASSERT_EQ(p & 0xF0, 0x20) << "channel " << c;
        left += (p & 15) < 6, right += (p & 15) > 9;
    }
    EXPECT_GE(left, 3);
    EXPECT_GE(right, 3);
}

TEST(ShowModuleHeader, OrderListPlaysEveryPatternThenEnds) {
    std::set<int> used;
    for (int o = 0; o < 28; ++o) {
        const uint8_t p = mod()[0x60 + o];
        ASSERT_LT(p, kPatterns) << "order " << o;
        used.insert(p);
    }
    EXPECT_EQ(mod()[0x60 + 28], 255);
    EXPECT_EQ(mod()[0x60 + 29], 255);
    EXPECT_EQ(used.size(), static_cast<size_t>(kPatterns)) << "a pattern that no order plays";
}

TEST(ShowModuleInstruments, HeadersAndSamplesFitTheLoaderAndTheCard) {
    int loopedCount = 0;
    uint64_t blocks = 0;
    for (int i = 0; i < kInstruments; ++i) {
        SCOPED_TRACE("instrument " + std::to_string(i + 1));
        const size_t h = instrumentHeader(i);
        const Instrument s = instrument(i);
        EXPECT_EQ(mod()[h], 1) << "sampled instrument";
        EXPECT_EQ(u32(h + 0x4C), 0x53524353u) << "SCRS";
        EXPECT_EQ(u32(h + 0x20), 8363u) << "C2 speed, all 32 bits";
        EXPECT_EQ(mod()[h + 0x0D], 0) << "sample segment high byte (the loader ignores it)";
        EXPECT_EQ(mod()[h + 0x1E], 0) << "not packed";
        EXPECT_EQ(s.flags & ~1, 0) << "8-bit mono only";
        EXPECT_LE(s.volume, 64);
        ASSERT_GT(s.length, 0u);
        // A sample without loop is uploaded with the byte after it: silence.
        ASSERT_LT(s.data + s.length, showModuleSize);
        if (s.flags & 1) {
            loopedCount++;
            EXPECT_LT(s.loopBegin + 2, s.loopEnd);
            EXPECT_LE(s.loopEnd, s.length);
            // The loader copies the loop's first byte over the two before the loop
            // end; the module holds them already, so loading changes nothing.
            EXPECT_EQ(mod()[s.data + s.loopEnd - 2], mod()[s.data + s.loopBegin]);
            EXPECT_EQ(mod()[s.data + s.loopEnd - 1], mod()[s.data + s.loopBegin]);
        } else {
            EXPECT_EQ(mod()[s.data + s.length], 128) << "byte after the sample";
            EXPECT_EQ(mod()[s.data + s.length - 1], 128) << "a one-shot sample ends silent";
        }
        blocks += cardBlocksFor(s.length);
    }
    EXPECT_EQ(loopedCount, 2);
    EXPECT_LE(blocks, cardBlocks) << "card memory";
}

// A looped tone must not click at its loop point: the step from the last bytes
// of the loop back to its start is no larger than the steps inside the loop.
TEST(ShowModuleInstruments, LoopsJoinWithoutAStep) {
    for (int i = 0; i < kInstruments; ++i) {
        const Instrument s = instrument(i);
        if (!(s.flags & 1)) continue;
        const uint8_t* d = mod() + s.data;
        int inside = 0;
        for (uint32_t k = s.loopBegin + 1; k < s.loopEnd - 2; ++k) inside = std::max(inside, std::abs(d[k] - d[k - 1]));
        const int join = std::max({std::abs(d[s.loopEnd - 2] - d[s.loopEnd - 3]), std::abs(d[s.loopEnd - 1] - d[s.loopEnd - 2]),
                                   std::abs(d[s.loopBegin] - d[s.loopEnd - 1])});
        EXPECT_LE(join, inside) << "instrument " << i + 1;
    }
}

TEST(ShowModulePatterns, EveryPatternHas64RowsOfValidCells) {
    // D E F G L O Q S T: the commands the show's module uses.
    const std::set<int> allowed = {4, 5, 6, 7, 12, 15, 17, 19, 20};
    for (int p = 0; p < kPatterns; ++p) {
        SCOPED_TRACE("pattern " + std::to_string(p));
        ASSERT_NE(patternAt(p), 0u);
        const Unpacked u = unpack(p);
        EXPECT_EQ(u.rowEnds, 64);
        EXPECT_EQ(u.used, u16(patternAt(p))) << "packed length";
        for (const Cell& c : u.cells) {
            SCOPED_TRACE("row " + std::to_string(c.row) + " channel " + std::to_string(c.channel));
            EXPECT_LT(c.channel, 14);
            if (c.note < 254) {
                EXPECT_LT(c.note & 15, 12) << "semitone";
                EXPECT_GE(c.note >> 4, 1);
                EXPECT_LE(c.note >> 4, 7);
                EXPECT_GE(c.instrument, 1) << "every note names its instrument";
            }
            EXPECT_LE(c.instrument, kInstruments);
            if (c.volume != 255) { EXPECT_LE(c.volume, 64); }
            if (c.command == 255) continue;
            EXPECT_TRUE(allowed.count(c.command)) << "command " << c.command;
            EXPECT_NE(c.param, 0) << "a zero parameter recalls a memory that players keep differently";
            if (c.command == 19) { EXPECT_EQ(c.param >> 4, 0xC) << "only SC of the S commands"; }
            if (c.command == 20) { EXPECT_GE(c.param, 0x21) << "tempo"; }
            if (c.command == 15 && c.instrument) { EXPECT_LT(c.param * 256u, instrument(c.instrument - 1).length); }
        }
    }
}

// The script's accents: the picture flashes in from white at 12,0, 17,63,
// 18,31 and 18,63, the refined surface enters at 14,0 and dawn at 19,32, each
// seen with the notes of the row after. The music strikes kick, bass, stab,
// crash and pads together on that row, and on the row before it none of them.
TEST(ShowModulePatterns, TheScriptsAccentsAreStruckTogetherAfterSpace) {
    const int kick = 1, bass = 4, pad = 5, crash = 8, stab = 9;
    const std::array<std::pair<int, int>, 6> accents = {{{12, 1}, {14, 1}, {18, 0}, {18, 32}, {19, 0}, {19, 33}}};
    for (auto [order, row] : accents) {
        SCOPED_TRACE("accent " + std::to_string(order) + "," + std::to_string(row));
        std::set<int> struck;
        for (const Cell& c : unpack(mod()[0x60 + order]).cells)
            if (c.row == row && c.note < 254) struck.insert(c.instrument);
        for (int ins : {kick, bass, pad, crash, stab}) EXPECT_TRUE(struck.count(ins)) << "instrument " << ins;
        // The row before: the end of the previous order's pattern for row 0.
        const int before = row > 0 ? row - 1 : 63, beforeOrder = row > 0 ? order : order - 1;
        for (const Cell& c : unpack(mod()[0x60 + beforeOrder]).cells)
            for (int ins : {kick, bass, pad, crash, stab})
                EXPECT_FALSE(c.row == before && c.note < 254 && c.instrument == ins)
                    << "instrument " << ins << " on the row before, channel " << c.channel;
    }
}

// The script's fades: from the first row the music falls away, with no chord
// struck again and only quiet notes in the last eight rows.
TEST(ShowModulePatterns, NothingStrikesAnewInsideTheScriptsFades) {
    const struct { int order, from, to; } fades[] = {{3, 48, 63}, {9, 32, 63}, {13, 44, 63},
                                                     {17, 39, 62}, {23, 42, 63}, {25, 42, 63}};
    for (auto f : fades) {
        SCOPED_TRACE("fade from " + std::to_string(f.order) + "," + std::to_string(f.from));
        for (const Cell& c : unpack(mod()[0x60 + f.order]).cells) {
            if (c.row < f.from || c.row > f.to || c.note >= 254) continue;
            EXPECT_FALSE(c.channel >= 4 && c.channel <= 6) << "pad struck on row " << c.row;
            const int volume = c.volume != 255 ? c.volume : instrument(c.instrument - 1).volume;
            if (c.row > f.to - 8) { EXPECT_LE(volume, 16) << "row " << c.row << " channel " << c.channel; }
        }
    }
}

}  // namespace
