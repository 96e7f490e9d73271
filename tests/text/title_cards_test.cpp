// The four title cards: each element where its table puts it, in its order,
// the palette handling, and the settings each card leaves for the next.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "assets/art.h"
#include "scenes/backdrop.h"
#include "scenes/opening_scene.h"
#include "shell/screen.h"
#include "tests/scenes/precalculated.h"
#include "text/bumped_picture.h"
#include "text/card_elements.h"
#include "text/font.h"
#include "text/stamp_ring.h"
#include "text/title_cards.h"
#include "timeline/fader.h"
#include "timeline/show_loop.h"

namespace {

using Picture = std::vector<uint8_t>;

Picture screenNow() { return Picture(visibleScreen, visibleScreen + screenSize); }
uint8_t at(const Picture& p, int x, int y) { return p[y * 320 + x]; }

// Where a text lands: 1 for each of its set pixels.
Picture textMask(const char* text, int x, int y, bool turned = false) {
    Picture m(screenSize, 0);
    if (turned)
        drawTextTurned(text, m.data(), x, y, 1);
    else
        drawText(text, m.data(), x, y, 1);
    return m;
}
void addMask(Picture& into, const Picture& more) {
    for (int i = 0; i < screenSize; ++i) into[i] |= more[i];
}
// Where a ring of discs lands: how many stamps cover each pixel.
Picture ringCover(int cx, int cy, int radius) {
    Picture m(screenSize, 0);
    stampRing(cx, cy, radius, 209, 16, Stamp{discStamp11, 11}, m.data(), [](uint8_t v, int, int) { return uint8_t(v + 1); });
    return m;
}
bool emblemAt(int c, int r) { return chapterEmblem[8 + r * 116 + c] != 0; }

class TitleCards : public ::testing::Test {
protected:
    static void SetUpTestSuite() { precalculateOnce(); }
    void SetUp() override {
        saved = {letterSpacing, turnedLineStep, rowStretch, fadeSpeed};
        setSceneRenderer(nullptr);
    }
    void TearDown() override {
        letterSpacing = saved[0], turnedLineStep = saved[1], rowStretch = saved[2], fadeSpeed = saved[3];
    }
    std::array<int32_t, 4> saved{};
};

TEST_F(TitleCards, ChapterCardFollowsItsTable) {
    letterSpacing = 3, rowStretch = 5, fadeSpeed = 4, fadeEntryCount = 240;
    showChapterTitle();
    const Picture card = screenNow();
    Picture words = textMask("1  morvik zero", 180, 40);
    addMask(words, textMask("2  dream", 181, 60));
    addMask(words, textMask("3  dawn", 179, 80));
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            int expected = 96;                                                   // 1: the frame
            if (x >= 50 && x <= 269 && y <= 169) expected = backdropImage[(y + 20) * 320 + x];  // 2
            if (x >= 206 && x <= 269 && y >= 50 && y <= 169) expected += 48;    // 3
            if (x >= 50 && y >= 170 && x <= 269) expected = x <= 205 ? 112 : 128;  // 4
            if (words[y * 320 + x]) expected = 97;                               // 5
            const int c = x - 100;
            if (c >= 0 && c < 116 && y >= 60 && y < 60 + 108 && emblemAt(c, (y - 60) / 2)) expected = 98;  // 6
            if (c >= 0 && c < 116 && y >= 100 && y < 154 && emblemAt(c, y - 100)) expected = 255;
            ASSERT_EQ(at(card, x, y), expected) << x << "," << y;
        }
    // The settings it leaves: spacing 10 for the subtitle, rowStretch back to 1.
    EXPECT_EQ(letterSpacing, 10);
    EXPECT_EQ(rowStretch, 1);
    EXPECT_EQ(fadeSpeed, 1);
    EXPECT_EQ(fadeEntryCount, 256u);
    EXPECT_EQ(0, std::memcmp(fadePalette, chapterPalette, 768));
}

