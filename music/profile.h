// The two profiles of the one engine. The show's profile plays the show's own
// module exactly as the PC's player did; the player profile (morvik-s3m) plays
// real-world modules as their authors heard them. Each field is one difference.
#pragma once
#include <cstdint>

struct PlayerProfile {
    uint8_t channelsHeard;      // voices the card plays: 14 for the show, 32 for the player
    bool honour16Bit;           // sample flag bit 2: 16-bit data (show: taken as 8-bit)
    bool honourStereo;          // sample flag bit 1: play the left half (show: taken as mono)
    bool honourSampleFormat;    // header word 0x2A = 1: signed data (show: always unsigned)
    bool fullC2Speed;           // all 32 bits of the C2 speed (show: the low 16 bits)
    bool fullSampleSegment;     // byte 0x0D extends the sample parapointer past 1 MiB
    bool storedPans;            // channel settings' left/right and the default-pan table,
                                // when the header's stereo flag is set, as ST3 does
    bool defaultPanTable;       // the default-pan table alone, whatever the stereo flag, and
                                // channels it leaves out at the centre (the show's own module)
    bool muteDisabledChannels;  // channels whose setting is not 0..15 stay silent
    bool decodeAdpcm;           // ADPCM-packed samples decoded (show: packing byte not read)
    bool patchLoopEnds;         // copy the loop's first byte over the two bytes before the
                                // loop end, as the show's card upload expects
    bool lenientPatterns;       // a pattern that runs past the file's end plays the rows it has
                                // (show: rejected); in both, the packed length does not bound it
    bool st3SpeedTempoLimits;   // A00 and T00..T20 ignored as ST3 does (show: speed 0 gives
                                // rows of 256 ticks; T accepts 1..255)
    bool breakPastEndToRowZero; // a pattern break to a row above 63 enters row 0 (show: plays
                                // the empty rows 64..255 first)
    bool sampleTypeOnly;        // only instruments of type 1 (sample) register a sample;
                                // AdLib and empty headers do not (show: type not read)
    bool breakAfterPatternDelay;  // a break or jump waits until a delayed row has played all
                                  // its repeats (show: it cuts the repeats short)
    bool speedOneRowsAsSt3;     // at speed 1 every row plays one tick (show: a row entered by
                                // a new pattern, a break or a jump is passed over, and a row
                                // holding B or C lasts no tick)
    bool resetLoopOnNewPattern;   // entering a pattern sets the loop start (SB0) to row 0,
                                  // as ST3 does (show: it is kept)
    bool firstPatternDelayOnly;   // of several SEx on one row the first counts, as ST3 does
                                  // (show: each sets the count, so the last one counts)
    bool firstRowOnFirstTick;     // the song's first row starts on the first tick (show: the
                                  // counter starts at 1, so it starts speed - 1 ticks late,
                                  // 255 ticks at speed 1)
    bool advanceOnPassedSpeed;  // the row advances when the counter reaches or passes the speed,
                                // so A01 at speed 12 ends the row at once (show: only when it
                                // equals it; the row waits for the 8-bit wrap, 257 ticks)
    bool notesOnRowTick;        // a row's notes sound on its first tick and the per-tick effects
                                // start on the tick after it, as in ST3 (show: notes on the tick
                                // after the row advance, effects' first step on the same tick)
    bool st3VolumeSlides;       // D0F and DF0 slide on the first tick too, DFF is a fine slide up,
                                // Dxy with both nibbles set (neither 15) slides down by y, as in
                                // ST3 (show: D0F/DF0 normal slides, DFF fine down, Dxy nothing)
    bool silentPortaStartsNote;  // G or L with a note on a channel with nothing sounding (old
                                 // period 0) starts the note at once at its pitch, as openmpt123
                                 // and xmp play it (show: the note waits, period 0, key-on cleared)
    bool periodZeroStopsVoice;  // a porta up (F) that reaches or passes period 0 stops the voice,
                                // as in ST3 (show: the period stops at 1)
    bool headerSlideFlags;      // the header's Amiga limits (E and F keep the period within
                                // C-3..B-5) and fast slides (D slides on the first tick too;
                                // files saved by ST3.00 always), as in ST3 (show: not read)
    bool emptyInstrumentKeepsVolume;  // an instrument number naming no sample (an empty or AdLib
                                      // slot, or one past the module's count) leaves the volume
                                      // as it is (show: the slot's stored volume, 64 if none)
    bool loopBeforeBreakAndJump;  // an SBx that jumps back wins over B and C on its row in any
                                  // channel, and on the loop's last pass they apply (show: the
                                  // later channel wins, and C is ignored while a loop runs)
    bool bareNoteKeepsOffset;   // a note without an instrument number starts at the channel's
                                // last sample offset (O), as openmpt123 and xmp play it; a note
                                // with one starts at 0 (show: every note starts at 0)
    bool sharedEffectMemory;    // one parameter memory per channel, as in ST3: every non-zero
                                // parameter is kept, and D E F I J K L Q R S take it for 0
                                // (show: a memory per command family, S without one)
    bool freshChannelsOnLoad;   // a load starts every channel from its initial state (show: the
                                // fields resetChannel leaves, such as the vibrato and tremolo
                                // positions, carry over from the song played before)
    bool st3VibratoMemory;      // H and U share one memory that keeps speed and depth apart (a
                                // nibble of 0 takes the last one), as in ST3 (show: a memory
                                // each, taken only for a parameter of 0)
    bool retrigAcrossRows;      // Q retriggers every y ticks from the note, counting on across
                                // Q rows (show: each Q row restarts the count)
    bool exactTicks;            // ticks of 44100 x 2.5 / tempo output samples rounded down, on
                                // the emulated card's frame timer, the first at sample 0 (show:
                                // ((125000 / tempo) >> 1) x 40 us on the card's 4-ms timer, the
                                // first after one interrupt)
    bool exactPitch;            // each voice at its exact frequency, through the emulated card's
                                // fine frequency (show: the card's word, in steps of the mixing
                                // rate / 512, about 86 Hz of sample rate)
    bool quickRamps;            // voices that restart fade out just before their note (1 ms with
                                // exactTicks, else at the last 4-ms interrupt), and ramps take about
                                // 1 ms (show: faded from the half tick, a gap of about half a tick,
                                // ramps of about 2 ms)
    bool finePans;              // pan from the channel's 0..64 value on the card's fine pan, the
                                // centre exact (show: 16 steps, nibble 7 centred, 8 right of it)
    bool combinedFineSlides;    // K and L take D's fine slides (KxF, KFx) on the row's first
                                // tick, as in ST3 (show: they only slide on the later ticks)
    bool headerGlobalVolume;    // the song starts at the header's global volume (show: 64)
    bool linearVolume;          // the card's level linear in volume x global volume, volume 1
                                // at -36.1 dB under 64 (show: the driver's table, bent upwards
                                // for quiet notes)
    bool linearPans;            // S8x and the stored pans at x / 15 of the width, as openmpt123
                                // and xmp place them (show: panOfNibble); with finePans the card
                                // pans them on the peers' linear law
    bool exactNotePeriods;      // a note's period rounded from the exact one, not cut down at
                                // each shift (show: up to 0.12 % sharp)
    bool loopContinuation;      // the card holds the loop's continuation after its end, so
                                // loops play as stored (show: patchLoopEnds in the module)
    bool gentleDeclick;         // volume ramps at no more than 3 % of the level a frame over
                                // 31 dB, the restart fade 3 ms ahead of its note (show: the
                                // chip's ramps to the end, quickRamps' 1 ms)
};

extern const PlayerProfile showProfile;
extern const PlayerProfile playerProfile;
