// The card's voice engine at work: the sums of a render call (beginSum ..
// endSum, each voice mixed as it settles), the voice stepping, and the
// portable mixing kernels.
//
// What one voice does on one output frame (stepFrame below, the model's
// definition): it adds its interpolated sample times its volume and pan gains
// to the mix; if running, it moves by frequency/1024 samples and handles the
// loop end; if its ramp runs, the ramp steps when its wait is over. Mixing a
// voice frame by frame like that is what the card is, but slow. So each voice
// is mixed (mixVoice) for the frames it has lived since it was last settled,
// which no register write falls within, in stretches up to its next event
// (loop end, ramp step): over a stretch the gains are fixed and the position
// moves in a straight line, and a branch-free kernel does the frames. A fade
// that steps every frame is a stretch too, its gain read per frame from the
// ramp's line. Only the frame where an event falls goes through stepFrame. A
// voice that cannot be heard over those frames (gain 0, or nothing but zero
// bytes within its reach) adds nothing: it only moves its position and ramp,
// in closed form.
// The sums are exact integers, so all of this gives the frame-by-frame
// output to the bit (tests/gf1/card_mix_test.cpp holds the two side by side).
#include "gf1/gf1_mix.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "gf1/gf1_registers.h"


namespace {
constexpr uint32_t positionMask = (1u << 29) - 1;  // 20.9: 20 address bits, 9 fraction bits
constexpr uint32_t never = UINT32_MAX;             // no event within reach

// Master gain 3/4. The driver's loudest volume (0xF120) is already 5.5 dB down
// and a centred voice 3 dB more, so one full 8-bit voice peaks near -11 dBFS and
// ordinary 14-voice music stays below full scale; peaks above 75% of full scale
// are bent smoothly towards it instead of clipping hard.
constexpr int64_t masterGainTimes8 = 6;
constexpr int32_t clipKnee = 24576;
constexpr int silenceLevel = 0x4E2;  // the 12-bit volume of the driver's 0x4E20

// Volume: gain of the 12-bit logarithmic value i, 0.0235 dB a step, 256 steps
// per 6.02 dB, full gain at 4095. Q16 (65536 = unity). The driver's silence
// level, 0x4E20 (about -67 dB), and everything below it are silent: a channel
// at volume 0 sits there, and must not be heard at all.
struct GainTables {
    uint32_t volume[4096];
    int32_t panLeft[16], panRight[16];  // Q15, constant-power law, 7 is about centre
    int32_t finePanLeft[65], finePanRight[65];  // Q15, player mode: 0..64 on the linear law, 32 the exact centre
    GainTables() {
        for (int i = 0; i < 4096; ++i)
            volume[i] = i <= silenceLevel ? 0 : static_cast<uint32_t>(std::lround(65536.0 * std::pow(1.002709201, -(4095 - i))));
        const double quarterTurn = std::acos(-1.0) / 4;
        for (int p = 0; p < 16; ++p) {
            double norm = p < 7 ? (p - 7) / 7.0 : (p - 7) / 8.0;
            double angle = (norm + 1) * quarterTurn;
            panLeft[p] = static_cast<int32_t>(std::lround(32768.0 * std::cos(angle)));
            panRight[p] = static_cast<int32_t>(std::lround(32768.0 * std::sin(angle)));
        }
        for (int p = 0; p <= 64; ++p) {  // the linear law: each side its share of the width
            finePanLeft[p] = 512 * (64 - p);
            finePanRight[p] = 512 * p;
        }
    }
};
const GainTables gains;

// The player's tap tables (gf1_mix.h): weights for taps -3..+4 at phase
// p / 512 past the address, each phase rounded to sum exactly 16384.
struct TapTable {
    alignas(32) int16_t weights[gf1mix::tapPhases * gf1mix::tapCount];
    // The series of I0: sum over k of ((x / 2)^k / k!)^2; 24 terms reach the
    // double's precision for x up to beta.
    static double besselI0(double x) {
        static constexpr auto inverseSquares = [] {
            std::array<double, 25> r{};
            for (int k = 1; k < 25; ++k) r[k] = 1.0 / (double(k) * k);
            return r;
        }();
        const double q = x * x / 4;
        double sum = 1, term = 1;
        for (int k = 1; k < 25; ++k) {
            term *= q * inverseSquares[k];
            sum += term;
        }
        return sum;
    }
    static double catmullRom(double t) {
        const double a = std::abs(t);
        return a < 1 ? 1.5 * a * a * a - 2.5 * a * a + 1 : a < 2 ? -0.5 * a * a * a + 2.5 * a * a - 4 * a + 2 : 0;
    }
    // Cut off at half the sample rate, over 8 samples, Kaiser beta 7: the
    // images of a tone at 1/16 of the sample rate fall 85 dB under it.
    static double windowedSinc(double t) {
        constexpr double half = gf1mix::tapCount / 2.0, beta = 7.0;
        if (std::abs(t) >= half) return 0;
        static const double atEdge = besselI0(beta);
        const double pi = std::acos(-1.0), r = t / half;
        const double sinc = t == 0 ? 1 : std::sin(pi * t) / (pi * t);
        return sinc * besselI0(beta * std::sqrt(1 - r * r)) / atEdge;
    }
    static void fill(int16_t* table, double (*kernel)(double)) {
        for (int p = 0; p < gf1mix::tapPhases; ++p) {
            const double frac = p / double(gf1mix::tapPhases);
            double w[gf1mix::tapCount], sum = 0;
            for (int k = 0; k < gf1mix::tapCount; ++k) sum += w[k] = kernel(k - gf1mix::tapsBefore - frac);
            int total = 0, centre = gf1mix::tapsBefore + (frac >= 0.5);
            for (int k = 0; k < gf1mix::tapCount; ++k)
                total += table[p * gf1mix::tapCount + k] = static_cast<int16_t>(std::lround(16384 * w[k] / sum));
            table[p * gf1mix::tapCount + centre] = static_cast<int16_t>(table[p * gf1mix::tapCount + centre] + 16384 - total);
        }
    }
    explicit TapTable(double (*kernel)(double)) { fill(weights, kernel); }
};

bool running(const Gf1Voice& v) { return !(v.control & (voiceStopped | voiceStop)); }
bool ramping(const Gf1Voice& v) { return !(v.rampControl & (rampStopped | rampStop)); }
bool wide(const Gf1Voice& v) { return v.control & voice16Bit; }
// A loop that only runs forwards, as the driver plays every sample.
bool forwardLoop(const Gf1Voice& v) {
    return (v.control & (voiceLoop | voiceBidirectional | voiceDecreasing)) == voiceLoop;
}
// Positions and increments in full: the 20.9 position with the player mode's
// 16 further fraction bits below it (2^-25 sample units; without player mode
// those bits stay 0 and every result is the chip's own).
uint64_t fullPosition(const Gf1Voice& v) { return uint64_t{v.position} << 16 | v.positionFine; }
void setFullPosition(Gf1Voice& v, uint64_t p) {
    v.position = static_cast<uint32_t>(p >> 16) & positionMask;
    v.positionFine = static_cast<uint16_t>(p);
}
// frequency/1024 samples a frame = frequency/2 in 20.9 units
uint64_t increment(const Gf1Voice& v) { return uint64_t{v.frequency} >> 1 << 16 | v.frequencyFine; }
int64_t full(uint32_t position20_9) { return int64_t{position20_9} << 16; }
uint32_t rampInterval(const Gf1Voice& v) { return 1u << (3 * (v.rampRate >> 6)); }  // every 1, 8, 64, 512 frames

using gf1mix::Interpolation;

// The voice's sample at the 20.9 position `at` in the given mode.
int32_t sampleIn(const uint8_t* mem, bool isWide, uint32_t at, Interpolation mode) {
    switch (mode) {
    case Interpolation::none: return isWide ? gf1mix::nearest16(mem, at) : gf1mix::nearest8(mem, at);
    case Interpolation::linear: return isWide ? gf1mix::sample16(mem, at) : gf1mix::sample8(mem, at);
    default: {
        const int16_t* table = gf1mix::tapTable(mode);
        return isWide ? gf1mix::tapped16(mem, at, table) : gf1mix::tapped8(mem, at, table);
    }
    }
}

int32_t sampleAt(const uint8_t* mem, const Gf1Voice& v, Interpolation mode) {
    return sampleIn(mem, wide(v), v.position, mode);
}

// The position's move on one frame, loop end included.
void advanceOneFrame(Gf1Voice& v) {
    const int64_t inc = static_cast<int64_t>(increment(v));
    int64_t pos = static_cast<int64_t>(fullPosition(v));
    const int64_t loopStart = full(v.loopStart), end = full(v.end), loopLength = end - loopStart;
    if (v.control & voiceDecreasing) {
        pos -= inc;
        if (pos <= loopStart) {
            if (!(v.control & voiceLoop)) {
                pos = loopStart;
                v.control |= voiceStopped;
            } else if (v.control & voiceBidirectional) {
                pos = loopStart + (loopStart - pos);
                v.control &= ~voiceDecreasing;
            } else {
                pos = loopLength > 0 ? end - (loopStart - pos) % loopLength : end;
            }
        }
    } else {
        pos += inc;
        if (pos >= end) {
            if (!(v.control & voiceLoop)) {
                pos = end;
                v.control |= voiceStopped;
            } else if (v.control & voiceBidirectional) {
                pos = end - (pos - end);
                v.control |= voiceDecreasing;
            } else {
                pos = loopLength > 0 ? loopStart + (pos - end) % loopLength : loopStart;  // loop start + overshoot
            }
        }
    }
    setFullPosition(v, static_cast<uint64_t>(pos));
}

// The ramp's step, taken when its wait is over.
void rampStep(Gf1Voice& v) {
    const int step = v.rampRate & 0x3F;
    int vol = v.volume >> 4;
    const int low = v.rampStart << 4, high = v.rampEnd << 4;
    if (v.rampControl & rampDown) {
        vol -= step;
        if (vol <= low) {
            if (!(v.rampControl & rampLoop)) {
                vol = low;
                v.rampControl |= rampStopped;
            } else if (v.rampControl & rampBidirectional) {
                vol = low;
                v.rampControl &= ~rampDown;
            } else {
                vol = high;
            }
        }
    } else {
        vol += step;
        if (vol >= high) {
            if (!(v.rampControl & rampLoop)) {
                vol = high;
                v.rampControl |= rampStopped;
            } else if (v.rampControl & rampBidirectional) {
                vol = high;
                v.rampControl |= rampDown;
            } else {
                vol = low;
            }
        }
    }
    v.volume = static_cast<uint16_t>((vol < 0 ? 0 : vol > 4095 ? 4095 : vol) << 4);
}

int64_t leftGain(const Gf1Voice& v) {
    const int32_t pan = v.finePan <= 64 ? gains.finePanLeft[v.finePan] : gains.panLeft[v.pan];
    return int64_t{gains.volume[v.volume >> 4]} * pan;
}
int64_t rightGain(const Gf1Voice& v) {
    const int32_t pan = v.finePan <= 64 ? gains.finePanRight[v.finePan] : gains.panRight[v.pan];
    return int64_t{gains.volume[v.volume >> 4]} * pan;
}

// One frame exactly as the card plays it: output, then the position's move,
// then the ramp.
void stepFrame(const uint8_t* mem, Gf1Voice& v, int64_t* acc, Interpolation mode) {
    const int64_t s = sampleAt(mem, v, mode);
    acc[0] += s * leftGain(v);
    acc[1] += s * rightGain(v);
    if (running(v)) advanceOneFrame(v);
    if (ramping(v) && ++v.rampWait >= rampInterval(v)) {
        v.rampWait = 0;
        rampStep(v);
    }
}

// Frames that move in a straight line before the frame whose move reaches the
// loop end (forwards: pos + (f+1) inc < end; backwards: pos - (f+1) inc > loop start).
uint32_t framesBeforeLoopPoint(const Gf1Voice& v) {
    if (!running(v)) return never;
    const int64_t inc = static_cast<int64_t>(increment(v));
    const int64_t pos = static_cast<int64_t>(fullPosition(v));
    const int64_t room = (v.control & voiceDecreasing) ? pos - full(v.loopStart) - 1 : full(v.end) - 1 - pos;
    if (room < 0) return 0;  // already at or past it: even a standing voice loops
    if (inc == 0) return never;
    return static_cast<uint32_t>(std::min<int64_t>(room / inc, never - 1));
}

// Frames before the frame on which the ramp steps.
uint32_t framesBeforeRampStep(const Gf1Voice& v) {
    if (!ramping(v)) return never;
    const uint32_t interval = rampInterval(v);
    return v.rampWait + 1u >= interval ? 0 : interval - v.rampWait - 1u;
}

// Frames of a stretch: the position moves n increments.
void moveStraight(Gf1Voice& v, uint32_t n) {
    if (!running(v)) return;
    const uint64_t moved = increment(v) * n;  // within the stretch: no loop point
    setFullPosition(v, (v.control & voiceDecreasing) ? fullPosition(v) - moved : fullPosition(v) + moved);
}

using Kernel = void (*)(const uint8_t*, uint64_t, uint64_t, uint32_t, int64_t, int64_t, int64_t*);
using TapKernel = void (*)(const uint8_t*, uint64_t, uint64_t, uint32_t, int64_t, int64_t, int64_t*, const int16_t*);

struct Kernels {
    Kernel forward8 = gf1mix::addForward8, forward16 = gf1mix::addForward16;
    Kernel forward8Avx2 = nullptr, forward16Avx2 = nullptr;
    Kernel nearest8Avx2 = nullptr, nearest16Avx2 = nullptr;
    TapKernel tapped8Avx2 = nullptr, tapped16Avx2 = nullptr;
    void (*scale)(const int64_t*, int32_t*, size_t) = gf1mix::scaleMix;
    Kernels() {
        if (gf1mix::haveAvx2()) {
            scale = gf1mix::scaleMixAvx2;
            forward8Avx2 = gf1mix::addForward8Avx2;
            forward16Avx2 = gf1mix::addForward16Avx2;
            nearest8Avx2 = gf1mix::addNearest8Avx2;
            nearest16Avx2 = gf1mix::addNearest16Avx2;
            tapped8Avx2 = gf1mix::addTapped8Avx2;
            tapped16Avx2 = gf1mix::addTapped16Avx2;
        }
    }
};
const Kernels kernels;

// The portable kernels: frame by frame in a straight line.
template <bool Wide, bool Backward, Interpolation Mode>
void addStraight(const uint8_t* mem, uint64_t pos, uint64_t inc, uint32_t n, int64_t left, int64_t right,
                 int64_t* acc) {
    for (uint32_t f = 0; f < n; ++f) {
        const int64_t s = sampleIn(mem, Wide, static_cast<uint32_t>(pos >> 16), Mode);
        acc[2 * f] += s * left;
        acc[2 * f + 1] += s * right;
        pos = Backward ? pos - inc : pos + inc;
    }
}

// Frames moving forwards in the given mode, through the fastest kernel that
// adds exactly what the portable one adds.
void addForwardIn(const uint8_t* mem, bool isWide, uint64_t pos, uint64_t inc, uint32_t n, int64_t left, int64_t right,
                  int64_t* acc, Interpolation mode) {
    constexpr int64_t multiplierReach = int64_t{1} << 31;
    const bool fastGains = left < multiplierReach && right < multiplierReach;
    switch (mode) {
    case Interpolation::linear: {
        Kernel k = isWide ? kernels.forward16 : kernels.forward8;
        Kernel fast = isWide ? kernels.forward16Avx2 : kernels.forward8Avx2;
        if (fast && fastGains) k = fast;
        k(mem, pos, inc, n, left, right, acc);
        return;
    }
    case Interpolation::none: {
        Kernel k = isWide ? gf1mix::addNearest16 : gf1mix::addNearest8;
        Kernel fast = isWide ? kernels.nearest16Avx2 : kernels.nearest8Avx2;
        if (fast && fastGains) k = fast;
        k(mem, pos, inc, n, left, right, acc);
        return;
    }
    default: {
        TapKernel k = isWide ? gf1mix::addTapped16 : gf1mix::addTapped8;
        TapKernel fast = isWide ? kernels.tapped16Avx2 : kernels.tapped8Avx2;
        if (fast && fastGains) k = fast;
        k(mem, pos, inc, n, left, right, acc, gf1mix::tapTable(mode));
        return;
    }
    }
}

void addStretch(const uint8_t* mem, const Gf1Voice& v, uint32_t n, int64_t* acc, Interpolation mode) {
    const int64_t left = leftGain(v), right = rightGain(v);
    if (left == 0 && right == 0) return;  // adds exactly nothing
    const bool backward = running(v) && (v.control & voiceDecreasing);
    // A voice that does not move reads one position: a stretch of its own.
    const uint64_t inc = running(v) ? increment(v) : 0;
    const uint64_t pos = fullPosition(v);
    if (backward) {
        using I = Interpolation;
        Kernel k = wide(v) ? gf1mix::addBackward16 : gf1mix::addBackward8;
        if (mode == I::none) k = wide(v) ? addStraight<true, true, I::none> : addStraight<false, true, I::none>;
        if (mode == I::cubic) k = wide(v) ? addStraight<true, true, I::cubic> : addStraight<false, true, I::cubic>;
        if (mode == I::sinc) k = wide(v) ? addStraight<true, true, I::sinc> : addStraight<false, true, I::sinc>;
        k(mem, pos, inc, n, left, right, acc);
        return;
    }
    addForwardIn(mem, wide(v), pos, inc, n, left, right, acc, mode);
}

// A ramp without loop (the driver's) over `frames` frames in closed form: it
// steps on the frame its wait runs out and every interval after, and stops on
// the step that reaches its end. Between its start and its end the volume
// stays within 0..4080, so no step clamps.
// The ramp without loop's steps up to and including the one that ends it.
uint64_t stepsToRampEnd(const Gf1Voice& v) {
    const int64_t step = v.rampRate & 0x3F, vol = v.volume >> 4;
    const bool down = v.rampControl & rampDown;
    const int64_t bound = down ? v.rampStart << 4 : v.rampEnd << 4;
    const int64_t room = down ? vol - bound : bound - vol;  // the step that ends it takes the volume to the bound
    return room <= 0 ? 1 : step == 0 ? UINT64_MAX : static_cast<uint64_t>((room + step - 1) / step);
}

void rampOnceOver(Gf1Voice& v, uint32_t frames) {
    const uint32_t interval = rampInterval(v);
    const uint32_t first = framesBeforeRampStep(v) + 1;  // the frame of the next step, 1-based
    if (frames < first) {
        v.rampWait = static_cast<uint16_t>(v.rampWait + frames);
        return;
    }
    const uint64_t steps = 1 + (frames - first) / interval;
    const int64_t step = v.rampRate & 0x3F, vol = v.volume >> 4;
    const bool down = v.rampControl & rampDown;
    const int64_t bound = down ? v.rampStart << 4 : v.rampEnd << 4;
    if (steps >= stepsToRampEnd(v)) {
        v.volume = static_cast<uint16_t>(bound << 4);
        v.rampControl |= rampStopped;
        v.rampWait = 0;
        return;
    }
    const int64_t moved = static_cast<int64_t>(steps) * step;
    v.volume = static_cast<uint16_t>((down ? vol - moved : vol + moved) << 4);
    v.rampWait = static_cast<uint16_t>((frames - first) % interval);
}

// The ramp's waits and steps over `frames` frames, without output.
void rampOver(Gf1Voice& v, uint32_t frames) {
    if (frames && ramping(v) && !(v.rampControl & (rampLoop | rampBidirectional))) {
        rampOnceOver(v, frames);
        return;
    }
    while (frames && ramping(v)) {
        const uint32_t before = framesBeforeRampStep(v);
        if (before >= frames) {
            v.rampWait = static_cast<uint16_t>(v.rampWait + frames);
            return;
        }
        frames -= before + 1;
        v.rampWait = 0;
        rampStep(v);
    }
}

// The position's moves over `frames` frames, without output. Inside a forward
// loop (the driver's voice control 8) the position's distance x from the loop
// start steps as x -> (x + inc) mod length, so any number of frames is one
// remainder; elsewhere it moves straight to the next loop point.
void moveOver(Gf1Voice& v, uint32_t frames) {
    while (frames && running(v)) {
        if (forwardLoop(v) && v.position >= v.loopStart && v.position < v.end) {
            const uint64_t length = static_cast<uint64_t>(full(v.end) - full(v.loopStart));
            uint64_t x = fullPosition(v) - static_cast<uint64_t>(full(v.loopStart)) + uint64_t{frames} * increment(v);
            if (x >= length) x %= length;
            setFullPosition(v, static_cast<uint64_t>(full(v.loopStart)) + x);
            return;
        }
        const uint32_t before = framesBeforeLoopPoint(v);
        if (before >= frames) {
            moveStraight(v, frames);
            return;
        }
        moveStraight(v, before);
        advanceOneFrame(v);  // the frame that reaches the loop point
        frames -= before + 1;
        // A forward loop that ends at or before its start: every later frame lands on the loop start again.
        if (forwardLoop(v) && running(v) && full(v.end) <= full(v.loopStart)) return;
    }
}

// True when every byte the voice can read during `frames` frames is zero, so
// its output is exactly zero whatever its gain. Checked only for voices that
// stand still or loop forwards over a short reach, such as the voices the
// driver parks on the zero bytes at address 0.
bool readsOnlyZeros(const uint8_t* mem, const Gf1Voice& v, Interpolation mode) {
    constexpr uint32_t shortReach = 64;  // bytes
    uint32_t low = v.position, high = v.position;
    if (running(v)) {
        if (!forwardLoop(v)) return false;  // only forward loops have this simple reach
        low = std::min(low, v.loopStart);
        high = std::max(high, v.end);
    }
    // The interpolation reads one sample on (linear), or the taps' reach.
    const bool tapped = mode == Interpolation::cubic || mode == Interpolation::sinc;
    const uint32_t before = tapped ? gf1mix::tapsBefore : 0, after = tapped ? gf1mix::tapCount - gf1mix::tapsBefore : 1;
    if ((low >> 9) < before) return false;
    uint32_t first = (low >> 9) - before, last = (high >> 9) + after;
    if (wide(v)) {
        if (last >= 0x80000) return false;
        first *= 2;
        last = 2 * last + 1;
    }
    if (last - first >= shortReach || last >= gf1mix::memorySize + gf1mix::mirrorBytes) return false;
    for (uint32_t a = first; a <= last; ++a)
        if (mem[a]) return false;
    return true;
}

bool silentThroughout(const uint8_t* mem, const Gf1Voice& v, Interpolation mode) {
    if (!ramping(v) && leftGain(v) == 0 && rightGain(v) == 0) return true;
    return readsOnlyZeros(mem, v, mode);
}

// A ramp without loop that steps on every frame (the driver's fades): frame j
// of a stretch plays at the volume after j steps, so the gain changes every
// frame but in a known line, and the frames go by without stepFrame.
bool rampsEveryFrame(const Gf1Voice& v) { return ramping(v) && !(v.rampControl & (rampLoop | rampBidirectional)) && rampInterval(v) == 1; }

// `n` frames of such a ramp, none of whose steps ends it, moving straight.
void addRampStretch(const uint8_t* mem, Gf1Voice& v, uint32_t n, int64_t* acc, Interpolation mode) {
    const int32_t panL = v.finePan <= 64 ? gains.finePanLeft[v.finePan] : gains.panLeft[v.pan];
    const int32_t panR = v.finePan <= 64 ? gains.finePanRight[v.finePan] : gains.panRight[v.pan];
    const int step = (v.rampControl & rampDown) ? -(v.rampRate & 0x3F) : (v.rampRate & 0x3F);
    const bool backward = running(v) && (v.control & voiceDecreasing);
    const uint64_t inc = running(v) ? increment(v) : 0;
    uint64_t pos = fullPosition(v);
    int vol = v.volume >> 4;
    if (!backward) {
        // The samples first, through the stretch kernels at unit gain (their
        // left sums are the samples themselves), then each frame's gain: the
        // same products as frame by frame.
        constexpr uint32_t chunk = 256;
        int64_t samples[2 * chunk];
        for (uint32_t j0 = 0; j0 < n; j0 += chunk) {
            const uint32_t m = std::min(chunk, n - j0);
            std::fill(samples, samples + 2 * m, 0);
            addForwardIn(mem, wide(v), pos + uint64_t{j0} * inc, inc, m, 1, 0, samples, mode);
            for (uint32_t j = 0; j < m; ++j, vol += step) {
                const int64_t g = gains.volume[vol];
                acc[2 * (j0 + j)] += samples[2 * j] * (g * panL);
                acc[2 * (j0 + j) + 1] += samples[2 * j] * (g * panR);
            }
        }
        moveStraight(v, n);
        v.volume = static_cast<uint16_t>(vol << 4);  // within the ramp's bounds: no clamp
        v.rampWait = 0;
        return;
    }
    for (uint32_t j = 0; j < n; ++j) {
        const uint32_t at = static_cast<uint32_t>(pos >> 16);
        const int64_t s = sampleIn(mem, wide(v), at, mode);
        const int64_t g = gains.volume[vol];
        acc[2 * j] += s * (g * panL);
        acc[2 * j + 1] += s * (g * panR);
        pos = backward ? pos - inc : pos + inc;
        vol += step;
    }
    moveStraight(v, n);
    v.volume = static_cast<uint16_t>(vol << 4);  // within the ramp's bounds: no clamp
    v.rampWait = 0;
}

void mixVoice(const uint8_t* mem, Gf1Voice& v, int64_t* acc, uint32_t frames, Interpolation mode) {
    if (silentThroughout(mem, v, mode)) {
        moveOver(v, frames);
        rampOver(v, frames);
        return;
    }
    uint32_t f = 0;
    while (f < frames) {
        const uint32_t n = std::min({frames - f, framesBeforeLoopPoint(v), framesBeforeRampStep(v)});
        if (n) {
            addStretch(mem, v, n, acc + 2 * size_t{f}, mode);
            moveStraight(v, n);
            if (ramping(v)) v.rampWait = static_cast<uint16_t>(v.rampWait + n);  // the ramp waits
            f += n;
            if (f == frames) break;
        }
        if (rampsEveryFrame(v)) {
            const uint64_t beforeEnd = stepsToRampEnd(v) - 1;  // steps that leave it running
            const uint32_t r = static_cast<uint32_t>(std::min<uint64_t>({frames - f, framesBeforeLoopPoint(v), beforeEnd}));
            if (r) {
                addRampStretch(mem, v, r, acc + 2 * size_t{f}, mode);
                f += r;
                continue;
            }
        }
        stepFrame(mem, v, acc + 2 * size_t{f}, mode);  // the frame where the event falls
        ++f;
    }
}

}  // namespace

