#include "gf1/gf1_card.h"

#include <algorithm>
#include <climits>

#include "gf1/gf1_mix.h"
#include "gf1/gf1_registers.h"

namespace {

constexpr uint32_t memoryMask = Gf1Card::memorySize - 1;
constexpr uint32_t timerStepsPerSecond = 12500;     // timer 1 counts in 80-us steps

// Mixing rate by active voice count 14..32: 1e6 / (1.619695497 us x voices).
constexpr uint32_t rateTable[19] = {44100, 41160, 38587, 36317, 34300, 32494, 30870, 29400, 28063, 26843,
                                    25725, 24696, 23746, 22866, 22050, 21289, 20580, 19916, 19293};

bool isWordRegister(uint8_t reg) {
    switch (reg & ~gusReadRegister) {
    case regFrequency: case regLoopStartHigh: case regLoopStartLow: case regEndHigh: case regEndLow: case regVolume:
    case regPositionHigh: case regPositionLow: case regFineFrequency: case regFrameTimer: case regDramLow:
        return true;
    default:
        return false;
    }
}
}

Gf1Card::Gf1Card(uint16_t basePort) : base(basePort), cardMemory(gf1mix::guardBytes + memorySize + gf1mix::mirrorBytes, 0) {}

uint32_t Gf1Card::mixingRate(int active) {
    if (active < 14) active = 14;
    if (active > 32) active = 32;
    return rateTable[active - 14];
}

Gf1MixInput Gf1Card::mixInput() {
    return {voices, memory(), activeVoices(), (resetReg & resetDacOn) && !(mixControl & mixLineOutOff), interpolation};
}

int Gf1Card::activeVoices() const {
    int n = (activeVoiceReg & 0x1F) + 1;
    return n < 14 ? 14 : n;  // fewer than 14 counts as 14
}

void Gf1Card::out8(uint16_t port, uint8_t value) {
    const uint16_t offset = static_cast<uint16_t>(port - base);
    if (recording) recording->push_back({CardEvent::write8, offset, value});
    write8(offset, value);
}

void Gf1Card::write8(uint16_t offset, uint8_t value) {
    switch (offset) {
    case gusMixControl:
        beforeMixChange();  // line out on or off from here
        mixControl = value;
        break;
    case gusTimerControl: adlibIndex = value; break;
    case gusTimerData: timerControlWrite(value); break;
    case gusVoiceSelect: selectedVoice = value & 0x1F; break;
    case gusRegisterSelect: selectedRegister = value; break;
    case gusData16: dataLow = value; break;
    case gusData8:
        writeRegister(isWordRegister(selectedRegister) ? static_cast<uint16_t>(value << 8 | dataLow) : value);
        break;
    case gusDramData:
        beforeMixChange();  // the voices read the old byte until now
        memoryAt(dramAddress & memoryMask) = value;
        if ((dramAddress & memoryMask) < gf1mix::mirrorBytes) memoryAt(memorySize + (dramAddress & memoryMask)) = value;
        break;
    default: break;  // interrupt/DMA latches, register control, MIDI: nothing to model
    }
}

void Gf1Card::out16(uint16_t port, uint16_t value) {
    const uint16_t offset = static_cast<uint16_t>(port - base);
    if (recording) recording->push_back({CardEvent::write16, offset, value});
    switch (offset) {
    case gusVoiceSelect:  // a word here selects the voice and the register at once
        selectedVoice = value & 0x1F;
        selectedRegister = static_cast<uint8_t>(value >> 8);
        break;
    case gusData16: writeRegister(isWordRegister(selectedRegister) ? value : static_cast<uint8_t>(value >> 8)); break;
    default:
        write8(offset, static_cast<uint8_t>(value));
        write8(static_cast<uint16_t>(offset + 1), static_cast<uint8_t>(value >> 8));
        break;
    }
}

