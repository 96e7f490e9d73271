#include "tools/music/instruments.h"

#include <algorithm>
#include <cmath>

namespace music {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRate4 = 8363;    // module note C-4 at C2 speed 8363
constexpr double kRate5 = 16726;   // C-5
constexpr double kRate6 = 33452;   // C-6

// A fixed-seed noise source, so every build makes the same bytes.
struct Noise {
    uint32_t s;
    explicit Noise(uint32_t seed) : s(seed) {}
    double next() {  // -1..1
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return static_cast<double>(s) / 2147483648.0 - 1.0;
    }
};

struct OnePole {  // one-pole low-pass; x - lowpass(x) is the matching high-pass
    double a, y = 0;
    OnePole(double cutoff, double rate) : a(1 - std::exp(-2 * kPi * cutoff / rate)) {}
    double operator()(double x) { return y += a * (x - y); }
};

// Scales to the 8-bit range (peak at 96% of full scale) and stores unsigned.
std::vector<uint8_t> toUnsigned(const std::vector<double>& x) {
    double peak = 1e-9;
    for (double v : x) peak = std::max(peak, std::fabs(v));
    std::vector<uint8_t> out(x.size());
    for (size_t i = 0; i < x.size(); ++i) {
        long q = std::lround(x[i] / peak * 0.96 * 127.0);
        out[i] = static_cast<uint8_t>(std::clamp(q, -127L, 127L) + 128);
    }
    return out;
}

// A sound that dies away: the last milliseconds fade to silence so the sample
// ends on 128 (the card plays on into the silent bytes after it).
Sample oneShot(std::vector<double> x, double rate) {
    size_t fade = std::min(x.size(), static_cast<size_t>(rate * 0.012));
    for (size_t i = 0; i < fade; ++i) x[x.size() - 1 - i] *= static_cast<double>(i) / fade;
    Sample s;
    s.data = toUnsigned(x);
    s.data.back() = 128;
    return s;
}

// A looped tone. x is periodic with period `loop` from index `steady` on; the
// loop is placed where the waveform is flattest, because the loader copies the
// loop's first byte over the two bytes before the loop end. Those two bytes are
// written here already, so every player hears what the show's card plays.
Sample looped(const std::vector<double>& x, size_t steady, size_t loop) {
    std::vector<uint8_t> q = toUnsigned(x);
    size_t best = steady;
    int bestCost = 1 << 30;
    for (size_t b = steady; b < steady + loop; ++b) {
        // x[b + loop - k] == x[b - k] in the periodic part.
        int cost = std::abs(q[b + loop - 2] - q[b]) + std::abs(q[b + loop - 1] - q[b]);
        if (cost < bestCost) bestCost = cost, best = b;
    }
    Sample s;
    s.data.assign(q.begin(), q.begin() + static_cast<long>(best + loop));
    s.looped = true;
    s.loopBegin = static_cast<uint32_t>(best);
    s.loopEnd = static_cast<uint32_t>(best + loop);
    s.data[s.loopEnd - 2] = s.data[s.loopEnd - 1] = s.data[s.loopBegin];
    return s;
}

// Kick: a sine falling from about 700 Hz to 58 Hz within 30 ms, with a
// high-passed noise click on top. The body dies by 33 dB in the 450 ms to the
// next beat, so one kick no longer rings under the next.
Sample makeKick() {
    const double rate = kRate6;
    Noise noise(0x6b1c);
    OnePole low(1500, rate);
    std::vector<double> x(static_cast<size_t>(rate * 0.34));
    double phase = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        double t = i / rate;
        double f = 58 + 120 * std::exp(-t / 0.028) + 520 * std::exp(-t / 0.003);
        phase += f / rate;
        double body = std::sin(2 * kPi * phase) * std::exp(-t / 0.13) * std::min(1.0, t / 0.0008);
        double n = noise.next();
        double click = (n - low(n)) * 0.55 * std::exp(-t / 0.0025);
        x[i] = std::tanh(1.8 * body) + click;
    }
    return oneShot(x, rate);
}