namespace gf1mix {
void addForward8(const uint8_t* m, uint64_t p, uint64_t i, uint32_t n, int64_t l, int64_t r, int64_t* a) {
    addStraight<false, false, Interpolation::linear>(m, p, i, n, l, r, a);
}
void addForward16(const uint8_t* m, uint64_t p, uint64_t i, uint32_t n, int64_t l, int64_t r, int64_t* a) {
    addStraight<true, false, Interpolation::linear>(m, p, i, n, l, r, a);
}
void addBackward8(const uint8_t* m, uint64_t p, uint64_t i, uint32_t n, int64_t l, int64_t r, int64_t* a) {
    addStraight<false, true, Interpolation::linear>(m, p, i, n, l, r, a);
}
void addBackward16(const uint8_t* m, uint64_t p, uint64_t i, uint32_t n, int64_t l, int64_t r, int64_t* a) {
    addStraight<true, true, Interpolation::linear>(m, p, i, n, l, r, a);
}

void addNearest8(const uint8_t* m, uint64_t p, uint64_t i, uint32_t n, int64_t l, int64_t r, int64_t* a) {
    addStraight<false, false, Interpolation::none>(m, p, i, n, l, r, a);
}
void addNearest16(const uint8_t* m, uint64_t p, uint64_t i, uint32_t n, int64_t l, int64_t r, int64_t* a) {
    addStraight<true, false, Interpolation::none>(m, p, i, n, l, r, a);
}
template <bool Wide>
void addTappedPortable(const uint8_t* mem, uint64_t pos, uint64_t inc, uint32_t n, int64_t left, int64_t right,
                       int64_t* acc, const int16_t* table) {
    for (uint32_t f = 0; f < n; ++f) {
        const uint32_t at = static_cast<uint32_t>(pos >> 16);
        const int64_t s = Wide ? tapped16(mem, at, table) : tapped8(mem, at, table);
        acc[2 * f] += s * left;
        acc[2 * f + 1] += s * right;
        pos += inc;
    }
}
void addTapped8(const uint8_t* m, uint64_t p, uint64_t i, uint32_t n, int64_t l, int64_t r, int64_t* a,
                const int16_t* t) {
    addTappedPortable<false>(m, p, i, n, l, r, a, t);
}
void addTapped16(const uint8_t* m, uint64_t p, uint64_t i, uint32_t n, int64_t l, int64_t r, int64_t* a,
                 const int16_t* t) {
    addTappedPortable<true>(m, p, i, n, l, r, a, t);
}
// Each made on first use: only the player's modes read them.
const int16_t* tapTable(Interpolation mode) {
    if (mode == Interpolation::cubic) {
        static const TapTable cubic(TapTable::catmullRom);
        return cubic.weights;
    }
    static const TapTable sinc(TapTable::windowedSinc);
    return sinc.weights;
}

void scaleMix(const int64_t* acc, int32_t* mix, size_t samples) {
    for (size_t i = 0; i < samples; ++i) mix[i] = static_cast<int32_t>((acc[i] * masterGainTimes8) >> (31 + 3));
}

void clipToOutput(const int32_t* mix, int16_t* out, size_t samples) {
    constexpr int32_t room = 32767 - clipKnee;
    // Most blocks never reach the knee: a plain narrowing the compiler vectorises.
    int32_t peak = 0;
    for (size_t i = 0; i < samples; ++i) peak = std::max(peak, std::abs(mix[i]));  // |x| far below 2^31
    if (peak <= clipKnee) {
        for (size_t i = 0; i < samples; ++i) out[i] = static_cast<int16_t>(mix[i]);
        return;
    }
    for (size_t i = 0; i < samples; ++i) {
        const int32_t x = mix[i];
        const int32_t sign = x >> 31;  // 0 or -1
        const int32_t a = (x ^ sign) - sign;
        const int64_t over = std::max(a - clipKnee, 0);
        // floor(over * room / (over + room)) in double precision, which the
        // compiler vectorises, where a 64-bit division per sample cost a
        // quarter of a long render. Exact: over < 2^31, so the dividend
        // (< 2^44) and the divisor are exact doubles, and a quotient below
        // 2^13 that is not a whole number lies at least 1/divisor (> 2^-32)
        // below the next one, far more than its rounding error (< 2^-39).
        const int32_t bent = std::min(a, clipKnee) +
                             static_cast<int32_t>(static_cast<double>(over * room) / static_cast<double>(over + room));
        out[i] = static_cast<int16_t>((bent ^ sign) - sign);
    }
}
}  // namespace gf1mix

