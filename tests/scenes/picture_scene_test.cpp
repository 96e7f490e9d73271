// The picture scene: the first frame's uncoloured image, the slide changes,
// the composition's order, the inset window and the letterbox.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "precalculated.h"
#include "scenes/backdrop.h"
#include "scenes/picture_scene.h"
#include "shell/mask_image.h"
#include "shell/screen.h"
#include "timeline/fader.h"

namespace {

bool maskAt(const MaskImage* image, int c, int r) { return maskImagePixels(image)[r * maskImageWidth(image) + c] != 0; }

// The composition of one slide, element by element, for comparison: rows
// 10..189 of the frame.
std::vector<uint8_t> expectedFrame(const PictureSlide& s, uint8_t imageColour) {
    std::vector<uint8_t> f(BumpedPicture, BumpedPicture + screenSize);
    const int w = maskImageWidth(s.image), h = maskImageHeight(s.image);
    auto put = [&](int x, int y, uint8_t v) { f.at(y * 320 + x) = v; };
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c)
            if (maskAt(s.image, c, r)) put(s.x + 10 + c, s.y - 20 + r, 64), put(s.x - 10 + c, s.y - 10 + r, 64);
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c)
            if (maskAt(s.image, c, r)) put(s.x - 5 + h - 1 - r, s.y - 6 + 2 * c, 64), put(s.x - 5 + h - 1 - r, s.y - 6 + 2 * c + 1, 64);
    for (int r = 0; r < insetHeight; ++r)
        for (int c = 0; c < insetWidth; ++c) f[s.screenWindow + r * 320 + c] = uint8_t(backdropImage[s.backdropWindow + r * 320 + c] + 65);
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c)
            if (maskAt(s.image, c, r)) put(s.x + c, s.y + r, imageColour);
    return f;
}

class PictureScene : public ::testing::Test {
protected:
    static void SetUpTestSuite() { precalculateOnce(); }
    void SetUp() override {
        nextPictureSlideIndex = 0;
        for (PictureSlide& s : pictureSlides) s.image[7] = 0;  // as at program load
    }
};

// Between pictureSceneStart and the first nextPictureSlide the image has no
// palette entry yet: it is drawn with colour index 0. Then each selection
// gives it entry 240, holding its own colour, and hands its palette over.
TEST_F(PictureScene, DrawsEachSlideAsItIsSelected) {
    pictureSceneStart();
    EXPECT_EQ(0, std::memcmp(fadePalette, pictureSlides[0].palette, 768));
    EXPECT_EQ(fadeEntryCount, 256u);
    pictureSceneRender();
    std::vector<uint8_t> first = expectedFrame(pictureSlides[0], 0);
    for (int y = 10; y < 190; ++y)
        for (int x = 0; x < 320; ++x) ASSERT_EQ(visibleScreen[y * 320 + x], first[y * 320 + x]) << "first frame " << x << "," << y;
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        nextPictureSlide();
        const PictureSlide& s = pictureSlides[k];
        EXPECT_EQ(currentPictureSlide, &s);
        EXPECT_EQ(s.image[7], 240);
        EXPECT_EQ(0, std::memcmp(s.palette + 3 * 240, s.image + 4, 3));
        EXPECT_EQ(0, std::memcmp(fadePalette, s.palette, 768));
        pictureSceneRender();
        std::vector<uint8_t> f = expectedFrame(s, 240);
        for (int y = 10; y < 190; ++y)
            for (int x = 0; x < 320; ++x) ASSERT_EQ(visibleScreen[y * 320 + x], f[y * 320 + x]) << x << "," << y;
    }
    EXPECT_EQ(turnStretch, 2);
}

// Every element of every slide, the echo included, lies inside rows 10..189:
// the frame's other rows keep the bump-lit picture, and the screen's letterbox
// rows are never written (so BumpedPicture's unlit rows 0, 1, 198, 199 never
// show).
TEST_F(PictureScene, NothingLeavesRowsTenTo189) {
    pictureSceneStart();
    std::memset(visibleScreen, 0xAB, 10 * 320);
    std::memset(visibleScreen + 190 * 320, 0xCD, 10 * 320);
    for (int k = 0; k < 3; ++k) {
        nextPictureSlide();
        pictureSceneRender();
        for (int i = 0; i < 10 * 320; ++i) {
            ASSERT_EQ(screenBuffer[i], BumpedPicture[i]) << k;
            ASSERT_EQ(screenBuffer[190 * 320 + i], BumpedPicture[190 * 320 + i]) << k;
            ASSERT_EQ(visibleScreen[i], 0xAB);
            ASSERT_EQ(visibleScreen[190 * 320 + i], 0xCD);
        }
    }
}

// The inset window shows backdropImage (1..45) through entries 66..110 only.
TEST_F(PictureScene, InsetWindowUsesEntries66To110) {
    pictureSceneStart();
    for (int k = 0; k < 3; ++k) {
        nextPictureSlide();
        pictureSceneRender();
        const PictureSlide& s = pictureSlides[k];
        const int w = maskImageWidth(s.image), h = maskImageHeight(s.image);
        for (int r = 0; r < insetHeight; ++r)
            for (int c = 0; c < insetWidth; ++c) {
                const int x = s.screenWindow % 320 + c, y = s.screenWindow / 320 + r;
                const bool underImage = x >= s.x && x < s.x + w && y >= s.y && y < s.y + h && maskAt(s.image, x - s.x, y - s.y);
                if (underImage || y < 10 || y > 189) continue;
                ASSERT_GE(visibleScreen[y * 320 + x], 66) << k << ": " << x << "," << y;
                ASSERT_LE(visibleScreen[y * 320 + x], 110) << k << ": " << x << "," << y;
            }
    }
}

// The script selects three slides; a fourth selection stays on the last one
// rather than reading past the table.
TEST_F(PictureScene, AFourthSelectionKeepsTheLastSlide) {
    pictureSceneStart();
    for (int k = 0; k < 4; ++k) nextPictureSlide();
    EXPECT_EQ(currentPictureSlide, &pictureSlides[2]);
    EXPECT_EQ(pictureSlides[2].image[7], 240);
    pictureSceneRender();
}

}  // namespace
