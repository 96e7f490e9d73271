// The forward mixing kernels with AVX2, chosen at run time where the processor
// has it (gf1_mix.cpp). Eight frames a step: their positions, one load and a
// byte shuffle (or a 4-byte gather per frame) that bring both samples of the
// interpolation, the
// interpolation in 32-bit lanes, then 32 x 32 -> 64-bit products added to the
// 64-bit mix. Every step is an exact integer operation on the same values as
// the portable kernel, so the sums are the same to the bit.
#include "gf1/gf1_mix.h"

#include <array>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>

namespace gf1mix {
namespace {
enum class Width { eight, sixteen };

// Nearest (none) is the linear kernel with every fraction taken as 0: s0.
template <Width W, bool Nearest>
__attribute__((target("avx2"))) void addForwardAvx2(const uint8_t* mem, uint64_t pos, uint64_t inc, uint32_t n,
                                                     int64_t left, int64_t right, int64_t* acc) {
    // Each lane's position in two parts: the 20.9 position (hi) and the 16
    // bits below it (lo), carried into hi as they overflow.
    alignas(32) int32_t hi0[8], lo0[8];
    for (int k = 0; k < 8; ++k) {
        const uint64_t p = pos + k * inc;
        hi0[k] = static_cast<int32_t>(p >> 16);
        lo0[k] = static_cast<int32_t>(p & 0xFFFF);
    }
    __m256i hi = _mm256_load_si256(reinterpret_cast<const __m256i*>(hi0));
    __m256i lo = _mm256_load_si256(reinterpret_cast<const __m256i*>(lo0));
    const __m256i hiStep = _mm256_set1_epi32(static_cast<int32_t>((8 * inc) >> 16));
    const __m256i loStep = _mm256_set1_epi32(static_cast<int32_t>((8 * inc) & 0xFFFF));
    const __m256i low16 = _mm256_set1_epi32(0xFFFF);
    const __m256i fractionMask = _mm256_set1_epi32(Nearest ? 0 : 511);
    const __m256i wordMask = _mm256_set1_epi32(0x7FFFF);
    // Gains for one frame's two outputs, in the low halves of 64-bit lanes.
    const __m256i gains = _mm256_setr_epi32(static_cast<int32_t>(left), 0, static_cast<int32_t>(right), 0,
                                            static_cast<int32_t>(left), 0, static_cast<int32_t>(right), 0);
    // Frames 2k and 2k+1 spread over four 64-bit lanes: s(2k), s(2k), s(2k+1), s(2k+1).
    const __m256i pairs[4] = {_mm256_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1), _mm256_setr_epi32(2, 2, 2, 2, 3, 3, 3, 3),
                              _mm256_setr_epi32(4, 4, 4, 4, 5, 5, 5, 5), _mm256_setr_epi32(6, 6, 6, 6, 7, 7, 7, 7)};
    // Frames 0..7 of a step read bytes first .. first + 7 inc + 2 at most; when
    // that is within 16 (pitches up to about 1.8 times the mixing rate), one
    // load and a byte shuffle bring them, else a gather.
    const bool nearby = 7 * (inc >> 16) + 1024 < 15 * 512;
    const __m256i pickPair = _mm256_set1_epi32(static_cast<int32_t>(0x80800100));
    uint32_t f = 0;
    for (; f + 8 <= n; f += 8) {
        const __m256i address = _mm256_srli_epi32(hi, 9);
        const __m256i fraction = _mm256_and_si256(hi, fractionMask);
        __m256i s0, s1;
        if constexpr (W == Width::eight) {
            // Bytes a and a + 1, signed, times 256.
            __m256i x;
            if (nearby) {
                const int32_t first = _mm256_cvtsi256_si32(address);
                const __m256i bytes = _mm256_broadcastsi128_si256(
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(mem + first)));
                const __m256i rel = _mm256_sub_epi32(address, _mm256_set1_epi32(first));
                // Per frame the shuffle's control: byte rel, byte rel + 1, then two zeros.
                const __m256i control = _mm256_add_epi32(_mm256_or_si256(rel, _mm256_slli_epi32(rel, 8)), pickPair);
                x = _mm256_shuffle_epi8(bytes, control);
            } else {
                x = _mm256_i32gather_epi32(reinterpret_cast<const int*>(mem), address, 1);
            }
            s0 = _mm256_srai_epi32(_mm256_slli_epi32(x, 24), 16);
            s1 = _mm256_slli_epi32(_mm256_srai_epi32(_mm256_slli_epi32(x, 16), 24), 8);
        } else {
            // Words n and n + 1 at bytes 2n .. 2n + 3.
            const __m256i word = _mm256_and_si256(address, wordMask);
            const __m256i x = _mm256_i32gather_epi32(reinterpret_cast<const int*>(mem), word, 2);
            s0 = _mm256_srai_epi32(_mm256_slli_epi32(x, 16), 16);
            s1 = _mm256_srai_epi32(x, 16);
        }
        const __m256i s = _mm256_add_epi32(
            s0, _mm256_srai_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(s1, s0), fraction), 9));
        int64_t* out = acc + 2 * static_cast<size_t>(f);
        for (int k = 0; k < 4; ++k) {
            const __m256i spread = _mm256_permutevar8x32_epi32(s, pairs[k]);
            __m256i* slot = reinterpret_cast<__m256i*>(out + 4 * k);
            _mm256_storeu_si256(slot, _mm256_add_epi64(_mm256_loadu_si256(slot), _mm256_mul_epi32(spread, gains)));
        }
        lo = _mm256_add_epi32(lo, loStep);
        hi = _mm256_add_epi32(hi, _mm256_add_epi32(hiStep, _mm256_srli_epi32(lo, 16)));
        lo = _mm256_and_si256(lo, low16);
    }
    pos += f * inc;
    for (; f < n; ++f) {  // the last frames, one by one
        const uint32_t at = static_cast<uint32_t>(pos >> 16);
        const int64_t s = Nearest ? (W == Width::eight ? nearest8(mem, at) : nearest16(mem, at))
                                  : (W == Width::eight ? sample8(mem, at) : sample16(mem, at));
        acc[2 * f] += s * left;
        acc[2 * f + 1] += s * right;
        pos += inc;
    }
}
// The 8 taps of one frame as eight 16-bit samples: 8-bit ones from one 8-byte
// load (signed, times 256), 16-bit ones from one 16-byte load.
template <Width W>
__attribute__((target("avx2"))) inline __m128i tapSamples(const uint8_t* mem, uint32_t address) {
    if constexpr (W == Width::eight) {
        // Each byte into the high half of a 16-bit lane: the sample times 256.
        const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(mem + address - tapsBefore));
        return _mm_unpacklo_epi8(_mm_setzero_si128(), bytes);
    } else {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(mem + 2 * (address - tapsBefore)));
    }
}