uint8_t Gf1Card::in8(uint16_t port) {
    switch (static_cast<uint16_t>(port - base)) {
    case gusIrqStatus: return irqStatus;
    case gusVoiceSelect: return selectedVoice;
    case gusRegisterSelect: return selectedRegister;
    case gusData16: return static_cast<uint8_t>(readRegister());
    case gusData8: {
        uint16_t v = readRegister();
        uint8_t reg = selectedRegister;
        if (reg == regDmaControl) dmaControl &= ~dmaIrqPending;  // reading acknowledges the DMA interrupt
        return isWordRegister(reg) ? static_cast<uint8_t>(v >> 8) : static_cast<uint8_t>(v);
    }
    case gusDramData: return memoryAt(dramAddress & memoryMask);
    default: return 0xFF;  // nothing answers here
    }
}

uint16_t Gf1Card::in16(uint16_t port) {
    if (static_cast<uint16_t>(port - base) == gusData16) return readRegister();
    return static_cast<uint16_t>(in8(port) | in8(static_cast<uint16_t>(port + 1)) << 8);
}

void Gf1Card::writeRegister(uint16_t value) {
    if (selectedRegister == regActiveVoices || selectedRegister == regReset) {  // the active voices, or every voice, change
        beforeMixChange();
        settleVoices();
    }
    else if (selectedRegister <= regFinePan) settleVoice(selectedVoice);
    Gf1Voice& v = voices[selectedVoice];
    const uint8_t byte = static_cast<uint8_t>(value);
    switch (selectedRegister) {
    case regVoiceControl:  // the stop bit also shows as stopped
        v.control = static_cast<uint8_t>((byte & 0x7C) | ((byte & voiceStop) ? voiceStop | voiceStopped : (byte & voiceStopped)));
        break;
    case regFrequency:
        v.frequency = value;
        v.frequencyFine = 0;
        break;
    case regLoopStartHigh: v.loopStart = ((value & 0x1FFFu) << 16) | (v.loopStart & 0xFFFF); break;
    case regLoopStartLow: v.loopStart = (v.loopStart & ~0xFFFFu) | (value & 0xFFE0u); break;  // 4 fraction bits kept
    case regEndHigh: v.end = ((value & 0x1FFFu) << 16) | (v.end & 0xFFFF); break;
    case regEndLow: v.end = (v.end & ~0xFFFFu) | (value & 0xFFE0u); break;
    case regRampRate: v.rampRate = byte; break;
    case regRampStart: v.rampStart = byte; break;
    case regRampEnd: v.rampEnd = byte; break;
    case regVolume: v.volume = value & 0xFFF0; break;
    case regPositionHigh:
        v.position = ((value & 0x1FFFu) << 16) | (v.position & 0xFFFF);
        v.positionFine = 0;
        break;
    case regPositionLow:
        v.position = (v.position & ~0xFFFFu) | value;
        v.positionFine = 0;
        break;
    case regPan:
        v.pan = byte & 0x0F;
        v.finePan = Gf1Voice::noFinePan;
        break;
    case regFineFrequency: v.frequencyFine = value; break;                           // player mode
    case regFrameTimer:  // player mode: the frame timer, frames until it interrupts (0 = off)
        frameTimerLeft = value;
        irqStatus &= ~irqTimer2;
        break;
    case regFinePan: v.finePan = byte > 64 ? Gf1Voice::noFinePan : byte; break;  // player mode
    case regRampControl:
        v.rampControl = static_cast<uint8_t>((byte & 0x7C) | ((byte & rampStop) ? rampStop | rampStopped : (byte & rampStopped)));
        v.rampWait = 0;
        break;
    case regActiveVoices: activeVoiceReg = byte; break;
    case regDmaControl: dmaControl = byte; break;
    case regDramLow: dramAddress = (dramAddress & 0xF0000) | value; break;
    case regDramHigh: dramAddress = (dramAddress & 0xFFFF) | ((byte & 0x0Fu) << 16); break;
    case regTimerControl:
        timerControl = byte;
        if (!(byte & timer1IrqOn)) irqStatus &= ~irqTimer1;  // clearing the enable clears a pending timer-1 interrupt
        break;
    case regTimer1Count: timer1Count = byte; break;
    case regSamplingControl: samplingControl = byte; break;
    case regReset:
        resetReg = byte;
        if (!(byte & resetRun)) resetChip();
        break;
    default: break;  // timer 2, the sampling frequency, joystick trim: not modelled
    }
}

