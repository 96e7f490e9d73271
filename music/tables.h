// The player's constant tables.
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
