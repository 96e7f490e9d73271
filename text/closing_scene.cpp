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

// Plasma: sample (i, j) is the sum of four waves whose phases (byte offsets
// into the 512-entry table, four bytes to an entry) move by a row step down
// the picture and a column step across it, over 4, clamped as |v| <= 127.
constexpr int waveCount = 4;
constexpr int32_t plasmaRowStep[waveCount] = {30, -18, 24, -12};        // bytes per row
constexpr int32_t plasmaColumnEntries[waveCount] = {12, 10, -6, 8};     // entries per column (48, 40, -24, 32 bytes)

// Each wave read along a row: its entries step by the wave's column stride,
// so a row visits one orbit of the table (the entries congruent to the first
// modulo gcd(stride, 512)) in a fixed order. The orbits laid out in that
// order, repeated for a row's length, make every row's samples of a wave one
// run of consecutive values, which the compiler sums 8 lanes at a time.
struct WaveOrbits {
    int residues = 1;                // gcd(stride, 512): the number of orbits
    int length = plasmaWaveSize;     // 512 / residues entries in each
    int16_t* run[plasmaWaveSize];    // per table entry: where its orbit's run continues from it
    int16_t values[plasmaWaveSize + 8 * plasmaColumns];  // the orbits, each followed by its repeat
};
// `values` holds up to 8 orbits' repeats: every column stride must be a
// non-zero multiple of at most 8 modulo the table's size.
constexpr bool orbitsFit() {
    for (int32_t entries : plasmaColumnEntries) {
        const int stride = entries & (plasmaWaveSize - 1);
        if (stride == 0 || (stride & -stride) > 8) return false;
    }
    return true;
}
static_assert(orbitsFit());
WaveOrbits orbits[waveCount];

void layOutOrbits() {
    for (int k = 0; k < waveCount; ++k) {
        WaveOrbits& o = orbits[k];
        const int stride = plasmaColumnEntries[k] & (plasmaWaveSize - 1);
        o.residues = stride & -stride;  // a power of two
        o.length = plasmaWaveSize / o.residues;
        int16_t* out = o.values;
        for (int r = 0; r < o.residues; ++r) {
            for (int m = 0; m < o.length + plasmaColumns; ++m) {
                const int entry = (r + stride * m) & (plasmaWaveSize - 1);
                if (m < o.length) o.run[entry] = out + m;
                out[m] = static_cast<int16_t>(plasmaWave[entry]);
            }
            out += o.length + plasmaColumns;
        }
    }
}

void drawPlasma() {
    fillPlasmaWave();
    layOutOrbits();
    for (int j = 0; j < plasmaRows; ++j) {
        // The row's first entry of each wave, bytes to entries with an arithmetic shift.
        const int16_t* w[waveCount];
        for (int k = 0; k < waveCount; ++k)
            w[k] = orbits[k].run[((plasmaPhase[k] + plasmaRowStep[k] * j) >> 2) & (plasmaWaveSize - 1)];
        uint8_t* row = plasmaBuffer + j * plasmaColumns;
        for (int i = 0; i < plasmaColumns; ++i) {
            const int v = (w[0][i] + w[1][i] + w[2][i] + w[3][i]) >> 2;  // arithmetic shift
            row[i] = uint8_t(std::min(std::abs(v), 127));
        }
    }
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
    takeSceneFrames();  // the scene counts its frames from here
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