uint16_t Gf1Card::readRegister() {
    constexpr uint8_t read = gusReadRegister;
    if (selectedRegister >= read + regVoiceControl && selectedRegister <= read + regRampControl) settleVoice(selectedVoice);
    const Gf1Voice& v = voices[selectedVoice];
    switch (selectedRegister) {
    case read + regVoiceControl: return v.control;
    case read + regFrequency: return v.frequency;
    case read + regLoopStartHigh: return static_cast<uint16_t>(v.loopStart >> 16);
    case read + regLoopStartLow: return static_cast<uint16_t>(v.loopStart);
    case read + regEndHigh: return static_cast<uint16_t>(v.end >> 16);
    case read + regEndLow: return static_cast<uint16_t>(v.end);
    case read + regRampRate: return v.rampRate;
    case read + regRampStart: return v.rampStart;
    case read + regRampEnd: return v.rampEnd;
    case read + regVolume: return v.volume;
    case read + regPositionHigh: return static_cast<uint16_t>(v.position >> 16);
    case read + regPositionLow: return static_cast<uint16_t>(v.position);
    case read + regPan: return v.pan;
    case read + regRampControl: return v.rampControl;
    case regReadActiveVoices: return activeVoiceReg;
    case regIrqSource: return 0xE0;  // no wave or ramp interrupt pending (bits 7 and 6 set)
    case regDmaControl: return dmaControl;
    case regDramLow: return static_cast<uint16_t>(dramAddress);
    case regDramHigh: return static_cast<uint16_t>(dramAddress >> 16);
    case regTimerControl: return timerControl;
    case regSamplingControl: return samplingControl;
    case regReset: return resetReg;
    default: return 0;
    }
}

void Gf1Card::resetChip() {
    // Held in reset: every voice stopped at volume 0, ramps stopped, timers off.
    for (Gf1Voice& v : voices) {
        v.control = voiceStop | voiceStopped;
        v.volume = 0;
        v.rampControl = rampStop | rampStopped;
        v.frequencyFine = 0;
        v.finePan = Gf1Voice::noFinePan;
    }
    timerControl = 0;
    irqStatus = 0;
    timer1Running = false;
    frameTimerLeft = 0;
    dmaControl = 0;
    samplingControl = 0;
}

void Gf1Card::timerControlWrite(uint8_t value) {
    if (adlibIndex != gusTimerIndex) return;  // only the timer control register is modelled
    if (value & timerResetFlags) {
        irqStatus &= ~(irqTimer1 | irqTimer2);
        return;
    }
    bool start = value & timerStart1;
    // Starting a running timer keeps its phase, so re-arming never moves the 4-ms grid.
    if (start && !timer1Running) {
        timerStepsLeft = 256u - timer1Count;
        timerPhase = 0;
    }
    timer1Running = start;
}

uint32_t Gf1Card::framesToTimerOverflow() const {
    if (!timer1Running) return 0;
    const uint64_t rate = cardRate();
    uint64_t need = timerStepsLeft * rate - timerPhase;  // in 1/(12500 x rate) s
    return static_cast<uint32_t>((need + timerStepsPerSecond - 1) / timerStepsPerSecond);
}

