#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "engine3d/rasteriser.h"
#include "harness.h"

namespace {
constexpr int32_t px = 65536;  // one pixel in 16.16

struct Corner {
    double x, y;
    uint16_t u = 0, v = 0;
    double intensity = 0, fog = 0;  // table rows
};

ScreenTriangle triangle(const Corner& a, const Corner& b, const Corner& c) {
    ScreenTriangle t{};
    const Corner* corners[3] = {&a, &b, &c};
    for (int k = 0; k < 3; k++) {
        ScreenVertex& v = t.vertex[k];
        v.x = static_cast<int32_t>(corners[k]->x * px);
        v.y = static_cast<int32_t>(corners[k]->y * px);
        v.u = corners[k]->u;
        v.v = corners[k]->v;
        v.intensity = static_cast<int32_t>(corners[k]->intensity * px);
        v.fog = static_cast<int32_t>(corners[k]->fog * px);
    }
    return t;
}

// Draws into a fresh frame of zeros.
class Rasteriser : public testing::Test {
  protected:
    std::vector<uint8_t> frame = std::vector<uint8_t>(screenSize, 0);
    uint8_t* saved = nullptr;
    // Pixel = u (shade and fog leave the texel as it is), unless a test installs others.
    EngineTables tables{[](int, int u) { return static_cast<uint8_t>(u); },
                        [](int, int c) { return static_cast<uint8_t>(c); },
                        [](int, int c) { return static_cast<uint8_t>(c); }};
    void SetUp() override {
        saved = screenBuffer;
        screenBuffer = frame.data();
        tables.install();
    }
    void TearDown() override { screenBuffer = saved; }
    void draw(const ScreenTriangle& t, std::vector<uint8_t>& target) {
        screenBuffer = target.data();
        drawTriangle(t);
        screenBuffer = frame.data();
    }
    int rowCount(int y) const {
        int n = 0;
        for (int x = 0; x < 320; x++) n += frame[y * 320 + x] != 0;
        return n;
    }
    int pixelCount() const {
        int n = 0;
        for (uint8_t p : frame) n += p != 0;
        return n;
    }
};
}

TEST_F(Rasteriser, FillRuleGivesFiftyFivePixels) {
    // Texel 1 everywhere: every drawn pixel is 1.
    EngineTables ones([](int, int) { return uint8_t{1}; }, [](int, int c) { return static_cast<uint8_t>(c); },
                      [](int, int c) { return static_cast<uint8_t>(c); });
    ones.install();
    drawTriangle(triangle({10, 10}, {20, 10}, {10, 20}));
    for (int y = 10; y < 20; y++) {
        EXPECT_EQ(rowCount(y), 20 - y) << "row " << y;
        EXPECT_EQ(frame[y * 320 + 10], 1) << "row " << y;
    }
    EXPECT_EQ(pixelCount(), 55);
    // The same triangle in any vertex order.
    std::fill(frame.begin(), frame.end(), 0);
    drawTriangle(triangle({10, 20}, {20, 10}, {10, 10}));
    EXPECT_EQ(pixelCount(), 55);
    // The right edge's 1/16-pixel bias: an edge at 19.95 still covers pixel 19.
    std::fill(frame.begin(), frame.end(), 0);
    drawTriangle(triangle({10, 10}, {19.95, 10}, {10, 20}));
    EXPECT_EQ(rowCount(10), 10);
}

TEST_F(Rasteriser, DegenerateAndOffScreenTrianglesDrawNothing) {
    EngineTables ones([](int, int) { return uint8_t{1}; }, [](int, int c) { return static_cast<uint8_t>(c); },
                      [](int, int c) { return static_cast<uint8_t>(c); });
    ones.install();
    const struct { const char* what; Corner a, b, c; } cases[] = {
        {"vertices left and right of the screen, interior across it", {-50, 10}, {400, 100}, {-50, 190}},
        {"all right of x = 320", {320, 10}, {400, 100}, {330, 190}},
        {"all left of x = 0", {-0.01, 10}, {-100, 100}, {-30, 190}},
        {"all within one pixel row", {10, 10.1}, {100, 10.5}, {50, 10.9}},
        {"sliver within 600/65536 of the long edge", {10, 10}, {10 + 500.0 / px, 20}, {10, 30}},
        {"sliver on the other side", {10, 10}, {10 - 599.0 / px, 20}, {10, 30}},
        {"flat top of zero width", {10, 10}, {10, 10}, {20, 30}},
        {"above the screen", {10, -30}, {100, -0.01}, {50, -10}},
        {"below the screen", {10, 200}, {100, 250}, {50, 300}},
    };
    for (const auto& c : cases) {
        drawTriangle(triangle(c.a, c.b, c.c));
        EXPECT_EQ(pixelCount(), 0) << c.what;
    }
    // A thin sliver of one pixel's width is drawn.
    drawTriangle(triangle({10, 10}, {11, 20}, {10, 30}));
    EXPECT_GT(pixelCount(), 0);
}

