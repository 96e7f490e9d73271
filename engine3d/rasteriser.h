// The triangle rasteriser: one screen-space triangle, textured and shaded and
// sometimes fogged, scan-converted into the ScreenBuffer with linear
// (screen-space) interpolation. Each pixel is
//     fogTable[fog][shadeTable[intensity][texturePage[v][u]]]
// with the fog lookup left out for unfogged triangles. The rasteriser clips
// to the 320x200 screen itself: whatever the triangle, it writes only pixels
// of rows 0..199, columns 0..319.
#pragma once
#include <cstdint>

constexpr int textureSize = 256;           // the TexturePage is 256x256 texels; u and v wrap
constexpr int shadeRows = 128;             // ShadeTable and FogTable: 128 rows of 256 entries
constexpr int32_t fogRowThreshold = 32768; // a fog value from which a triangle counts as fogged

// 64 KiB of zeros: what the three table pointers show until the start-up
// steps and the scenes install their own, so that drawing is always safe.
extern uint8_t placeholderTable[65536];

// The tables the rasteriser reads. Each thread has its own: the main
// thread's are the show's, which the scenes set; a frame worker sets its own
// to those of the frame it draws (engine3d/pipeline.h).
extern thread_local constinit uint8_t* texturePage;  // byte (v, u) at v*256 + u; scenes set it
extern thread_local constinit uint8_t* shadeTable;   // row r, colour c: c shown at intensity level r (rows 0..126)
extern thread_local constinit uint8_t* fogTable;     // row r, colour c: c under fog level r (rows 0..127)

struct ScreenVertex {
    int32_t x, y;       // 16.16 pixels, y downward
    uint16_t u, v;      // texels
    int32_t intensity;  // 16.16: the integer part is the ShadeTable row
    int32_t fog;        // 16.16: the integer part is the FogTable row
};

// One kept triangle, linked into its depth bucket.
struct ScreenTriangle {
    ScreenTriangle* next;
    ScreenVertex vertex[3];  // in face order
};

void drawTriangle(const ScreenTriangle& triangle);
// The same triangle's rows rowLow .. rowHigh - 1 only (0 <= rowLow <= rowHigh
// <= 200): the pixels drawTriangle writes in those rows, and no others. Bands
// drawn this way, in any order or side by side, make the same picture.
void drawTriangleRows(const ScreenTriangle& triangle, int rowLow, int rowHigh);
