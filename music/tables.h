// The player's constant tables, and the two formulas over them that the loader,
// the engine and the effects share.
#pragma once
#include <cstdint>

// Periods of octave 0, C .. B; octave n is the entry >> n (at C2 speed 8363).
extern const uint32_t semitonePeriods[12];
// Frequency ratios of 0..15 semitones, 16.16 fixed point (arpeggio).
extern const uint32_t semitoneRatios[16];
// C2 speeds of the sixteen finetune steps (S2x).
extern const uint16_t finetuneC2Speed[16];
// One turn in 128 steps, amplitude 4096: round(4096 * sin(2 pi i / 128)).
extern const int16_t vibratoSine[128];

// The retrigger's volume change x (Qxy) applied to a volume 0..64.
uint8_t retrigVolume(uint8_t x, uint8_t volume);

// The period of a note (octave * 12 + semitone) at a C2 speed: the octave-0
// period shifted down by the octave, scaled by 8363 / c2Speed. 0 when the note
// is out of the card's range (it then stays silent). c2Speed must not be 0.
uint32_t notePeriod(uint8_t note, uint32_t c2Speed);

// The pan of a 4-bit value (S8x, stored pans): 0 -> 0, 15 -> 64, 0..64 with
// no step landing on the centre (7 -> 29, 8 -> 35).
uint8_t panOfNibble(uint8_t nibble);
// Player profile: the pan of a 4-bit value at nibble / 15 of the width, as the
// peers place it: 0 -> 0, 3 -> 13, 7 -> 30, 8 -> 34, 12 -> 51, 15 -> 64.
uint8_t widePanOfNibble(uint8_t nibble);

// Player profile: the period of a note rounded from the exact one
// (semitonePeriods[n] x 8363 / (c2Speed x 2^octave)), not cut down at each step.
uint32_t exactNotePeriod(uint8_t note, uint32_t c2Speed);