TEST_F(Rasteriser, ClippedSpansContinueWhereTheScreenStarts) {
    // u, intensity and fog run across the triangle; the same triangle moved by
    // whole pixels onto the screen shows the same texels in the clipped part,
    // and intensity and fog rows within one (a clipped span advances them in
    // 16.16, a drawn one steps them in 8.8).
    EngineTables texels([](int, int u) { return static_cast<uint8_t>(u); },
                        [](int, int c) { return static_cast<uint8_t>(c); },
                        [](int, int c) { return static_cast<uint8_t>(c); });
    EngineTables rows([](int, int) { return uint8_t{0}; }, [](int r, int) { return static_cast<uint8_t>(r + 1); },
                      [](int, int c) { return static_cast<uint8_t>(c); });
    EngineTables fogRows([](int, int) { return uint8_t{0}; }, [](int, int c) { return static_cast<uint8_t>(c); },
                         [](int r, int) { return static_cast<uint8_t>(r + 1); });
    const struct { double dx, dy; } shifts[] = {{120, 0}, {0, 60}, {90, 45}};
    for (const auto& shift : shifts) {
        const double dx = shift.dx, dy = shift.dy;
        auto make = [&](double sx, double sy) {
            return triangle({-100.3 + sx, 10.2 - dy + sy, 0, 0, 3.5, 120.5}, {100.6 + sx, 30.7 - dy + sy, 200, 40, 90.25, 2},
                            {-60.1 + sx, 150.4 - dy + sy, 30, 100, 50, 70});
        };
        for (EngineTables* t : {&texels, &rows, &fogRows}) {
            t->install();
            std::fill(frame.begin(), frame.end(), 0);
            drawTriangle(make(0, 0));
            std::vector<uint8_t> moved(screenSize, 0);
            draw(make(dx, dy), moved);
            const int ox = static_cast<int>(dx), oy = static_cast<int>(dy);
            const int tolerance = t == &texels ? 0 : 1;
            int compared = 0;
            for (int y = 0; y + oy < 200; y++)
                for (int x = 0; x + ox < 320; x++) {
                    const int here = frame[y * 320 + x], there = moved[(y + oy) * 320 + x + ox];
                    ASSERT_EQ(here == 0, there == 0) << dx << "," << dy << " at " << x << "," << y;
                    ASSERT_LE(std::abs(here - there), tolerance) << dx << "," << dy << " at " << x << "," << y;
                    compared += here != 0;
                }
            EXPECT_GT(compared, 1000);
            EXPECT_NE(frame[40 * 320 + 0], 0);  // the clipped drawing reaches the screen's edge
        }
    }
}

TEST_F(Rasteriser, TextureCoordinatesWrapForward) {
    drawTriangle(triangle({10, 10, 250}, {20, 10, 260}, {10, 30, 250}));
    std::vector<int> row;
    for (int x = 10; x < 20; x++) row.push_back(frame[10 * 320 + x]);
    EXPECT_EQ(row.front(), 250);
    bool wrapped = false;
    for (size_t i = 1; i < row.size(); i++) {
        const int step = (row[i] - row[i - 1] + 256) % 256;
        EXPECT_LE(step, 1) << i;
        wrapped |= row[i] < row[i - 1];
    }
    EXPECT_TRUE(wrapped);
    EXPECT_LT(row.back(), 5);
}

