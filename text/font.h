// The bitmap font and text drawing: lower-case words in 8x6-pixel cells, in
// one palette colour, upright (left to right) or turned a quarter turn
// clockwise and stacked downwards; and one-colour MaskImages stretched
// vertically. Drawing is transparent: only set pixels are written.
//
// Positions are (x, y) in a 320x200 target of palette indices, 320 bytes a
// row (in the show, the VisibleScreen): the PC's target address is
// target + y*320 + x. Drawing is clipped to the target: a pixel that would
// fall outside it is skipped, never written past the buffer or wrapped onto
// the next row. The show's own placements all lie inside.
#pragma once
#include <cstdint>

#include "shell/mask_image.h"

// Settings that keep their values from one text (and one card) to the next
// until a scene sets them again; the cards rely on what the previous card left.
extern int32_t letterSpacing;   // target columns advanced after each upright character; 8 at load
extern int32_t turnedLineStep;  // target rows advanced after each turned character; 10 at load
extern int32_t rowStretch;      // target rows per image row in drawMaskImageStretched; 1 at load

constexpr int glyphWidth = 8;   // columns of a cell in fontImage
constexpr int glyphHeight = 6;  // rows of a cell

// The cell of `c` in fontCharset, or -1 for a character the font does not hold.
int glyphIndex(char c);

// One upright cell, 6 rows x 8 columns, its top-left at (x, y). A character
// outside fontCharset draws nothing.
void drawGlyph(char c, uint8_t* target, int x, int y, uint8_t colour);
// One upright glyph per character of the zero-terminated text, letterSpacing
// columns apart; every character advances, drawn or not.
void drawText(const char* text, uint8_t* target, int x, int y, uint8_t colour);
// One cell turned a quarter turn clockwise, 8 rows x 6 columns: cell column c
// goes to target row c, cell row r to target column 5 - r (the cell's bottom
// row becomes the leftmost column).
void drawGlyphTurned(char c, uint8_t* target, int x, int y, uint8_t colour);
// One turned glyph per character, turnedLineStep rows apart: the text reads
// from top to bottom, each letter lying on its side.
void drawTextTurned(const char* text, uint8_t* target, int x, int y, uint8_t colour);
// The image's top-left at (x, y); each image row drawn on rowStretch
// consecutive target rows, so it covers height*rowStretch rows.
void drawMaskImageStretched(int x, int y, const MaskImage* image, uint8_t* target, uint8_t colour);
