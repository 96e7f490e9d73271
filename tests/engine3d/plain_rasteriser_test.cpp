// The rasteriser against a plain one: the same arithmetic written the slow
// and obvious way (64-bit integer divisions, one attribute at a time, every
// pixel stepped and clamped on its own), drawn over random triangles of the
// kinds that reach each of the fast paths (packed registers, rows tested a
// half at a time, the set-up's quotients in doubles) and their edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <vector>

#include "engine3d/rasteriser.h"
#include "harness.h"

namespace plain {
int32_t add(int32_t a, int64_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
int32_t sub(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }
int32_t mul(int32_t a, int64_t k) { return static_cast<int32_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(k)); }
int32_t saturate(int64_t q) { return static_cast<int32_t>(std::clamp<int64_t>(q, INT32_MIN, INT32_MAX)); }
int row(int32_t value88) { return std::clamp(value88 >> 8, 0, 127); }

struct Edge {
    int64_t leftX, rightX, leftSlope, rightSlope;
    int32_t left[4], step[4], grad[4];
};

void spans(Edge& e, bool fogged, int64_t rows, int64_t y) {
    for (; rows > 0; rows--, y++) {
        int64_t x = e.leftX >> 16;
        const int64_t end = std::min<int64_t>(e.rightX >> 16, 320);
        const int j = static_cast<int>((e.leftX >> 12) & 15);
        int32_t a[4] = {sub(e.left[0], static_cast<int32_t>((int64_t{j} * e.grad[0]) >> 4)),
                        sub(e.left[1], static_cast<int32_t>((int64_t{j} * e.grad[1]) >> 4)), e.left[2], e.left[3]};
        if (x < 0) {
            for (int k = 0; k < 4; k++) a[k] = add(a[k], mul(e.grad[k], -x));
            x = 0;
        }
        uint32_t u = static_cast<uint32_t>(a[0]), v = static_cast<uint32_t>(a[1]);
        int64_t i = a[2] >> 8, f = a[3] >> 8;  // 8.8, stepped without wrapping
        for (; x < end; x++) {
            uint8_t c = texturePage[((v >> 16) & 255) * 256 + ((u >> 16) & 255)];
            c = shadeTable[std::clamp<int64_t>(i >> 8, 0, 127) * 256 + c];
            if (fogged) c = fogTable[std::clamp<int64_t>(f >> 8, 0, 127) * 256 + c];
            screenBuffer[y * 320 + x] = c;
            u += static_cast<uint32_t>(e.grad[0]), v += static_cast<uint32_t>(e.grad[1]);
            i += e.grad[2] >> 8, f += e.grad[3] >> 8;
        }
        e.leftX += e.leftSlope, e.rightX += e.rightSlope;
        for (int k = 0; k < 4; k++) e.left[k] = add(e.left[k], e.step[k]);
    }
}

void advance(Edge& e, int64_t rows) {
    e.leftX += e.leftSlope * rows, e.rightX += e.rightSlope * rows;
    for (int k = 0; k < 4; k++) e.left[k] = add(e.left[k], mul(e.step[k], rows));
}

void draw(const ScreenTriangle& triangle, int low, int high) {
    const ScreenVertex *t = &triangle.vertex[0], *m = &triangle.vertex[1], *b = &triangle.vertex[2];
    if (m->y < t->y) std::swap(t, m);
    if (b->y < m->y) std::swap(m, b);
    if (m->y < t->y) std::swap(t, m);
    if (b->y < 0 || t->y >= 200 * 65536) return;
    auto on = [](const ScreenVertex* p) { return p->x >= 0 && p->x < 320 * 65536; };
    if (!on(t) && !on(m) && !on(b)) return;
    int64_t Yt = t->y >> 16, Ym = m->y >> 16;
    const int64_t Yb = b->y >> 16;
    if (Yb == Yt || Yb <= low || Yt >= high) return;
    const int64_t Hl = Yb - Yt, Hu = Ym - Yt, Hd = Yb - Ym;
    const int32_t sLong = saturate((int64_t{b->x} - t->x) / Hl);
    const int32_t sUpper = Hu ? saturate((int64_t{m->x} - t->x) / Hu) : 0;
    const int32_t sLower = Hd ? saturate((int64_t{b->x} - m->x) / Hd) : 0;
    auto attributes = [](const ScreenVertex* p, int32_t out[4]) {
        out[0] = static_cast<int32_t>(uint32_t{p->u} << 16), out[1] = static_cast<int32_t>(uint32_t{p->v} << 16);
        out[2] = p->intensity, out[3] = p->fog;
    };
    int32_t At[4], Am[4], Ab[4];
    attributes(t, At), attributes(m, Am), attributes(b, Ab);
    const bool fogged = t->fog >= 32768 || m->fog >= 32768 || b->fog >= 32768;
    const int n = fogged ? 4 : 3;
    Edge e{};
    if (Hu) {
        const int64_t w = (int64_t{sUpper} - sLong) * Hu;
        if (w == 0 || std::llabs(w) < 600) return;
        for (int k = 0; k < n; k++) {
            const int32_t onLong = sub(At[k], static_cast<int32_t>(int64_t{sub(At[k], Ab[k])} * Hu / Hl));
            e.grad[k] = saturate(int64_t{sub(Am[k], onLong)} * 65536 / w);
            e.step[k] = static_cast<int32_t>(sLong <= sUpper ? sub(Ab[k], At[k]) / Hl : sub(Am[k], At[k]) / Hu);
            e.left[k] = At[k];
        }
        e.leftSlope = std::min(sLong, sUpper), e.rightSlope = std::max(sLong, sUpper);
        e.leftX = t->x, e.rightX = int64_t{t->x} + 4096;
        if (Yt < low) {
            advance(e, Ym < low ? Ym - Yt : low - Yt);
            Yt = low;
        }
        if (Ym >= low && std::min<int64_t>(Ym, high) > Yt) spans(e, fogged, std::min<int64_t>(Ym, high) - Yt, Yt);
    } else {
        if (m->x == t->x) return;
        const int64_t w = std::llabs(int64_t{m->x} - t->x) + 4096;
        const int32_t* Al = t->x < m->x ? At : Am;
        const int32_t* Ar = t->x < m->x ? Am : At;
        for (int k = 0; k < n; k++) e.grad[k] = saturate(int64_t{sub(Ar[k], Al[k])} * 65536 / w), e.left[k] = Al[k];
        e.leftX = std::min(t->x, m->x), e.rightX = int64_t{std::max(t->x, m->x)} + 4096;
    }
    e.leftSlope = std::max(sLong, sLower), e.rightSlope = std::min(sLong, sLower);
    if (Hd) {
        for (int k = 0; k < n; k++) e.step[k] = sub(Ab[k], e.left[k]) / static_cast<int32_t>(Hd);
        if (Ym < low) {
            advance(e, low - Ym);
            Ym = low;
        }
        if (std::min<int64_t>(Yb, high) > Ym) spans(e, fogged, std::min<int64_t>(Yb, high) - Ym, Ym);
    }
}
}  // namespace plain