// Snare: the drum head, a tone falling from 250 to 190 Hz that sounds for
// about 120 ms (and its first overtone, shorter), under the wires: noise
// band-passed to 1.5-8 kHz, strongest at the attack, then a tail of 150 ms.
Sample makeSnare() {
    const double rate = kRate6;
    Noise noise(0x5a4e);
    OnePole low(1500, rate), top(8000, rate);
    std::vector<double> x(static_cast<size_t>(rate * 0.34));
    double phase = 0, overtone = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        double t = i / rate;
        double f = 190 + 60 * std::exp(-t / 0.015);
        phase += f / rate;
        overtone += 1.6 * f / rate;
        double head = std::sin(2 * kPi * phase) * std::exp(-t / 0.075) +
                      0.4 * std::sin(2 * kPi * overtone) * std::exp(-t / 0.03);
        double n = noise.next();
        double band = top(n - low(n));
        double wires = band * (0.8 * std::exp(-t / 0.09) + 0.7 * std::exp(-t / 0.008));
        x[i] = std::tanh(1.4 * (head + 1.8 * wires)) * std::min(1.0, t / 0.0006);
    }
    return oneShot(x, rate);
}

// Hi-hat: six detuned square waves and noise, high-passed; a 60 ms body and a
// longer quiet tail, so a note cut makes it closed and a free note open.
Sample makeHat() {
    const double rate = kRate6;
    Noise noise(0x4a7);
    const double freqs[6] = {205.3, 304.4, 369.6, 522.7, 540.0, 800.0};
    OnePole hp1(3800, rate), hp2(3800, rate);
    std::vector<double> x(static_cast<size_t>(rate * 0.4));
    for (size_t i = 0; i < x.size(); ++i) {
        double t = i / rate;
        double metal = 0;
        for (double f : freqs) metal += std::sin(2 * kPi * f * 3.1 * t) > 0 ? 1 : -1;
        double v = metal / 6 * 0.6 + noise.next() * 0.7;
        v = v - hp1(v);
        v = v - hp2(v);
        x[i] = v * (std::exp(-t / 0.06) + 0.25 * std::exp(-t / 0.25));
    }
    return oneShot(x, rate);
}

// Plucked bass: a saw-square mix whose upper harmonics die faster than the
// lower ones, the way a low-pass closing on a plucked string sounds.
Sample makeBass() {
    const double rate = kRate4, f0 = rate / 128;  // 65.3 Hz (C2) at C-4
    std::vector<double> x(static_cast<size_t>(rate * 1.6));
    for (size_t i = 0; i < x.size(); ++i) {
        double t = i / rate, v = 0;
        for (int k = 1; k <= 40; ++k) {
            double a = (k % 2 ? 1.0 : 0.7) / k * std::exp(-t * (2.0 + 1.1 * k));
            if (k == 1) a = 0.75 * std::exp(-t * 2.6);
            v += a * std::sin(2 * kPi * k * f0 * t);
        }
        x[i] = std::tanh(1.3 * v) * std::min(1.0, t / 0.002);
    }
    return oneShot(x, rate);
}

// Pad: three detuned saws in a loop of 8192 bytes, their harmonics rolling off
// gently up to the 31st (4 kHz at C3, past 6 kHz from A3), so that the chords have air. Each partial makes a
// whole number of cycles in the loop (bins 127, 128 and 129 times the
// harmonic), so the loop is seamless and the voices beat slowly against each other.
Sample makePad() {
    const size_t loop = 8192;
    const int m = 128;  // 64 bytes a cycle: 130.7 Hz (C3) at C-4
    Noise phases(0x9ad);
    std::vector<double> x(loop * 2, 0.0);
    for (int d = -1; d <= 1; ++d) {
        for (int k = 1; k <= 31; ++k) {  // 31 x 129 bins stay under the loop's Nyquist, 4096
            double a = (d == 0 ? 1.0 : 0.8) / k / std::sqrt(1 + std::pow(k / 20.0, 2));
            double ph = phases.next() * kPi;
            double bin = static_cast<double>(k * (m + d));
            for (size_t n = 0; n < x.size(); ++n) x[n] += a * std::sin(2 * kPi * bin * n / loop + ph);
        }
    }
    return looped(x, 0, loop);
}

// Lead: a hollow saw (weaker even harmonics) and two quieter voices one bin
// above and below it, which beat against it slowly: a chorus instead of a
// vibrato, so no note wobbles in pitch. The first 6000 bytes are the attack,
// brighter, settling into the loop.
Sample makeLead() {
    // A loop of 16384 bytes holds 256 cycles, so the side voices beat at one
    // cycle per loop: 1.7 Hz at A4, 3.6 Hz at Bb5, and a few cents at most.
    const size_t loop = 16384, attack = 6000;
    const int m = 256;  // 64 bytes a cycle: 522.7 Hz (C5) at C-6
    Noise phases(0x1ead);
    std::vector<double> x(attack + loop * 2, 0.0);
    const struct { int bins; double level; } voices[3] = {{m, 1.0}, {m + 1, 0.3}, {m - 1, 0.22}};
    for (const auto& voice : voices) {
        for (int k = 1; k <= 24; ++k) {
            double a = voice.level * (k % 2 ? 1.0 : 0.5) / k / (1 + std::pow(k / 28.0, 2));
            double ph = phases.next() * kPi;
            for (size_t n = 0; n < x.size(); ++n) {
                double g = n < attack ? std::pow(1 - static_cast<double>(n) / attack, 2) : 0;
                double cycles = static_cast<double>(voice.bins) * n / loop;
                double env = std::min(1.0, n / 40.0);
                x[n] += env * a * (1 + 0.8 * k / 24 * g) * std::sin(2 * kPi * k * cycles + ph);
            }
        }
    }
    return looped(x, attack, loop);
}

