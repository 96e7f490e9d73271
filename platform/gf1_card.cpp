#include "platform/gf1_card.h"

#include <cmath>

#include "platform/output_rate.h"

namespace {
// Port offsets from the base port.
constexpr uint16_t mixControlPort = 0x000;
constexpr uint16_t irqStatusPort = 0x006;
constexpr uint16_t timerIndexPort = 0x008;
constexpr uint16_t timerDataPort = 0x009;
constexpr uint16_t voiceSelectPort = 0x102;
constexpr uint16_t registerSelectPort = 0x103;
constexpr uint16_t dataLowPort = 0x104;
constexpr uint16_t dataHighPort = 0x105;
constexpr uint16_t dramDataPort = 0x107;

constexpr uint32_t memoryMask = Gf1Card::memorySize - 1;
constexpr uint32_t positionMask = (1u << 29) - 1;  // 20.9: 20 address bits, 9 fraction bits
constexpr uint32_t timerStepsPerSecond = 12500;     // timer 1 counts in 80-us steps

// Mixing rate by active voice count 14..32: 1e6 / (1.619695497 us x voices).
constexpr uint32_t rateTable[19] = {44100, 41160, 38587, 36317, 34300, 32494, 30870, 29400, 28063, 26843,
                                    25725, 24696, 23746, 22866, 22050, 21289, 20580, 19916, 19293};

// Master gain 3/4. The driver's loudest volume (0xF120) is already 5.5 dB down
// and a centred voice 3 dB more, so one full 8-bit voice peaks near -11 dBFS and
// ordinary 14-voice music stays below full scale; peaks above 75% of full scale
// are bent smoothly towards it instead of clipping hard.
constexpr int64_t masterGainTimes8 = 6;
constexpr int32_t clipKnee = 24576;

bool isWordRegister(uint8_t reg) {
    switch (reg & 0x7F) {
    case 0x01: case 0x02: case 0x03: case 0x04: case 0x05: case 0x09: case 0x0A: case 0x0B: case 0x43:
        return true;
    default:
        return false;
    }
}

// Volume: gain of the 12-bit logarithmic value i, 0.0235 dB a step, 256 steps
// per 6.02 dB, full gain at 4095; index 0 is silence. Q16 (65536 = unity).
struct GainTables {
    uint32_t volume[4096];
    int32_t panLeft[16], panRight[16];  // Q15, constant-power law, 7 is about centre
    GainTables() {
        volume[0] = 0;
        for (int i = 1; i < 4096; ++i)
            volume[i] = static_cast<uint32_t>(std::lround(65536.0 * std::pow(1.002709201, -(4095 - i))));
        const double quarterTurn = std::acos(-1.0) / 4;
        for (int p = 0; p < 16; ++p) {
            double norm = p < 7 ? (p - 7) / 7.0 : (p - 7) / 8.0;
            double angle = (norm + 1) * quarterTurn;
            panLeft[p] = static_cast<int32_t>(std::lround(32768.0 * std::cos(angle)));
            panRight[p] = static_cast<int32_t>(std::lround(32768.0 * std::sin(angle)));
        }
    }
};
const GainTables gains;

int16_t softClip(int32_t x) {
    constexpr int32_t room = 32767 - clipKnee;
    int32_t a = x < 0 ? -x : x;  // |x| stays far below 2^31: 32 voices of 16 bits
    if (a > clipKnee) {
        int64_t over = a - clipKnee;
        a = clipKnee + static_cast<int32_t>(over * room / (over + room));
    }
    return static_cast<int16_t>(x < 0 ? -a : a);
}

int32_t readSample(const uint8_t* mem, uint32_t address, bool wide) {
    if (wide) {
        // 16-bit voices address 16-bit samples: sample n is the little-endian
        // word at bytes 2n, 2n+1 (without the real chip's 256 KB bank rule).
        uint32_t b = (address << 1) & memoryMask;
        return static_cast<int16_t>(static_cast<uint16_t>(mem[b] | mem[(b + 1) & memoryMask] << 8));
    }
    return static_cast<int8_t>(mem[address & memoryMask]) * 256;  // signed 8-bit, scaled to 16 bits
}
}

Gf1Card::Gf1Card(uint16_t basePort) : base(basePort), cardMemory(memorySize, 0) {}

uint32_t Gf1Card::mixingRate(int active) {
    if (active < 14) active = 14;
    if (active > 32) active = 32;
    return rateTable[active - 14];
}

int Gf1Card::activeVoices() const {
    int n = (activeVoiceReg & 0x1F) + 1;
    return n < 14 ? 14 : n;  // fewer than 14 counts as 14
}

