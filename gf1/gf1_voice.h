// One of the GF1's 32 voices as its registers hold it: what the card's ports
// write (gf1/gf1_card.h) and its voice mixer plays (gf1/gf1_mix.h).
#pragma once
#include <cstdint>

struct Gf1Voice {
    uint8_t control = 3;        // reg 0x00: bit 0 stopped, 1 stop, 2 16-bit, 3 loop, 4 bidirectional, 6 decreasing
    uint16_t frequency = 0;     // reg 0x01: advance per frame = frequency / 1024 samples (bit 0 unused)
    uint32_t loopStart = 0;     // regs 0x02/0x03, 20.9 fixed point (sample address << 9 | fraction)
    uint32_t end = 0;           // regs 0x04/0x05, 20.9
    uint32_t position = 0;      // regs 0x0A/0x0B, 20.9
    uint16_t volume = 0;        // reg 0x09: 12-bit logarithmic volume in bits 15..4
    uint8_t rampRate = 0;       // reg 0x06: bits 5..0 step, bits 7..6 update every 1, 8, 64 or 512 frames
    uint8_t rampStart = 0;      // reg 0x07: top 8 bits of the 12-bit volume
    uint8_t rampEnd = 0;        // reg 0x08
    uint8_t rampControl = 3;    // reg 0x0D: bit 0 stopped, 1 stop, 3 loop, 4 bidirectional, 6 decreasing
    uint8_t pan = 7;            // reg 0x0C: 0 left .. 15 right
    uint16_t rampWait = 0;      // frames until the ramp's next step
    // The emulated card's player mode, beyond the chip (see Gf1Card): 16 more
    // fraction bits below the position's and the frequency's, and a fine pan.
    uint16_t positionFine = 0;   // below bit 0 of the 20.9 position; cleared by a position write
    uint16_t frequencyFine = 0;  // reg 0x10: below frequency bit 1 (1/2^25 sample a frame); cleared by reg 0x01
    uint8_t finePan = noFinePan; // reg 0x11: 0 left .. 64 right, linear law; cleared by reg 0x0C
    static constexpr uint8_t noFinePan = 0xFF;
};
