#include "gus/driver.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "gus/card_memory.h"
#include "gus/gf1_io.h"
#include "music/card_hooks.h"
#include "music/player.h"
#include "platform/interrupts.h"
#include "gf1/output_rate.h"
#include "platform/sound_card.h"

uint8_t soundReady = 0;
uint32_t voiceCount = 14;
// Departure: 32 bits where the PC had 16; the tick length of tempo 1 (62500
// units) did not fit, and now plays at its true length.
int32_t tickAccumulator = 1;
uint8_t halfTickDone = 0;
uint16_t pendingVolume[maxVoices];

const uint16_t volumeTable[65] = {
    0x4E20, 0x9720, 0xA620, 0xAE90, 0xB520, 0xBA40, 0xBD90, 0xC0D0, 0xC420, 0xC760, 0xC940, 0xCAE0, 0xCC90,
    0xCE30, 0xCFD0, 0xD170, 0xD320, 0xD4C0, 0xD660, 0xD770, 0xD840, 0xD910, 0xD9E0, 0xDAC0, 0xDB90, 0xDC60,
    0xDD30, 0xDE00, 0xDED0, 0xDFA0, 0xE070, 0xE150, 0xE220, 0xE2F0, 0xE3C0, 0xE490, 0xE560, 0xE600, 0xE670,
    0xE6E0, 0xE740, 0xE7B0, 0xE810, 0xE880, 0xE8E0, 0xE950, 0xE9C0, 0xEA20, 0xEA90, 0xEAF0, 0xEB60, 0xEBC0,
    0xEC30, 0xEC90, 0xED00, 0xED70, 0xEDD0, 0xEE40, 0xEEA0, 0xEF10, 0xEF70, 0xEFE0, 0xF050, 0xF0B0, 0xF120};

uint16_t linearVolumeWord(uint16_t level) {
    // 12-bit volumes: the gain falls by a factor of 1.002709201 a step below
    // the loudest, 0xF12 (the table's 0xF120). Computed once.
    static const auto words = [] {
        std::array<uint16_t, 4097> w{};
        w[0] = silentVolume;
        for (int l = 1; l <= 4096; ++l) {
            const long steps = std::lround(std::log(4096.0 / l) / std::log(1.002709201));
            w[l] = static_cast<uint16_t>(std::max(0xF12L - steps, long{(silentVolume >> 4) + 1}) << 4);
        }
        return w;
    }();
    return words[level > 4096 ? 4096 : level];
}

