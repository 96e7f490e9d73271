#include "music/effects.h"

#include <algorithm>

#include "music/player_state.h"
#include "music/tables.h"

namespace {

// Periods never grow past this (a long porta down would otherwise wrap the
// 32-bit period; at this size the frequency is 0 and the voice silent).
constexpr uint32_t maxPeriod = 0x7FFFFFFF;

using SetupRoutine = void (*)(int channel, uint8_t parameter, bool hasNote, uint32_t oldPeriod);

uint8_t hi(uint8_t p) { return p >> 4; }
uint8_t lo(uint8_t p) { return p & 15; }

// The memory rule: parameter 0 takes the memory; the parameter used is stored back.
uint8_t remembered(uint8_t& memory, uint8_t parameter) {
    if (parameter != 0) memory = parameter;
    return memory;
}

uint8_t clampVolume(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 64)); }

void setVolume(ChannelState& c, int v) {
    c.volume = clampVolume(v);
    c.flags |= volumeChanged;
}

void setPeriod(ChannelState& c, uint64_t period) {
    c.period = static_cast<uint32_t>(std::min<uint64_t>(period, maxPeriod));
    c.flags |= frequencyChanged;
}

// A waveform value for position 0..127, amplitude 4096: 0 sine, 1 ramp down,
// 2 square; 3 (random on the trackers) uses the sine, so playback stays deterministic.
int vibratoShape(uint8_t waveform, uint8_t position) {
    switch (waveform & 3) {
        case 1: return 4096 - position * 64;
        case 2: return position < 64 ? 4096 : -4096;
        default: return vibratoSine[position & 127];
    }
}

// The Amiga's range under the header's Amiga limits: C-3 (ST3 period 3424)
// down to B-5 (ST3 period 452), in our units of a quarter of ST3's.
constexpr uint32_t amigaLowestPeriod = 452 * 4, amigaHighestPeriod = 3424 * 4;

// Lowers the pitch by `step` period units.
void slidePeriodDown(ChannelState& c, uint32_t step) {
    if (player.amigaLimits) setPeriod(c, std::min<uint64_t>(uint64_t{c.period} + step, amigaHighestPeriod));
    else setPeriod(c, uint64_t{c.period} + step);
}

// Raises the pitch by `step` period units. Faithful: in the show's profile the
// period stops at 1. The player stops the voice (period 0, silent) when the step reaches or
// passes period 0, as ST3 does.
void slidePeriodUp(ChannelState& c, uint32_t step) {
    if (player.amigaLimits) {
        setPeriod(c, std::max<int64_t>(int64_t{c.period} - step, amigaLowestPeriod));
        return;
    }
    if (c.period <= step && musicProfile.periodZeroStopsVoice) {
        c.period = 0;
        c.flags |= frequencyChanged;
        return;
    }
    setPeriod(c, c.period - std::min(step, c.period - 1));
}

// ---- per-tick routines ----------------------------------------------------

void volumeSlide(int ch) {
    ChannelState& c = channelState[ch];
    const uint8_t x = hi(c.volSlideMemory), y = lo(c.volSlideMemory);
    if (x > 0 && y == 0) setVolume(c, c.volume + x);
    else if (x == 0) setVolume(c, c.volume - y);
    // Both nibbles set: ST3 slides down by y unless it is a fine slide (one
    // nibble 15), which only acts on the row's first tick (show: nothing moves).
    else if (musicProfile.st3VolumeSlides && x != 15 && y != 15) setVolume(c, c.volume - y);
    else c.flags |= volumeChanged;
}

// Departure: E and F slide a pitch, and a cut or empty channel (period 0) has
// none. There E would make one out of nothing (period 16 x memory, a tone of
// megahertz), and F's step, period - 1, would wrap round and leave period 1
// (57 MHz); both leave the channel silent instead, here and in the fine
// slides of their setup.
void portaDown(int ch) {
    ChannelState& c = channelState[ch];
    if (c.period) slidePeriodDown(c, c.portaMemory * 16u);
}

void portaUp(int ch) {
    ChannelState& c = channelState[ch];
    if (c.period) slidePeriodUp(c, c.portaMemory * 16u);
}

