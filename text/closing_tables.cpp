#include "text/closing_tables.h"

#include "assets/art.h"
#include "engine3d/math.h"
#include "shell/colour_cache.h"
#include "shell/memory.h"

uint8_t* plasmaBuffer = nullptr;
int32_t plasmaWave[plasmaWaveSize];
uint8_t* darkTable = nullptr;

namespace {
constexpr int darkRows = 128;
constexpr size_t block64K = 65536;
}

void fillPlasmaWave() {
    for (int k = 0; k < plasmaWaveSize; ++k) plasmaWave[k] = mulSin(128, 8 * k);
}

void buildClosingTables() {
    plasmaBuffer = static_cast<uint8_t*>(allocMemory(plasmaColumns * plasmaRows, "the plasma buffer"));
    // 96 KiB whose start moves up to a 64 KiB boundary.
    darkTable = static_cast<uint8_t*>(alignTo64K(allocHighMemory(darkRows * 256 + block64K, "the dark table")));
    fillPlasmaWave();

    const HighPoolScope temporary;  // the search's cache entries
    resetColourCache();
    uint8_t rgb[3];
    for (int r = 0; r < darkRows; ++r) {
        const int g = 254 - 2 * r;  // of 256
        for (int c = 0; c < 256; ++c) {
            for (int k = 0; k < 3; ++k) rgb[k] = static_cast<uint8_t>((closingPalette[c * 3 + k] * g) >> 8);
            darkTable[r * 256 + c] = nearestColour(rgb, closingPalette, 256);
        }
    }
}
