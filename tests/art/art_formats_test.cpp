// The embedded pictures, stamps and font: sizes, headers and value ranges in
// the formats the show reads them in.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "assets/art.h"

namespace {

struct Blob {
    const char* name;
    const unsigned char* data;
    unsigned long size;
    unsigned long expected;
};

TEST(ArtFormats, EverySymbolHasItsSize) {
    const Blob blobs[] = {
        {"tileImage", tileImage, tileImageSize, 64 * 64},
        {"tilePalette", tilePalette, tilePaletteSize, 768},
        {"palette3D", palette3D, palette3DSize, 768},
        {"cornerLogo", cornerLogo, cornerLogoSize, 8 + 99 * 14},
        {"backdropBitmap", backdropBitmap, backdropBitmapSize, 8000},
        {"slideImage0", slideImage0, slideImage0Size, 8 + 50 * 132},
        {"slideImage1", slideImage1, slideImage1Size, 8 + 54 * 132},
        {"slideImage2", slideImage2, slideImage2Size, 8 + 50 * 118},
        {"slidePalette0", slidePalette0, slidePalette0Size, 768},
        {"slidePalette1", slidePalette1, slidePalette1Size, 768},
        {"slidePalette2", slidePalette2, slidePalette2Size, 768},
        {"fontImage", fontImage, fontImageSize, 320 * 6},
        {"discStamp11", discStamp11, discStamp11Size, 121},
        {"chapterEmblem", chapterEmblem, chapterEmblemSize, 8 + 116 * 54},
        {"chapterPalette", chapterPalette, chapterPaletteSize, 768},
        {"subtitlePalette", subtitlePalette, subtitlePaletteSize, 768},
        {"originPalette", originPalette, originPaletteSize, 768},
        {"partPalette", partPalette, partPaletteSize, 768},
        {"lensStamp9", lensStamp9, lensStamp9Size, 81},
        {"closingCaption", closingCaption, closingCaptionSize, 8 + 118 * 12},
        {"closingPalette", closingPalette, closingPaletteSize, 768},
    };
    for (const Blob& b : blobs) EXPECT_EQ(b.size, b.expected) << b.name;
}

struct Mask {
    const char* name;
    const unsigned char* image;
    int width, height;
};
const Mask masks[] = {
    {"cornerLogo", cornerLogo, 99, 14},         {"closingCaption", closingCaption, 118, 12},
    {"chapterEmblem", chapterEmblem, 116, 54},  {"slideImage0", slideImage0, 50, 132},
    {"slideImage1", slideImage1, 54, 132},      {"slideImage2", slideImage2, 50, 118},
};

// Header: width, height, a colour in 0..63, colourIndex 0 until run time; the
// mask holds 0 and 1 only and draws something without filling its box.
TEST(ArtFormats, MaskImageHeadersAndMasks) {
    for (const Mask& m : masks) {
        SCOPED_TRACE(m.name);
        EXPECT_EQ(m.image[0] | m.image[1] << 8, m.width);
        EXPECT_EQ(m.image[2] | m.image[3] << 8, m.height);
        for (int k = 4; k < 7; ++k) EXPECT_LE(m.image[k], 63);
        EXPECT_EQ(m.image[7], 0);
        int set = 0;
        for (int i = 0; i < m.width * m.height; ++i) {
            ASSERT_LE(m.image[8 + i], 1);
            set += m.image[8 + i];
        }
        EXPECT_GT(set, m.width * m.height / 20);
        EXPECT_LT(set, m.width * m.height * 9 / 10);
    }
    EXPECT_EQ(cornerLogo[4], 26);
    EXPECT_EQ(cornerLogo[5], 24);
    EXPECT_EQ(cornerLogo[6], 22);
}

bool maskAt(const unsigned char* image, int x, int y) { return image[8 + y * (image[0] | image[1] << 8) + x] != 0; }

// Where the cards overlap things: the closing card draws the caption at
// (120,167) over the wordmark at (110,174), so the caption's rows 7..11 must
// not cross the wordmark; the chapter card writes its list over the emblem's
// upper right (emblem columns 79.., stretched rows 0..13).
TEST(ArtFormats, ImagesLeaveRoomWhereTheCardsOverlapThem) {
    for (int y = 7; y < 12; ++y)
        for (int x = 0; x < 118; ++x) {
            int lx = x + 120 - 110, ly = y + 167 - 174;
            if (lx < 99 && ly >= 0) {
                EXPECT_FALSE(maskAt(closingCaption, x, y) && maskAt(cornerLogo, lx, ly)) << x << "," << y;
            }
        }
    for (int y = 0; y < 14; ++y)
        for (int x = 79; x < 116; ++x) EXPECT_FALSE(maskAt(chapterEmblem, x, y)) << x << "," << y;
}

// The emblem is symmetric: its picture is a winged disc.
TEST(ArtFormats, ChapterEmblemIsMirrorSymmetric) {
    for (int y = 0; y < 54; ++y)
        for (int x = 0; x < 58; ++x) ASSERT_EQ(maskAt(chapterEmblem, x, y), maskAt(chapterEmblem, 115 - x, y)) << x << "," << y;
}

TEST(ArtFormats, TileUsesIndicesOneToFifteenAndRepeatsWithoutASeam) {
    std::set<int> used;
    for (unsigned long i = 0; i < tileImageSize; ++i) used.insert(tileImage[i]);
    EXPECT_EQ(*used.begin(), 1);
    EXPECT_EQ(*used.rbegin(), 15);
    EXPECT_GE(used.size(), 12u);  // the ramp is used, not a few flat colours
    // Across the wrap the picture changes no more than between neighbours inside.
    auto at = [](int x, int y) { return int(tileImage[(y & 63) * 64 + (x & 63)]); };
    double inside = 0, across = 0;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 63; ++x) inside += std::abs(at(x, y) - at(x + 1, y)) + std::abs(at(y, x) - at(y, x + 1));
        across += std::abs(at(63, y) - at(0, y)) + std::abs(at(y, 63) - at(y, 0));
    }
    EXPECT_LE(across / 128, 1.5 * inside / (2 * 63 * 64));
}

