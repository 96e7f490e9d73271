#include "shell/mask_image.h"

#include <cstring>

#include "platform/frame_pipeline.h"
#include "platform/vga.h"
#include "shell/screen.h"

int blitStride = 320;
int turnStretch = 1;
uint32_t imageColourCount = 0;

namespace {
inline void plot(uint8_t* target, int x, int y, uint8_t colour) {
    if (x >= 0 && x < screenWidthPixels && x < blitStride && y >= 0 && y < screenHeightPixels)
        target[y * blitStride + x] = colour;
}
}

namespace {
void drawMask(int x, int y, const MaskImage* image, uint8_t* target, uint8_t colour) {
    const int w = maskImageWidth(image), h = maskImageHeight(image);
    const uint8_t* mask = maskImagePixels(image);
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c)
            if (mask[r * w + c]) plot(target, x + c, y + r, colour);
}

// A logo over a frame in the frame pipeline (shell/screen.h), drawn by its
// worker. The images drawn so are not changed while frames are in flight
// (their colour is set in a scene's set-up, after settleScreens).
struct RecordedMask {
    int x, y;
    const MaskImage* image;
    uint8_t colour;
};
void maskStep(uint8_t* pixels, const uint8_t* data) {
    RecordedMask m;
    std::memcpy(&m, data, sizeof m);
    drawMask(m.x, m.y, m.image, pixels, m.colour);
}
}

void drawMaskImageIn(int x, int y, const MaskImage* image, uint8_t* target, uint8_t colour) {
    if (target == screenBuffer)
        if (FrameSlot* frame = screenBufferRecording()) {
            const RecordedMask m{x, y, image, colour};
            std::memcpy(frameSlotStep(frame, maskStep, sizeof m), &m, sizeof m);
            return;
        }
    drawMask(x, y, image, target, colour);
}

void drawMaskImage(int x, int y, const MaskImage* image, uint8_t* target) {
    drawMaskImageIn(x, y, image, target, image[7]);
}

void drawMaskImageTurned(int x, int y, const MaskImage* image, uint8_t* target, uint8_t colour) {
    const int w = maskImageWidth(image), h = maskImageHeight(image);
    const uint8_t* mask = maskImagePixels(image);
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c)
            if (mask[r * w + c])
                for (int k = 0; k < turnStretch; ++k) plot(target, x + (h - 1 - r), y + c * turnStretch + k, colour);
}

void allocImageColour(MaskImage* image, uint8_t* palette) {
    // Entries 240..255 belong to MaskImages.
    // A 17th image before resetImageColours reuses entry 255 instead of
    // writing past the palette.
    uint32_t slot = 240 + imageColourCount;
    if (slot > 255) slot = 255;
    ++imageColourCount;
    palette[slot * 3 + 0] = image[4];
    palette[slot * 3 + 1] = image[5];
    palette[slot * 3 + 2] = image[6];
    image[7] = static_cast<uint8_t>(slot);
}

void resetImageColours() { imageColourCount = 0; }
