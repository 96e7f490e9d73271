// The emulated Gravis Ultrasound: a model of the GF1 synthesiser at its port
// block, with 1 MiB of card memory, 32 voices (the first N of which are mixed),
// timer 1 and the card's interrupt line. It turns register writes into 44.1 kHz
// stereo 16-bit samples; the timer raises the interrupt from inside the sample
// stream, so the music clock keeps step with the sound exactly. This is the
// card alone; the machine's slot for it (plugging in, the interrupt line, the
// audio output) is platform/sound_card.h.
//
// Its ports and registers, and their bits, are in gf1/gf1_registers.h.
//
// Player mode, beyond the real chip: two voice registers that only a driver
// that knows them writes, so the show's driver plays the chip as it was.
// Register 0x10 (16-bit) holds 16 more fraction bits of the frequency, so a
// voice can play at its exact pitch instead of in steps of the mixing rate
// / 512; register 0x11 (8-bit) holds a pan of 0..64 on the linear law (each side
// its share of the width, as the players of today pan) with its centre exact, in place of the 16 pan steps of register 0x0C.
// Register 0x12 (16-bit, global) is a frame timer: written with n (1..65535),
// the card raises its interrupt after exactly n more frames at its mixing rate
// (status bit 3 of P+0x006); 0 stops it. A driver can so place each music
// tick at its exact sample instead of on timer 1's 4-ms grid.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "gf1/gf1_mix.h"
#include "gf1/gf1_voice.h"
#include "gf1/port_block.h"

using CardInterrupt = void (*)();

// What a card that records (Gf1Card::stopMixing) saw, in order: a write to one
// of its ports, the start of a render call, or a stretch of card frames run in
// it (the writes of the interrupt at its end follow it).
struct CardEvent {
    enum Kind : uint8_t { write8, write16, render, frames };
    Kind kind;
    uint16_t port;   // writes: the offset from the base port
    uint32_t value;  // writes: the value; render: output frames; frames: card frames
};

class Gf1Card final : public PortBlock {
public:
    static constexpr uint32_t memorySize = gf1mix::memorySize;  // 1 MiB of card memory
    static constexpr int voiceSlots = gf1mix::voiceSlots;

    explicit Gf1Card(uint16_t basePort);

    void out8(uint16_t port, uint8_t value) override;
    void out16(uint16_t port, uint16_t value) override;
    uint8_t in8(uint16_t port) override;
    uint16_t in16(uint16_t port) override;

    // The handler called when the card raises its interrupt (timer 1); nullptr
    // leaves the line unconnected.
    void setInterruptHandler(CardInterrupt handler) { interruptHandler = handler; }
    // Answers at a new base port from now on (the card's state is kept).
    void moveTo(uint16_t basePort) { base = basePort; }

    // Produces `frames` stereo frames at 44100 Hz into `out` (left, right,
    // interleaved), running the interrupt handler at every timer-1 interrupt
    // that falls inside them. With more than 14 active voices the card mixes
    // at its lower rate and the output is resampled to 44100 Hz.
    void render(int16_t* out, uint32_t frames);

    // A card that only keeps time makes no samples (render leaves `out` as it
    // is), but its voices move and ramp and its timers run and interrupt as
    // before, so whatever the driver reads is what it always read. Two uses:
    // keepTimeOnly, while `on`, for stretches nobody hears (the show's
    // fast-forward to a music position): once off, the card mixes on from the
    // very state a card that mixed throughout would have. That holds at the
    // card's full rate (14 voices) only: below it the resampler holds the
    // last two card frames mixed, so there the card mixes all the same.
    // stopMixing, for good and at every rate, for a card whose sound is made
    // elsewhere or not at all: with `log`, every port write and every stretch
    // of frames from now on is appended to it, for a copy of the card taken at
    // this moment to replay. keepTimeOnly does nothing on a card that stopped
    // mixing.
    void keepTimeOnly(bool on);
    void stopMixing(std::vector<CardEvent>* log);
    // The copy's side: plays `count` recorded events on this card, the writes
    // on its ports and each render call's stretches, and appends the output of
    // every render call to `out`: the samples the recording card would have
    // made. The copy's own timers stand still (the recording holds the
    // writes of their interrupts). With `out` nullptr the events are played
    // without output, the voices moving and ramping as they would: a copy so
    // keeps up with a part of the recording that another copy mixes.
    void replay(const CardEvent* events, size_t count, std::vector<int16_t>* out);
    // Render calls made so far at a mixing rate below the output's (more than
    // 14 active voices), whose output is resampled: their output also depends
    // on the last two card frames of the call before.
    uint64_t resampledCalls() const { return resampledCallCount; }

    // The output stage, beyond the chip, for a player (the show leaves it as the
    // card has it: 44100 Hz, linear, 0 dB, the stereo image as mixed):
    // the rate render produces (8000..192000 Hz; the card's mixing rate is
    // resampled to it); a gain in 1/65536 (65536 is 0 dB); a stereo separation
    // in percent (100 as mixed, 0 mono, 200 the difference of the sides doubled),
    // both on the mix before the output's knee; and how voices read between
    // their samples (the voice mixer's modes; linear is the chip's).
    using Interpolation = gf1mix::Interpolation;
    void setOutputRate(uint32_t hz) { outRate = hz; }
    uint32_t outputFrameRate() const { return outRate; }
    void setOutputShape(uint32_t gainQ16, uint32_t separationPercent) {
        outputGain = gainQ16;
        separation = separationPercent;
    }
    void setInterpolation(Interpolation mode) {
        beforeMixChange();  // what was mixed so far stays as it was read
        settleVoices();
        interpolation = mode;
    }
    Interpolation interpolationMode() const { return interpolation; }
    // Player mode: mix at the output rate whatever the active voices, instead
    // of at the chip's falling rate resampled (whose linear resampling mirrors
    // the whole mix above the chip's Nyquist frequency).
    void setMixAtOutputRate(bool on) {
        beforeMixChange();
        settleVoices();
        mixAtOutputRate = on;
    }
    bool mixesAtOutputRate() const { return mixAtOutputRate; }
    // The rate the card mixes at now: the chip's for its active voices, or the output's.
    uint32_t cardRate() const { return mixAtOutputRate ? outRate : mixingRate(activeVoices()); }