void Gf1Card::out8(uint16_t port, uint8_t value) {
    switch (static_cast<uint16_t>(port - base)) {
    case mixControlPort: mixControl = value; break;
    case timerIndexPort: adlibIndex = value; break;
    case timerDataPort: timerControlWrite(value); break;
    case voiceSelectPort: selectedVoice = value & 0x1F; break;
    case registerSelectPort: selectedRegister = value; break;
    case dataLowPort: dataLow = value; break;
    case dataHighPort:
        writeRegister(isWordRegister(selectedRegister) ? static_cast<uint16_t>(value << 8 | dataLow) : value);
        break;
    case dramDataPort: cardMemory[dramAddress & memoryMask] = value; break;
    default: break;  // interrupt/DMA latches, register control, MIDI: nothing to model
    }
}

void Gf1Card::out16(uint16_t port, uint16_t value) {
    switch (static_cast<uint16_t>(port - base)) {
    case voiceSelectPort:  // a word here selects the voice and the register at once
        selectedVoice = value & 0x1F;
        selectedRegister = static_cast<uint8_t>(value >> 8);
        break;
    case dataLowPort: writeRegister(isWordRegister(selectedRegister) ? value : static_cast<uint8_t>(value >> 8)); break;
    default:
        out8(port, static_cast<uint8_t>(value));
        out8(static_cast<uint16_t>(port + 1), static_cast<uint8_t>(value >> 8));
        break;
    }
}

uint8_t Gf1Card::in8(uint16_t port) {
    switch (static_cast<uint16_t>(port - base)) {
    case irqStatusPort: return irqStatus;
    case voiceSelectPort: return selectedVoice;
    case registerSelectPort: return selectedRegister;
    case dataLowPort: return static_cast<uint8_t>(readRegister());
    case dataHighPort: {
        uint16_t v = readRegister();
        uint8_t reg = selectedRegister;
        if (reg == 0x41) dmaControl &= 0xBF;  // reading acknowledges the DMA interrupt
        return isWordRegister(reg) ? static_cast<uint8_t>(v >> 8) : static_cast<uint8_t>(v);
    }
    case dramDataPort: return cardMemory[dramAddress & memoryMask];
    default: return 0xFF;  // nothing answers here
    }
}

uint16_t Gf1Card::in16(uint16_t port) {
    if (static_cast<uint16_t>(port - base) == dataLowPort) return readRegister();
    return static_cast<uint16_t>(in8(port) | in8(static_cast<uint16_t>(port + 1)) << 8);
}

void Gf1Card::writeRegister(uint16_t value) {
    Gf1Voice& v = voices[selectedVoice];
    const uint8_t byte = static_cast<uint8_t>(value);
    switch (selectedRegister) {
    case 0x00:  // voice control; the stop bit also shows as stopped
        v.control = static_cast<uint8_t>((byte & 0x7C) | ((byte & 2) ? 3 : (byte & 1)));
        break;
    case 0x01: v.frequency = value; break;
    case 0x02: v.loopStart = ((value & 0x1FFFu) << 16) | (v.loopStart & 0xFFFF); break;
    case 0x03: v.loopStart = (v.loopStart & ~0xFFFFu) | (value & 0xFFE0u); break;  // 4 fraction bits kept
    case 0x04: v.end = ((value & 0x1FFFu) << 16) | (v.end & 0xFFFF); break;
    case 0x05: v.end = (v.end & ~0xFFFFu) | (value & 0xFFE0u); break;
    case 0x06: v.rampRate = byte; break;
    case 0x07: v.rampStart = byte; break;
    case 0x08: v.rampEnd = byte; break;
    case 0x09: v.volume = value & 0xFFF0; break;
    case 0x0A: v.position = ((value & 0x1FFFu) << 16) | (v.position & 0xFFFF); break;
    case 0x0B: v.position = (v.position & ~0xFFFFu) | value; break;
    case 0x0C: v.pan = byte & 0x0F; break;
    case 0x0D:
        v.rampControl = static_cast<uint8_t>((byte & 0x7C) | ((byte & 2) ? 3 : (byte & 1)));
        v.rampWait = 0;
        break;
    case 0x0E: activeVoiceReg = byte; break;
    case 0x41: dmaControl = byte; break;
    case 0x43: dramAddress = (dramAddress & 0xF0000) | value; break;
    case 0x44: dramAddress = (dramAddress & 0xFFFF) | ((byte & 0x0Fu) << 16); break;
    case 0x45:
        timerControl = byte;
        if (!(byte & 4)) irqStatus &= ~4;  // clearing the enable clears a pending timer-1 interrupt
        break;
    case 0x46: timer1Count = byte; break;
    case 0x49: samplingControl = byte; break;
    case 0x4C:
        resetReg = byte;
        if (!(byte & 1)) resetChip();
        break;
    default: break;  // timer 2, the sampling frequency, joystick trim: not modelled
    }
}