void tonePorta(int ch) {
    ChannelState& c = channelState[ch];
    if (c.portaTarget == 0) return;
    const uint32_t step = c.tonePortaSpeed * 16u;
    // Faithful: a step that lands exactly on the target has not passed it, so
    // the target is kept until the next tick's step (from above) goes past it.
    if (c.portaTarget > c.period) {
        if (c.portaTarget - c.period < step) {
            c.period = c.portaTarget;
            c.portaTarget = 0;
        } else {
            c.period += step;
        }
    } else {
        if (c.period - c.portaTarget < step) {
            c.period = c.portaTarget;
            c.portaTarget = 0;
        } else {
            c.period -= step;
        }
    }
    c.flags |= frequencyChanged;
}

// U's memory: its own in the show, H's in the player (as in ST3).
uint8_t& fineVibratoMemory(ChannelState& c) {
    return musicProfile.st3VibratoMemory ? c.vibratoMemory : c.fineVibratoMemory;
}

// Choice: the PC's vibrato step was empty, its modulation left open; this is the usual one:
// the saved period modulated by the waveform, depth y (a quarter of it for U),
// speed x steps of 2/128 of a turn per tick.
void vibrato(int ch) {
    ChannelState& c = channelState[ch];
    if (c.savedPeriod == 0) return;
    const uint8_t memory = c.vibratoFine ? fineVibratoMemory(c) : c.vibratoMemory;
    const int value = vibratoShape(c.vibratoWaveform, c.vibratoPosition);
    // Depth 1 of H swings the period by 32 units (8 of ST3's period units).
    const int64_t delta = (int64_t{value} * lo(memory)) >> (c.vibratoFine ? 9 : 7);
    const int64_t period = std::max<int64_t>(int64_t{c.savedPeriod} + delta, 1);
    setPeriod(c, static_cast<uint64_t>(period));
    c.vibratoPosition = static_cast<uint8_t>((c.vibratoPosition + 2 * hi(memory)) & 127);
}

void vibratoAndSlide(int ch) {
    vibrato(ch);
    volumeSlide(ch);
}

void tonePortaAndSlide(int ch) {
    tonePorta(ch);
    volumeSlide(ch);
}

void tremor(int ch) {
    ChannelState& c = channelState[ch];
    if (--c.tremorCounter == 0) {  // 8-bit: a phase of 0 ticks lasts 256
        if (c.tremorSilent == 1) {
            c.volume = c.tremorSavedVolume;
            c.tremorCounter = hi(c.tremorMemory);
            c.tremorSilent = 0;
        } else {
            c.volume = 0;
            c.tremorCounter = lo(c.tremorMemory);
            c.tremorSilent = 1;
        }
    }
    c.flags |= volumeChanged;
}

void arpeggio(int ch) {
    ChannelState& c = channelState[ch];
    const uint8_t phase = c.arpeggioPhase;
    c.arpeggioPhase = phase >= 2 ? 0 : phase + 1;
    uint64_t f = c.arpeggioBase;
    if (phase == 1) f = f * semitoneRatios[lo(c.arpeggioMemory)] >> 16;  // the low nibble first
    else if (phase == 2) f = f * semitoneRatios[hi(c.arpeggioMemory)] >> 16;
    c.frequency = static_cast<uint32_t>(std::min<uint64_t>(f, UINT32_MAX));
    c.flags |= frequencyChanged;
    c.arpeggioSetFrequency = true;
}

void retrigger(int ch) {
    ChannelState& c = channelState[ch];
    if (musicProfile.retrigAcrossRows) {
        // Every y ticks from the note, counted on across Q rows.
        const uint8_t every = lo(c.retrigMemory);
        if (every && ++c.retrigCounter >= every) {
            c.retrigCounter = 0;
            c.volume = retrigVolume(hi(c.retrigMemory), c.volume);
            c.flags |= volumeChanged | keyOn;
        }
        return;
    }
    if (--c.retrigCounter == 0) {
        c.retrigCounter = lo(c.retrigMemory);  // without the + 1 of the set-up
        c.volume = retrigVolume(hi(c.retrigMemory), c.volume);
        c.flags |= volumeChanged | keyOn;
    }
}

// Tremolo waveforms: 0 and 1 use the sine table, 2 is a ramp down and 3 a square.
// Faithful: waveform 1 is the sine, as the PC's player had no ramp for it.
void tremolo(int ch) {
    ChannelState& c = channelState[ch];
    c.tremoloPosition = static_cast<uint8_t>((c.tremoloPosition + 2 * hi(c.tremoloMemory)) & 127);
    int shape;
    switch (c.tremoloWaveform & 3) {
        case 2: shape = 4096 - c.tremoloPosition * 64; break;
        case 3: shape = c.tremoloPosition < 64 ? 4096 : -4096; break;
        default: shape = vibratoSine[c.tremoloPosition];
    }
    const int value = (shape * lo(c.tremoloMemory)) >> 11;  // arithmetic shift
    setVolume(c, c.tremoloSavedVolume + value);
}

