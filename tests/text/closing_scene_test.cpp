// The closing card: its composition, the hidden start, the plasma and the
// dissolve through darkTable, and time advanced by every elapsed frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "assets/art.h"
#include "scenes/backdrop.h"
#include "shell/frame_timer.h"
#include "shell/screen.h"
#include "tests/scenes/precalculated.h"
#include "text/closing_scene.h"
#include "text/closing_tables.h"
#include "text/font.h"
#include "timeline/fader.h"
#include "timeline/show_loop.h"

namespace {

bool allZero(const uint8_t* p, int n) { return std::all_of(p, p + n, [](uint8_t v) { return v == 0; }); }

class ClosingScene : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        precalculateOnce();
        composeClosingPicture();
    }
    // Each case starts as the show's closing does: the plasma at rest and a
    // screen that composeClosingPicture left cleared (the scene never writes
    // the letterbox rows, so a case before may not leave them lit).
    void SetUp() override {
        std::memset(plasmaPhase, 0, sizeof plasmaPhase);
        clearScreens();
    }
    static uint8_t card(int x, int y) { return closingPicture[y * 320 + x]; }
};

// Composed, kept, and hidden: the screen is cleared again, the letterbox rows
// of the card are black, and the unchanged palette goes out on the next frame.
TEST_F(ClosingScene, ComposesTheCardAndHidesIt) {
    composeClosingPicture();
    ASSERT_NE(closingPicture, nullptr);
    EXPECT_TRUE(allZero(visibleScreen, screenSize));
    EXPECT_TRUE(allZero(closingPicture, 15 * 320));
    EXPECT_TRUE(allZero(closingPicture + 185 * 320, 15 * 320));
    EXPECT_EQ(fadeLevel, 256);
    EXPECT_EQ(fadeEndpointDone, 0);
    EXPECT_EQ(fadeEntryCount, 256u);
    EXPECT_EQ(0, std::memcmp(fadePalette, closingPalette, 768));
    EXPECT_EQ(letterSpacing, 16);
    EXPECT_EQ(rowStretch, 1);
    // The panel: the backdrop's columns 30..153 upside down at 196..319
    // (where neither the lens, 240, nor the caption from row 167 lies over it).
    for (int y = 15; y < 167; ++y)
        for (int x = 196; x < 320; ++x) {
            const uint8_t v = card(x, y);
            if (v != 240) {
                ASSERT_EQ(v, backdropImage[(199 - y) * 320 + x - 166]) << x << "," << y;
            }
        }
    EXPECT_EQ(card(5, 100), 241);  // the ground
    EXPECT_EQ(card(60, 40), 244);  // the box behind "destroy"
    EXPECT_EQ(card(127, 140), 246);
    EXPECT_NE(card(126, 140), 246);  // the rule's gap shows what lies under it
}

// The lens: rings of the 9x9 lens stamp (rows of 5, 7, 9, 9, 9, 7, 5 set
// pixels) around (141, 103), radii 0, 7, .. 56, squashed to 216/256 in height.
// Under a ring the backdrop shows 40 pixels up and left; the outermost ring is
// amber (248), and over the panel (from column 196) every ring is 240. Each
// point below is column 4 of stamp row 3 of one stamp, placed by hand.
TEST_F(ClosingScene, TheLensShowsTheBackdropShiftedInsideAnAmberRim) {
    // Ring 0: its stamps sit at (141, 103) itself.
    EXPECT_EQ(card(145, 106), backdropImage[(106 - 40) * 320 + (145 - 40)]) << "the centre";
    // Ring 56 at the top (56 x 216 / 256 = 47.25 up, rounded down: 48), at the
    // left and at the right (56 across, inside the panel).
    EXPECT_EQ(card(145, 103 - 48 + 3), 248) << "the rim's top";
    EXPECT_EQ(card(141 - 56 + 4, 106), 248) << "the rim's left";
    EXPECT_EQ(card(141 + 56 + 4, 106), 240) << "the rim over the panel";
    // Past the rim, the dusk ground.
    EXPECT_EQ(card(141 - 64, 106), 241) << "left of the lens";
    EXPECT_EQ(card(145, 103 - 58), 241) << "above the lens";
}