void Gf1Card::advanceTimer(uint32_t cardFrames) {
    if (!timer1Running) return;
    const uint64_t rate = cardRate();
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
    if (!overflow || !(timerControl & timer1IrqOn) || (irqStatus & irqTimer1)) return;
    irqStatus |= irqTimer1;  // timer 1 is the interrupt source
    if ((resetReg & resetIrqOn) && interruptHandler && !inInterrupt) {
        inInterrupt = true;
        interruptHandler();
        inInterrupt = false;
    }
}

void Gf1Card::advanceFrameTimer(uint32_t cardFrames) {
    if (!frameTimerLeft) return;
    frameTimerLeft -= cardFrames;  // chunks never pass it
    if (frameTimerLeft) return;
    irqStatus |= irqTimer2;  // the frame timer is the interrupt source (timer 2's bit)
    if ((resetReg & resetIrqOn) && interruptHandler && !inInterrupt) {
        inInterrupt = true;
        interruptHandler();
        inInterrupt = false;
    }
}

void Gf1Card::keepTimeOnly(bool on) {
    if (output != Output::none) output = on ? Output::fullRateSkipped : Output::mixed;
}

void Gf1Card::stopMixing(std::vector<CardEvent>* log) {
    output = Output::none;
    recording = log;
}

uint32_t Gf1Card::nextReplayedStretch(uint32_t framesLeft) {
    // A recording holds every stretch of the call; anything else plays the rest.
    if (replayAt == replayEnd || replayAt->kind != CardEvent::frames || replayAt->value > framesLeft) return framesLeft;
    return (replayAt++)->value;
}

void Gf1Card::applyReplayedWrites() {
    for (; replayAt != replayEnd; ++replayAt) {
        const CardEvent& e = *replayAt;
        if (e.kind == CardEvent::write8) write8(e.port, static_cast<uint8_t>(e.value));
        else if (e.kind == CardEvent::write16) out16(static_cast<uint16_t>(base + e.port), static_cast<uint16_t>(e.value));
        else return;
    }
}

void Gf1Card::replay(const CardEvent* events, size_t count, std::vector<int16_t>* out) {
    const Output made = output;
    if (!out) output = Output::none;
    replayAt = events;
    replayEnd = events + count;
    applyReplayedWrites();  // what came before the first render call
    while (replayAt != replayEnd) {
        const CardEvent e = *replayAt++;
        if (e.kind == CardEvent::render) {
            if (output != Output::none) {
                const size_t at = out->size();
                out->resize(at + 2 * static_cast<size_t>(e.value));
                render(out->data() + at, e.value);
            } else {
                render(nullptr, e.value);
            }
        }
        applyReplayedWrites();
    }
    replayAt = replayEnd = nullptr;
    output = made;
}

void Gf1Card::produceCardFrames(int32_t* mix, uint32_t frames) {
    const bool replaying = replayAt != nullptr;
    if (mix) mixer.beginSum(mixInput(), mix, frames);
    while (frames) {
        const bool held = !(resetReg & resetRun);  // held in reset: the chip stands still and is silent
        uint32_t chunk = frames;
        if (replaying) {
            chunk = nextReplayedStretch(frames);
        } else if (!held) {
            const uint32_t toTimer = framesToTimerOverflow();
            if (toTimer && toTimer < chunk) chunk = toTimer;
            if (frameTimerLeft && frameTimerLeft < chunk) chunk = frameTimerLeft;
        }
        if (recording) recording->push_back({CardEvent::frames, 0, chunk});
        if (!held) {
            mixer.moveFrames(mixInput(), chunk);  // mixed as each voice settles, when summing
        } else if (mixer.summing()) {
            mixer.sumSilence(mixInput(), chunk);  // the chip stands still: no voice moves, nothing is heard
        }
        if (replaying) {
            applyReplayedWrites();  // the interrupt at the stretch's end, as it was recorded
        } else if (!held) {
            advanceTimer(chunk);  // the interrupt runs at the end of the frame in which the timer overflowed
            advanceFrameTimer(chunk);
        }
        frames -= chunk;
    }
    if (mix) mixer.endSum(mixInput());
}