uint16_t Gf1Card::readRegister() const {
    const Gf1Voice& v = voices[selectedVoice];
    switch (selectedRegister) {
    case 0x80: return v.control;
    case 0x81: return v.frequency;
    case 0x82: return static_cast<uint16_t>(v.loopStart >> 16);
    case 0x83: return static_cast<uint16_t>(v.loopStart);
    case 0x84: return static_cast<uint16_t>(v.end >> 16);
    case 0x85: return static_cast<uint16_t>(v.end);
    case 0x86: return v.rampRate;
    case 0x87: return v.rampStart;
    case 0x88: return v.rampEnd;
    case 0x89: return v.volume;
    case 0x8A: return static_cast<uint16_t>(v.position >> 16);
    case 0x8B: return static_cast<uint16_t>(v.position);
    case 0x8C: return v.pan;
    case 0x8D: return v.rampControl;
    case 0x8E: return activeVoiceReg;
    case 0x8F: return 0xE0;  // no wave or ramp interrupt pending (bits 7 and 6 set)
    case 0x41: return dmaControl;
    case 0x43: return static_cast<uint16_t>(dramAddress);
    case 0x44: return static_cast<uint16_t>(dramAddress >> 16);
    case 0x45: return timerControl;
    case 0x49: return samplingControl;
    case 0x4C: return resetReg;
    default: return 0;
    }
}

void Gf1Card::resetChip() {
    // Held in reset: every voice stopped at volume 0, ramps stopped, timers off.
    for (Gf1Voice& v : voices) {
        v.control = 3;
        v.volume = 0;
        v.rampControl = 3;
    }
    timerControl = 0;
    irqStatus = 0;
    timer1Running = false;
    dmaControl = 0;
    samplingControl = 0;
}

void Gf1Card::timerControlWrite(uint8_t value) {
    if (adlibIndex != 4) return;  // only the timer control register is modelled
    if (value & 0x80) {           // reset the timer interrupt flags
        irqStatus &= ~0x0C;
        return;
    }
    bool start = value & 1;
    // Starting a running timer keeps its phase, so re-arming never moves the 4-ms grid.
    if (start && !timer1Running) {
        timerStepsLeft = 256u - timer1Count;
        timerPhase = 0;
    }
    timer1Running = start;
}

uint32_t Gf1Card::framesToTimerOverflow() const {
    if (!timer1Running) return 0;
    const uint64_t rate = mixingRate(activeVoices());
    uint64_t need = timerStepsLeft * rate - timerPhase;  // in 1/(12500 x rate) s
    return static_cast<uint32_t>((need + timerStepsPerSecond - 1) / timerStepsPerSecond);
}

void Gf1Card::advanceTimer(uint32_t cardFrames) {
    if (!timer1Running) return;
    const uint64_t rate = mixingRate(activeVoices());
    uint64_t total = timerPhase + static_cast<uint64_t>(cardFrames) * timerStepsPerSecond;
    uint64_t steps = total / rate;
    timerPhase = static_cast<uint32_t>(total % rate);
    bool overflow = false;
    while (steps >= timerStepsLeft) {
        steps -= timerStepsLeft;
        timerStepsLeft = 256u - timer1Count;
        overflow = true;
    }
    timerStepsLeft -= static_cast<uint32_t>(steps);
    if (!overflow || !(timerControl & 4) || (irqStatus & 4)) return;
    irqStatus |= 4;  // timer 1 is the interrupt source
    if ((resetReg & 4) && interruptHandler && !inInterrupt) {
        inInterrupt = true;
        interruptHandler();
        inInterrupt = false;
    }
}

