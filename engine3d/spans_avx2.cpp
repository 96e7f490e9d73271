// The span loops with AVX2, chosen at run time where the processor has it
// (spans.cpp). A span of up to 8 pixels is drawn without a branch per pixel:
// the 8 pixels' attributes and table indices side by side in a register of
// eight 32-bit lanes, then the table reads, then the 8 bytes written by one
// blended store; a longer span is drawn window by window. Every lane holds exactly the value the portable loop steps
// to (the same 32-bit wrap-around sums), and every table row is clamped to
// 0..127 as the portable loop's clamped variant clamps it, which leaves a row
// that stays in range as it is: the bytes are the same.
#include "engine3d/spans.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>

#include "shell/screen.h"

namespace {
constexpr int window = 8;                                  // pixels drawn at once
constexpr int64_t lastWindow = screenWidthPixels - window;  // the rightmost window's first column

#define AVX2 __attribute__((target("avx2")))

// An 8.8 table value's row, clamped to 0..127, times 256.
AVX2 inline __m256i rowOf(__m256i value88) {
    const __m256i row = _mm256_min_epi32(_mm256_max_epi32(_mm256_srai_epi32(value88, 8), _mm256_setzero_si256()),
                                         _mm256_set1_epi32(tableRows - 1));
    return _mm256_slli_epi32(row, 8);
}

// Lane k's offset k * d for k = 0..7: one attribute's change from the
// window's first pixel.
AVX2 inline __m256i offsetsOf(uint32_t d) {
    return _mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32(static_cast<int32_t>(d)));
}

struct Gradients {
    __m256i u, v, i, f;
};

AVX2 inline __m256i at(uint32_t first, __m256i offsets) {
    return _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(first)), offsets);
}

// Eight pixels' table indices from their attributes u, v (8.16) and i, f
// (8.8): the texel (v, u) in the low 16 bits, the ShadeTable row times 256
// above it; and the FogTable row times 256.
template <bool fogged>
AVX2 inline void indices(__m256i u, __m256i v, __m256i i, __m256i f, uint32_t* texelAndShade, uint32_t* fogRow) {
    const __m256i texel = _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi32(v, 8), _mm256_set1_epi32(0xFF00)),
                                          _mm256_and_si256(_mm256_srli_epi32(u, 16), _mm256_set1_epi32(0xFF)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(texelAndShade), _mm256_or_si256(texel, _mm256_slli_epi32(rowOf(i), 16)));
    if (fogged) _mm256_storeu_si256(reinterpret_cast<__m256i*>(fogRow), rowOf(f));
}

// The 8 colours of the window whose first pixel has the attributes u, v
// (8.16) and i, f (8.8): lane k steps k times. The indices are worked out
// side by side; the table reads are plain loads (on AMD Zen 3 eight of them
// cost less than one gather).
template <bool fogged>
AVX2 inline __m128i windowColours(uint32_t u, uint32_t v, uint32_t i, uint32_t f, const Gradients& g,
                                  const uint8_t* texture, const uint8_t* shade, const uint8_t* fog) {
    alignas(32) uint32_t texelAndShade[window], fogRow[window];
    indices<fogged>(at(u, g.u), at(v, g.v), at(i, g.i), at(f, g.f), texelAndShade, fogRow);
    uint64_t colours = 0;
#pragma GCC unroll 8
    for (int k = 0; k < window; k++) {
        const uint32_t e = texelAndShade[k];
        uint32_t c = shade[(e >> 16) | texture[e & 0xFFFF]];
        if (fogged) c = fog[fogRow[k] | c];
        colours |= static_cast<uint64_t>(c) << (8 * k);
    }
    return _mm_cvtsi64_si128(static_cast<int64_t>(colours));
}

template <bool fogged>
AVX2 void avx2Spans(Raster& R, int64_t rows, int64_t firstRow) {
    uint8_t* line = screenBuffer + firstRow * screenWidthPixels;
    const uint8_t* const texture = R.texture;
    const uint8_t* const shade = R.shade;
    const uint8_t* const fog = R.fog;
    const Lanes d = pixelSteps(R.grad);
    const uint32_t du = d[U], dv = d[V], di = d[I], df = d[F];
    const Gradients g{offsetsOf(du), offsetsOf(dv), offsetsOf(di), offsetsOf(df)};
    const __m128i lane = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 0, 0, 0, 0, 0, 0, 0, 0);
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
        const int64_t n = s.end - s.x;
        if (n <= 0) continue;
        const uint32_t u = s.value[U], v = s.value[V], i = of8_8(s.value[I]), f = of8_8(s.value[F]);
        if (n <= window) {
            // One window within the row, starting `lead` pixels before the
            // span where the span ends near the right edge. The window's
            // other bytes are written back as they were: a row is only ever
            // drawn by one thread.
            const int64_t start = s.x < lastWindow ? s.x : lastWindow;
            const uint32_t lead = static_cast<uint32_t>(s.x - start);
            const __m128i c = windowColours<fogged>(u - lead * du, v - lead * dv, i - lead * di, f - lead * df, g, texture,
                                                    shade, fog);
            const __m128i first = _mm_set1_epi8(static_cast<char>(lead));
            const __m128i after = _mm_set1_epi8(static_cast<char>(lead + n));
            const __m128i inside = _mm_andnot_si128(_mm_cmpgt_epi8(first, lane), _mm_cmpgt_epi8(after, lane));
            auto* to = reinterpret_cast<__m128i*>(line + start);
            _mm_storel_epi64(to, _mm_blendv_epi8(_mm_loadl_epi64(to), c, inside));
            continue;
        }
        // Whole windows from the span's start; the last one ends where the
        // span ends, drawing some pixels a second time with the same colours.
        for (int64_t k = 0;; k += window) {
            if (k > n - window) k = n - window;
            const uint32_t kk = static_cast<uint32_t>(k);
            const __m128i c =
                windowColours<fogged>(u + kk * du, v + kk * dv, i + kk * di, f + kk * df, g, texture, shade, fog);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(line + s.x + k), c);
            if (k == n - window) break;
        }
    }
    R.leftX = leftX;
    R.rightX = rightX;
    R.left = left;
}
}

void drawSpansAvx2(Raster& R, bool fogged, int64_t rows, int64_t firstRow) {
    if (fogged)
        avx2Spans<true>(R, rows, firstRow);
    else
        avx2Spans<false>(R, rows, firstRow);
}

bool haveAvx2Spans() {
    __builtin_cpu_init();  // it may run before the constructors that would call it
    return __builtin_cpu_supports("avx2");
}

#else
void drawSpansAvx2(Raster& R, bool fogged, int64_t rows, int64_t firstRow) { drawSpansPortable(R, fogged, rows, firstRow); }
bool haveAvx2Spans() { return false; }
#endif