// Cubic and sinc: per frame its 8 samples times its phase's 8 weights, two
// frames to a 256-bit multiply-add, eight frames' sums gathered by three
// horizontal adds; then the same 32 x 32 -> 64-bit products as the linear kernel.
template <Width W>
__attribute__((target("avx2"))) void addTappedAvx2(const uint8_t* mem, uint64_t pos, uint64_t inc, uint32_t n,
                                                    int64_t left, int64_t right, int64_t* acc, const int16_t* table) {
    const __m256i gains = _mm256_setr_epi32(static_cast<int32_t>(left), 0, static_cast<int32_t>(right), 0,
                                            static_cast<int32_t>(left), 0, static_cast<int32_t>(right), 0);
    const __m256i pairs[4] = {_mm256_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1), _mm256_setr_epi32(2, 2, 2, 2, 3, 3, 3, 3),
                              _mm256_setr_epi32(4, 4, 4, 4, 5, 5, 5, 5), _mm256_setr_epi32(6, 6, 6, 6, 7, 7, 7, 7)};
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    uint32_t f = 0;
    // A 16-bit voice whose taps would wrap round the word addresses goes frame by frame.
    const uint64_t lastAt = (pos + uint64_t{n} * inc) >> 25;
    const bool straight = W == Width::eight || ((pos >> 25) >= tapsBefore && lastAt + tapCount < 0x80000);
    // 8-bit voices at up to 8 samples a frame: one 16-byte load holds both
    // frames' taps (the second's start at most 8 bytes on), and one byte
    // shuffle (its control chosen by that distance) spreads them out.
    const bool shared = W == Width::eight && (inc >> 25) < 8;
    alignas(32) static const auto controls = [] {
        std::array<std::array<uint8_t, 32>, 9> c{};
        for (int d = 0; d <= 8; ++d)
            for (int i = 0; i < 8; ++i) {
                c[d][2 * i] = 0x80, c[d][2 * i + 1] = static_cast<uint8_t>(i);  // low lane: frame 0, byte i high
                c[d][16 + 2 * i] = 0x80, c[d][16 + 2 * i + 1] = static_cast<uint8_t>(i + d);
            }
        return c;
    }();
    if (straight) {
        for (; f + 8 <= n; f += 8) {
            __m256i m[4];
            for (int k = 0; k < 4; ++k) {
                const uint32_t a0 = static_cast<uint32_t>(pos >> 16), a1 = static_cast<uint32_t>((pos + inc) >> 16);
                pos += 2 * inc;
                __m256i s;
                if (shared) {
                    const __m256i bytes = _mm256_broadcastsi128_si256(
                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(mem + (a0 >> 9) - tapsBefore)));
                    const __m256i control =
                        _mm256_load_si256(reinterpret_cast<const __m256i*>(controls[(a1 >> 9) - (a0 >> 9)].data()));
                    s = _mm256_shuffle_epi8(bytes, control);
                } else {
                    s = _mm256_setr_m128i(tapSamples<W>(mem, a0 >> 9), tapSamples<W>(mem, a1 >> 9));
                }
                const __m256i w = _mm256_setr_m128i(
                    _mm_load_si128(reinterpret_cast<const __m128i*>(table + (a0 & 511) * tapCount)),
                    _mm_load_si128(reinterpret_cast<const __m128i*>(table + (a1 & 511) * tapCount)));
                m[k] = _mm256_madd_epi16(s, w);
            }
            // [f0 f2 f4 f6 | f1 f3 f5 f7] after three rounds of pairwise sums, then in order.
            const __m256i h = _mm256_hadd_epi32(_mm256_hadd_epi32(m[0], m[1]), _mm256_hadd_epi32(m[2], m[3]));
            const __m256i sums = _mm256_permutevar8x32_epi32(h, order);
            const __m256i s = _mm256_srai_epi32(sums, 14);
            int64_t* out = acc + 2 * static_cast<size_t>(f);
            for (int k = 0; k < 4; ++k) {
                const __m256i spread = _mm256_permutevar8x32_epi32(s, pairs[k]);
                __m256i* slot = reinterpret_cast<__m256i*>(out + 4 * k);
                _mm256_storeu_si256(slot, _mm256_add_epi64(_mm256_loadu_si256(slot), _mm256_mul_epi32(spread, gains)));
            }
        }
    }
    for (; f < n; ++f) {  // the last frames, one by one
        const uint32_t at = static_cast<uint32_t>(pos >> 16);
        const int64_t s = W == Width::eight ? tapped8(mem, at, table) : tapped16(mem, at, table);
        acc[2 * f] += s * left;
        acc[2 * f + 1] += s * right;
        pos += inc;
    }
}
}  // namespace

