// The span loops: one triangle half's rows, pixel by pixel through the tables.
#include "engine3d/spans.h"

#include <algorithm>

#include "shell/screen.h"

namespace {
constexpr int64_t screenRight = screenWidthPixels;  // columns

int32_t tableRow(int32_t value88) { return std::clamp(value88 >> 8, 0, tableRows - 1); }

constexpr int64_t topValue = int64_t{tableRows} * 256 - 1;  // the last 8.8 value of row 127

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

template <bool fogged>
void rowSpans(Raster& R, int64_t rows, int64_t firstRow) {
    uint8_t* line = screenBuffer + firstRow * screenWidthPixels;
    const uint8_t* const texture = R.texture;
    const uint8_t* const shade = R.shade;
    const uint8_t* const fog = R.fog;
    // Whether the rows that start on the screen need no test of their own.
    const bool allInRange = halfInRange(R, rows, I) && (!fogged || halfInRange(R, rows, F));
    const Lanes d = pixelSteps(R.grad);
    const uint32_t du = d[U], dv = d[V], di = d[I], df = d[F];
    // The edge state in locals: the pixel stores could alias R.
    const Lanes grad = R.grad, step = R.step;
    const int64_t leftSlope = R.leftSlope, rightSlope = R.rightSlope;
    int64_t leftX = R.leftX, rightX = R.rightX;
    Lanes left = R.left;
    for (int64_t row = 0; row < rows; row++, line += screenWidthPixels) {
        const Span s = spanOf(leftX, rightX, left, grad);
        leftX += leftSlope;
        rightX += rightSlope;
        left += step;
        if (s.end <= s.x) continue;
        const int64_t n = s.end - s.x;
        const uint32_t u = s.value[U], v = s.value[V], i = of8_8(s.value[I]), f = of8_8(s.value[F]);
        // A clipped span's values are tested from the advanced ones.
        const bool inRange = (allInRange && !s.clipped) ||
                             (rowsInRange(static_cast<int32_t>(i), static_cast<int32_t>(di), n) &&
                              (!fogged || rowsInRange(static_cast<int32_t>(f), static_cast<int32_t>(df), n)));
        if (inRange)
            drawPixels<fogged, false>(line + s.x, line + s.end, u, v, i, f, du, dv, di, df, texture, shade, fog);
        else
            drawPixels<fogged, true>(line + s.x, line + s.end, u, v, i, f, du, dv, di, df, texture, shade, fog);
    }
    R.leftX = leftX;
    R.rightX = rightX;
    R.left = left;
}

}

void drawSpans(Raster& R, bool fogged, int64_t rows, int64_t firstRow) {
    if (fogged)
        rowSpans<true>(R, rows, firstRow);
    else
        rowSpans<false>(R, rows, firstRow);
}
