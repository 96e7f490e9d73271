#include "shell/mask_image.h"

#include "platform/vga.h"

int blitStride = 320;
int turnStretch = 1;
uint32_t imageColourCount = 0;

namespace {
inline void plot(uint8_t* target, int x, int y, uint8_t colour) {
    if (x >= 0 && x < screenWidthPixels && x < blitStride && y >= 0 && y < screenHeightPixels)
        target[y * blitStride + x] = colour;
}
}

void drawMaskImageIn(int x, int y, const MaskImage* image, uint8_t* target, uint8_t colour) {
    const int w = maskImageWidth(image), h = maskImageHeight(image);
    const uint8_t* mask = maskImagePixels(image);
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c)
            if (mask[r * w + c]) plot(target, x + c, y + r, colour);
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