void noteCut(int ch) {
    ChannelState& c = channelState[ch];
    if (--c.noteCutCounter == 0) setVolume(c, 0);
}

// ---- set-ups ----------------------------------------------------------------

void none(int, uint8_t, bool, uint32_t) {}

// A: speed. Faithful: 0 gives rows of 256 ticks (ST3 ignores A00: player profile).
void setSpeed(int, uint8_t p, bool, uint32_t) {
    if (p == 0 && musicProfile.st3SpeedTempoLimits) return;
    player.speed = p;
}

// B: jump to order p at the row's end.
void orderJump(int, uint8_t p, bool, uint32_t) {
    if (musicProfile.loopBeforeBreakAndJump) {
        player.pendingJumpOrder = p;  // settled once the row is scanned
        return;
    }
    player.jumpOrder = p;
    if (player.breakRow == 0) player.breakRow = 1;
}

// C: break to row (decimal digits) of the next order.
void patternBreak(int, uint8_t p, bool, uint32_t) {
    uint16_t target = hi(p) <= 8 ? 10 * hi(p) + lo(p) : lo(p);
    if (target > 63 && musicProfile.breakPastEndToRowZero) target = 0;
    if (musicProfile.loopBeforeBreakAndJump) {
        player.pendingBreakRow = target + 1;  // settled once the row is scanned
        return;
    }
    if (player.patternLoopCount != 0) return;  // ignored inside a running pattern loop
    player.breakRow = target + 1;
    if (player.jumpOrder == noOrder) player.jumpOrder = static_cast<uint16_t>(player.orderIndex + 1);
}

// ST3's fine volume slides, on the row's first tick: DxF up first (so DFF
// raises by 15), then DFy down. True when `p` is one.
bool st3FineVolumeSlide(ChannelState& c, uint8_t p) {
    if (lo(p) == 15 && hi(p) > 0) setVolume(c, c.volume + hi(p));
    else if (hi(p) == 15 && lo(p) > 0) setVolume(c, c.volume - lo(p));
    else return false;
    return true;
}

// D: volume slide, fine slides on the spot.
void volumeSlideSetup(int ch, uint8_t p, bool, uint32_t) {
    ChannelState& c = channelState[ch];
    p = remembered(c.volSlideMemory, p);
    if (musicProfile.st3VolumeSlides) {
        // ST3: the fine slides; D0F and DF0 slide on every tick, the first included.
        if (!st3FineVolumeSlide(c, p)) {
            if (p == 0x0F || p == 0xF0 || player.fastSlides) volumeSlide(ch);
            c.tickHandler = volumeSlide;
        }
        return;
    }
    if (hi(p) == 15 && lo(p) > 0) setVolume(c, c.volume - lo(p));
    else if (lo(p) == 15 && hi(p) > 0) setVolume(c, c.volume + hi(p));
    else c.tickHandler = volumeSlide;
}

// E: porta down (Fx fine, Ex extra fine on the spot).
void portaDownSetup(int ch, uint8_t p, bool, uint32_t) {
    ChannelState& c = channelState[ch];
    p = remembered(c.portaMemory, p);
    if (p < 0xE0) c.tickHandler = portaDown;
    else if (c.period) slidePeriodDown(c, lo(p) * (p >= 0xF0 ? 16u : 4u));  // period 0: see portaDown
}

// F: porta up, the same steps subtracted.
void portaUpSetup(int ch, uint8_t p, bool, uint32_t) {
    ChannelState& c = channelState[ch];
    p = remembered(c.portaMemory, p);
    if (p < 0xE0) c.tickHandler = portaUp;
    else if (c.period) slidePeriodUp(c, lo(p) * (p >= 0xF0 ? 16u : 4u));  // period 0: see portaDown
}

