#include <gtest/gtest.h>

#include <set>

#include "precalculated.h"
#include "scenes/backdrop.h"
#include "text/bumped_picture.h"

TEST(ReliefMap, FirstRowAndLastColumnPointAtTheUnshiftedPosition) {
    precalculateOnce();
    ASSERT_NE(reliefMap, nullptr);
    for (int x = 0; x < 320; ++x) EXPECT_EQ(reliefMap[x], x) << x;
    for (int y = 0; y < 200; ++y) EXPECT_EQ(reliefMap[y * 320 + 319], y * 600 + 319) << y;
    // Elsewhere the slope shifts it; x = 0 takes its left neighbour from the row above.
    const uint8_t* b = backdropImage;
    for (int y = 1; y < 199; y += 13)
        for (int x = 0; x < 319; x += 11) {
            const int i = y * 320 + x;
            const int d = 8 * (b[i - 320] - b[i + 320]) * 600 + 8 * (b[i - 1] - b[i + 1]);
            ASSERT_EQ(reliefMap[i], y * 600 + x + d) << x << "," << y;
        }
}

TEST(BumpedPicture, LightsRows2To197AndLeavesTheOthersDark) {
    precalculateOnce();
    ASSERT_NE(BumpedPicture, nullptr);
    for (int row : {0, 1, 198, 199})
        for (int x = 0; x < 320; ++x) ASSERT_EQ(BumpedPicture[row * 320 + x], 0) << row;
    std::set<int> values;
    for (int y = 0; y < 196; ++y)
        for (int x = 0; x < 320; ++x) {
            const uint8_t v = BumpedPicture[(y + 2) * 320 + x];
            ASSERT_EQ(v, radialGlow600[reliefMap[y * 320 + x] + 84130]) << x << "," << y;
            values.insert(v);
        }
    EXPECT_GT(values.size(), 40u) << "a lit relief, not a flat picture";
    // The light's bright centre falls near column 170, row 162.
    EXPECT_GT(BumpedPicture[162 * 320 + 170], 50);
}