void Gf1VoiceMixer::beginSum(const Gf1MixInput& in, int32_t* mix, uint32_t frames) {
    settleVoices(in);  // moves owed while the card kept time only
    inSum = true;
    sumCursor = scaledTo = windowStart = 0;
    sumFrames = frames;
    mixOut = mix;
    accumulator.assign(2 * static_cast<size_t>(std::min(frames, sumWindow)), 0);
}

void Gf1VoiceMixer::scaleUpTo(const Gf1MixInput& in, uint32_t frame) {
    const size_t samples = 2 * static_cast<size_t>(frame - scaledTo);
    int32_t* to = mixOut + 2 * static_cast<size_t>(scaledTo);
    if (!in.heard) {
        std::memset(to, 0, samples * sizeof *to);
    } else {
        kernels.scale(accumulator.data() + 2 * static_cast<size_t>(scaledTo - windowStart), to, samples);
    }
    scaledTo = frame;
}

void Gf1VoiceMixer::beforeMixChange(const Gf1MixInput& in) {
    if (!inSum) return;
    settleVoices(in);
    scaleUpTo(in, sumCursor);
}

void Gf1VoiceMixer::endSum(const Gf1MixInput& in) {
    settleVoices(in);
    scaleUpTo(in, sumFrames);
    inSum = false;
    mixOut = nullptr;
}

