// The playback engine's state: the player's, each channel's requests for the
// sound driver, the pattern buffer it scans and the published song position.
// The engine (music/player.h) and its effects (music/effects.h) share it; the
// engine owns it (music/player.cpp defines it).
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "music/module_loader.h"
#include "music/profile.h"

constexpr int musicChannels = 32;

// Periods: frequency in Hz = periodClock / period. Tick lengths count 40 us
// units (25000 per second).
constexpr uint32_t periodClock = 57268224;
constexpr uint16_t idleTickLength = 400;  // 16 ms while stopped

// musicStart options.
constexpr uint8_t musicLoopSong = 1;  // bit 0: at the end of the order list go back to order 0

// ChannelState::flags, set by the engine, cleared by the driver once applied.
constexpr uint16_t frequencyChanged = 1;  // bit 0
constexpr uint16_t volumeChanged = 2;     // bit 1
constexpr uint16_t panChanged = 4;        // bit 2
constexpr uint16_t keyOn = 8;             // bit 3: start the sample from sampleOffset

using TickRoutine = void (*)(int channel);

struct PlayerState {
    uint8_t playing = 0;        // 1 while the song runs
    uint8_t loopSong = 0;       // from the start options
    uint8_t speed = 6;          // ticks per row
    uint8_t tempo = 125;        // sets the tick length
    uint8_t globalVolume = 64;  // 0..64 (V may set more; output volumes are clamped)
    uint16_t tickLength = idleTickLength;  // length of the next tick, 40 us units
    uint8_t tick = 1;           // tick counter within the row (8-bit, wraps)
    uint8_t row = 63;           // row being played (8-bit: rows 64..255 are empty)
    uint16_t orderIndex = noOrder;  // before the first order
    uint16_t firstOrder = 0;      // where the song starts, and where loopSong goes back to
    uint16_t patternNumber = noPattern;
    uint16_t breakRow = 1;      // 0 = none, else row to start the next pattern at + 1
    uint16_t jumpOrder = noOrder; // none
    uint8_t rowRepeat = 1;      // row-repeat counter (pattern delay)
    uint8_t patternLoopRow = 0, patternLoopCount = 0;
    uint16_t channelCount = 0;  // channels processed
    bool patternDelayArmed = false;  // SEx has armed the repeats of the current row
    bool rowRepeating = false;       // the current row is being played again (pattern delay)
    bool rowAdvanced = false;        // the last tick was a row advance
    // Player profile (loopBeforeBreakAndJump): the row's B and C, settled after its scan.
    uint16_t pendingJumpOrder = noOrder;  // none
    uint16_t pendingBreakRow = 0;       // 0 = none, else row + 1
    bool loopJumped = false;            // the row's SBx jumps back
    bool amigaLimits = false;        // from the song's header (player profile)
    bool fastSlides = false;
};

struct ChannelState {
    // Requests for the driver.
    uint16_t flags = 0;
    uint32_t frequency = 0;     // Hz; 0 = voice silent
    uint32_t period = 0;        // 0 = no pitch
    uint32_t sampleOffset = 0;  // where the next key-on starts the sample (bytes, or
                                // samples for a 16-bit sample)
    uint8_t note = 255;         // octave * 12 + semitone, 254 = cut, 255 = none
    uint8_t volume = 0;         // 0..64
    uint8_t outputVolume = 0;   // volume * globalVolume >> 6, clamped to 64
    uint16_t outputLevel = 0;   // volume * globalVolume, clamped to 4096 (0 while muted)
    uint8_t pan = 32;           // 0 left .. 64 right
    uint8_t instrument = 0;     // last instrument number seen on the channel
    uint16_t sample = 0;        // sample number played (= instrument number)
    bool muted = false;         // player profile: a disabled channel is processed, not heard
    TickRoutine tickHandler = nullptr, tickHandler2 = nullptr;
    bool arpeggioSetFrequency = false;  // arpeggio chose this tick's frequency

    // Effect memories and saved values.
    uint8_t volSlideMemory = 1, portaMemory = 1, vibratoMemory = 0, fineVibratoMemory = 0;
    uint8_t vibratoWaveform = 0, vibratoPosition = 0;
    bool vibratoFine = false;   // the running vibrato is U (a quarter of the depth)
    uint32_t savedPeriod = 0;
    uint8_t tonePortaSpeed = 0;
    uint32_t portaTarget = 0;
    uint8_t retrigMemory = 0, retrigCounter = 0;
    uint8_t tremorMemory = 0, tremorCounter = 0, tremorSilent = 1, tremorSavedVolume = 0;
    uint8_t arpeggioMemory = 0, arpeggioPhase = 0;
    uint32_t arpeggioBase = 0;
    uint8_t tremoloMemory = 0, tremoloPosition = 0, tremoloWaveform = 0, tremoloSavedVolume = 0;
    uint8_t offsetMemory = 0;
    uint8_t sharedMemory = 0;   // player profile: the last non-zero parameter of any command
    uint8_t noteCutCounter = 0;
};

// PatternBuffer: 256 rows of 32 cells (64 KiB); holds the pattern of the current order.
extern PatternCell patternBuffer[patternBufferRows][32];

extern PlayerState player;
extern ChannelState channelState[musicChannels];
extern PlayerProfile musicProfile;  // the profile of the current load

// The frequency of a period in Hz (0 for period 0): cut down in the show,
// rounded under exactNotePeriods.
inline uint32_t periodFrequency(uint32_t period) {
    if (!period) return 0;
    return musicProfile.exactNotePeriods ? (periodClock + period / 2) / period : periodClock / period;
}

// The published position: the row whose ticks have just finished. Written by
// the card's interrupt at each row advance, read by the main loop.
extern std::atomic<uint16_t> songOrder;  // noOrder: before the first order
extern std::atomic<uint8_t> songRow;
extern std::atomic<uint16_t> songPattern;