namespace {
constexpr uint8_t voiceRunLooped = voiceLoop;  // running (stop bits clear), forward loop
constexpr uint8_t rampUp = 0;                   // running, increasing, no loop
constexpr uint8_t rampRateFastest = 0x1F;  // update every frame, step 31: a full ramp in about 2 ms
constexpr uint8_t rampRateSteepest = 0x3F; // player profile: step 63, the whole range in about 1 ms
// Player profile (gentleDeclick): ramps by 11 of the 12-bit volume's steps of
// 0.0235 dB a frame, 2.9 % of the level, over at most 31 dB (gentleReach), so
// a cut or a restart leaves no step above 3 % and takes 2.7 ms.
constexpr uint8_t rampRateGentle = 0x0B;
constexpr uint8_t gentleReach = 82;  // in the volume's top byte: 82 x 16 steps, 30.8 dB (2.9 %)
constexpr uint8_t timer1Count = 206;       // 256 - 50: 50 x 80 us = 4 ms
constexpr int32_t interruptUnits = 100;    // 4 ms in 40-us units

// Per voice: 4 while the voice plays a 16-bit sample, else 0 (the show's case),
// so that stop and run writes keep the data width.
uint8_t voiceWidth[maxVoices];

ChannelState& channelOf(int voice) { return channelState[voice]; }

// The three routines the music player reaches the driver through.
bool hookSoundReady() { return soundReady != 0; }
void hookFreeAll() { freeAllCardMemory(); }
bool hookRegister(uint16_t slot, uint16_t flags, uint32_t length, const uint8_t* source, uint32_t loopStart,
                  uint32_t lastByte) {
    InterruptsOff off;  // the upload selects registers through the port the interrupt uses
    return registerSample(slot, flags, length, source, loopStart, lastByte);
}

// Voices that will restart or fall silent are faded out before the full tick.
void fadeOutRestartingVoices() {
    for (int v = static_cast<int>(voiceCount) - 1; v >= 0; --v) {
        const ChannelState& c = channelOf(v);
        if (!(c.flags & (frequencyChanged | keyOn))) continue;
        if (c.frequency != 0 && !(c.flags & keyOn)) continue;
        rampVoiceVolume(v, silentVolume);
        pendingVolume[v] = silentVolume;
    }
}

// Player profile: the fade-out waits for the last interrupt before the full tick.
bool restartFadeDone = false;

// Player profile: ticks at sample positions, on the card's frame timer. Each
// tick's half tick (the engine's tick and the fade-out of voices that restart)
// comes 1 ms before its full tick, when the changes reach the voices. A tick
// lasts whole output samples, 44100 x 2.5 / tempo rounded down, as openmpt123
// and xmp make it (861 at tempo 128, against the exact 861.33: the peers'
// rhythm, to the sample); at a lower mixing rate it is counted in card frames
// with a 32.32 remainder, so it never drifts from those positions by a frame.
struct ExactClock {
    bool on = false;
    bool nextIsFull = false;  // the next frame-timer interrupt is a full tick
    uint32_t lead = 0;        // frames from a half tick to its full tick (1 ms)
    uint32_t tickFrames = 0;  // frames from this full tick to the next
    uint64_t phase = 0;       // fraction of a frame carried to the next tick, 2^-32 units
    uint32_t waitLeft = 0;    // frames still to wait beyond what the timer holds
} exactClock;

// Programs the frame timer for `frames` frames (longer waits go in pieces).
void armFrameTimer(uint32_t frames) {
    const uint32_t now = frames > 0xFFFF ? 0xFFFF : frames;
    exactClock.waitLeft = frames - now;
    setRegister16(regFrameTimer, static_cast<uint16_t>(now ? now : 1));
}

void halfTick();
void fullTick();

// The length of the tick the engine has just computed, in card frames.
uint32_t exactTickFrames() {
    const uint64_t rate = voiceMixingRate();
    // 2.5 / tempo s while playing; the idle tick of 400 units (16 ms) while stopped.
    const uint64_t samples = player.playing ? exactTickSamples(player.tempo) : uint64_t{outputRate} * idleTickLength / 25000;
    const uint64_t step = (samples * rate << 32) / outputRate;
    exactClock.phase += step;
    const uint32_t frames = static_cast<uint32_t>(exactClock.phase >> 32);
    exactClock.phase &= 0xFFFFFFFFu;
    return frames;
}

// From a full tick to the next tick's half tick (ticks are always longer than
// the lead: 2.5 / 255 s at the fastest).
uint32_t framesToNextHalfTick() {
    return exactClock.tickFrames > exactClock.lead ? exactClock.tickFrames - exactClock.lead : 1;
}

void exactHalfTick() {
    halfTick();
    exactClock.tickFrames = exactTickFrames();
}

void exactClockInterrupt() {
    if (exactClock.waitLeft) {
        armFrameTimer(exactClock.waitLeft);
        return;
    }
    if (!exactClock.nextIsFull) {
        exactHalfTick();
        exactClock.nextIsFull = true;
        armFrameTimer(exactClock.lead);
        return;
    }
    fullTick();
    exactClock.nextIsFull = false;
    armFrameTimer(framesToNextHalfTick());
}

void halfTick() {
    const int voices = static_cast<int>(voiceCount);
    // Every ramp started at the previous full tick is forced to its end level.
    for (int v = voices - 1; v >= 0; --v) {
        if (!pendingVolume[v]) continue;
        selectVoice(static_cast<uint8_t>(v));
        setRegister8(regRampControl, rampStop);
        setRegister16(regVolume, pendingVolume[v]);
        pendingVolume[v] = 0;
    }
    musicTick();
    if (!musicProfile.quickRamps || exactClock.on) fadeOutRestartingVoices();
}

void fullTick() {
    for (int v = static_cast<int>(voiceCount) - 1; v >= 0; --v) {
        ChannelState& c = channelOf(v);
        if (c.flags & keyOn) startVoice(v);
        if (c.flags & frequencyChanged) setVoiceFrequency(v);
        if (c.flags & (volumeChanged | keyOn)) setVoiceVolume(v);
        if (c.flags & panChanged) setVoicePan(v);
        c.flags = 0;
    }
    tickAccumulator += player.tickLength;
}

// Parks the voice on the four zero bytes at card address 0.
void parkVoice() {
    setAddress(regPositionHigh, 0);
    setAddress(regLoopStartHigh, 0);
    setAddress(regEndHigh, 4);
}
}

