#include "engine3d/rasteriser.h"

#include <algorithm>
#include <cstdlib>

#include "engine3d/spans.h"
#include "shell/screen.h"

uint8_t placeholderTable[65536] = {};
uint8_t* texturePage = placeholderTable;
uint8_t* shadeTable = placeholderTable;
uint8_t* fogTable = placeholderTable;

static_assert(tableRows == shadeRows);

namespace {
constexpr int32_t one = 65536;                     // 1.0 in 16.16
constexpr int32_t rightEdgeBias = 4096;            // 1/16 pixel added to the right edge
constexpr int32_t minimumMiddleWidth = 600;        // 16.16: narrower slivers are not drawn
constexpr int64_t screenBottom = screenHeightPixels;  // rows
constexpr int64_t screenRight = screenWidthPixels;    // columns

// The set-up works on the four attributes at once: two SSE2 registers of
// doubles, one of integers.
typedef int32_t SignedLanes __attribute__((vector_size(16)));
typedef double Reals __attribute__((vector_size(32)));

Reals real(Lanes a) { return __builtin_convertvector((SignedLanes)a, Reals); }
Reals real(int64_t a) {
    const double d = static_cast<double>(a);
    return Reals{d, d, d, d};
}

// Quotients truncated toward zero, exactly. Whatever the vertices (any 32-bit
// x, y and attributes, as the fuzz target gives them), every dividend of the
// set-up is an integer of at most 2^47 in magnitude (a 32-bit difference,
// times a row count below 2^16 or times 65536) and every divisor one below
// 2^48 (a row count, a flat top's width below 2^33, or a 33-bit slope
// difference times a row count). Both are exact in doubles, and so is their
// product with a row count; the correctly rounded quotient is off the true one
// by at most |q| 2^-53 < 2^-6 / |d|, less than the true one's distance to any
// other integer (at least 1/|d|), so its truncation is the integer quotient.
// Doubles divide in a few cycles, where a 64-bit integer division stalls.
// Only for quotients within 32 bits: a 32-bit difference over a row count, or
// scaled by a row count over a larger one. (A vector conversion of a value
// out of range is undefined, and the sanitizers do not check it.)
Lanes truncated(Reals q) { return (Lanes)__builtin_convertvector(q, SignedLanes); }
// The same, for quotients that fit 32 bits only on triangles the PC could
// draw.
// A 64/32 division whose quotient does not fit 32 bits would fault on the PC;
// it saturates here. For every triangle the PC could draw the result is the
// same.
Lanes saturated(Reals q) {
    const Reals low = real(int64_t{INT32_MIN}), high = real(int64_t{INT32_MAX});
    q = q < low ? low : q;
    q = q > high ? high : q;
    return truncated(q);
}
int32_t saturatedQuotient(int64_t n, int64_t d) {
    return static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(static_cast<double>(n) / static_cast<double>(d)),
                                                     INT32_MIN, INT32_MAX));
}

void advanceRows(Raster& R, int64_t rows) {
    R.leftX += R.leftSlope * rows;
    R.rightX += R.rightSlope * rows;
    R.left += R.step * static_cast<uint32_t>(rows);  // the low 32 bits of the product
}

Lanes attributesOf(const ScreenVertex& p) {
    return Lanes{static_cast<uint32_t>(p.u) << 16, static_cast<uint32_t>(p.v) << 16, static_cast<uint32_t>(p.intensity),
                 static_cast<uint32_t>(p.fog)};
}
}

void drawTriangle(const ScreenTriangle& triangle) { drawTriangleRows(triangle, 0, screenHeightPixels); }

