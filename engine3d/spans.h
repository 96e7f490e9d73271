// The rasteriser's spans: the rows of one half of a triangle, each a run of
// pixels between the two edges, drawn with the per-triangle constants the
// set-up (rasteriser.cpp) computed. Inside engine3d/ only.
#pragma once
#include <cstdint>

#include "shell/screen.h"

// These vectors never cross a call between compilers' conventions (every
// user is compiled with the same options), so the note that their ABI
// depends on AVX does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"
// Four 32-bit wrap-around values side by side: u, v, intensity and fog.
// Faithful: 32-bit wrap-around arithmetic, as the PC's registers did it (u and
// v wrap anyway; intensity and fog only wrap on absurd input and are clamped later).
typedef uint32_t Lanes __attribute__((vector_size(16)));
constexpr int U = 0, V = 1, I = 2, F = 3;

constexpr int tableRows = 128;  // the ShadeTable's and the FogTable's rows (shadeRows)

// The per-triangle constants (the PC patched them into drawSpans' code).
struct Raster {
    const uint8_t* texture;         // the TexturePage, ShadeTable and FogTable the triangle is drawn with
    const uint8_t* shade;
    const uint8_t* fog;
    int64_t leftX, rightX;          // 16.16; 64-bit so that no clipping advance can overflow
    int64_t leftSlope, rightSlope;  // 16.16 x per row
    Lanes left;                     // attribute values on the left edge, 16.16
    Lanes step;                     // their change per row along the left edge
    Lanes grad;                     // their change per pixel
};

// The sub-pixel table's entry j: the change of an attribute over j/16 pixel
// at per-pixel gradient `grad`. (The PC built the 16 entries per triangle;
// a span reads one, so it is computed where it is read.)
inline uint32_t subPixel(int j, uint32_t grad) {
    return static_cast<uint32_t>((static_cast<int64_t>(j) * static_cast<int32_t>(grad)) >> 4);
}

// An intensity or fog value of 16.16 in the 8.8 a span steps.
inline uint32_t of8_8(uint32_t value) { return static_cast<uint32_t>(static_cast<int32_t>(value) >> 8); }

// Within a span u and v are 8.16 (the integer part wraps at 256), intensity
// and fog 8.8: the per-pixel steps are the 16.16 gradients with the last two
// shifted right by 8.
inline Lanes pixelSteps(Lanes grad) {
    return Lanes{grad[U], grad[V], of8_8(grad[I]), of8_8(grad[F])};
}

// One row's span: its first pixel x (>= 0), the column after its last
// (end; the span is empty unless end > x), and the attributes at x in 16.16.
// u and v move back from the left edge to the first pixel's left boundary; a span that starts left of the screen
// advances all four past its edge in 16.16, before the 8.8 conversion (the PC
// may have stepped in 8.8).
struct Span {
    int64_t x, end;
    Lanes value;
    bool clipped;  // it started left of the screen
};
[[gnu::always_inline]] inline Span spanOf(int64_t leftX, int64_t rightX, Lanes left, Lanes grad) {
    Span s{leftX >> 16, rightX >> 16, left, false};  // floor(xl), floor(xr)
    if (s.end > screenWidthPixels) s.end = screenWidthPixels;
    const int sub = static_cast<int>((leftX >> 12) & 15);
    s.value[U] -= subPixel(sub, grad[U]);
    s.value[V] -= subPixel(sub, grad[V]);
    if (s.x < 0) {
        s.value += grad * static_cast<uint32_t>(-s.x);  // the low 32 bits of the products
        s.x = 0;
        s.clipped = true;
    }
    return s;
}

// Rows firstRow .. firstRow + rows - 1 of the triangle, already clipped to the
// screen and the band (0 <= firstRow, firstRow + rows <= 200). The edges and
// the left-edge values in R end where the last row left them, for the lower
// half to go on from. Writes only the pixels of the spans.
void drawSpans(Raster& R, bool fogged, int64_t rows, int64_t firstRow);
