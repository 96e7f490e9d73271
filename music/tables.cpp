#include "music/tables.h"

const uint32_t semitonePeriods[12] = {109565, 103413, 97603, 92133, 86962, 82076,
                                      77473,  73125,  69020, 65147, 61488, 58041};

const uint32_t semitoneRatios[16] = {65536,  69433,  73562,  77936,  82570,  87480,
                                     92682,  98193,  104032, 110218, 116772, 123716,
                                     131073, 138867, 147124, 155872};

const uint16_t finetuneC2Speed[16] = {7895, 7941, 7985, 8046, 8107, 8169, 8232, 8280,
                                      8363, 8413, 8463, 8529, 8581, 8651, 8723, 8757};

// Written out by: [round(4096 * sin(2 * pi * i / 128)) for i in range(128)]
// (a test recomputes it).
const int16_t vibratoSine[128] = {
    0, 201, 401, 601, 799, 995, 1189, 1380, 1567, 1751, 1931, 2106, 2276, 2440, 2598, 2751,
    2896, 3035, 3166, 3290, 3406, 3513, 3612, 3703, 3784, 3857, 3920, 3973, 4017, 4052, 4076, 4091,
    4096, 4091, 4076, 4052, 4017, 3973, 3920, 3857, 3784, 3703, 3612, 3513, 3406, 3290, 3166, 3035,
    2896, 2751, 2598, 2440, 2276, 2106, 1931, 1751, 1567, 1380, 1189, 995, 799, 601, 401, 201,
    0, -201, -401, -601, -799, -995, -1189, -1380, -1567, -1751, -1931, -2106, -2276, -2440, -2598, -2751,
    -2896, -3035, -3166, -3290, -3406, -3513, -3612, -3703, -3784, -3857, -3920, -3973, -4017, -4052, -4076, -4091,
    -4096, -4091, -4076, -4052, -4017, -3973, -3920, -3857, -3784, -3703, -3612, -3513, -3406, -3290, -3166, -3035,
    -2896, -2751, -2598, -2440, -2276, -2106, -1931, -1751, -1567, -1380, -1189, -995, -799, -601, -401, -201,
};

uint8_t retrigVolume(uint8_t x, uint8_t volume) {
    int v = volume;
    switch (x & 15) {
        case 0: case 8: break;  // unchanged
        case 1: v -= 1; break;
        case 2: v -= 2; break;
        case 3: v -= 4; break;
        case 4: v -= 8; break;
        case 5: v -= 16; break;
        case 6: v = v * 170 >> 8; break;  // about two thirds
        case 7: v >>= 1; break;
        case 9: v += 1; break;
        case 10: v += 2; break;
        case 11: v += 4; break;
        case 12: v += 8; break;
        case 13: v += 16; break;
        case 14: v += v >> 1; break;  // one and a half
        case 15: v *= 2; break;
    }
    if (v < 0) v = 0;
    if (v > 64) v = 64;
    return static_cast<uint8_t>(v);
}

uint32_t notePeriod(uint8_t note, uint32_t c2Speed) {
    const uint32_t octave = note / 12;  // up to 16 for the semitones 12..15 of octave 15
    const uint64_t base = semitonePeriods[note % 12] >> octave;
    return static_cast<uint32_t>(base * 8363 / c2Speed);
}

uint8_t panOfNibble(uint8_t nibble) {
    const uint8_t pan = static_cast<uint8_t>((nibble * 17) >> 2);  // 0..63
    return pan >= 32 ? pan + 1 : pan;
}

uint8_t widePanOfNibble(uint8_t nibble) { return static_cast<uint8_t>(((nibble & 15) * 128 + 15) / 30); }

uint32_t exactNotePeriod(uint8_t note, uint32_t c2Speed) {
    const uint32_t octave = note / 12;  // up to 16
    const uint64_t num = uint64_t{semitonePeriods[note % 12]} * 8363;
    const uint64_t den = uint64_t{c2Speed} << octave;
    return static_cast<uint32_t>((num + den / 2) / den);
}