    // The mixing rate for the given number of active voices (14..32).
    static uint32_t mixingRate(int activeVoices);
    int activeVoices() const;

    // Inspection, for tests and tools.
    const Gf1Voice& voice(int v) {
        settleVoice(v);
        return voices[v];
    }
    const uint8_t* memory() const { return cardMemory.data() + gf1mix::guardBytes; }
    uint64_t cardFramesMixed() const { return mixer.framesMixed(); }

private:
    void write8(uint16_t offset, uint8_t value);  // out8 at an offset from the base, unrecorded
    void writeRegister(uint16_t value);
    uint16_t readRegister();
    void resetChip();
    void timerControlWrite(uint8_t value);
    // Frames of the card's own rate until timer 1 next overflows (0 = never).
    uint32_t framesToTimerOverflow() const;
    void advanceTimer(uint32_t cardFrames);
    void advanceFrameTimer(uint32_t cardFrames);
    void shapeOutput(int32_t* mix, size_t samples) const;  // gain and separation (setOutputShape)
    // What the voice mixer works on: the voices and card memory as they
    // stand, and whether the mix is heard (DAC on and line out enabled).
    Gf1MixInput mixInput();
    void settleVoice(int voice) { mixer.settleVoice(mixInput(), voice); }
    void settleVoices() { mixer.settleVoices(mixInput()); }
    void beforeMixChange() { mixer.beforeMixChange(mixInput()); }
    // Card frames with the timer's interrupts in between; with `mix` nullptr
    // the card only keeps time (its voices move and ramp, nothing is summed).
    void produceCardFrames(int32_t* mix, uint32_t frames);
    // Replaying: the next recorded stretch of a render call, and the writes
    // that followed it.
    uint32_t nextReplayedStretch(uint32_t framesLeft);
    void applyReplayedWrites();

    uint16_t base;
    // guardBytes of zeros, memorySize bytes, then a mirror of the first few (gf1_mix.h).
    std::vector<uint8_t> cardMemory;
    uint8_t& memoryAt(uint32_t address) { return cardMemory[gf1mix::guardBytes + address]; }
    Gf1Voice voices[voiceSlots];

    uint8_t selectedVoice = 0;
    uint8_t selectedRegister = 0;
    uint8_t dataLow = 0;            // P+0x104 byte write, waiting for its high byte
    uint8_t activeVoiceReg = 0xCD;  // reg 0x0E: 0xC0 | (voices - 1)
    uint8_t resetReg = 0;           // reg 0x4C: bit 0 run, 1 DAC on, 2 interrupts on
    uint8_t mixControl = 0x0B;      // P+0x000: bit 1 set = line out off
    uint8_t timerControl = 0;       // reg 0x45: bit 2 timer 1 interrupt enabled
    uint8_t timer1Count = 0;        // reg 0x46: counts up from here to 0xFF
    uint8_t adlibIndex = 0;         // P+0x008
    uint8_t irqStatus = 0;          // P+0x006: bit 2 timer 1
    uint32_t dramAddress = 0;       // regs 0x43 (low 16) / 0x44 (bits 19..16)
    uint8_t dmaControl = 0, samplingControl = 0;

    bool timer1Running = false;
    uint32_t frameTimerLeft = 0;    // player mode: card frames until the frame timer interrupts, 0 = off
    uint32_t timerStepsLeft = 0;    // 80-us steps until timer 1 overflows
    uint32_t timerPhase = 0;        // time since the last step, in 1/(12500 * rate) s units

    CardInterrupt interruptHandler = nullptr;
    bool inInterrupt = false;

    // Resampling from the card's rate to 44100 Hz: the last two card frames and
    // the output's position between them, in 1/44100 card-frame units.
    int32_t previous[2] = {0, 0}, current[2] = {0, 0};
    uint32_t resamplePhase = 0;
    std::vector<int32_t> scratch, resampled;
    uint32_t outRate = 44100;                // setOutputRate
    uint32_t outputGain = 65536, separation = 100;  // setOutputShape
    Interpolation interpolation = Interpolation::linear;
    bool mixAtOutputRate = false;  // setMixAtOutputRate

    Gf1VoiceMixer mixer;  // the voices' frames owed, and the sums of a render call
    uint64_t resampledCallCount = 0;         // resampledCalls
    // What render makes: every sample; none at the full rate (keepTimeOnly);
    // none at all (stopMixing, or a replay without output).
    enum class Output : uint8_t { mixed, fullRateSkipped, none };
    Output output = Output::mixed;
    std::vector<CardEvent>* recording = nullptr;  // where a card that only keeps time records
    const CardEvent* replayAt = nullptr;     // replaying: the next event, and the end
    const CardEvent* replayEnd = nullptr;
};
