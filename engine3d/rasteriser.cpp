#include "engine3d/rasteriser.h"

#include <algorithm>
#include <cstdlib>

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

enum Attribute { U, V, I, F, attributeCount };

// Faithful: 32-bit wrap-around arithmetic, as the PC's registers did it (u and
// v wrap anyway; intensity and fog only wrap on absurd input and are clamped later).
int32_t wrapAdd(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
int32_t wrapSub(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }
int32_t wrapMul(int32_t a, int64_t k) { return static_cast<int32_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(k)); }

// A divisor of the per-triangle set-up with its reciprocal: the set-up
// divides up to nineteen times, by four divisors (the three edge heights and
// the middle row's width), and a multiplication by a reciprocal pipelines
// where an integer division stalls.
struct Divisor {
    int64_t d;
    double inverse;
};
Divisor divisorOf(int64_t d) { return {d, 1.0 / static_cast<double>(d)}; }

// n / d truncated toward zero, exactly. While |n| and |d| stay below 2^50,
// n times the rounded reciprocal is within a quarter of the true quotient,
// so its truncation is within one of the integer quotient, and the
// remainder test puts it right; beyond that, an integer division.
int64_t quotient(int64_t n, const Divisor& v) {
    constexpr int64_t limit = int64_t{1} << 50;
    const int64_t d = v.d;
    if (n <= -limit || n >= limit || d <= -limit || d >= limit) return n / d;
    int64_t q = static_cast<int64_t>(static_cast<double>(n) * v.inverse);
    const int64_t r = n - q * d;
    const int64_t towardD = d > 0 ? 1 : -1, size = d > 0 ? d : -d;
    // The exact remainder has the dividend's sign and is smaller than |d|.
    if (n >= 0) {
        if (r < 0)
            q -= towardD;
        else if (r >= size)
            q += towardD;
    } else {
        if (r > 0)
            q += towardD;
        else if (r <= -size)
            q -= towardD;
    }
    return q;
}

// Departure: a 64/32 division whose quotient does not fit 32 bits faulted on
// the PC; it saturates here. For every triangle the PC could draw the result
// is the same.
int32_t divSat(int64_t dividend, const Divisor& divisor) {
    return static_cast<int32_t>(std::clamp<int64_t>(quotient(dividend, divisor), INT32_MIN, INT32_MAX));
}

// The per-triangle constants (the PC patched them into drawSpans' code).
struct Raster {
    int64_t leftX, rightX;          // 16.16; 64-bit so that no clipping advance can overflow
    int64_t leftSlope, rightSlope;  // 16.16 x per row
    int32_t left[attributeCount];   // attribute values on the left edge, 16.16
    int32_t step[attributeCount];   // their change per row along the left edge
    int32_t grad[attributeCount];   // their change per pixel
};
thread_local Raster R;  // each drawing thread has its own

void advanceRows(int64_t rows) {
    R.leftX += R.leftSlope * rows;
    R.rightX += R.rightSlope * rows;
    for (int a = 0; a < attributeCount; a++) R.left[a] = wrapAdd(R.left[a], wrapMul(R.step[a], rows));
}

// The sub-pixel table's entry j: the change of an attribute over j/16 pixel
// at per-pixel gradient `grad`. (The PC built the 16 entries per triangle;
// a span reads one, so it is computed where it is read.)
int32_t subPixel(int j, int32_t grad) { return static_cast<int32_t>((static_cast<int64_t>(j) * grad) >> 4); }

int32_t tableRow(int32_t value88) { return std::clamp(value88 >> 8, 0, shadeRows - 1); }

// Whether every pixel of an n-pixel span keeps its 8.8 table row within
// 0..127 from start value `first` and per-pixel step `step`: the values run
// linearly, so the two ends decide (and no value wraps in between).
bool rowsInRange(int32_t first, int32_t step, int64_t n) {
    constexpr int64_t top = int64_t{shadeRows} * 256 - 1;
    const int64_t lastValue = first + static_cast<int64_t>(step) * (n - 1);
    return first >= 0 && first <= top && lastValue >= 0 && lastValue <= top;
}