void Gf1Card::mixFrames(int32_t* mix, uint32_t frames) {
    std::vector<int64_t>& acc = accumulator;
    acc.assign(2 * static_cast<size_t>(frames), 0);
    const uint8_t* mem = cardMemory.data();
    const int active = activeVoices();
    for (int vi = 0; vi < active; ++vi) {
        Gf1Voice& v = voices[vi];
        const bool wide = v.control & 4;
        const uint32_t interval = 1u << (3 * (v.rampRate >> 6));  // ramp step every 1, 8, 64, 512 frames
        const int step = v.rampRate & 0x3F;
        for (uint32_t f = 0; f < frames; ++f) {
            // Linear interpolation between the sample at the position and the next one in memory.
            uint32_t address = v.position >> 9;
            int32_t s0 = readSample(mem, address, wide);
            int32_t s1 = readSample(mem, address + 1, wide);
            int32_t s = s0 + (((s1 - s0) * static_cast<int32_t>(v.position & 511)) >> 9);
            int64_t g = gains.volume[v.volume >> 4];
            acc[2 * f] += s * (g * gains.panLeft[v.pan]);
            acc[2 * f + 1] += s * (g * gains.panRight[v.pan]);

            if (!(v.control & 3)) {  // running: advance by frequency/1024 samples (20.9 units: frequency/2)
                const int64_t inc = v.frequency >> 1;
                int64_t pos = v.position;
                const int64_t loopStart = v.loopStart, end = v.end, loopLength = end - loopStart;
                if (v.control & 0x40) {
                    pos -= inc;
                    if (pos <= loopStart) {
                        if (!(v.control & 8)) {
                            pos = loopStart;
                            v.control |= 1;
                        } else if (v.control & 0x10) {
                            pos = loopStart + (loopStart - pos);
                            v.control &= ~0x40;
                        } else {
                            pos = loopLength > 0 ? end - (loopStart - pos) % loopLength : end;
                        }
                    }
                } else {
                    pos += inc;
                    if (pos >= end) {
                        if (!(v.control & 8)) {
                            pos = end;
                            v.control |= 1;
                        } else if (v.control & 0x10) {
                            pos = end - (pos - end);
                            v.control |= 0x40;
                        } else {
                            pos = loopLength > 0 ? loopStart + (pos - end) % loopLength : loopStart;  // loop start + overshoot
                        }
                    }
                }
                v.position = static_cast<uint32_t>(pos) & positionMask;
            }

            if (!(v.rampControl & 3) && ++v.rampWait >= interval) {
                v.rampWait = 0;
                int vol = v.volume >> 4;
                const int low = v.rampStart << 4, high = v.rampEnd << 4;
                if (v.rampControl & 0x40) {
                    vol -= step;
                    if (vol <= low) {
                        if (!(v.rampControl & 8)) {
                            vol = low;
                            v.rampControl |= 1;
                        } else if (v.rampControl & 0x10) {
                            vol = low;
                            v.rampControl &= ~0x40;
                        } else {
                            vol = high;
                        }
                    }
                } else {
                    vol += step;
                    if (vol >= high) {
                        if (!(v.rampControl & 8)) {
                            vol = high;
                            v.rampControl |= 1;
                        } else if (v.rampControl & 0x10) {
                            vol = high;
                            v.rampControl |= 0x40;
                        } else {
                            vol = low;
                        }
                    }
                }
                v.volume = static_cast<uint16_t>((vol < 0 ? 0 : vol > 4095 ? 4095 : vol) << 4);
            }
        }
    }
    // Volume Q16 x pan Q15 = Q31 per sample; then the master gain.
    const bool heard = (resetReg & 2) && !(mixControl & 2);  // DAC on and line out enabled
    for (size_t i = 0; i < 2 * static_cast<size_t>(frames); ++i)
        mix[i] = heard ? static_cast<int32_t>((acc[i] * masterGainTimes8) >> (31 + 3)) : 0;
    framesMixed += frames;
}

void Gf1Card::produceCardFrames(int32_t* mix, uint32_t frames) {
    while (frames) {
        if (!(resetReg & 1)) {  // held in reset: the chip stands still and is silent
            for (uint32_t i = 0; i < 2 * frames; ++i) mix[i] = 0;
            return;
        }
        uint32_t chunk = frames;
        uint32_t toTimer = framesToTimerOverflow();
        if (toTimer && toTimer < chunk) chunk = toTimer;
        mixFrames(mix, chunk);
        advanceTimer(chunk);  // the interrupt runs at the end of the frame in which the timer overflowed
        mix += 2 * static_cast<size_t>(chunk);
        frames -= chunk;
    }
}

void Gf1Card::render(int16_t* out, uint32_t frames) {
    const uint32_t rate = mixingRate(activeVoices());  // sampled once per call
    if (rate == outputRate) {
        scratch.resize(2 * static_cast<size_t>(frames));
        produceCardFrames(scratch.data(), frames);
        for (size_t i = 0; i < 2 * static_cast<size_t>(frames); ++i) out[i] = softClip(scratch[i]);
        return;
    }
    // Fewer card frames than output frames: linear interpolation between the
    // last two card frames, the output lagging the card by one card frame.
    const uint64_t pulls = (resamplePhase + static_cast<uint64_t>(frames) * rate) / outputRate;
    scratch.resize(2 * static_cast<size_t>(pulls));
    produceCardFrames(scratch.data(), static_cast<uint32_t>(pulls));
    size_t next = 0;
    for (uint32_t i = 0; i < frames; ++i) {
        for (int c = 0; c < 2; ++c) {
            int64_t d = static_cast<int64_t>(current[c] - previous[c]) * resamplePhase;
            out[2 * i + c] = softClip(previous[c] + static_cast<int32_t>(d / outputRate));
        }
        resamplePhase += rate;
        while (resamplePhase >= outputRate) {
            resamplePhase -= outputRate;
            previous[0] = current[0];
            previous[1] = current[1];
            current[0] = scratch[2 * next];
            current[1] = scratch[2 * next + 1];
            ++next;
        }
    }
}