void drawTriangleRows(const ScreenTriangle& triangle, int rowLow, int rowHigh) {
    // A band is never wider than the screen, whatever the caller asks.
    rowLow = std::clamp(rowLow, 0, static_cast<int>(screenBottom));
    rowHigh = std::clamp(rowHigh, rowLow, static_cast<int>(screenBottom));
    // Sort by y: top, middle, bottom (equal y's in either order).
    const ScreenVertex* t = &triangle.vertex[0];
    const ScreenVertex* m = &triangle.vertex[1];
    const ScreenVertex* b = &triangle.vertex[2];
    if (m->y < t->y) std::swap(t, m);
    if (b->y < m->y) std::swap(m, b);
    if (m->y < t->y) std::swap(t, m);

    if (b->y < 0 || t->y >= static_cast<int32_t>(screenBottom) * one) return;
    auto onScreenX = [](const ScreenVertex* p) { return p->x >= 0 && p->x < static_cast<int32_t>(screenRight) * one; };
    // Faithful: a triangle whose vertices are all off to one side is dropped
    // even if it crosses the screen.
    if (!onScreenX(t) && !onScreenX(m) && !onScreenX(b)) return;
    int64_t Yt = t->y >> 16, Ym = m->y >> 16;
    const int64_t Yb = b->y >> 16;
    if (Yb == Yt) return;  // all within one pixel row
    if (Yb <= rowLow || Yt >= rowHigh) return;  // no row of the band: rows Yt .. Yb - 1 are drawn
    const int64_t Hl = Yb - Yt, Hu = Ym - Yt, Hd = Yb - Ym;

    // Edge slopes, 16.16 x per row, truncated toward zero.
    // The x differences are 64-bit, so that none wraps (32 bits would beyond
    // 32768 pixels, which no triangle of the show spans).
    const int32_t slopeLong = saturatedQuotient(static_cast<int64_t>(b->x) - t->x, Hl);
    const int32_t slopeUpper = Hu ? saturatedQuotient(static_cast<int64_t>(m->x) - t->x, Hu) : 0;
    const int32_t slopeLower = Hd ? saturatedQuotient(static_cast<int64_t>(b->x) - m->x, Hd) : 0;

    const Lanes At = attributesOf(*t), Am = attributesOf(*m), Ab = attributesOf(*b);
    // Fog is interpolated only when used; the spans of an unfogged triangle
    // never read its lane.
    const bool fogged = t->fog >= fogRowThreshold || m->fog >= fogRowThreshold || b->fog >= fogRowThreshold;
    Raster R;
    R.texture = texturePage, R.shade = shadeTable, R.fog = fogTable;

    if (Hu != 0) {
        // Width of the middle row (16.16), the distance from the long edge to
        // the middle vertex.
        // A 64-bit product, which 32 bits would wrap for rows wider than
        // 32768 pixels (none in the show).
        const int64_t w = (static_cast<int64_t>(slopeUpper) - slopeLong) * Hu;
        if (w == 0 || std::llabs(w) < minimumMiddleWidth) return;
        // The attributes on the long edge at the middle row, then their
        // per-pixel gradients: (A_middle - A_long) * 65536 / w.
        const Lanes onLong = At - truncated(real(At - Ab) * real(Hu) / real(Hl));
        R.grad = saturated(real(Am - onLong) * real(one) / real(w));
        if (slopeLong <= slopeUpper) {  // the long edge is on the left
            R.leftSlope = slopeLong;
            R.rightSlope = slopeUpper;
            R.step = truncated(real(Ab - At) / real(Hl));
        } else {
            R.leftSlope = slopeUpper;
            R.rightSlope = slopeLong;
            R.step = truncated(real(Am - At) / real(Hu));
        }
        R.left = At;
        R.leftX = t->x;
        R.rightX = static_cast<int64_t>(t->x) + rightEdgeBias;
        if (Yt < rowLow) {
            advanceRows(R, Ym < rowLow ? Ym - Yt : rowLow - Yt);
            Yt = rowLow;
        }
        if (Ym >= rowLow) {
            const int64_t rows = std::min<int64_t>(Ym, rowHigh) - Yt;
            if (rows > 0) drawSpans(R, fogged, rows, Yt);
        }
        // The lower half: the edges converge, so the larger slope is the left one.
        R.leftSlope = std::max(slopeLong, slopeLower);
        R.rightSlope = std::min(slopeLong, slopeLower);
    } else {
        // Flat top: the top and middle vertices share the first row.
        if (m->x == t->x) return;
        const int64_t w = std::llabs(static_cast<int64_t>(m->x) - t->x) + rightEdgeBias;  // 64-bit, as above
        const bool topIsLeft = t->x < m->x;
        const Lanes Al = topIsLeft ? At : Am;
        const Lanes Ar = topIsLeft ? Am : At;
        R.grad = saturated(real(Ar - Al) * real(one) / real(w));
        R.left = Al;
        R.step = Lanes{};
        R.leftX = std::min(t->x, m->x);
        R.rightX = static_cast<int64_t>(std::max(t->x, m->x)) + rightEdgeBias;
        R.leftSlope = std::max(slopeLong, slopeLower);
        R.rightSlope = std::min(slopeLong, slopeLower);
    }

    if (Hd != 0) {
        // The edges go on from where the upper half left them.
        R.step = truncated(real(Ab - R.left) / real(Hd));
        if (Ym < rowLow) {
            advanceRows(R, rowLow - Ym);
            Ym = rowLow;
        }
        const int64_t rows = std::min<int64_t>(Yb, rowHigh) - Ym;
        if (rows > 0) drawSpans(R, fogged, rows, Ym);
    }
}