void Gf1VoiceMixer::moveFrames(const Gf1MixInput& in, uint32_t frames) {
    // Owed, and moved (and, while summing, mixed) in one go when the voice is
    // next looked at or written (settleVoice), or at the end of the call.
    const int active = in.activeVoices;
    framesMoved += frames;
    while (frames) {
        uint32_t n = frames;
        if (inSum) n = std::min(n, windowStart + sumWindow - sumCursor);
        for (int vi = 0; vi < active; ++vi) {
            if (owedFrames[vi] > UINT32_MAX - n) settleVoice(in, vi);  // a day of frames: the count would wrap
            owedFrames[vi] += n;
        }
        frames -= n;
        if (!inSum) continue;
        sumCursor += n;
        if (sumCursor == windowStart + sumWindow && sumCursor < sumFrames) {
            // The window's sums are whole: scaled out, and the next window starts at zero.
            beforeMixChange(in);
            windowStart = sumCursor;
            std::fill(accumulator.begin(), accumulator.end(), 0);
        }
    }
}

void Gf1VoiceMixer::sumSilence(const Gf1MixInput& in, uint32_t frames) {
    beforeMixChange(in);  // every voice mixed, and its sums scaled, up to here
    std::memset(mixOut + 2 * static_cast<size_t>(sumCursor), 0, 2 * static_cast<size_t>(frames) * sizeof *mixOut);
    sumCursor += frames;
    scaledTo = windowStart = sumCursor;
    std::fill(accumulator.begin(), accumulator.end(), 0);
}

void Gf1VoiceMixer::settleVoice(const Gf1MixInput& in, int vi) {
    const uint32_t frames = owedFrames[vi];
    if (!frames) return;
    owedFrames[vi] = 0;
    if (inSum) {  // the owed frames are the last `frames` before the cursor, within the window
        const size_t at = 2 * static_cast<size_t>(sumCursor - frames - windowStart);
        mixVoice(in.memory, in.voices[vi], accumulator.data() + at, frames, in.interpolation);
        return;
    }
    moveOver(in.voices[vi], frames);
    rampOver(in.voices[vi], frames);
}

void Gf1VoiceMixer::settleVoices(const Gf1MixInput& in) {
    for (int vi = 0; vi < gf1mix::voiceSlots; ++vi) settleVoice(in, vi);
}
