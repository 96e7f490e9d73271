// MaskImages: one-colour pictures (logos, captions, slides) stored as an 8-byte
// header and then one mask byte a pixel.
//
//   offset 0  u16 width, little-endian
//          2  u16 height
//          4  u8 red, green, blue (0..63): the image's colour
//          7  u8 colourIndex: the palette entry it is drawn with (set by allocImageColour)
//          8  width*height mask bytes, row-major; 0 = transparent
//
// The drawers clip to the 320x200 target: a part outside is skipped (the
// show's images all fit).
#pragma once
#include <cstdint>

using MaskImage = uint8_t;  // the first byte of the header; the image is writable

constexpr int maskImageHeader = 8;

inline int maskImageWidth(const MaskImage* image) { return image[0] | image[1] << 8; }
inline int maskImageHeight(const MaskImage* image) { return image[2] | image[3] << 8; }
inline const uint8_t* maskImagePixels(const MaskImage* image) { return image + maskImageHeader; }

extern int blitStride;       // target row length, 320
extern int turnStretch;      // target rows per source column when turned; 1 (the picture scene sets 2)
extern uint32_t imageColourCount;  // palette entries handed out since resetImageColours

void drawMaskImage(int x, int y, const MaskImage* image, uint8_t* target);
void drawMaskImageIn(int x, int y, const MaskImage* image, uint8_t* target, uint8_t colour);
// Turned a quarter turn clockwise: the top row becomes the right-hand column,
// and each source column becomes turnStretch target rows.
void drawMaskImageTurned(int x, int y, const MaskImage* image, uint8_t* target, uint8_t colour);
// The next entry from 240 up gets the image's colour; the image remembers it.
void allocImageColour(MaskImage* image, uint8_t* palette);
void resetImageColours();