void pokeCardByte(uint32_t address, uint8_t value) {
    setRegister16(regDramLow, static_cast<uint16_t>(address));
    setRegister8(regDramHigh, static_cast<uint8_t>(address >> 16));
    gusOut(gusDramData, value);
}

void gusReset() {
    exactClock = ExactClock{};  // the reset stops the card's frame timer
    setRegister8(regReset, 0);  // held in reset
    for (int i = 0; i < 5; ++i) cardDelay();
    setRegister8(regReset, resetRun);
    for (int i = 0; i < 5; ++i) cardDelay();

    gusOut(gusMidiControl, 3);
    setRegister8(regDmaControl, 0);
    cardDelay();
    setRegister8(regTimerControl, 0);
    cardDelay();
    setRegister8(regSamplingControl, 0);
    cardDelay();

    setRegister8(regActiveVoices, 0xC0 + 31);  // 32 voices while they are reset
    for (int v = 31; v >= 0; --v) {
        selectVoice(static_cast<uint8_t>(v));
        setRegister8(regRampRate, 0);
        setRegister8(regRampControl, rampStopped | rampStop);
        cardDelay();
        writeData8(rampStopped | rampStop);  // again, without reselecting the register
        setRegister16(regVolume, silentVolume);
        cardDelay();
        writeData16(0);  // the volume ends at 0
        setRegister8(regVoiceControl, voiceStop);
        cardDelay();
        writeData8(voiceStop);
        voiceWidth[v] = 0;
    }
    setRegister8(regActiveVoices, static_cast<uint8_t>(0xC0 + (voiceCount - 1)));

    // Clear pending interrupts.
    gusIn(gusIrqStatus);
    readRegister8(regDmaControl);
    readRegister8(regSamplingControl);
    readRegister8(regIrqSource);

    setRegister8(regReset, resetRun | resetDacOn | resetIrqOn);

    gusOut(gusRegisterControl, 5);
    gusOut(gusMixControl, mixLineInOff | mixLineOutOff | mixLatchesOn);
    gusOut(gusIrqDmaLatch, 0);
    gusOut(gusRegisterControl, 0);

    // The 32 zero bytes of block 0, which silent voices idle over.
    setRegister8(regDramHigh, 0);
    for (int a = 31; a >= 0; --a) {
        setRegister16(regDramLow, static_cast<uint16_t>(a));
        gusOut(gusDramData, 0);
    }
    for (int v = 31; v >= 0; --v) {
        selectVoice(static_cast<uint8_t>(v));
        parkVoice();
    }
}

void soundInit(uint8_t device, uint16_t port, uint8_t, uint8_t irq, uint32_t) {
    if (device != 1) return;  // the Gravis Ultrasound is the only device
    // A set ULTRASND means a card: the emulated one answers at the port it names.
    // Plugged in before the interrupt lock is taken, as it starts the audio
    // output; a new card stays in reset, silent, until gusReset below.
    plugInSoundCard(port);
    InterruptsOff off;
    gusPort = port;
    gusIrq = irq;
    gusReset();
    setSoundCardInterrupt(irq, gusTimerInterrupt);
    gusOut(gusMixControl, mixLineInOff | mixLatchesOn);  // line out on
    setRegister8(regTimer1Count, timer1Count);
    armTimer1();
    tickAccumulator = 1;
    halfTickDone = 0;
    for (uint16_t& p : pendingVolume) p = 0;
    cardHooks = {hookSoundReady, hookFreeAll, hookRegister};
    soundReady = 1;  // tick lengths count 25000 units per second
}