// The note of a G or L cell becomes the slide's target; the old pitch stays.
// True when the note starts at once instead (the player profile, on a channel
// with nothing sounding).
bool takeTarget(ChannelState& c, bool hasNote, uint32_t oldPeriod) {
    if (!hasNote) return false;
    // Faithful: in the show's profile a G or L note on a channel with nothing
    // sounding (old period 0) waits like any other: period 0 and key-on
    // cleared, so nothing sounds. The player plays the note as it is, as
    // openmpt123 and xmp do, since there is nothing to slide from.
    if (oldPeriod == 0 && c.period != 0 && musicProfile.silentPortaStartsNote) {
        c.portaTarget = 0;
        return true;
    }
    c.portaTarget = c.period;  // 0 for a note cut: nothing slides
    c.period = oldPeriod;
    c.flags &= ~keyOn;
    return false;
}

// G: tone portamento.
void tonePortaSetup(int ch, uint8_t p, bool hasNote, uint32_t oldPeriod) {
    ChannelState& c = channelState[ch];
    remembered(c.tonePortaSpeed, p);
    takeTarget(c, hasNote, oldPeriod);
    c.tickHandler = tonePorta;
}

void startVibrato(ChannelState& c, bool fine) {
    c.savedPeriod = c.period;
    c.vibratoFine = fine;
}

// The vibrato memory rule: the whole parameter unless 0 (show); the player
// keeps each nibble on its own, so a speed or depth of 0 takes the last one.
uint8_t rememberedVibrato(uint8_t& memory, uint8_t parameter) {
    if (!musicProfile.st3VibratoMemory) return remembered(memory, parameter);
    if (hi(parameter)) memory = static_cast<uint8_t>((memory & 0x0F) | (parameter & 0xF0));
    if (lo(parameter)) memory = static_cast<uint8_t>((memory & 0xF0) | (parameter & 0x0F));
    return memory;
}

// H: vibrato; nothing at all while both parameter and memory are 0.
void vibratoSetup(int ch, uint8_t p, bool, uint32_t) {
    ChannelState& c = channelState[ch];
    if (rememberedVibrato(c.vibratoMemory, p) == 0) return;
    startVibrato(c, false);
    c.tickHandler = vibrato;
}

// I: tremor.
void tremorSetup(int ch, uint8_t p, bool, uint32_t) {
    ChannelState& c = channelState[ch];
    remembered(c.tremorMemory, p);
    c.tremorSavedVolume = c.volume;
    c.tickHandler = tremor;
}

// J: arpeggio (phase carries over from row to row).
void arpeggioSetup(int ch, uint8_t p, bool, uint32_t) {
    ChannelState& c = channelState[ch];
    remembered(c.arpeggioMemory, p);
    c.arpeggioBase = c.frequency;
    c.tickHandler = arpeggio;
}

// K: vibrato (from H's memory) plus volume slide.
void vibratoSlideSetup(int ch, uint8_t p, bool, uint32_t) {
    ChannelState& c = channelState[ch];
    p = remembered(c.volSlideMemory, p);
    if (musicProfile.combinedFineSlides) st3FineVolumeSlide(c, p);  // then the later ticks leave it
    startVibrato(c, false);
    c.tickHandler = vibratoAndSlide;
}

// L: tone portamento (speed from G) plus volume slide.
void tonePortaSlideSetup(int ch, uint8_t p, bool hasNote, uint32_t oldPeriod) {
    ChannelState& c = channelState[ch];
    p = remembered(c.volSlideMemory, p);
    if (musicProfile.combinedFineSlides) st3FineVolumeSlide(c, p);
    if (!takeTarget(c, hasNote, oldPeriod)) c.flags &= ~keyOn;  // cleared in any case
    c.tickHandler = tonePortaAndSlide;
}

// O: sample offset, restarting the sample with or without a note.
void offsetSetup(int ch, uint8_t p, bool, uint32_t) {
    ChannelState& c = channelState[ch];
    c.sampleOffset = remembered(c.offsetMemory, p) * 256u;
    c.flags |= keyOn;
}

void retrigSetup(int ch, uint8_t p, bool hasNote, uint32_t) {
    ChannelState& c = channelState[ch];
    if (musicProfile.retrigAcrossRows) {
        remembered(c.retrigMemory, p);
        // A note starts the count; a Q row without one counts its first tick
        // as one more of the running count.
        if (hasNote) c.retrigCounter = 0;
        else retrigger(ch);
        c.tickHandler = retrigger;
        return;
    }
    c.retrigCounter = lo(remembered(c.retrigMemory, p)) + 1;
    c.tickHandler = retrigger;
}