void addForward8Avx2(const uint8_t* m, uint64_t p, uint64_t i, uint32_t n, int64_t l, int64_t r, int64_t* a) {
    addForwardAvx2<Width::eight, false>(m, p, i, n, l, r, a);
}
void addForward16Avx2(const uint8_t* m, uint64_t p, uint64_t i, uint32_t n, int64_t l, int64_t r, int64_t* a) {
    addForwardAvx2<Width::sixteen, false>(m, p, i, n, l, r, a);
}
void addNearest8Avx2(const uint8_t* m, uint64_t p, uint64_t i, uint32_t n, int64_t l, int64_t r, int64_t* a) {
    addForwardAvx2<Width::eight, true>(m, p, i, n, l, r, a);
}
void addNearest16Avx2(const uint8_t* m, uint64_t p, uint64_t i, uint32_t n, int64_t l, int64_t r, int64_t* a) {
    addForwardAvx2<Width::sixteen, true>(m, p, i, n, l, r, a);
}
void addTapped8Avx2(const uint8_t* m, uint64_t p, uint64_t i, uint32_t n, int64_t l, int64_t r, int64_t* a,
                    const int16_t* t) {
    addTappedAvx2<Width::eight>(m, p, i, n, l, r, a, t);
}
void addTapped16Avx2(const uint8_t* m, uint64_t p, uint64_t i, uint32_t n, int64_t l, int64_t r, int64_t* a,
                     const int16_t* t) {
    addTappedAvx2<Width::sixteen>(m, p, i, n, l, r, a, t);
}

