#include "text/closing_scene.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "assets/art.h"
#include "scenes/backdrop.h"
#include "shell/frame_timer.h"
#include "shell/memory.h"
#include "shell/screen.h"
#include "text/card_elements.h"
#include "text/closing_tables.h"
#include "text/font.h"
#include "text/stamp_ring.h"
#include "timeline/fader.h"
#include "timeline/show_loop.h"

uint8_t* closingPicture = nullptr;
int32_t plasmaPhase[4] = {0, 0, 0, 0};
int32_t closingLevel = 0;
int32_t closingLevelStep = 0;
uint8_t levelRamp[256];

namespace {
constexpr int width = 320;
constexpr int dissolvedRows = 195;  // rows 195..199 are never written: they stay 0

// The lens ring: nine rings of radius 0, 7, ..., 56, inner first, squashed by
// 216/256, 512 stamps a turn; the outermost ring is painted in amber.
constexpr int lensCentreX = 141, lensCentreY = 103;
constexpr int lensRings = 9, lensRingSpacing = 7, lensFactor = 216, lensStep = 8;
constexpr int outermostRing = (lensRings - 1) * lensRingSpacing;
constexpr int panelLeft = 196;  // the reflected backdrop's panel: x 196..319

// Plasma wave sample: phases are byte offsets into the 512-entry table.
inline int32_t wave(int32_t phase) { return plasmaWave[(phase >> 2) & (plasmaWaveSize - 1)]; }

void drawPlasma() {
    fillPlasmaWave();
    int32_t p[4];
    std::memcpy(p, plasmaPhase, sizeof p);
    for (int j = 0; j < plasmaRows; ++j) {
        int32_t q1 = p[0], q2 = p[1], q3 = p[2], q4 = p[3];
        uint8_t* row = plasmaBuffer + j * plasmaColumns;
        for (int i = 0; i < plasmaColumns; ++i) {
            const int32_t v = (wave(q1) + wave(q2) + wave(q3) + wave(q4)) >> 2;  // arithmetic shift
            row[i] = uint8_t(std::min(std::abs(v), 127));
            q1 += 48, q2 += 40, q3 -= 24, q4 += 32;
        }
        p[0] += 30, p[1] -= 18, p[2] += 24, p[3] -= 12;
    }
    // The row walk above worked on a copy: plasmaPhase moves only with time.
}

void dissolve() {
    for (int s = 0; s < 256; ++s) levelRamp[s] = uint8_t(std::clamp(closingLevel + s - 128, 0, 127));
    for (int y = 0; y < dissolvedRows; ++y) {
        const uint8_t* plasma = plasmaBuffer + (y + 4) * plasmaColumns + 5;
        const uint8_t* card = closingPicture + y * width;
        uint8_t* screen = visibleScreen + y * width;
        for (int k = 0; k < width / 2; ++k) {  // one plasma sample for each pair of pixels
            const uint8_t* dark = darkTable + levelRamp[plasma[k]] * 256;
            screen[2 * k] = dark[card[2 * k]];
            screen[2 * k + 1] = dark[card[2 * k + 1]];
        }
    }
}

void startClosingRenderer(int32_t level, int32_t step) {
    closingLevel = level;
    closingLevelStep = step;
    setSceneRenderer(closingSceneRender);
    sceneFrames.store(0);
}

}  // namespace

void composeClosingPicture() {
    clearScreens();
    blankPalette();
    fadeEntryCount = 256;
    setScenePalette(closingPalette);
    setSceneRenderer(nullptr);
    uint8_t* screen = visibleScreen;

    fillBox(screen, 0, 0, 319, 199, 241);                            // the dusk ground
    copyWindow(backdropImage, 30, 153, 199, 0, screen, panelLeft, 0);  // the backdrop, upside down
    // The lens: the backdrop seen through it, shifted 40 pixels right and
    // down; the outermost ring amber, and over the panel the ring's own gold.
    for (int r = 0; r <= outermostRing; r += lensRingSpacing)
        stampRing(lensCentreX, lensCentreY, r, lensFactor, lensStep, Stamp{lensStamp9, 9}, screen,
                  [r](uint8_t, int x, int y) {
                      uint8_t v = backdropImage[(y - 40) * width + (x - 40)];
                      if (r == outermostRing) v = 248;
                      if (x >= panelLeft) v = 240;
                      return v;
                  });
    letterSpacing = 14;
    drawText("all", screen, 38, 133, 242);
    letterSpacing = 22;
    drawText("beauty", screen, 14, 144, 46);
    fillBox(screen, 32, 140, 125, 140, 246);  // a rule between "all" and "beauty", broken at column 126
    fillBox(screen, 127, 140, 127, 140, 246);
    fillBox(screen, 57, 35, 195, 44, 244);
    letterSpacing = 16;
    drawText("destroy", screen, 60, 36, 245);
    rowStretch = 1;
    drawMaskImageStretched(110, 174, cornerLogo, screen, 47);
    drawMaskImageStretched(120, 167, closingCaption, screen, 48);
    fillBox(screen, 0, 0, 319, 14, 0);  // the letterbox
    fillBox(screen, 0, 185, 319, 199, 0);

    // The card is made once in the show; composing it again reuses its block.
    if (!closingPicture) closingPicture = static_cast<uint8_t*>(allocMemory(screenSize, "the closing card"));
    std::memcpy(closingPicture, screen, screenSize);
    clearScreens();
    fadeLevel = 256;  // the unchanged palette is written on the next frame
    fadeEndpointDone = 0;
}

void closingRevealStart() { startClosingRenderer(256, -1); }

void closingVanishStart() { startClosingRenderer(-148, +2); }

void closingSceneRender() {
    // Plasma and picture are drawn whole every frame from the phases and the
    // level: a frame nobody sees is left out, and only time moves on.
    if (!framesUnseen) {
        drawPlasma();
        dissolve();
    }
    const uint32_t frames = takeSceneFrames();
    for (uint32_t n = 0; n < frames; ++n) {
        plasmaPhase[0] += 12, plasmaPhase[1] -= 6, plasmaPhase[2] -= 12, plasmaPhase[3] += 18;
        closingLevel += closingLevelStep;
    }
}