// The ring lifts the ground and the sky by 48 once, however many discs cover
// a pixel; the words keep the spacing the chapter card left.
TEST_F(TitleCards, SubtitleRingAddsFortyEightAtMostOnce) {
    showChapterTitle();  // leaves letterSpacing 10
    showSubtitleTitle();
    const Picture card = screenNow();
    const Picture cover = ringCover(170, 125, 40);
    Picture words = textMask("t h e", 143, 150);
    addMask(words, textMask("k  e  l  m  o  o  r", 80, 170));
    int covered = 0, coveredTwice = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            int base = x >= 50 && x <= 269 && y <= 129 ? backdropImage[(y + 20) * 320 + x] : 96;
            int expected = base;
            if (cover[y * 320 + x]) {
                ++covered, coveredTwice += cover[y * 320 + x] > 1;
                if (base == 96 || base < 48) expected = base + 48;
            }
            if (words[y * 320 + x]) expected = 31;
            ASSERT_EQ(at(card, x, y), expected) << x << "," << y;
        }
    EXPECT_GT(coveredTwice, covered / 2);  // most of the ring lies under several discs
    EXPECT_EQ(letterSpacing, 10);
    EXPECT_EQ(fadeSpeed, 1);
    EXPECT_EQ(0, std::memcmp(fadePalette, subtitlePalette, 768));
}

// The snapshot upside down under a gold band with dark and turned words;
// entry 239 of the card's palette is white, and the DAC is black until the fade.
TEST_F(TitleCards, OriginCardReflectsTheSnapshot) {
    Picture snapshot(screenSize);
    for (int i = 0; i < screenSize; ++i) snapshot[i] = uint8_t((i * 7 + i / 320) % 239);
    uint8_t* const savedSnapshot = snapshotFrame;
    snapshotFrame = snapshot.data();
    letterSpacing = 10, turnedLineStep = 3;
    showOriginTitle();
    snapshotFrame = savedSnapshot;
    const Picture card = screenNow();
    Picture dark = textMask("morvik 0", 65, 33);
    Picture turned1 = textMask("ori", 199, 20, true), turned2 = textMask("gin", 199, 53, true);
    Picture of = textMask("of", 201, 84), destination = textMask("destination", 222, 92, true);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            int expected = 0;  // the side bars stay as clearScreens left them
            if (x >= 61 && x <= 260) expected = snapshot[(199 - y) * 320 + x - 1];
            if (x >= 61 && x <= 260 && y <= 49) expected = 254;
            if (x >= 206 && x <= 260 && y >= 15 && y <= 49) expected = 241;
            const int i = y * 320 + x;
            if (dark[i]) expected = 0;
            if (turned1[i]) expected = 242;
            if (turned2[i] || of[i] || destination[i]) expected = 243;
            ASSERT_EQ(at(card, x, y), expected) << x << "," << y;
        }
    // "destination" fits: its last cell's 8 rows end on row 199, nothing is cut.
    int drawn = 0, inFont = 0;
    for (uint8_t v : destination) drawn += v;
    for (const char* c = "destination"; *c; ++c)
        for (int r = 0; r < 6; ++r)
            for (int k = 0; k < 8; ++k) inFont += fontImage[r * 320 + 8 * glyphIndex(*c) + k] != 0;
    EXPECT_EQ(drawn, inFont);
    EXPECT_EQ(letterSpacing, 11);
    EXPECT_EQ(turnedLineStep, 10);
    uint8_t white[3] = {63, 63, 63};
    EXPECT_EQ(0, std::memcmp(fadePalette + 3 * 239, white, 3));
    EXPECT_EQ(0, std::memcmp(fadePalette, originPalette, 3 * 239));
    EXPECT_EQ(0, std::memcmp(fadePalette + 3 * 240, originPalette + 3 * 240, 3 * 16));
}

// The backdrop strip (+80) over the reflected relief (+1), the ring gold above
// row 40 and its reflection below, the words in the spacing the origin card left.
TEST_F(TitleCards, PartCardSplitsItsRingAtTheWaterLine) {
    letterSpacing = 11;
    showPartTitle();
    const Picture card = screenNow();
    const Picture cover = ringCover(170, 35, 25);
    Picture words = textMask("morvik", 60, 24);
    addMask(words, textMask("o", 60, 74));
    addMask(words, textMask("part", 60, 124));
    addMask(words, textMask("2", 60, 174));
    bool straddles = false;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            int expected = 0;
            if (x >= 67 && x <= 266)
                expected = y < 40 ? backdropImage[(60 + y) * 320 + x - 27] + 80 : BumpedPicture[(196 - (y - 40)) * 320 + x - 17] + 1;
            if (cover[y * 320 + x]) expected = y < 40 ? 51 : 70;
            if (words[y * 320 + x]) expected = 240;
            ASSERT_EQ(at(card, x, y), expected) << x << "," << y;
        }
    // At least one disc lies across row 40 and comes out in both colours.
    for (int a = 0; a < 4096; a += 16) {
        const int top = 35 + ((mulCos(25, a) * 209) >> 8);
        straddles |= top < 40 && top + 10 >= 40;
    }
    EXPECT_TRUE(straddles);
    EXPECT_EQ(letterSpacing, 11);
    EXPECT_EQ(0, std::memcmp(fadePalette, partPalette, 768));
}

