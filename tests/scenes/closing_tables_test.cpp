#include <gtest/gtest.h>

#include "assets/art.h"
#include "precalculated.h"
#include "text/closing_tables.h"

TEST(ClosingTables, DarkTableFadesEveryColourToBlack) {
    precalculateOnce();
    ASSERT_NE(darkTable, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(darkTable) % 65536, 0u);
    for (int c = 0; c < 256; ++c) ASSERT_EQ(darkTable[127 * 256 + c], 0) << c;
    // Row r scales colour c by (254 - 2r) / 256.
    for (int r : {0, 40, 100})
        for (int c = 0; c < 256; c += 3) {
            uint8_t rgb[3];
            for (int k = 0; k < 3; ++k) rgb[k] = static_cast<uint8_t>((closingPalette[c * 3 + k] * (254 - 2 * r)) >> 8);
            ASSERT_EQ(darkTable[r * 256 + c], referenceNearest(rgb, closingPalette, 256)) << r << "," << c;
        }
}

TEST(ClosingTables, PlasmaWaveIsOneSinePeriod) {
    precalculateOnce();
    ASSERT_NE(plasmaBuffer, nullptr);
    EXPECT_EQ(plasmaWave[0], 0);
    EXPECT_EQ(plasmaWave[128], 128);  // a quarter turn
    EXPECT_EQ(plasmaWave[384], -128);
    for (int k = 0; k < plasmaWaveSize; ++k) ASSERT_LE(std::abs(plasmaWave[k]), 128);
}