void soundShutdown() {
    if (!soundReady) return;
    InterruptsOff off;
    setSoundCardInterrupt(gusIrq, nullptr);
    gusReset();  // all voices silent, timers off
    // The card is dead after this, so the music must not start on it.
    soundReady = 0;
}

void setVoiceCount(uint32_t voices) {
    InterruptsOff off;
    voiceCount = voices < 14 ? 14 : voices > maxVoices ? maxVoices : voices;
    setRegister8(regActiveVoices, static_cast<uint8_t>(0xC0 + (voiceCount - 1)));
}

uint32_t voiceMixingRate() { return soundCardMixingRate(static_cast<int>(voiceCount)); }

void startExactTicks() {
    InterruptsOff off;
    setRegister8(regTimerControl, 0);  // timer 1 no longer interrupts
    exactClock = ExactClock{};
    exactClock.on = true;
    // 1 ms, the steepest ramp's length; 3 ms for the gentle fade's 2.7 ms.
    exactClock.lead = voiceMixingRate() * (musicProfile.gentleDeclick ? 3 : 1) / 1000;
    for (uint16_t& p : pendingVolume) p = 0;
    // The first tick at once: nothing sounds yet, so there is nothing to fade
    // out, and the first notes start at their level rather than ramping to it.
    exactHalfTick();
    fullTick();
    for (int v = static_cast<int>(voiceCount) - 1; v >= 0; --v) {
        if (!pendingVolume[v]) continue;
        selectVoice(static_cast<uint8_t>(v));
        setRegister8(regRampControl, rampStop);
        setRegister16(regVolume, pendingVolume[v]);
        pendingVolume[v] = 0;
    }
    armFrameTimer(framesToNextHalfTick());
}

void gusTimerInterrupt() {
    if (exactClock.on) {
        gusIn(gusIrqStatus);
        exactClockInterrupt();
        portOut8(0x20, 0x20);
        if (gusIrq > 7) portOut8(0xA0, 0x20);
        return;
    }
    gusIn(gusIrqStatus);
    setRegister8(regTimerControl, 0);  // acknowledge timer 1 ...
    writeData8(4);                     // ... and enable its interrupt again
    startTimer1();

    tickAccumulator -= interruptUnits;
    if (tickAccumulator < 0) {
        fullTick();
        halfTickDone = 0;
        restartFadeDone = false;
    } else if (!halfTickDone && tickAccumulator < static_cast<int32_t>(player.tickLength >> 1)) {
        halfTick();
        halfTickDone = 1;
    }
    // Player profile: a restarting voice is faded out at the last interrupt
    // before its note (at most 4 ms ahead) instead of from the half tick.
    if (musicProfile.quickRamps && halfTickDone && !restartFadeDone && tickAccumulator < interruptUnits) {
        fadeOutRestartingVoices();
        restartFadeDone = true;
    }

    portOut8(0x20, 0x20);  // end of interrupt at the master controller
    if (gusIrq > 7) portOut8(0xA0, 0x20);  // and at the slave
}

void startVoice(int voice) {
    const ChannelState& c = channelOf(voice);
    // A sample number past the tables plays slot 0 (the silent block).
    const RegisteredSample& s = sampleRegistry[c.sample < sampleSlots ? c.sample : 0];
    const uint32_t startBlock = cardBlockTable[c.sample < sampleSlots ? c.sample : 0].startBlock;
    const bool wide = s.sampleFlags & sample16Bit;
    voiceWidth[voice] = wide ? voice16Bit : 0;
    // 16-bit voices count addresses in 16-bit samples: a block is 16 of them.
    const uint32_t base = wide ? 16 * startBlock : 32 * startBlock;
    selectVoice(static_cast<uint8_t>(voice));
    setRegister8(regVoiceControl, voiceStop | voiceWidth[voice]);
    cardDelay();
    setAddress(regPositionHigh, base + c.sampleOffset);
    setAddress(regLoopStartHigh, base + s.loopStart);
    setAddress(regEndHigh, base + s.lastByte + 1);
    setRegister8(regVoiceControl, voiceRunLooped | voiceWidth[voice]);
}

