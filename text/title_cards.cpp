#include "text/title_cards.h"

#include <cstring>

#include "assets/art.h"
#include "scenes/backdrop.h"
#include "scenes/opening_scene.h"
#include "shell/screen.h"
#include "text/bumped_picture.h"
#include "text/card_elements.h"
#include "text/font.h"
#include "text/stamp_ring.h"
#include "timeline/fader.h"
#include "timeline/show_loop.h"

namespace {

// Ring of discs: vertical factor 209/256 squashes the circle into the
// perspective of the ground it lies on; angle step 16 gives 256 stamps a turn.
constexpr int ringFactor = 209;
constexpr int ringStep = 16;
const Stamp disc{discStamp11, 11};

// Common prologue: both screens cleared, the card's palette to the fader over
// all 256 entries, and no SceneRenderer while the card stands. Two cards also
// black out the DAC first, before their palette reaches the fader.
enum class Dac { keep, blank };
void beginCard(const uint8_t* palette, Dac dac = Dac::keep) {
    if (dac == Dac::blank) blankPalette();
    clearScreens();
    setScenePalette(palette);
    fadeEntryCount = 256;
    setSceneRenderer(nullptr);
}

void emptyRenderer() {}

}  // namespace

void showChapterTitle() {
    beginCard(chapterPalette);
    fadeSpeed = 1;
    uint8_t* screen = visibleScreen;
    fillBox(screen, 0, 0, 319, 199, 96);                            // the midnight frame
    copyWindow(backdropImage, 50, 269, 20, 189, screen, 50, 0);      // the night sky, values 1..45
    addToBox(screen, 206, 50, 269, 169, 48);                        // the dawn panel: entries 49..93
    fillBox(screen, 50, 170, 205, 199, 112);
    fillBox(screen, 206, 170, 269, 199, 128);
    letterSpacing = 10;
    drawText("1  morvik zero", screen, 180, 40, 97);
    drawText("2  dream", screen, 181, 60, 97);
    drawText("3  dawn", screen, 179, 80, 97);
    rowStretch = 2;  // the emblem's tall ghost, then the emblem itself
    drawMaskImageStretched(100, 60, chapterEmblem, screen, 98);
    rowStretch = 1;
    drawMaskImageStretched(100, 100, chapterEmblem, screen, 255);
}

void showSubtitleTitle() {
    beginCard(subtitlePalette);
    fadeSpeed = 1;
    uint8_t* screen = visibleScreen;
    fillBox(screen, 0, 0, 319, 199, 96);
    copyWindow(backdropImage, 50, 269, 20, 149, screen, 50, 0);
    // The discs lift the ground (96) and the sky (below 48) into their lit
    // ranges (144, 49..95) once: a pixel already lifted stays as it is.
    stampRing(170, 125, 40, ringFactor, ringStep, disc, screen,
              [](uint8_t v, int, int) { return uint8_t(v == 96 || v < 48 ? v + 48 : v); });
    // Faithful: the words use the letterSpacing the chapter card left (10).
    drawText("t h e", screen, 143, 150, 31);
    drawText("k  e  l  m  o  o  r", screen, 80, 170, 31);
}

void showOriginTitle() {
    // The card's palette is the embedded one with entry 239 made white.
    static uint8_t palette[768];
    std::memcpy(palette, originPalette, sizeof palette);
    palette[3 * 239 + 0] = palette[3 * 239 + 1] = palette[3 * 239 + 2] = 63;
    beginCard(palette, Dac::blank);
    uint8_t* screen = visibleScreen;
    // The opening flight's snapshot, upside down. (A card shown without the
    // flight having run, as in a test, has no snapshot and no reflection.)
    if (snapshotFrame) copyWindow(snapshotFrame, 60, 259, 199, 0, screen, 61, 0);
    fillBox(screen, 61, 0, 260, 49, 254);  // the gold band
    fillBox(screen, 206, 15, 260, 49, 241);
    letterSpacing = 11;
    drawText("morvik 0", screen, 65, 33, 0);
    turnedLineStep = 10;
    drawTextTurned("ori", screen, 199, 20, 242);
    drawTextTurned("gin", screen, 199, 53, 243);
    drawText("of", screen, 201, 84, 243);
    drawTextTurned("destination", screen, 222, 92, 243);  // its last letter ends on row 199
}

void showPartTitle() {
    beginCard(partPalette, Dac::blank);
    setSceneRenderer(emptyRenderer);  // the empty routine: the same as none
    uint8_t* screen = visibleScreen;
    copyWindow(backdropImage, 40, 239, 60, 99, screen, 67, 0, 80);    // backdrop values at entries 81..
    copyWindow(BumpedPicture, 50, 249, 196, 37, screen, 67, 40, 1);   // the relief, reflected, at 1..64
    // Gold discs above the water line (row 40), their reflection below it.
    stampRing(170, 35, 25, ringFactor, ringStep, disc, screen,
              [](uint8_t, int, int y) { return uint8_t(y < 40 ? 51 : 70); });
    // Faithful: the words use the letterSpacing the origin card left (11).
    drawText("morvik", screen, 60, 24, 240);
    drawText("o", screen, 60, 74, 240);
    drawText("part", screen, 60, 124, 240);
    drawText("2", screen, 60, 174, 240);
}
