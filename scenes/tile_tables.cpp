#include "scenes/tile_tables.h"

#include <algorithm>
#include <cstring>

#include "assets/art.h"
#include "engine3d/rasteriser.h"
#include "shell/colour_cache.h"
#include "shell/memory.h"
#include "shell/progress.h"

uint8_t* tileTexture = nullptr;
uint8_t* tileTextureAlt = nullptr;
uint8_t* greyFogTable = nullptr;
uint8_t* blackFogTable = nullptr;

namespace {
constexpr int enlargedSize = 2 * tileSize;                // 128
constexpr int tableBytes = shadeRows * 256;               // 32 KiB
constexpr size_t block64K = 65536;

uint8_t* scratchImage = nullptr;  // 128x128: one enlargement at a time

// The per-component mean, (a + b) div 2, of two palette colours.
void meanColour(const uint8_t* palette, uint8_t a, uint8_t b, uint8_t rgb[3]) {
    for (int k = 0; k < 3; ++k) rgb[k] = static_cast<uint8_t>((palette[a * 3 + k] + palette[b * 3 + k]) / 2);
}

// A 128x128 enlargement repeated twice across and twice down.
void tileTwoByTwo(const uint8_t* enlarged, uint8_t* texture) {
    for (int row = 0; row < enlargedSize; ++row) {
        std::memcpy(texture + row * textureSize, enlarged + row * enlargedSize, enlargedSize);
        std::memcpy(texture + row * textureSize + enlargedSize, enlarged + row * enlargedSize, enlargedSize);
    }
    std::memcpy(texture + enlargedSize * textureSize, texture, enlargedSize * textureSize);
}

// upscale2x of `tile` into the scratch image, its cache entries temporary.
void enlargeTile(const uint8_t* tile) {
    const HighPoolScope temporary;
    upscale2x(tile, tileSize, tileSize, tilePalette, scratchImage);
}
}

void upscale2x(const uint8_t* source, int width, int height, const uint8_t* palette, uint8_t* target) {
    resetColourCache();
    uint8_t colours[768];  // a private copy: all 256 entries are searched
    std::memcpy(colours, palette, sizeof colours);
    const int outWidth = 2 * width, pixels = width * height;
    if (pixels <= 0) return;
    uint8_t rgb[3];

    // Even rows: the pixel itself, then the mean with its right-hand neighbour
    // in the row-major array (a row's last pixel meets the next row's first).
    for (int i = 0; i < pixels; ++i) {
        // Departure: the last pixel's neighbour would lie past the image; it is
        // the first pixel, as if the array wrapped round, which stays in range.
        const uint8_t here = source[i], right = source[(i + 1) % pixels];
        uint8_t* out = target + (i / width) * 2 * outWidth + (i % width) * 2;
        meanColour(colours, here, right, rgb);
        out[0] = here;
        out[1] = nearestColour(rgb, colours, 256);
    }
    // Odd rows between two even rows: the mean of the pixels above and below.
    for (int y = 0; y + 1 < height; ++y) {
        const uint8_t* above = target + 2 * y * outWidth;
        const uint8_t* below = above + 2 * outWidth;
        uint8_t* out = target + (2 * y + 1) * outWidth;
        for (int x = 0; x < outWidth; ++x) {
            meanColour(colours, above[x], below[x], rgb);
            out[x] = nearestColour(rgb, colours, 256);
        }
    }
    // The last row repeats the one above it.
    std::memcpy(target + (2 * height - 1) * outWidth, target + (2 * height - 2) * outWidth, outWidth);
}

void allocShadeTable() {
    shadeTable = static_cast<uint8_t*>(alignTo64K(allocMemory(tableBytes + block64K, "the ShadeTable")));
}

void buildTileTextures() {
    // 256 KiB whose start moves up to a 64 KiB boundary: the first and the
    // third of the four blocks after it are the two textures.
    auto* textures = static_cast<uint8_t*>(alignTo64K(allocMemory(4 * block64K, "the tile textures")));
    tileTexture = textures;
    tileTextureAlt = textures + 2 * block64K;
    scratchImage = static_cast<uint8_t*>(allocMemory(enlargedSize * enlargedSize, "the enlarged tile"));

    enlargeTile(tileImage);
    tileTwoByTwo(scratchImage, tileTexture);

    uint8_t shifted[tileSize * tileSize];  // the embedded tile itself stays as it is
    for (int i = 0; i < tileSize * tileSize; ++i) shifted[i] = static_cast<uint8_t>(tileImage[i] + tileAltOffset);
    enlargeTile(shifted);
    tileTwoByTwo(scratchImage, tileTextureAlt);
    resetColourCache();
}

void buildShadeTable() {
    const HighPoolScope temporary;  // the search's cache entries
    resetColourCache();
    uint8_t rgb[3];
    // Rows 0..63 darken: level L shows L/64 of each colour; row 0 is black.
    for (int level = 0; level < 64; ++level) {
        for (int c = 0; c < 256; ++c) {
            for (int k = 0; k < 3; ++k) rgb[k] = static_cast<uint8_t>((tilePalette[c * 3 + k] * 4 * level) / 256);
            shadeTable[level * 256 + c] = nearestColour(rgb, palette3D, tableColourCount);
        }
    }
    printProgressMark();
    // Rows 64..127 lighten: each component raised by (63 * 4L) div 256, up to 63;
    // row 64 is each colour itself, row 127 adds 62.
    for (int level = 0; level < 64; ++level) {
        const int lift = (63 * 4 * level) / 256;
        for (int c = 0; c < 256; ++c) {
            for (int k = 0; k < 3; ++k) rgb[k] = static_cast<uint8_t>(std::min(tilePalette[c * 3 + k] + lift, 63));
            shadeTable[(64 + level) * 256 + c] = nearestColour(rgb, palette3D, tableColourCount);
        }
    }
    printProgressMark();
}

uint8_t* buildFogTable(uint8_t red, uint8_t green, uint8_t blue) {
    // 96 KiB whose start moves up to a 64 KiB boundary; kept to the end.
    auto* table = static_cast<uint8_t*>(alignTo64K(allocHighMemory(tableBytes + block64K, "a FogTable")));
    const HighPoolScope temporary;  // the search's cache entries
    resetColourCache();
    const uint8_t fog[3] = {red, green, blue};
    uint8_t rgb[3];
    for (int row = 0; row < shadeRows; ++row) {
        const int b = 2 * row + 1, a = 255 - b;  // fog weight 1..255 of 256, colour weight the rest
        for (int c = 0; c < 256; ++c) {
            for (int k = 0; k < 3; ++k) rgb[k] = static_cast<uint8_t>((palette3D[c * 3 + k] * a + fog[k] * b) / 256);
            table[row * 256 + c] = nearestColour(rgb, palette3D, tableColourCount);
        }
    }
    return table;
}