// The first emerging frame is darkTable row 127 everywhere: black. The
// fade-in's own first frame is black too, so nothing shows before the plasma.
TEST_F(ClosingScene, FirstEmergingFrameIsBlack) {
    closingRevealStart();
    EXPECT_EQ(closingLevel, 256);
    EXPECT_EQ(closingLevelStep, -1);
    std::memset(visibleScreen, 0x77, screenSize);
    sceneFrames.store(0);
    closingSceneRender();
    for (int i = 0; i < 195 * 320; ++i) ASSERT_EQ(visibleScreen[i], darkTable[127 * 256 + closingPicture[i]]) << i;
    for (int i = 0; i < 195 * 320; ++i) ASSERT_EQ(visibleScreen[i], 0) << i;
}

// Each pair of pixels takes its plasma sample, its darkening row from the
// level ramp, and its own card colour; the plasma matches its formula.
TEST_F(ClosingScene, DissolveReadsThePlasmaAndTheLevelRamp) {
    closingVanishStart();
    closingLevel = 40;  // part way: some pixels shown, some dark, most between
    plasmaPhase[0] = 1000, plasmaPhase[1] = -77, plasmaPhase[2] = 5, plasmaPhase[3] = 123456;
    sceneFrames.store(0);
    closingSceneRender();
    EXPECT_EQ(plasmaPhase[0], 1000);  // no frame elapsed: the phases stand
    auto W = [](int32_t q) { return plasmaWave[(q >> 2) & 511]; };
    for (int j = 0; j < 205; j++)
        for (int i = 0; i < 165; i++) {
            const int32_t q1 = 1000 + 30 * j + 48 * i, q2 = -77 - 18 * j + 40 * i, q3 = 5 + 24 * j - 24 * i, q4 = 123456 - 12 * j + 32 * i;
            const int v = std::min(std::abs((W(q1) + W(q2) + W(q3) + W(q4)) >> 2), 127);
            ASSERT_EQ(plasmaBuffer[j * 165 + i], v) << i << "," << j;
        }
    int shown = 0, black = 0;
    for (int y = 0; y < 195; ++y)
        for (int x = 0; x < 320; ++x) {
            const int s = plasmaBuffer[(y + 4) * 165 + x / 2 + 5];
            const int row = std::clamp(40 + s - 128, 0, 127);
            ASSERT_EQ(visibleScreen[y * 320 + x], darkTable[row * 256 + closingPicture[y * 320 + x]]) << x << "," << y;
            shown += row == 0, black += row == 127;
        }
    EXPECT_GT(shown, 0);
    EXPECT_EQ(black, 0);  // s + 40 never reaches 255
}

// A frame that took three frames to draw advances the phases and the level
// three steps at once; a frame that took none advances nothing.
TEST_F(ClosingScene, ElapsedFramesAdvanceTime) {
    struct Case {
        void (*start)();
        int32_t level, step;
    };
    for (const Case& c : {Case{closingRevealStart, 256, -1}, Case{closingVanishStart, -148, 2}}) {
        c.start();
        std::memset(plasmaPhase, 0, sizeof plasmaPhase);
        sceneFrames.store(3);
        closingSceneRender();
        EXPECT_EQ(sceneFrames.load(), 0u);
        EXPECT_EQ(plasmaPhase[0], 36);
        EXPECT_EQ(plasmaPhase[1], -18);
        EXPECT_EQ(plasmaPhase[2], -36);
        EXPECT_EQ(plasmaPhase[3], 54);
        EXPECT_EQ(closingLevel, c.level + 3 * c.step);
        closingSceneRender();
        EXPECT_EQ(closingLevel, c.level + 3 * c.step);
    }
}

// The letterbox rows stay black through the whole emergence and dissolve,
// and the card is fully shown between them: emerging ends at the card
// itself, vanishing at black.
TEST_F(ClosingScene, LetterboxStaysBlackThroughTheDissolve) {
    closingRevealStart();
    for (int frame = 0; frame < 400; ++frame) {
        sceneFrames.store(1);
        closingSceneRender();
        ASSERT_TRUE(allZero(visibleScreen, 15 * 320)) << frame;
        ASSERT_TRUE(allZero(visibleScreen + 185 * 320, 15 * 320)) << frame;
    }
    for (int i = 15 * 320; i < 185 * 320; ++i) ASSERT_EQ(visibleScreen[i], darkTable[closingPicture[i]]) << i;
    closingVanishStart();
    for (int frame = 0; frame < 220; ++frame) {
        sceneFrames.store(1);
        closingSceneRender();
        ASSERT_TRUE(allZero(visibleScreen, 15 * 320)) << frame;
        ASSERT_TRUE(allZero(visibleScreen + 185 * 320, 15 * 320)) << frame;
    }
    EXPECT_TRUE(allZero(visibleScreen, screenSize));
}

}  // namespace
