#include "text/font.h"

#include "assets/art.h"
#include "platform/vga.h"

int32_t letterSpacing = 8;
int32_t turnedLineStep = 10;
int32_t rowStretch = 1;

namespace {
constexpr int targetWidth = screenWidthPixels;  // every target is a 320x200 screen
constexpr int targetHeight = screenHeightPixels;
constexpr int fontRowBytes = 320;  // fontImage: 320x6, cell i at columns 8i..8i+7

// Clipped to the target (the show's texts all fit).
inline void plot(uint8_t* target, int x, int y, uint8_t colour) {
    if (x >= 0 && x < targetWidth && y >= 0 && y < targetHeight) target[y * targetWidth + x] = colour;
}

inline bool fontPixel(int cell, int row, int column) {
    return fontImage[row * fontRowBytes + cell * glyphWidth + column] != 0;
}
}  // namespace

int glyphIndex(char c) {
    for (int i = 0; fontCharset[i] != 0; ++i)
        if (fontCharset[i] == c) return i;
    return -1;
}

void drawGlyph(char c, uint8_t* target, int x, int y, uint8_t colour) {
    const int cell = glyphIndex(c);
    if (cell < 0) return;
    for (int r = 0; r < glyphHeight; ++r)
        for (int col = 0; col < glyphWidth; ++col)
            if (fontPixel(cell, r, col)) plot(target, x + col, y + r, colour);
}

void drawText(const char* text, uint8_t* target, int x, int y, uint8_t colour) {
    for (; *text != 0; ++text, x += letterSpacing) drawGlyph(*text, target, x, y, colour);
}

void drawGlyphTurned(char c, uint8_t* target, int x, int y, uint8_t colour) {
    const int cell = glyphIndex(c);
    if (cell < 0) return;
    for (int r = 0; r < glyphHeight; ++r)
        for (int col = 0; col < glyphWidth; ++col)
            if (fontPixel(cell, r, col)) plot(target, x + (glyphHeight - 1 - r), y + col, colour);
}

void drawTextTurned(const char* text, uint8_t* target, int x, int y, uint8_t colour) {
    for (; *text != 0; ++text, y += turnedLineStep) drawGlyphTurned(*text, target, x, y, colour);
}

void drawMaskImageStretched(int x, int y, const MaskImage* image, uint8_t* target, uint8_t colour) {
    const int w = maskImageWidth(image), h = maskImageHeight(image);
    const uint8_t* mask = maskImagePixels(image);
    for (int r = 0; r < h; ++r)
        for (int k = 0; k < rowStretch; ++k)
            for (int c = 0; c < w; ++c)
                if (mask[r * w + c]) plot(target, x + c, y + r * rowStretch + k, colour);
}