void Gf1Card::render(int16_t* out, uint32_t frames) {
    if (recording) recording->push_back({CardEvent::render, 0, frames});
    const uint32_t rate = cardRate();  // sampled once per call
    if (rate == outRate) {
        if (output != Output::mixed) {
            produceCardFrames(nullptr, frames);
            return;
        }
        scratch.resize(2 * static_cast<size_t>(frames));
        produceCardFrames(scratch.data(), frames);
        shapeOutput(scratch.data(), scratch.size());
        gf1mix::clipToOutput(scratch.data(), out, 2 * static_cast<size_t>(frames));
        return;
    }
    // Another rate than the output's (fewer voices' worth, or a player's own
    // output rate): linear interpolation between the last two card frames,
    // the output lagging the card by one card frame.
    ++resampledCallCount;
    const uint64_t pulls = (resamplePhase + static_cast<uint64_t>(frames) * rate) / outRate;
    if (output == Output::none) {  // the same card frames; the output's place between them moves on
        produceCardFrames(nullptr, static_cast<uint32_t>(pulls));
        resamplePhase = static_cast<uint32_t>((resamplePhase + static_cast<uint64_t>(frames) * rate) % outRate);
        return;
    }
    scratch.resize(2 * static_cast<size_t>(pulls));
    produceCardFrames(scratch.data(), static_cast<uint32_t>(pulls));
    resampled.resize(2 * static_cast<size_t>(frames));
    size_t next = 0;
    // The output's place between the two card frames, phase / outRate, in 2^-24
    // units: the phase (below 2^18) times 2^56 / outRate (below 2^43), >> 32.
    const uint64_t placeStep = (uint64_t{1} << 56) / outRate;
    // In locals, so the stores to the output are not read as changing them.
    int32_t prev0 = previous[0], prev1 = previous[1], cur0 = current[0], cur1 = current[1];
    uint32_t phase = resamplePhase;
    const int32_t* from = scratch.data();
    int32_t* to = resampled.data();
    for (uint32_t i = 0; i < frames; ++i) {
        const int64_t place = static_cast<int64_t>((uint64_t{phase} * placeStep) >> 32);
        to[2 * i] = prev0 + static_cast<int32_t>(((int64_t{cur0} - prev0) * place) >> 24);  // below 2^57 before the shift
        to[2 * i + 1] = prev1 + static_cast<int32_t>(((int64_t{cur1} - prev1) * place) >> 24);
        phase += rate;
        while (phase >= outRate) {
            phase -= outRate;
            prev0 = cur0;
            prev1 = cur1;
            cur0 = from[2 * next];
            cur1 = from[2 * next + 1];
            ++next;
        }
    }
    previous[0] = prev0, previous[1] = prev1, current[0] = cur0, current[1] = cur1;
    resamplePhase = phase;
    shapeOutput(resampled.data(), resampled.size());
    gf1mix::clipToOutput(resampled.data(), out, resampled.size());
}

void Gf1Card::shapeOutput(int32_t* mix, size_t samples) const {
    if (outputGain == 65536 && separation == 100) return;
    // Mid and side: the mid keeps the gain, the side the gain times the
    // separation. Mixing is linear, so this equals every voice's pan spread.
    const int64_t midGain = outputGain, sideGain = int64_t{outputGain} * separation / 100;
    for (size_t i = 0; i + 1 < samples; i += 2) {
        const int64_t mid = int64_t{mix[i]} + mix[i + 1], side = int64_t{mix[i]} - mix[i + 1];
        const int64_t left = (mid * midGain + side * sideGain) >> 17, right = (mid * midGain - side * sideGain) >> 17;
        mix[i] = static_cast<int32_t>(std::clamp<int64_t>(left, INT32_MIN, INT32_MAX));
        mix[i + 1] = static_cast<int32_t>(std::clamp<int64_t>(right, INT32_MIN, INT32_MAX));
    }
}
