// The emulated card's voice mixer (Gf1VoiceMixer, gf1_mix.cpp), which the card
// (gf1_card.h) owns, and its mixing kernels, portable and AVX2
// (gf1_mix_avx2.cpp).
//
// A stretch is a run of frames over which one voice's gains are fixed and its
// position moves in a straight line without reaching a loop point, so that
// frame f reads the sample at pos + f * inc (or pos - f * inc). Positions and
// increments are the card's 20.9 fixed point (address << 9 | fraction) with 16
// further fraction bits below (player mode's fine pitch; 0 on the real chip):
// 2^-25 sample units. Sums are exact 64-bit
// integers, so the order in which voices and frames are added changes nothing.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "gf1/gf1_voice.h"

namespace gf1mix {

constexpr uint32_t memorySize = 1u << 20;  // 1 MiB of card memory
constexpr int voiceSlots = 32;

// Card memory is followed by a mirror of its first bytes, so that reading the
// sample after the last address (interpolation, gathers and 16-byte loads)
// needs no wrap-around test: bytes memorySize .. memorySize + mirrorBytes - 1 repeat
// bytes 0 .. mirrorBytes - 1.
constexpr uint32_t mirrorBytes = 16;
// And preceded by guardBytes of zeros, so that the taps before the first
// address (the cubic and sinc modes) read silence.
constexpr uint32_t guardBytes = 16;

// How a voice reads between its samples. linear is the chip's (sample8 and
// sample16 below); the others are the player's: none takes the sample at the
// address; cubic (Catmull-Rom, 4 taps) and sinc (8 taps, a Kaiser-windowed
// sinc cut off at the sample's Nyquist frequency) read taps -3..+4 around the
// address, weighted by a polyphase table of 512 phases (the position's 9
// fraction bits), in Q14 with every phase summing to 16384.
enum class Interpolation : uint8_t { none, linear, cubic, sinc };
constexpr int tapPhases = 512, tapCount = 8, tapsBefore = 3;
// The table of cubic or sinc: tapCount weights for each phase.
const int16_t* tapTable(Interpolation mode);

// The sample at a 20.9 position through a tap table, in 16-bit units.
inline int32_t tapped8(const uint8_t* mem, uint32_t pos, const int16_t* table) {
    const uint8_t* s = mem + (pos >> 9) - tapsBefore;
    const int16_t* w = table + (pos & 511) * tapCount;
    int32_t sum = 0;
    for (int k = 0; k < tapCount; ++k) sum += static_cast<int8_t>(s[k]) * 256 * w[k];
    return sum >> 14;
}
inline int32_t tapped16(const uint8_t* mem, uint32_t pos, const int16_t* table) {
    const uint32_t n = pos >> 9;
    const int16_t* w = table + (pos & 511) * tapCount;
    int32_t sum = 0;
    for (int k = 0; k < tapCount; ++k) {
        const uint32_t b = ((n + k - tapsBefore) & 0x7FFFF) << 1;
        sum += static_cast<int16_t>(static_cast<uint16_t>(mem[b] | mem[b + 1] << 8)) * w[k];
    }
    return sum >> 14;
}
inline int32_t nearest8(const uint8_t* mem, uint32_t pos) { return static_cast<int8_t>(mem[pos >> 9]) * 256; }
inline int32_t nearest16(const uint8_t* mem, uint32_t pos) {
    const uint32_t b = ((pos >> 9) & 0x7FFFF) << 1;
    return static_cast<int16_t>(static_cast<uint16_t>(mem[b] | mem[b + 1] << 8));
}

// Adds frames 0..n-1 of an 8-bit or 16-bit voice moving forwards (or, for the
// Backward variants, backwards) to acc (left, right interleaved, 64-bit):
// acc[2f] += s * left, acc[2f+1] += s * right, s the interpolated sample.
void addForward8(const uint8_t* mem, uint64_t pos, uint64_t inc, uint32_t n, int64_t left, int64_t right, int64_t* acc);
void addForward16(const uint8_t* mem, uint64_t pos, uint64_t inc, uint32_t n, int64_t left, int64_t right, int64_t* acc);
void addBackward8(const uint8_t* mem, uint64_t pos, uint64_t inc, uint32_t n, int64_t left, int64_t right, int64_t* acc);
void addBackward16(const uint8_t* mem, uint64_t pos, uint64_t inc, uint32_t n, int64_t left, int64_t right, int64_t* acc);

// The same forward kernels with AVX2, for gains below 2^31 (the signed 32-bit
// multiplier's reach); exact in integers, so their sums equal the portable ones.
void addForward8Avx2(const uint8_t* mem, uint64_t pos, uint64_t inc, uint32_t n, int64_t left, int64_t right, int64_t* acc);
void addForward16Avx2(const uint8_t* mem, uint64_t pos, uint64_t inc, uint32_t n, int64_t left, int64_t right, int64_t* acc);
// The player's modes, forwards: none portable and with AVX2, and the tapped
// ones (cubic, sinc) over `table`; the AVX2 ones for gains below 2^31, their
// sums equal to the portable ones.
void addNearest8(const uint8_t* mem, uint64_t pos, uint64_t inc, uint32_t n, int64_t left, int64_t right, int64_t* acc);
void addNearest16(const uint8_t* mem, uint64_t pos, uint64_t inc, uint32_t n, int64_t left, int64_t right, int64_t* acc);
void addNearest8Avx2(const uint8_t* mem, uint64_t pos, uint64_t inc, uint32_t n, int64_t left, int64_t right, int64_t* acc);
void addNearest16Avx2(const uint8_t* mem, uint64_t pos, uint64_t inc, uint32_t n, int64_t left, int64_t right, int64_t* acc);
void addTapped8(const uint8_t* mem, uint64_t pos, uint64_t inc, uint32_t n, int64_t left, int64_t right, int64_t* acc,
                const int16_t* table);
void addTapped16(const uint8_t* mem, uint64_t pos, uint64_t inc, uint32_t n, int64_t left, int64_t right, int64_t* acc,
                 const int16_t* table);
void addTapped8Avx2(const uint8_t* mem, uint64_t pos, uint64_t inc, uint32_t n, int64_t left, int64_t right,
                    int64_t* acc, const int16_t* table);
void addTapped16Avx2(const uint8_t* mem, uint64_t pos, uint64_t inc, uint32_t n, int64_t left, int64_t right,
                     int64_t* acc, const int16_t* table);
// The master gain, 3/4, on the exact sums: mix = (acc x 6) >> 34 (volume Q16
// times pan Q15 is Q31 per sample, and 6/8 is the gain).
void scaleMix(const int64_t* acc, int32_t* mix, size_t samples);
void scaleMixAvx2(const int64_t* acc, int32_t* mix, size_t samples);
// True when the processor runs AVX2 and this build has the kernels.
bool haveAvx2();

// The interpolated sample at a 20.9 position: linear between the sample at the
// address and the next one, in 16-bit units (8-bit samples scaled by 256).
// 16-bit voices address 16-bit samples: sample n is the little-endian word at
// bytes 2n, 2n+1 (without the real chip's 256 KB bank rule), so their
// addresses wrap at 512 K samples.
inline int32_t sample8(const uint8_t* mem, uint32_t pos) {
    const uint32_t a = pos >> 9;
    const int32_t s0 = static_cast<int8_t>(mem[a]) * 256, s1 = static_cast<int8_t>(mem[a + 1]) * 256;
    return s0 + (((s1 - s0) * static_cast<int32_t>(pos & 511)) >> 9);
}
inline int32_t sample16(const uint8_t* mem, uint32_t pos) {
    const uint32_t b = ((pos >> 9) & 0x7FFFF) << 1;
    const int32_t s0 = static_cast<int16_t>(static_cast<uint16_t>(mem[b] | mem[b + 1] << 8));
    const int32_t s1 = static_cast<int16_t>(static_cast<uint16_t>(mem[b + 2] | mem[b + 3] << 8));
    return s0 + (((s1 - s0) * static_cast<int32_t>(pos & 511)) >> 9);
}

// The card's output stage: each mixed sample through the soft knee (peaks
// above 75 % of full scale bent towards full scale) to 16 bits.
void clipToOutput(const int32_t* mix, int16_t* out, size_t samples);

}  // namespace gf1mix