// Adding 80 or 1 to a copied byte never reaches its neighbours, even next to
// the largest source value the cards allow (175 + 80 = 255).
TEST_F(TitleCards, CopiesNeverCarryBetweenBytes) {
    Picture backdrop(screenSize), bumped(screenSize);
    for (int i = 0; i < screenSize; ++i) backdrop[i] = i % 2 ? 175 : 0, bumped[i] = i % 3 ? 0 : 254;
    uint8_t* const savedBackdrop = backdropImage;
    uint8_t* const savedBumped = BumpedPicture;
    backdropImage = backdrop.data(), BumpedPicture = bumped.data();
    showPartTitle();
    backdropImage = savedBackdrop, BumpedPicture = savedBumped;
    const Picture card = screenNow();
    // Rows 0..39 away from the ring and the words: 80 and 255 alternate as the source does.
    for (int y = 0; y < 20; ++y)
        for (int x = 200; x <= 266; ++x) ASSERT_EQ(at(card, x, y), (y * 320 + x - 27) % 2 ? 255 : 80) << x << "," << y;
    for (int y = 100; y < 200; ++y)
        for (int x = 200; x <= 266; ++x) {
            const int source = (196 - (y - 40)) * 320 + x - 17;
            ASSERT_EQ(at(card, x, y), source % 3 ? 1 : 255) << x << "," << y;
        }
}

// Boxes and windows placed across an edge are cut there: nothing is written
// outside the 320x200 target, and what lies inside is exactly what an
// unclipped copy would put there.
TEST(CardElements, AreClippedAtTheEdges) {
    Picture source(screenSize);
    for (int i = 0; i < screenSize; ++i) source[i] = uint8_t(i % 251);
    Picture guarded(screenSize + 2 * 640, 0xEE);
    uint8_t* target = guarded.data() + 640;
    std::fill(target, target + screenSize, 0);
    fillBox(target, -10, -10, 5, 5, 1);
    fillBox(target, 310, 190, 400, 300, 2);
    addToBox(target, 300, -20, 340, 3, 3);
    copyWindow(source.data(), 0, 99, 0, 49, target, 250, 170);        // its lower right falls outside
    copyWindow(source.data(), -20, 19, 199, 150, target, -5, -10, 7);  // source and target both cut
    for (int i = 0; i < 640; ++i) {
        ASSERT_EQ(guarded[i], 0xEE);
        ASSERT_EQ(guarded[640 + screenSize + i], 0xEE);
    }
    auto px = [&](int x, int y) { return target[y * 320 + x]; };
    EXPECT_EQ(px(0, 0), 1);
    EXPECT_EQ(px(5, 5), 1);
    EXPECT_EQ(px(6, 5), 0);
    EXPECT_EQ(px(300, 0), 3);
    EXPECT_EQ(px(319, 3), 3);
    EXPECT_EQ(px(319, 4), 0);
    // The window at (250, 170) keeps its upper left 70x30; the fill under it is covered.
    EXPECT_EQ(px(250, 170), source[0]);
    EXPECT_EQ(px(260, 175), source[5 * 320 + 10]);
    EXPECT_EQ(px(319, 199), source[29 * 320 + 69]);
    EXPECT_EQ(px(309, 199), source[29 * 320 + 59]);
    // The upside-down window: target row 0 takes source row 189; source
    // columns below 0 are skipped, so its part inside begins at column 15.
    EXPECT_EQ(px(15, 0), uint8_t(source[189 * 320] + 7));
    EXPECT_EQ(px(34, 39), uint8_t(source[150 * 320 + 19] + 7));
    EXPECT_EQ(px(35, 0), 0);
    EXPECT_EQ(px(14, 6), 0);
}

}  // namespace
