// The show's pictures, palettes and font, made by tools/art at build time and
// embedded read-only. Every array carries one spare zero byte after its data;
// the Size constants give the data's own length.
//
// Palettes: 256 entries of red, green, blue, each 0..63 (768 bytes).
// MaskImages: 8-byte header (u16 width, u16 height, red, green, blue,
// colourIndex 0) and then one mask byte a pixel, 1 = drawn. They are const here:
// a scene copies one to writable memory before allocImageColour writes into it.
#pragma once

// The font's 40 cells, in order; the last one, the space, is blank.
inline constexpr char fontCharset[] = "abcdefghijklmnopqrstuvwxyz0123456789.,- ";

#define MORVIK_EMBEDDED(symbol)            \
    extern const unsigned char symbol[];   \
    extern const unsigned long symbol##Size

// 3D scenes.
MORVIK_EMBEDDED(tileImage);    // 64x64 tilePalette indices 1..15, 1 the highlight; repeats seamlessly
MORVIK_EMBEDDED(tilePalette);  // ramps at 0..15 (stone) and 16..31 (moss); entry 17 = entry 1
MORVIK_EMBEDDED(palette3D);    // 0..239 for the shade and fog tables; 240.. handed out at run time
MORVIK_EMBEDDED(cornerLogo);   // MaskImage 99x14, colour (26,24,22): the "morvik" wordmark

// Backdrop (1 bit a pixel, 40 bytes a row, most significant bit leftmost).
MORVIK_EMBEDDED(backdropBitmap);  // 320x200: a low sun in rings over rolling hills

// Picture slides: tall one-colour figures and the palettes they are shown with
// (0..63 bump-lit backdrop, 64 shadow, 65.. inset window, 240 the image).
MORVIK_EMBEDDED(slideImage0);    // MaskImage 50x132: a pilgrim with a staff
MORVIK_EMBEDDED(slideImage1);    // MaskImage 54x132: a tall leaf
MORVIK_EMBEDDED(slideImage2);    // MaskImage 50x118: a lighthouse casting its beam
MORVIK_EMBEDDED(slidePalette0);
MORVIK_EMBEDDED(slidePalette1);
MORVIK_EMBEDDED(slidePalette2);

// Title cards.
MORVIK_EMBEDDED(fontImage);      // 320x6 bytes, 0 or 255; cell i = columns 8i..8i+7
MORVIK_EMBEDDED(discStamp11);    // 11x11, 1 = set: centred runs 5,7,9,11,11,11,11,11,9,7,5
MORVIK_EMBEDDED(chapterEmblem);  // MaskImage 116x54: a winged sun
MORVIK_EMBEDDED(chapterPalette);
MORVIK_EMBEDDED(subtitlePalette);
MORVIK_EMBEDDED(originPalette);
MORVIK_EMBEDDED(partPalette);

// Closing card.
MORVIK_EMBEDDED(lensStamp9);      // 9x9, 1 = set: runs 5,7,9,9,9,7,5, rows 7 and 8 empty
MORVIK_EMBEDDED(closingCaption);  // MaskImage 118x12: "a morvik production"
MORVIK_EMBEDDED(closingPalette);  // entry 0 black

#undef MORVIK_EMBEDDED