// R: tremolo.
void tremoloSetup(int ch, uint8_t p, bool, uint32_t) {
    ChannelState& c = channelState[ch];
    remembered(c.tremoloMemory, p);
    c.tremoloSavedVolume = c.volume;
    c.tickHandler = tremolo;
}

// S2x: finetune of the current note.
void finetune(ChannelState& c, uint8_t y) {
    if (c.note >= 254) return;  // Departure: no note to tune (a cut or none)
    c.period = (musicProfile.exactNotePeriods ? exactNotePeriod : notePeriod)(c.note, finetuneC2Speed[y & 15]);
    c.frequency = periodFrequency(c.period);
    c.flags |= frequencyChanged;
}

// SBx: pattern loop.
void patternLoop(uint8_t y) {
    if (y == 0) {
        player.patternLoopRow = player.row;
        return;
    }
    if (player.patternLoopCount == 0) player.patternLoopCount = y + 1;
    if (--player.patternLoopCount != 0) {
        player.breakRow = player.patternLoopRow + 1;
        player.jumpOrder = player.orderIndex;
        player.loopJumped = true;
    }
}

// SCx: the note is cut on tick x of the row. The show's per-tick routines take
// their first step on the row's first tick, so its count starts at x + 1 (SC0
// cuts at once); the player's start on the tick after it, and SC0 does
// nothing there, as in ST3.
void noteCutSetup(ChannelState& c, uint8_t y) {
    if (musicProfile.notesOnRowTick) {
        if (y == 0) return;
        c.noteCutCounter = y;
    } else {
        c.noteCutCounter = y + 1;
    }
    c.tickHandler = noteCut;
}

// SEx: the row is played x more times. Departure: the PC's player re-armed
// the counter each time the row was scanned again, so the row repeated for
// ever; a row being played again is not armed here.
void patternDelay(uint8_t y) {
    if (player.rowRepeating) return;
    if (player.patternDelayArmed && musicProfile.firstPatternDelayOnly) return;
    player.rowRepeat = y + 1;
    player.patternDelayArmed = y != 0;
}

void setPanNibble(ChannelState& c, uint8_t y) {
    c.pan = musicProfile.linearPans ? widePanOfNibble(y) : panOfNibble(y);
    c.flags |= panChanged;
}

// S: the sub-commands (no memory).
void specialSetup(int ch, uint8_t p, bool, uint32_t) {
    ChannelState& c = channelState[ch];
    const uint8_t y = lo(p);
    switch (hi(p)) {
        case 2: finetune(c, y); break;
        case 3: c.vibratoWaveform = y; break;
        case 4: c.tremoloWaveform = y; break;
        case 8: setPanNibble(c, y); break;
        case 11: patternLoop(y); break;
        case 12: noteCutSetup(c, y); break;
        case 13: break;  // note delay: the loader made it the cell's trigger tick
        case 14: patternDelay(y); break;
        default: break;
    }
}

// T: tempo (no memory). ST3 also ignores tempos below 33 (player profile).
// Departure: T00 would divide by zero and is ignored.
void tempoSetup(int, uint8_t p, bool, uint32_t) {
    if (p == 0 || (musicProfile.st3SpeedTempoLimits && p < 33)) return;
    player.tempo = p;
}

// U: fine vibrato.
void fineVibratoSetup(int ch, uint8_t p, bool, uint32_t) {
    ChannelState& c = channelState[ch];
    if (rememberedVibrato(fineVibratoMemory(c), p) == 0) return;
    startVibrato(c, true);
    c.tickHandler = vibrato;
}

// V: global volume (no memory); every channel's output changes.
void globalVolumeSetup(int, uint8_t p, bool, uint32_t) {
    player.globalVolume = p;
    for (ChannelState& c : channelState) c.flags |= volumeChanged;
}

// X: pan 0..0x80; 0xA4 (surround) is the centre.
void panSetup(int ch, uint8_t p, bool, uint32_t) {
    ChannelState& c = channelState[ch];
    if (p == 0xA4) {
        c.pan = 32;
    } else {
        if (p > 0x80) p -= 0x80;
        c.pan = p >> 1;
    }
    c.flags |= panChanged;
}