TEST_F(Rasteriser, FogTableOnlyForFoggedTriangles) {
    // Fog rows show as 128 + row; unfogged pixels stay below 128.
    EngineTables fogged([](int, int) { return uint8_t{5}; }, [](int, int c) { return static_cast<uint8_t>(c); },
                        [](int r, int) { return static_cast<uint8_t>(128 + r); });
    fogged.install();
    const double justBelow = 32767.0 / px;
    drawTriangle(triangle({10, 10, 0, 0, 0, justBelow}, {100, 20, 0, 0, 0, justBelow}, {30, 90, 0, 0, 0, 0}));
    EXPECT_GT(pixelCount(), 0);
    for (uint8_t p : frame) EXPECT_TRUE(p == 0 || p == 5);
    std::fill(frame.begin(), frame.end(), 0);
    drawTriangle(triangle({10, 10, 0, 0, 0, 0}, {100, 20, 0, 0, 0, 0.5}, {30, 90, 0, 0, 0, 0}));
    int rowZero = 0;
    for (uint8_t p : frame) {
        EXPECT_TRUE(p == 0 || p >= 128);
        rowZero += p == 128;
    }
    EXPECT_GT(rowZero, 0);  // pixels at fog row 0 go through the table too
}

TEST_F(Rasteriser, IntensityAndFogRowsStayInTheTables) {
    // Vertices at rows 0 and 127.99 whose interpolation steps past the table
    // at span ends (to row -6 and to row 133): the rows used are clamped to
    // 0..127. The tables are exactly 128 rows long, so a sanitizer build also
    // catches any read past them.
    EngineTables rows([](int, int) { return uint8_t{0}; }, [](int r, int) { return static_cast<uint8_t>(r); },
                      [](int, int c) { return static_cast<uint8_t>(c); });
    rows.install();
    constexpr int32_t top = 127 * px + 65535;
    const int32_t cases[][3][3] = {
        {{11083578, 1573937, 0}, {10987394, 1939722, top}, {10747385, 7066744, 0}},
        {{15970238, 7126627, top}, {4425286, -243128, top}, {16818708, 7693926, 0}},
    };
    for (const auto& c : cases) {
        ScreenTriangle t{};
        for (int k = 0; k < 3; k++) {
            t.vertex[k].x = c[k][0];
            t.vertex[k].y = c[k][1];
            t.vertex[k].intensity = t.vertex[k].fog = c[k][2];
        }
        std::fill(frame.begin(), frame.end(), 0xFF);
        drawTriangle(t);
        int drawn = 0;
        for (uint8_t p : frame) {
            if (p == 0xFF) continue;
            drawn++;
            EXPECT_LE(p, 127);
        }
        EXPECT_GT(drawn, 50);
    }
}

TEST_F(Rasteriser, NoWriteOutsideTheFrame) {
    // The frame inside a block with guard bytes, as the ScreenBuffer's block has.
    std::vector<uint8_t> block(320 + screenSize + 3520, 0xAB);
    screenBuffer = block.data() + 320;
    std::mt19937 random(1234);
    auto coordinate = [&](int32_t centre, int spread) {
        switch (random() % 3) {
            case 0: return static_cast<int32_t>(random());
            case 1: return centre * px + static_cast<int32_t>(random() % (2u * spread * px)) - spread * px;
            default: return centre * px + static_cast<int32_t>(random() % (2u * 3 * px)) - 3 * px;
        }
    };
    for (int i = 0; i < 20000; i++) {
        ScreenTriangle t{};
        for (ScreenVertex& v : t.vertex) {
            v.x = coordinate(random() % 2 ? 0 : 320, 2000);
            v.y = coordinate(random() % 2 ? 0 : 200, 2000);
            v.u = static_cast<uint16_t>(random());
            v.v = static_cast<uint16_t>(random());
            v.intensity = static_cast<int32_t>(random());
            v.fog = static_cast<int32_t>(random());
        }
        drawTriangle(t);
    }
    for (int i = 0; i < 320; i++) ASSERT_EQ(block[i], 0xAB) << i;
    for (int i = 320 + screenSize; i < static_cast<int>(block.size()); i++) ASSERT_EQ(block[i], 0xAB) << i;
    int drawn = 0;
    for (int i = 0; i < screenSize; i++) drawn += block[320 + i] != 0xAB;
    EXPECT_GT(drawn, 0);
}
