#include "scenes/picture_scene.h"

#include <cstring>
#include <vector>

#include "assets/art.h"
#include "scenes/backdrop.h"
#include "shell/screen.h"
#include "timeline/fader.h"
#include "timeline/show_loop.h"

namespace {
constexpr uint8_t shadowColour = 64;
constexpr uint8_t insetOffset = 65;  // backdropImage values 1..45 show through entries 66..110
constexpr int firstShownRow = 10, lastShownRow = 189;  // rows 0..9 and 190..199: the letterbox

// Writable copies of the embedded images and palettes: selecting a slide
// writes the image's colour into its palette and the entry into its image.
std::vector<uint8_t> slideImageCopy[pictureSlideCount] = {
    {slideImage0, slideImage0 + slideImage0Size},
    {slideImage1, slideImage1 + slideImage1Size},
    {slideImage2, slideImage2 + slideImage2Size},
};
uint8_t slidePaletteCopy[pictureSlideCount][768];
const bool palettesCopied = [] {
    std::memcpy(slidePaletteCopy[0], slidePalette0, 768);
    std::memcpy(slidePaletteCopy[1], slidePalette1, 768);
    std::memcpy(slidePaletteCopy[2], slidePalette2, 768);
    return true;
}();

constexpr int32_t at(int column, int row) { return row * screenWidthPixels + column; }
}  // namespace

//   image, x, y, backdrop window (column, row), screen window (column, row), palette
PictureSlide pictureSlides[pictureSlideCount] = {
    {slideImageCopy[0].data(), 160, 40, at(100, 100), at(200, 110), slidePaletteCopy[0]},  // 50x132 pilgrim
    {slideImageCopy[1].data(), 80, 50, at(100, 140), at(100, 10), slidePaletteCopy[1]},    // 54x132 leaf   
    {slideImageCopy[2].data(), 190, 55, at(140, 100), at(200, 30), slidePaletteCopy[2]},   // 50x118 lighthouse
};
PictureSlide* currentPictureSlide = &pictureSlides[0];
int nextPictureSlideIndex = 0;

void pictureSceneStart() {
    clearScreens();
    fadeEntryCount = 256;
    setSceneRenderer(pictureSceneRender);
    setScenePalette(pictureSlides[0].palette);
    currentPictureSlide = &pictureSlides[0];
}

void nextPictureSlide() {
    resetImageColours();
    // The script selects each of the three slides once; a fourth selection
    // would keep the last slide.
    const int index = nextPictureSlideIndex < pictureSlideCount ? nextPictureSlideIndex : pictureSlideCount - 1;
    currentPictureSlide = &pictureSlides[index];
    allocImageColour(currentPictureSlide->image, currentPictureSlide->palette);
    setScenePalette(currentPictureSlide->palette);
    ++nextPictureSlideIndex;
}

void pictureSceneRender() {
    turnStretch = 2;  // the echo: each image column two rows high
    // The frame and its rows of the VisibleScreen are drawn whole every time:
    // a frame nobody sees is left out.
    if (framesUnseen) return;
    const PictureSlide& s = *currentPictureSlide;
    uint8_t* frame = screenBuffer;
    std::memcpy(frame, BumpedPicture, screenSize);  // overwrites the whole frame: no clearing needed
    drawMaskImageIn(s.x + 10, s.y - 20, s.image, frame, shadowColour);
    drawMaskImageIn(s.x - 10, s.y - 10, s.image, frame, shadowColour);
    drawMaskImageTurned(s.x - 5, s.y - 6, s.image, frame, shadowColour);
    for (int r = 0; r < insetHeight; ++r) {
        const uint8_t* from = backdropImage + s.backdropWindow + r * screenWidthPixels;
        uint8_t* to = frame + s.screenWindow + r * screenWidthPixels;
        for (int c = 0; c < insetWidth; ++c) to[c] = uint8_t(from[c] + insetOffset);
    }
    drawMaskImage(s.x, s.y, s.image, frame);
    const int first = firstShownRow * screenWidthPixels;
    std::memcpy(visibleScreen + first, frame + first, (lastShownRow - firstShownRow + 1) * screenWidthPixels);
}