// Bell: inharmonic partials of a struck bar, each dying at its own rate.
Sample makeBell() {
    const double rate = kRate5, f0 = rate / 32;  // 522.7 Hz (C5) at C-5
    const double ratio[5] = {1.0, 2.0, 2.76, 5.40, 8.93};
    const double amp[5] = {1.0, 0.15, 0.45, 0.32, 0.14};
    const double decay[5] = {1.3, 0.8, 0.55, 0.22, 0.1};
    Noise noise(0xbe11);
    std::vector<double> x(static_cast<size_t>(rate * 2.2));
    for (size_t i = 0; i < x.size(); ++i) {
        double t = i / rate, v = noise.next() * 0.05 * std::exp(-t / 0.002);
        for (int p = 0; p < 5; ++p) v += amp[p] * std::exp(-t / decay[p]) * std::sin(2 * kPi * ratio[p] * f0 * t);
        x[i] = v * std::min(1.0, t / 0.001);
    }
    return oneShot(x, rate);
}

// Crash: high-passed noise and a cloud of metallic partials, decaying over two seconds.
Sample makeCrash() {
    const double rate = kRate6;
    Noise noise(0xc4a5);
    OnePole hp(3500, rate);
    struct Partial { double f, a, tau; } partials[32];
    for (auto& p : partials) {
        p.f = 3000 + (noise.next() + 1) * 4500;
        p.a = 0.05 + (noise.next() + 1) * 0.04;
        p.tau = 0.3 + (noise.next() + 1) * 0.4;
    }
    std::vector<double> x(static_cast<size_t>(rate * 2.2));
    for (size_t i = 0; i < x.size(); ++i) {
        double t = i / rate, n = noise.next();
        double v = (n - hp(n)) * std::exp(-t / 0.7);
        for (auto& p : partials) v += p.a * std::exp(-t / p.tau) * std::sin(2 * kPi * p.f * t);
        x[i] = v * std::min(1.0, t / 0.001);
    }
    return oneShot(x, rate);
}

// Stab: three slightly detuned saws whose brightness closes quickly: a pluck
// for arpeggios when quiet, a chord stab when loud.
Sample makeStab() {
    const double rate = kRate5, f0 = rate / 64;  // 261.3 Hz (C4) at C-5
    const double detune[3] = {1.0, 1.004, 0.996};
    std::vector<double> x(static_cast<size_t>(rate * 0.8));
    for (size_t i = 0; i < x.size(); ++i) {
        double t = i / rate, v = 0;
        for (double d : detune)
            for (int k = 1; k <= 30; ++k)
                v += std::exp(-t * (2.5 + 0.5 * k)) / k * std::sin(2 * kPi * k * f0 * d * t + k);
        x[i] = v * std::min(1.0, t / 0.002);
    }
    return oneShot(x, rate);
}

const std::vector<Voice> kVoices = {
    {"kick", "kick: falling sine, click", 72, 60, makeKick},
    {"snare", "snare: tones and noise", 72, 72, makeSnare},
    {"hat", "hat: squares and noise", 72, 72, makeHat},
    {"bass", "bass: plucked saw", 48, 36, makeBass},
    {"pad", "pad: three saws, looped", 48, 48, makePad},
    {"lead", "lead: chorused saw, looped", 72, 72, makeLead},
    {"bell", "bell: struck bar", 60, 72, makeBell},
    {"crash", "crash: noise and metal", 72, 72, makeCrash},
    {"stab", "stab: detuned pluck", 60, 60, makeStab},
};

}  // namespace

const std::vector<Voice>& allVoices() { return kVoices; }

const Voice* findVoice(const std::string& name) {
    for (const Voice& v : kVoices)
        if (name == v.name) return &v;
    return nullptr;
}

double noteRate(int moduleNote) { return kRate4 * std::pow(2.0, (moduleNote - 48) / 12.0); }

}  // namespace music
