#include "engine3d/rasteriser.h"

#include <algorithm>
#include <cstdlib>

#include "engine3d/math.h"
#include "shell/screen.h"

uint8_t placeholderTable[65536] = {};
uint8_t* texturePage = placeholderTable;
uint8_t* shadeTable = placeholderTable;
uint8_t* fogTable = placeholderTable;

namespace {
constexpr int32_t one = 65536;                     // 1.0 in 16.16
constexpr int32_t rightEdgeBias = 4096;            // 1/16 pixel added to the right edge
constexpr int32_t minimumMiddleWidth = 600;        // 16.16: narrower slivers are not drawn
constexpr int64_t screenBottom = screenHeightPixels;  // rows
constexpr int64_t screenRight = screenWidthPixels;    // columns

// The four attributes side by side, u, v, intensity and fog: the set-up
// works on all four at once (two SSE2 registers of doubles, one of integers).
constexpr int U = 0, V = 1, I = 2, F = 3;
// These vectors never cross a call between files (all of this file's
// helpers are internal), so the note that their ABI depends on AVX does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"
typedef uint32_t Lanes __attribute__((vector_size(16)));   // 32-bit wrap-around values
typedef int32_t SignedLanes __attribute__((vector_size(16)));
typedef double Reals __attribute__((vector_size(32)));

// Faithful: 32-bit wrap-around arithmetic, as the PC's registers did it (u and
// v wrap anyway; intensity and fog only wrap on absurd input and are clamped
// later): wrapAdd (engine3d/math.h), and the difference and the product here.
int32_t wrapSub(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }
int32_t wrapMul(int32_t a, int64_t k) { return static_cast<int32_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(k)); }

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

// The per-triangle constants (the PC patched them into drawSpans' code).
struct Raster {
    int64_t leftX, rightX;          // 16.16; 64-bit so that no clipping advance can overflow
    int64_t leftSlope, rightSlope;  // 16.16 x per row
    Lanes left;                     // attribute values on the left edge, 16.16
    Lanes step;                     // their change per row along the left edge
    Lanes grad;                     // their change per pixel
};

void advanceRows(Raster& R, int64_t rows) {
    R.leftX += R.leftSlope * rows;
    R.rightX += R.rightSlope * rows;
    R.left += R.step * static_cast<uint32_t>(rows);  // the low 32 bits of the product
}

// The sub-pixel table's entry j: the change of an attribute over j/16 pixel
// at per-pixel gradient `grad`. (The PC built the 16 entries per triangle;
// a span reads one, so it is computed where it is read.)
int32_t subPixel(int j, int32_t grad) { return static_cast<int32_t>((static_cast<int64_t>(j) * grad) >> 4); }

int32_t tableRow(int32_t value88) { return std::clamp(value88 >> 8, 0, shadeRows - 1); }

constexpr int64_t topValue = int64_t{shadeRows} * 256 - 1;  // the last 8.8 value of row 127

// Whether every pixel of an n-pixel span keeps its 8.8 table row within
// 0..127 from start value `first` and per-pixel step `step`: the values run
// linearly, so the two ends decide (and no value wraps in between).
bool rowsInRange(int32_t first, int32_t step, int64_t n) {
    const int64_t lastValue = first + static_cast<int64_t>(step) * (n - 1);
    return first >= 0 && first <= topValue && lastValue >= 0 && lastValue <= topValue;
}

// Whether every span of the next `rows` rows that starts on the screen
// (left x >= 0) keeps attribute a's table rows within 0..127, so that no row
// needs its own test. The left-edge value runs linearly down the rows, and a
// span's width (right x - left x) too, so the first and the last row bound
// both; a span holds at most floor(width) + 1 pixels.
[[gnu::always_inline]] inline bool halfInRange(const Raster& R, int64_t rows, int a) {
    const int64_t first = static_cast<int32_t>(R.left[a]);
    const int64_t last = first + static_cast<int64_t>(static_cast<int32_t>(R.step[a])) * (rows - 1);
    if (last < INT32_MIN || last > INT32_MAX) return false;  // the left-edge value would wrap
    const int64_t firstWidth = R.rightX - R.leftX;
    const int64_t lastWidth = firstWidth + (R.rightSlope - R.leftSlope) * (rows - 1);
    const int64_t pixels = std::clamp<int64_t>((std::max(firstWidth, lastWidth) >> 16) + 1, 1, screenRight);
    const int64_t along = static_cast<int64_t>(static_cast<int32_t>(R.grad[a]) >> 8) * (pixels - 1);
    const int64_t lowest = (std::min(first, last) >> 8) + std::min<int64_t>(along, 0);
    const int64_t highest = (std::max(first, last) >> 8) + std::max<int64_t>(along, 0);
    return lowest >= 0 && highest <= topValue;
}