// 27: the extended commands of the player's own format (no memory).
void extendedSetup(int ch, uint8_t p, bool hasNote, uint32_t oldPeriod) {
    ChannelState& c = channelState[ch];
    const uint8_t y = lo(p);
    switch (hi(p)) {
        case 1: if (c.period) setPeriod(c, c.period - std::min<uint32_t>(y, c.period - 1)); break;
        case 2: if (c.period) setPeriod(c, uint64_t{c.period} + y); break;
        case 4: c.vibratoWaveform = y; break;
        case 5: finetune(c, y); break;
        case 6: patternLoop(y); break;
        case 7: c.tremoloWaveform = y; break;
        case 9: retrigSetup(ch, y, hasNote, oldPeriod); break;
        case 10: setVolume(c, c.volume + y); break;
        case 11: setVolume(c, c.volume - y); break;
        case 12: noteCutSetup(c, y); break;
        case 14: patternDelay(y); break;
        default: break;
    }
}

// 28: tempo for 32..127, speed otherwise.
void speedOrTempoSetup(int, uint8_t p, bool, uint32_t) {
    if (p >= 32 && p <= 127) player.tempo = p;
    else player.speed = p;
}

// 33: set volume.
void volumeSetup(int ch, uint8_t p, bool, uint32_t) { setVolume(channelState[ch], p); }

const SetupRoutine setups[commandCount] = {
    none,                 // 0
    setSpeed,             // 1  A set speed
    orderJump,            // 2  B order jump
    patternBreak,         // 3  C pattern break
    volumeSlideSetup,     // 4  D volume slide
    portaDownSetup,       // 5  E porta down
    portaUpSetup,         // 6  F porta up
    tonePortaSetup,       // 7  G tone portamento
    vibratoSetup,         // 8  H vibrato
    tremorSetup,          // 9  I tremor
    arpeggioSetup,        // 10 J arpeggio
    vibratoSlideSetup,    // 11 K vibrato + volume slide
    tonePortaSlideSetup,  // 12 L tone portamento + volume slide
    none,                 // 13 M (channel volume: not played)
    none,                 // 14 N (channel volume slide: not played)
    offsetSetup,          // 15 O sample offset
    none,                 // 16 P (pan slide: not played)
    retrigSetup,          // 17 Q retrigger with volume change
    tremoloSetup,         // 18 R tremolo
    specialSetup,         // 19 S sub-commands
    tempoSetup,           // 20 T tempo
    fineVibratoSetup,     // 21 U fine vibrato
    globalVolumeSetup,    // 22 V global volume
    none,                 // 23 W (global volume slide: not played)
    panSetup,             // 24 X pan
    none,                 // 25 Y (panbrello: not played)
    none,                 // 26 Z (MIDI macro: not played)
    extendedSetup,        // 27 extended commands
    speedOrTempoSetup,    // 28 speed or tempo
    none, none, none, none,  // 29..32
    volumeSetup,          // 33 set volume
};

// ST3's one parameter memory per channel: every non-zero parameter is kept,
// and D, E, F, I, J, K, L, Q, R and S take it for a parameter of 0.
bool takesSharedMemory(uint8_t command) {
    return (command >= 4 && command <= 6) || (command >= 9 && command <= 12) || (command >= 17 && command <= 19);
}

}  // namespace

void setupCommand(int channel, uint8_t command, uint8_t parameter, bool hasNote, uint32_t oldPeriod) {
    if (command >= commandCount) return;
    if (musicProfile.sharedEffectMemory) {
        uint8_t& memory = channelState[channel].sharedMemory;
        if (parameter != 0) memory = parameter;
        else if (takesSharedMemory(command)) parameter = memory;
    }
    setups[command](channel, parameter, hasNote, oldPeriod);
}

void restoreRowEffects(int channel) {
    ChannelState& c = channelState[channel];
    if (c.savedPeriod != 0) {
        c.period = c.savedPeriod;
        c.savedPeriod = 0;
        c.flags |= frequencyChanged;
        if (!(c.vibratoWaveform & 8)) c.vibratoWaveform = 0;
    }
    if (c.tremorSavedVolume != 0) {
        c.volume = c.tremorSavedVolume;
        c.tremorSavedVolume = 0;
        c.flags |= volumeChanged;
    }
    if (c.arpeggioBase != 0) {
        c.frequency = c.arpeggioBase;
        c.arpeggioBase = 0;
        c.flags |= frequencyChanged;
    }
    if (c.tremoloSavedVolume != 0) {
        c.volume = c.tremoloSavedVolume;
        c.tremoloSavedVolume = 0;
        c.flags |= volumeChanged;
        if (!(c.tremoloWaveform & 8)) c.tremoloWaveform = 0;
    }
}