TEST(ArtFormats, BackdropIsALineDrawing) {
    int set = 0, centre = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            bool bit = backdropBitmap[y * 40 + x / 8] >> (7 - x % 8) & 1;
            set += bit;
            if (bit && x >= 50 && x < 210 && y >= 50 && y < 150) ++centre;
        }
    EXPECT_GT(set, 64000 / 50);
    EXPECT_LT(set, 64000 / 4);
    EXPECT_GT(centre, set / 4);  // the enlarged centre window carries a good part of it
}

// Each row of a stamp is one centred run of the given length.
TEST(ArtFormats, StampsAreCentredRuns) {
    struct Stamp {
        const char* name;
        const unsigned char* data;
        int side;
        std::vector<int> runs;
    };
    const Stamp stamps[] = {{"disc", discStamp11, 11, {5, 7, 9, 11, 11, 11, 11, 11, 9, 7, 5}},
                            {"lens", lensStamp9, 9, {5, 7, 9, 9, 9, 7, 5, 0, 0}}};
    for (const Stamp& s : stamps)
        for (int row = 0; row < s.side; ++row) {
            int first = (s.side - s.runs[row]) / 2;
            for (int c = 0; c < s.side; ++c)
                EXPECT_EQ(s.data[row * s.side + c] != 0, c >= first && c < first + s.runs[row]) << s.name << " " << row << "," << c;
        }
}

std::string glyph(int cell) {
    std::string g;
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 8; ++c) g += fontImage[r * 320 + 8 * cell + c] ? '#' : '.';
    return g;
}

// 40 cells of 0 and 255; the space is blank, every other glyph draws and is
// unlike every other (l, 1 and i; o and 0); columns 5..7 stay empty so that
// letters never touch at the smallest spacing.
TEST(ArtFormats, FontHasFortyDistinctGlyphsAndABlankSpace) {
    ASSERT_EQ(std::strlen(fontCharset), 40u);
    for (unsigned long i = 0; i < fontImageSize; ++i) ASSERT_TRUE(fontImage[i] == 0 || fontImage[i] == 255) << i;
    std::set<std::string> seen;
    for (int cell = 0; cell < 40; ++cell) {
        std::string g = glyph(cell);
        if (fontCharset[cell] == ' ') {
            EXPECT_EQ(g.find('#'), std::string::npos);
            continue;
        }
        EXPECT_NE(g.find('#'), std::string::npos) << fontCharset[cell];
        EXPECT_TRUE(seen.insert(g).second) << "glyph '" << fontCharset[cell] << "' repeats another";
        for (int r = 0; r < 6; ++r)
            for (int c = 5; c < 8; ++c) EXPECT_EQ(g[r * 8 + c], '.') << fontCharset[cell];
    }
}

// Any two cells differ in at least 3 pixels (the space included), so that no
// word can be misread as another by a single pixel: "dawn" is not "down".
TEST(ArtFormats, AnyTwoGlyphsDifferInAtLeastThreePixels) {
    int closest = 48;
    for (int a = 0; a < 40; ++a)
        for (int b = a + 1; b < 40; ++b) {
            std::string ga = glyph(a), gb = glyph(b);
            int differ = 0;
            for (size_t k = 0; k < ga.size(); ++k) differ += ga[k] != gb[k];
            EXPECT_GE(differ, 3) << "'" << fontCharset[a] << "' and '" << fontCharset[b] << "'";
            closest = std::min(closest, differ);
        }
    RecordProperty("closest_glyph_pair", closest);
}

}  // namespace