// What the mixer works on, as the card stands at the call: its voices
// (gf1mix::voiceSlots), its memory with the mirror, how many voices are
// active and whether the mix is heard (DAC on and line out enabled).
struct Gf1MixInput {
    Gf1Voice* voices;
    const uint8_t* memory;
    int activeVoices;
    bool heard;
    gf1mix::Interpolation interpolation = gf1mix::Interpolation::linear;
};

// Mixing a render call's card frames into `mix` (left, right, after the
// master gain, before the output stage's knee). Between beginSum and endSum
// the frames the voices live (moveFrames) are owed, and each voice is mixed
// into the call's sums for all of its owed frames at once when it is next
// looked at or written (settleVoice), or at the end: so a voice is mixed in one
// stretch from one register write to the next, not once per timer interrupt.
// The sums are exact integers, so the order in which voices are added changes
// nothing. Before a change that every voice or the whole mix hears (card
// memory, the active voices, reset, line out), beforeMixChange mixes every
// voice up to now and scales what is summed with the state it was summed
// under. Without beginSum the card only keeps time: the owed moves are made
// without output (a voice's position and ramp do not depend on how its frames
// are cut, so a voice moves once between two notes).
class Gf1VoiceMixer {
public:
    void beginSum(const Gf1MixInput& in, int32_t* mix, uint32_t frames);
    void beforeMixChange(const Gf1MixInput& in);
    void sumSilence(const Gf1MixInput& in, uint32_t frames);  // frames held in reset: silent, and no voice moves
    void endSum(const Gf1MixInput& in);
    void moveFrames(const Gf1MixInput& in, uint32_t frames);
    void settleVoice(const Gf1MixInput& in, int voice);
    void settleVoices(const Gf1MixInput& in);
    bool summing() const { return inSum; }
    uint64_t framesMixed() const { return framesMoved; }

private:
    void scaleUpTo(const Gf1MixInput& in, uint32_t frame);

    uint64_t framesMoved = 0;                         // card frames the voices have lived
    uint32_t owedFrames[gf1mix::voiceSlots] = {};     // frames each voice has still to move (moveFrames)
    // Summing a call's frames: its sums are kept for a window of frames at a
    // time (`accumulator`, which stays in the processor's nearest cache).
    static constexpr uint32_t sumWindow = 1024;
    std::vector<int64_t> accumulator;
    bool inSum = false;                      // between beginSum and endSum
    uint32_t sumFrames = 0;                  // card frames of the call
    uint32_t sumCursor = 0;                  // frames of the call the voices have lived
    uint32_t scaledTo = 0;                   // frames of the call scaled into mixOut
    uint32_t windowStart = 0;                // the call's frame at accumulator[0]
    int32_t* mixOut = nullptr;
};
