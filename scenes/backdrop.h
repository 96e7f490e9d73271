// The backdrop image and the radial glow: the 2D pictures behind the title
// cards, the picture slides and the closing card, built in the precalculation.
//
// backdropImage is 320x200 small values (1..45 for the embedded picture) that
// scenes show through palette ranges of their own, so the values act as
// brightness levels: the picture's shapes with a soft glow, over a blurred,
// twice-enlarged copy of its middle. radialGlow600 is a 600x600 round light,
// 63 in the middle falling linearly to 0 at 300 pixels.
#pragma once
#include <cstdint>

constexpr int radialGlowSide = 600;

extern uint8_t* backdropImage;   // 320x200, row-major
extern uint8_t* radialGlow600;   // 600x600, row-major, 0..63
// The bump-lit backdrop (text/bumped_picture builds it): 320x200 values
// 0..63; rows 2..197 hold the lit relief, rows 0, 1, 198 and 199 are 0 (no
// scene shows them). It is kept here, with the images it is made from, so
// that the picture scene can show it without reaching up to the titles.
extern uint8_t* BumpedPicture;

// Each bit, most significant first, becomes one byte: `value` if set, else 0.
void expandBits(const uint8_t* bits, int pixelCount, uint8_t value, uint8_t* target);
// 1-2-1 by 1-2-1 blur of rows 1..height-3 (a result of 0 becomes 1), with the
// neighbours taken in the row-major array; row 0 copies row 1, and the last
// two rows mirror the two above them.
void blur3x3(const uint8_t* source, uint8_t* target, int width, int height);
// The bits expanded to 31, blurred, with a one-pixel border of 0.
void softenBitmap(const uint8_t* bits, int width, int height, uint8_t* target);
// The 160x100 window at column 50, row 50 of a 320x200 image doubled to
// 320x200 by averaging.
void enlarge2x(const uint8_t* source, uint8_t* target);

// A side x side image (side even) of a round light, from the high pool.
uint8_t* buildRadialGlow(int side);
// backdropImage from the embedded backdropBitmap.
void buildBackdrop();