// One span's pixels. With `clamped`, each row index is clamped to 0..127;
// without, the caller has checked that none leaves that range, and an 8.8
// value's row times 256 is the value with its fraction masked off.
template <bool fogged, bool clamped>
[[gnu::always_inline]] inline void drawPixels(uint8_t* pixel, uint8_t* const last, uint32_t uu, uint32_t vv, uint32_t ii,
                                              uint32_t ff, uint32_t du, uint32_t dv, uint32_t di, uint32_t df,
                                              const uint8_t* texture, const uint8_t* shade, const uint8_t* fog) {
    if (!clamped) {
        // Two 64-bit registers, each an 8.16 texture coordinate in its top 24
        // bits (the integer part wraps out at the top, as it wraps at 256)
        // over an 8.8 table value in its low bits: u with the intensity, v
        // with the fog. The table values stay within 0..32767 here, so they
        // never borrow from or carry into the coordinate above them, and each
        // field steps exactly.
        uint64_t ui = (static_cast<uint64_t>(uu) << 40) | ii;
        // Without fog the low field of v stays 0: an unfogged triangle's fog
        // lane is never tested against the tables.
        uint64_t vf = (static_cast<uint64_t>(vv) << 40) | (fogged ? ff : 0);
        const uint64_t dui = (static_cast<uint64_t>(du) << 40) + static_cast<uint64_t>(static_cast<int32_t>(di));
        const uint64_t dvf = (static_cast<uint64_t>(dv) << 40) + (fogged ? static_cast<uint64_t>(static_cast<int32_t>(df)) : 0);
        for (; pixel < last; pixel++) {
            const uint8_t texel = texture[((vf >> 48) & 0xFF00) | (ui >> 56)];
            uint8_t colour = shade[(ui & 0x7F00) | texel];
            if (fogged) colour = fog[(vf & 0x7F00) | colour];
            *pixel = colour;
            ui += dui;
            vf += dvf;
        }
        return;
    }
    // No carries between the packed fields: u and v step exactly in 8.16.
    for (; pixel < last; pixel++) {
        const uint8_t texel = texture[((vv >> 8) & 0xFF00) | ((uu >> 16) & 0xFF)];
        uint8_t colour = clamped ? shade[tableRow(static_cast<int32_t>(ii)) * 256 + texel] : shade[(ii & 0x7F00) | texel];
        if (fogged) colour = clamped ? fog[tableRow(static_cast<int32_t>(ff)) * 256 + colour] : fog[(ff & 0x7F00) | colour];
        *pixel = colour;
        uu += du;
        vv += dv;
        ii += di;
        if (fogged) ff += df;
    }
}

