// The bitmap font and the stretched MaskImage: where glyphs land, how the
// settings advance them, and that drawing past an edge is clipped.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "assets/art.h"
#include "text/font.h"

namespace {

struct Target {
    std::vector<uint8_t> pixels = std::vector<uint8_t>(64000, 0);
    uint8_t* data() { return pixels.data(); }
    uint8_t at(int x, int y) const { return pixels[y * 320 + x]; }
    // Bounding box of the pixels equal to `colour`: {left, top, right, bottom}, inclusive; left = -1 when none.
    std::array<int, 4> box(uint8_t colour) const {
        std::array<int, 4> b = {-1, -1, -1, -1};
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x)
                if (at(x, y) == colour) {
                    if (b[0] < 0) b = {x, y, x, y};
                    b = {std::min(b[0], x), std::min(b[1], y), std::max(b[2], x), std::max(b[3], y)};
                }
        return b;
    }
    int count(uint8_t colour) const { return int(std::count(pixels.begin(), pixels.end(), colour)); }
};

bool fontSet(int cell, int row, int col) { return fontImage[row * 320 + 8 * cell + col] != 0; }

// Restores the three settings after each test: they are globals that persist.
class Font : public ::testing::Test {
protected:
    void SetUp() override { saved = {letterSpacing, turnedLineStep, rowStretch}; }
    void TearDown() override { letterSpacing = saved[0], turnedLineStep = saved[1], rowStretch = saved[2]; }
    std::array<int32_t, 3> saved{};
    Target t;
};

TEST_F(Font, SettingsStartAtTheirLoadValues) {
    EXPECT_EQ(letterSpacing, 8);
    EXPECT_EQ(turnedLineStep, 10);
    EXPECT_EQ(rowStretch, 1);
}

TEST_F(Font, GlyphIndexFollowsTheCharset) {
    for (int i = 0; i < 40; ++i) EXPECT_EQ(glyphIndex(fontCharset[i]), i) << fontCharset[i];
    for (char c : {'A', 'Z', '!', '\n', '\x7f', char(0xE9)}) EXPECT_EQ(glyphIndex(c), -1) << int(c);
}

// Every cell lands exactly as fontImage has it, set pixels only.
TEST_F(Font, UprightGlyphCopiesItsCell) {
    for (int cell = 0; cell < 40; ++cell) {
        Target g;
        std::memset(g.data(), 7, 64000);
        drawGlyph(fontCharset[cell], g.data(), 100, 50, 3);
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x) {
                bool inCell = x >= 100 && x < 108 && y >= 50 && y < 56;
                bool set = inCell && fontSet(cell, y - 50, x - 100);
                ASSERT_EQ(g.at(x, y), set ? 3 : 7) << fontCharset[cell] << " at " << x << "," << y;
            }
    }
}

// Cell (column c, row r) goes to target row c, column 5 - r.
TEST_F(Font, TurnedGlyphIsTheCellTurnedClockwise) {
    for (int cell = 0; cell < 40; ++cell) {
        Target g;
        drawGlyphTurned(fontCharset[cell], g.data(), 200, 20, 9);
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x) {
                bool inCell = x >= 200 && x < 206 && y >= 20 && y < 28;
                bool set = inCell && fontSet(cell, 5 - (x - 200), y - 20);
                ASSERT_EQ(g.at(x, y), set ? 9 : 0) << fontCharset[cell] << " at " << x << "," << y;
            }
    }
}

// "a" then "b" with spacing 10: the second cell starts 10 columns right; a
// space and a character outside the charset draw nothing but still advance.
TEST_F(Font, TextAdvancesByLetterSpacingForEveryCharacter) {
    struct Case {
        const char* text;
        int spacing;
        int bCell;  // where the "b" starts, counted in columns from the text's x
    };
    const Case cases[] = {{"ab", 10, 10}, {"a b", 10, 20}, {"aQb", 11, 22}, {"a\x01" "b", 8, 16}, {"ab", 22, 22}};
    for (const Case& c : cases) {
        Target drawn, expected;
        letterSpacing = c.spacing;
        drawText(c.text, drawn.data(), 30, 40, 5);
        drawGlyph('a', expected.data(), 30, 40, 5);
        drawGlyph('b', expected.data(), 30 + c.bCell, 40, 5);
        EXPECT_EQ(drawn.pixels, expected.pixels) << c.text << " spacing " << c.spacing;
    }
    Target blank;
    drawText("  ~ ", blank.data(), 0, 0, 5);
    EXPECT_EQ(blank.count(5), 0);
}