namespace {
// Each kind of triangle in turn: small and within the tables' rows (the
// packed loop, rows tested by halves), large, off the screen's edges,
// unfogged with wild fog values below the threshold, rows past the tables,
// and anything at all.
ScreenTriangle randomTriangle(std::mt19937& random, int kind) {
    auto in = [&](int64_t low, int64_t high) {
        return static_cast<int32_t>(std::uniform_int_distribution<int64_t>(low, high)(random));
    };
    constexpr int32_t px = 65536;
    const int32_t cx = in(-30, 350) * px, cy = in(-30, 230) * px, size = (kind == 0 ? 10 : 80) * px;
    ScreenTriangle t{};
    for (ScreenVertex& v : t.vertex) {
        v.u = static_cast<uint16_t>(random()), v.v = static_cast<uint16_t>(random());
        v.intensity = in(127 * 256, 32256 * 256);
        v.fog = random() & 1 ? 127 * 256 : in(127 * 256, 32512 * 256);
        switch (kind) {
            case 0:
            case 1: v.x = cx + in(-size, size), v.y = cy + in(-size, size); break;
            case 2: v.x = in(-3000 * px, 3000 * px), v.y = in(-3000 * px, 3000 * px); break;
            case 3:
                v.x = in(-20 * px, 340 * px), v.y = in(-20 * px, 220 * px);
                v.fog = random() & 1 ? in(0, 32767) : in(INT32_MIN, 32767);
                break;
            case 4:
                v.x = in(-80 * px, 400 * px), v.y = in(-60 * px, 260 * px);
                v.intensity = in(-4 * px, 140 * px), v.fog = in(-4 * px, 140 * px) / 2;
                break;
            default:
                v.x = static_cast<int32_t>(random()), v.y = static_cast<int32_t>(random());
                v.intensity = static_cast<int32_t>(random()), v.fog = static_cast<int32_t>(random());
        }
    }
    return t;
}
}  // namespace

TEST(PlainRasteriser, EveryTriangleAndBandIsDrawnAsThePlainArithmeticDrawsIt) {
    std::mt19937 random(1995);
    EngineTables tables([&](int, int) { return static_cast<uint8_t>(random()); },
                        [&](int, int) { return static_cast<uint8_t>(random()); },
                        [&](int, int) { return static_cast<uint8_t>(random()); });
    tables.install();
    std::vector<uint8_t> fast(screenSize), reference(screenSize);
    uint8_t* const saved = screenBuffer;
    for (int n = 0; n < 60000; n++) {
        const ScreenTriangle t = randomTriangle(random, n % 6);
        int low = 0, high = 200;
        if (n % 3 == 1) low = static_cast<int>(random() % 201), high = low + static_cast<int>(random() % (201 - low));
        std::fill(fast.begin(), fast.end(), 0);
        std::fill(reference.begin(), reference.end(), 0);
        screenBuffer = fast.data();
        drawTriangleRows(t, low, high);
        screenBuffer = reference.data();
        plain::draw(t, low, high);
        ASSERT_TRUE(fast == reference) << "triangle " << n << " (kind " << n % 6 << "), rows " << low << ".." << high;
    }
    screenBuffer = saved;
}