__attribute__((target("avx2"))) void scaleMixAvx2(const int64_t* acc, int32_t* mix, size_t samples) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i lowHalves = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
    size_t i = 0;
    for (; i + 4 <= samples; i += 4) {
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(acc + i));
        const __m256i y = _mm256_add_epi64(_mm256_slli_epi64(x, 2), _mm256_slli_epi64(x, 1));  // x 6
        // Arithmetic shift by 34 from a logical one: flip negative values, shift, flip back.
        const __m256i sign = _mm256_cmpgt_epi64(zero, y);
        const __m256i r = _mm256_xor_si256(_mm256_srli_epi64(_mm256_xor_si256(y, sign), 34), sign);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(mix + i),
                         _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(r, lowHalves)));
    }
    for (; i < samples; ++i) mix[i] = static_cast<int32_t>((acc[i] * 6) >> 34);
}

bool haveAvx2() { return __builtin_cpu_supports("avx2"); }
}  // namespace gf1mix

#else
namespace gf1mix {
void addForward8Avx2(const uint8_t* m, uint64_t p, uint64_t i, uint32_t n, int64_t l, int64_t r, int64_t* a) {
    addForward8(m, p, i, n, l, r, a);
}
void addForward16Avx2(const uint8_t* m, uint64_t p, uint64_t i, uint32_t n, int64_t l, int64_t r, int64_t* a) {
    addForward16(m, p, i, n, l, r, a);
}
void scaleMixAvx2(const int64_t* acc, int32_t* mix, size_t samples) { scaleMix(acc, mix, samples); }
void addNearest8Avx2(const uint8_t* m, uint64_t p, uint64_t i, uint32_t n, int64_t l, int64_t r, int64_t* a) {
    addNearest8(m, p, i, n, l, r, a);
}
void addNearest16Avx2(const uint8_t* m, uint64_t p, uint64_t i, uint32_t n, int64_t l, int64_t r, int64_t* a) {
    addNearest16(m, p, i, n, l, r, a);
}
void addTapped8Avx2(const uint8_t* m, uint64_t p, uint64_t i, uint32_t n, int64_t l, int64_t r, int64_t* a,
                    const int16_t* t) {
    addTapped8(m, p, i, n, l, r, a, t);
}
void addTapped16Avx2(const uint8_t* m, uint64_t p, uint64_t i, uint32_t n, int64_t l, int64_t r, int64_t* a,
                     const int16_t* t) {
    addTapped16(m, p, i, n, l, r, a, t);
}
bool haveAvx2() { return false; }
}  // namespace gf1mix
#endif