// One span's pixels. With `clamped`, each row index is clamped to 0..127;
// without, the caller has checked that none leaves that range, and an 8.8
// value's row times 256 is the value with its fraction masked off.
template <bool fogged, bool clamped>
[[gnu::always_inline]] inline void drawPixels(uint8_t* pixel, uint8_t* const last, uint32_t uu, uint32_t vv, uint32_t ii,
                                              uint32_t ff, uint32_t du, uint32_t dv, uint32_t di, uint32_t df,
                                              const uint8_t* texture, const uint8_t* shade, const uint8_t* fog) {
    if (!clamped) {
        // u and v share one 64-bit register: u's 8.16 in bits 0..23, v's in
        // bits 40..63, and 16 bits between them that take u's carries (at
        // most one a pixel, 320 a span), so each steps exactly in 8.16.
        // Intensity and fog share another; they stay within 0..32767 here,
        // so neither borrows from or carries into the other.
        constexpr uint64_t field = 0xFFFFFF;
        uint64_t uv = (static_cast<uint64_t>(vv & field) << 40) | (uu & field);
        const uint64_t duv = (static_cast<uint64_t>(dv & field) << 40) + (du & field);
        uint64_t light = (static_cast<uint64_t>(ff) << 32) | ii;
        const uint64_t dlight = static_cast<uint64_t>((static_cast<int64_t>(static_cast<int32_t>(df)) << 32) +
                                                      static_cast<int32_t>(di));
        for (; pixel < last; pixel++) {
            const uint8_t texel = texture[((uv >> 48) & 0xFF00) | ((uv >> 16) & 0xFF)];
            uint8_t colour = shade[(light & 0x7F00) | texel];
            if (fogged) colour = fog[((light >> 32) & 0x7F00) | colour];
            *pixel = colour;
            uv += duv;
            light += dlight;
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
void drawSpans(int64_t rows, int64_t firstRow) {
    uint8_t* line = screenBuffer + firstRow * screenWidthPixels;
    const uint8_t* const texture = texturePage;
    const uint8_t* const shade = shadeTable;
    const uint8_t* const fog = fogTable;
    // Within a span u and v are 8.16 (the integer part wraps at 256), intensity
    // and fog 8.8: the 16.16 gradients shifted right by 8.
    const int32_t gradU = R.grad[U], gradV = R.grad[V], gradI = R.grad[I], gradF = R.grad[F];
    const uint32_t du = static_cast<uint32_t>(gradU), dv = static_cast<uint32_t>(gradV);
    const int32_t di = gradI >> 8, df = gradF >> 8;
    int64_t leftX = R.leftX, rightX = R.rightX;
    const int64_t leftSlope = R.leftSlope, rightSlope = R.rightSlope;
    int32_t leftU = R.left[U], leftV = R.left[V], leftI = R.left[I], leftF = R.left[F];
    const int32_t stepU = R.step[U], stepV = R.step[V], stepI = R.step[I], stepF = R.step[F];
    for (; rows > 0; rows--, line += screenWidthPixels) {
        int64_t x = leftX >> 16;  // floor(xl)
        const int64_t end = std::min(rightX >> 16, screenRight);
        const int sub = static_cast<int>((leftX >> 12) & 15);
        // u and v move back from the edge to the first pixel's left boundary.
        int32_t u = wrapSub(leftU, subPixel(sub, gradU));
        int32_t v = wrapSub(leftV, subPixel(sub, gradV));
        int32_t i = leftI;
        int32_t f = leftF;
        if (x < 0) {
            // Advanced in 16.16, before the 8.8 conversion below (the PC may have stepped in 8.8).
            u = wrapAdd(u, wrapMul(gradU, -x));
            v = wrapAdd(v, wrapMul(gradV, -x));
            i = wrapAdd(i, wrapMul(gradI, -x));
            if (fogged) f = wrapAdd(f, wrapMul(gradF, -x));
            x = 0;
        }
        if (end > x) {
            const int64_t n = end - x;
            const int32_t i88 = i >> 8, f88 = f >> 8;
            const bool inRange = rowsInRange(i88, di, n) && (!fogged || rowsInRange(f88, df, n));
            const uint32_t uu = static_cast<uint32_t>(u), vv = static_cast<uint32_t>(v);
            const uint32_t ii = static_cast<uint32_t>(i88), ff = static_cast<uint32_t>(f88);
            if (inRange)
                drawPixels<fogged, false>(line + x, line + end, uu, vv, ii, ff, du, dv, static_cast<uint32_t>(di),
                                          static_cast<uint32_t>(df), texture, shade, fog);
            else
                drawPixels<fogged, true>(line + x, line + end, uu, vv, ii, ff, du, dv, static_cast<uint32_t>(di),
                                         static_cast<uint32_t>(df), texture, shade, fog);
        }
        leftX += leftSlope;
        rightX += rightSlope;
        leftU = wrapAdd(leftU, stepU);
        leftV = wrapAdd(leftV, stepV);
        leftI = wrapAdd(leftI, stepI);
        leftF = wrapAdd(leftF, stepF);
    }
    R.leftX = leftX;
    R.rightX = rightX;
    R.left[U] = leftU, R.left[V] = leftV, R.left[I] = leftI, R.left[F] = leftF;
}

void spans(bool fogged, int64_t rows, int64_t firstRow) {
    if (fogged)
        drawSpans<true>(rows, firstRow);
    else
        drawSpans<false>(rows, firstRow);
}

void attributesOf(const ScreenVertex& p, int32_t out[attributeCount]) {
    out[U] = static_cast<int32_t>(static_cast<uint32_t>(p.u) << 16);
    out[V] = static_cast<int32_t>(static_cast<uint32_t>(p.v) << 16);
    out[I] = p.intensity;
    out[F] = p.fog;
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
    const Divisor byHl = divisorOf(Hl), byHu = divisorOf(Hu ? Hu : 1), byHd = divisorOf(Hd ? Hd : 1);

    // Edge slopes, 16.16 x per row, truncated toward zero.
    // Departure: the x differences are 64-bit; the PC's 32-bit ones wrapped
    // beyond 32768 pixels.
    const int32_t slopeLong = divSat(static_cast<int64_t>(b->x) - t->x, byHl);
    const int32_t slopeUpper = Hu ? divSat(static_cast<int64_t>(m->x) - t->x, byHu) : 0;
    const int32_t slopeLower = Hd ? divSat(static_cast<int64_t>(b->x) - m->x, byHd) : 0;

    int32_t At[attributeCount], Am[attributeCount], Ab[attributeCount];
    attributesOf(*t, At);
    attributesOf(*m, Am);
    attributesOf(*b, Ab);
    const bool fogged = t->fog >= fogRowThreshold || m->fog >= fogRowThreshold || b->fog >= fogRowThreshold;
    const int attributes = fogged ? attributeCount : F;  // fog is not interpolated when unused
    for (int a = 0; a < attributeCount; a++) R.left[a] = R.step[a] = R.grad[a] = 0;

    if (Hu != 0) {
        // Width of the middle row (16.16), the distance from the long edge to
        // the middle vertex.
        // Departure: a 64-bit product; the PC's 32-bit one wrapped for rows
        // wider than 32768 pixels.
        const int64_t w = (static_cast<int64_t>(slopeUpper) - slopeLong) * Hu;
        if (w == 0 || std::llabs(w) < minimumMiddleWidth) return;
        const Divisor byW = divisorOf(w);
        for (int a = 0; a < attributes; a++) {
            // The attribute on the long edge at the middle row, then its per-pixel gradient.
            const int32_t onLong = wrapSub(At[a], static_cast<int32_t>(quotient(static_cast<int64_t>(wrapSub(At[a], Ab[a])) * Hu, byHl)));
            R.grad[a] = divSat(static_cast<int64_t>(wrapSub(Am[a], onLong)) * one, byW);
        }
        if (slopeLong <= slopeUpper) {  // the long edge is on the left
            R.leftSlope = slopeLong;
            R.rightSlope = slopeUpper;
            for (int a = 0; a < attributes; a++) R.step[a] = static_cast<int32_t>(quotient(wrapSub(Ab[a], At[a]), byHl));
        } else {
            R.leftSlope = slopeUpper;
            R.rightSlope = slopeLong;
            for (int a = 0; a < attributes; a++) R.step[a] = static_cast<int32_t>(quotient(wrapSub(Am[a], At[a]), byHu));
        }
        for (int a = 0; a < attributes; a++) R.left[a] = At[a];
        R.leftX = t->x;
        R.rightX = static_cast<int64_t>(t->x) + rightEdgeBias;
        if (Yt < rowLow) {
            advanceRows(Ym < rowLow ? Ym - Yt : rowLow - Yt);
            Yt = rowLow;
        }
        if (Ym >= rowLow) {
            const int64_t rows = std::min<int64_t>(Ym, rowHigh) - Yt;
            if (rows > 0) spans(fogged, rows, Yt);
        }
        // The lower half: the edges converge, so the larger slope is the left one.
        R.leftSlope = std::max(slopeLong, slopeLower);
        R.rightSlope = std::min(slopeLong, slopeLower);
    } else {
        // Flat top: the top and middle vertices share the first row.
        if (m->x == t->x) return;
        const int64_t w = std::llabs(static_cast<int64_t>(m->x) - t->x) + rightEdgeBias;  // 64-bit, as above
        const Divisor byW = divisorOf(w);
        const bool topIsLeft = t->x < m->x;
        const int32_t* Al = topIsLeft ? At : Am;
        const int32_t* Ar = topIsLeft ? Am : At;
        for (int a = 0; a < attributes; a++) {
            R.grad[a] = divSat(static_cast<int64_t>(wrapSub(Ar[a], Al[a])) * one, byW);
            R.left[a] = Al[a];
        }
        R.leftX = std::min(t->x, m->x);
        R.rightX = static_cast<int64_t>(std::max(t->x, m->x)) + rightEdgeBias;
        R.leftSlope = std::max(slopeLong, slopeLower);
        R.rightSlope = std::min(slopeLong, slopeLower);
    }

    if (Hd != 0) {
        // The edges go on from where the upper half left them.
        for (int a = 0; a < attributes; a++) R.step[a] = static_cast<int32_t>(quotient(wrapSub(Ab[a], R.left[a]), byHd));
        if (Ym < rowLow) {
            advanceRows(rowLow - Ym);
            Ym = rowLow;
        }
        const int64_t rows = std::min<int64_t>(Yb, rowHigh) - Ym;
        if (rows > 0) spans(fogged, rows, Ym);
    }
}