// Rows firstRow .. firstRow + rows - 1 of the current triangle, which the
// caller has already clipped to the screen and the band. The edge state
// lives in locals here (the pixel stores could alias it) and goes back to R
// at the end, for the lower half to continue from.
template <bool fogged>
void drawSpans(Raster& R, int64_t rows, int64_t firstRow) {
    uint8_t* line = screenBuffer + firstRow * screenWidthPixels;
    const uint8_t* const texture = texturePage;
    const uint8_t* const shade = shadeTable;
    const uint8_t* const fog = fogTable;
    // Whether the rows that start on the screen need no test of their own.
    const bool allInRange = halfInRange(R, rows, I) && (!fogged || halfInRange(R, rows, F));
    // Within a span u and v are 8.16 (the integer part wraps at 256), intensity
    // and fog 8.8: the 16.16 gradients shifted right by 8.
    const int32_t gradU = static_cast<int32_t>(R.grad[U]), gradV = static_cast<int32_t>(R.grad[V]);
    const int32_t gradI = static_cast<int32_t>(R.grad[I]), gradF = static_cast<int32_t>(R.grad[F]);
    const uint32_t du = static_cast<uint32_t>(gradU), dv = static_cast<uint32_t>(gradV);
    const uint32_t di = static_cast<uint32_t>(gradI >> 8), df = static_cast<uint32_t>(gradF >> 8);
    int64_t leftX = R.leftX, rightX = R.rightX;
    const int64_t leftSlope = R.leftSlope, rightSlope = R.rightSlope;
    int32_t leftU = static_cast<int32_t>(R.left[U]), leftV = static_cast<int32_t>(R.left[V]);
    int32_t leftI = static_cast<int32_t>(R.left[I]), leftF = static_cast<int32_t>(R.left[F]);
    const int32_t stepU = static_cast<int32_t>(R.step[U]), stepV = static_cast<int32_t>(R.step[V]);
    const int32_t stepI = static_cast<int32_t>(R.step[I]), stepF = static_cast<int32_t>(R.step[F]);
    for (int64_t row = 0; row < rows; row++, line += screenWidthPixels) {
        int64_t x = leftX >> 16;  // floor(xl)
        const int64_t end = std::min(rightX >> 16, screenRight);
        const int sub = static_cast<int>((leftX >> 12) & 15);
        // u and v move back from the edge to the first pixel's left boundary.
        int32_t u = wrapSub(leftU, subPixel(sub, gradU));
        int32_t v = wrapSub(leftV, subPixel(sub, gradV));
        int32_t i = leftI;
        int32_t f = leftF;
        bool inRange = allInRange;
        if (x < 0) {
            // Advanced in 16.16, before the 8.8 conversion below (the PC may have stepped in 8.8).
            u = wrapAdd(u, wrapMul(gradU, -x));
            v = wrapAdd(v, wrapMul(gradV, -x));
            i = wrapAdd(i, wrapMul(gradI, -x));
            if (fogged) f = wrapAdd(f, wrapMul(gradF, -x));
            x = 0;
            inRange = false;  // tested below, from the advanced values
        }
        if (end > x) {
            const int64_t n = end - x;
            const int32_t i88 = i >> 8, f88 = f >> 8;
            if (!inRange)
                inRange = rowsInRange(i88, static_cast<int32_t>(di), n) &&
                          (!fogged || rowsInRange(f88, static_cast<int32_t>(df), n));
            const uint32_t uu = static_cast<uint32_t>(u), vv = static_cast<uint32_t>(v);
            const uint32_t ii = static_cast<uint32_t>(i88), ff = static_cast<uint32_t>(f88);
            if (inRange)
                drawPixels<fogged, false>(line + x, line + end, uu, vv, ii, ff, du, dv, di, df, texture, shade, fog);
            else
                drawPixels<fogged, true>(line + x, line + end, uu, vv, ii, ff, du, dv, di, df, texture, shade, fog);
        }
        leftX += leftSlope;
        rightX += rightSlope;
        leftU = wrapAdd(leftU, stepU);
        leftV = wrapAdd(leftV, stepV);
        leftI = wrapAdd(leftI, stepI);
        if (fogged) leftF = wrapAdd(leftF, stepF);
    }
    R.leftX = leftX;
    R.rightX = rightX;
    R.left = Lanes{static_cast<uint32_t>(leftU), static_cast<uint32_t>(leftV), static_cast<uint32_t>(leftI),
                   static_cast<uint32_t>(leftF)};
}

void spans(Raster& R, bool fogged, int64_t rows, int64_t firstRow) {
    if (fogged)
        drawSpans<true>(R, rows, firstRow);
    else
        drawSpans<false>(R, rows, firstRow);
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
            if (rows > 0) spans(R, fogged, rows, Yt);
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
        if (rows > 0) spans(R, fogged, rows, Ym);
    }
}