// A turned three-letter word with step 10 covers 10 + 10 + 8 = 28 rows.
TEST_F(Font, TurnedWordCoversItsRows) {
    turnedLineStep = 10;
    // Every drawn pixel lies in one of the three 8-row cells at rows 20, 30
    // and 40 (rows 20..47); each cell holds its own letter.
    drawTextTurned("ori", t.data(), 199, 20, 4);
    Target cells;
    for (int k = 0; k < 3; ++k)
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 6; ++x) cells.pixels[(20 + 10 * k + y) * 320 + 199 + x] = 1;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            if (t.at(x, y) == 4) {
                ASSERT_EQ(cells.at(x, y), 1) << x << "," << y;
            }
    Target expected;
    drawGlyphTurned('o', expected.data(), 199, 20, 4);
    drawGlyphTurned('r', expected.data(), 199, 30, 4);
    drawGlyphTurned('i', expected.data(), 199, 40, 4);
    EXPECT_EQ(t.pixels, expected.pixels);
}

MaskImage* makeImage(std::vector<uint8_t>& bytes, int w, int h) {
    bytes.assign(8 + size_t(w) * h, 0);
    bytes[0] = uint8_t(w), bytes[1] = uint8_t(w >> 8), bytes[2] = uint8_t(h), bytes[3] = uint8_t(h >> 8);
    return bytes.data();
}

// A 54-row image covers 108 rows with rowStretch 2 and, on the next call with
// rowStretch 1, 54; each image row is repeated exactly rowStretch times.
TEST_F(Font, StretchedImageRepeatsEachRow) {
    std::vector<uint8_t> bytes;
    MaskImage* image = makeImage(bytes, 116, 54);
    for (int r = 0; r < 54; ++r)
        for (int c = 0; c < 116; ++c) bytes[8 + r * 116 + c] = uint8_t((r * 7 + c * 3) % 5 == 0 || c == 0);
    rowStretch = 2;
    drawMaskImageStretched(100, 60, image, t.data(), 98);
    EXPECT_EQ(t.box(98), (std::array<int, 4>{100, 60, 215, 60 + 107}));
    for (int y = 0; y < 108; ++y)
        for (int c = 0; c < 116; ++c) ASSERT_EQ(t.at(100 + c, 60 + y) == 98, bytes[8 + (y / 2) * 116 + c] != 0) << c << "," << y;
    rowStretch = 1;
    Target second;
    drawMaskImageStretched(100, 60, image, second.data(), 255);
    EXPECT_EQ(second.box(255), (std::array<int, 4>{100, 60, 215, 60 + 53}));
    Target plain;
    drawMaskImageIn(100, 60, image, plain.data(), 255);
    EXPECT_EQ(second.pixels, plain.pixels);
}

// Text, turned text and images placed across an edge are cut there: nothing
// lands outside the 320x200 target nor wraps onto the neighbouring row.
TEST_F(Font, DrawingPastAnEdgeIsClipped) {
    // Guard bytes on both sides of the target catch any write outside it.
    std::vector<uint8_t> guarded(64000 + 2 * 640, 0xEE);
    uint8_t* target = guarded.data() + 640;
    std::memset(target, 0, 64000);
    letterSpacing = 8;
    drawText("morvik", target, 300, 10, 1);     // runs off the right edge
    drawText("morvik", target, -20, 30, 2);     // starts left of the screen
    drawText("dawn", target, 10, 197, 3);       // bottom rows cut
    drawText("dawn", target, 10, -3, 4);        // top rows cut
    drawTextTurned("destination", target, 222, 150, 5);  // runs past the bottom
    drawTextTurned("ori", target, 317, -5, 6);
    std::vector<uint8_t> bytes;
    MaskImage* image = makeImage(bytes, 40, 30);
    std::memset(bytes.data() + 8, 1, 40 * 30);
    rowStretch = 2;
    drawMaskImageStretched(300, 180, image, target, 7);
    drawMaskImageStretched(-30, -50, image, target, 8);
    for (int i = 0; i < 640; ++i) {
        ASSERT_EQ(guarded[i], 0xEE) << "before the target, byte " << i;
        ASSERT_EQ(guarded[640 + 64000 + i], 0xEE) << "after the target, byte " << i;
    }
    auto in = [&](int x, int y) { return target[y * 320 + x]; };
    // What is inside is drawn where it belongs: the first two letters of the
    // right-edge text, the visible rows of the cut ones, nothing wrapped.
    Target ref;
    drawGlyph('m', ref.data(), 300, 10, 1);
    drawGlyph('o', ref.data(), 308, 10, 1);
    drawGlyph('r', ref.data(), 316, 10, 1);
    for (int y = 10; y < 16; ++y)
        for (int x = 0; x < 320; ++x) ASSERT_EQ(in(x, y) == 1, ref.at(x, y) == 1) << x << "," << y;
    for (int x = 0; x < 8; ++x)
        for (int y = 30; y < 36; ++y) EXPECT_NE(in(x + 312, y - 1), 2);  // no wrap onto the previous row's end
    EXPECT_EQ(in(319, 199), 7);
    EXPECT_EQ(in(300, 180), 7);
    EXPECT_EQ(in(0, 0), 8);
    EXPECT_EQ(in(9, 9), 8);
    EXPECT_NE(in(10, 10), 8);
}

}  // namespace