void setVoiceFrequency(int voice) {
    const ChannelState& c = channelOf(voice);
    if (c.frequency == 0) {
        selectVoice(static_cast<uint8_t>(voice));
        parkVoice();  // the voice keeps running over the silent bytes
        rampVoiceVolume(voice, silentVolume);
        pendingVolume[voice] = silentVolume;
        return;
    }
    const uint64_t rate = voiceMixingRate();
    uint64_t word = ((static_cast<uint64_t>(c.frequency) << 9) + rate / 2) / rate << 1;
    // Departure: the PC's 32-bit arithmetic wrapped; pitches above what the
    // register holds (about 63 times the mixing rate) play at the highest it holds.
    if (word > 0xFFFE) word = 0xFFFE;
    // Player profile: the exact step, frequency / rate samples a frame in
    // 2^-25 units; the word takes its top part and the card's fine frequency
    // the 16 bits below.
    uint64_t fine = 0;
    if (musicProfile.exactPitch) {
        constexpr uint64_t highest = uint64_t{0xFFFE} << 15 | 0xFFFF;
        const uint64_t step = std::min(((static_cast<uint64_t>(c.frequency) << 25) + rate / 2) / rate, highest);
        word = step >> 16 << 1;
        fine = step & 0xFFFF;
    }
    selectVoice(static_cast<uint8_t>(voice));
    setRegister8(regVoiceControl, voiceStop | voiceWidth[voice]);
    setRegister16(regFrequency, static_cast<uint16_t>(word));
    cardDelay();
    writeData16(static_cast<uint16_t>(word));
    if (musicProfile.exactPitch) setRegister16(regFineFrequency, static_cast<uint16_t>(fine));
    setRegister8(regVoiceControl, voiceRunLooped | voiceWidth[voice]);
}

void setVoiceVolume(int voice) {
    const ChannelState& c = channelOf(voice);
    // A muted channel (player profile) is processed but not heard.
    uint16_t target = c.muted                     ? silentVolume
                      : musicProfile.linearVolume ? linearVolumeWord(c.outputLevel)
                                                  : volumeTable[c.outputVolume > 64 ? 64 : c.outputVolume];
    pendingVolume[voice] = target;
    rampVoiceVolume(voice, target);
}

void rampVoiceVolume(int voice, uint16_t target) {
    selectVoice(static_cast<uint8_t>(voice));
    setRegister8(regRampControl, rampStop);
    uint8_t current = static_cast<uint8_t>(readRegister16(regReadVolume) >> 8);
    uint8_t top = static_cast<uint8_t>(target >> 8);
    uint8_t rate = musicProfile.quickRamps ? rampRateSteepest : rampRateFastest;
    if (musicProfile.gentleDeclick) {
        rate = rampRateGentle;
        // Below 31 dB under the level a step is 2.9 % of it at most: a rise
        // starts there, and a fall ends there (the next half tick writes the
        // target), so neither spends its time where nothing is heard.
        if (current + gentleReach < top) {
            current = static_cast<uint8_t>(top - gentleReach);
            setRegister16(regVolume, static_cast<uint16_t>(current << 8));
        } else if (top + gentleReach < current) {
            top = static_cast<uint8_t>(current - gentleReach);
        }
    }
    setRegister8(regRampRate, rate);
    if (current > top) {
        setRegister8(regRampEnd, current);
        setRegister8(regRampStart, top);
        setRegister8(regRampControl, rampDown);
    } else if (current < top) {
        setRegister8(regRampEnd, top);
        setRegister8(regRampStart, current);
        setRegister8(regRampControl, rampUp);
    }
    // Equal top bytes: the ramp stays stopped; the next half tick writes the exact target.
}

void setVoicePan(int voice) {
    uint32_t p = channelOf(voice).pan;
    if (p > 64) p = 64;  // the engine's range; anything above reads as hard right
    if (p >= 32) p -= 1;
    p >>= 2;  // 0..15, 32 gives 7
    selectVoice(static_cast<uint8_t>(voice));
    setRegister8(regPan, static_cast<uint8_t>(p));
    // Player profile: the channel's own 0..64 on the card's fine pan.
    if (musicProfile.finePans) setRegister8(regFinePan, static_cast<uint8_t>(std::min<uint32_t>(channelOf(voice).pan, 64)));
}
