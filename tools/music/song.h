// The composed song as the module writer sees it: instruments by name, patterns
// of 64 rows x 14 channels of S3M cells, and the order list.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace music {

constexpr int kRows = 64;      // rows per pattern
constexpr int kChannels = 14;  // channels the show's card plays

// S3M command numbers (1 = A ... 26 = Z) of the commands the score may use.
enum Command : uint8_t {
    cmdNone = 0,
    cmdVolumeSlide = 4,  // Dxy
    cmdPortaDown = 5,    // Exx
    cmdPortaUp = 6,      // Fxx
    cmdTonePorta = 7,    // Gxx
    cmdPortaVolume = 12, // Lxy: tone portamento + volume slide
    cmdOffset = 15,      // Oxx: start the sample at xx * 256
    cmdRetrigger = 17,   // Qxy
    cmdSpecial = 19,     // Sxy; only SCx (note cut) is used
    cmdTempo = 20,       // Txx
};

// One cell in the packed pattern's terms.
struct Cell {
    uint8_t note = 255;       // (octave << 4) | semitone, 254 = note cut, 255 = none
    uint8_t instrument = 0;   // 0 = none
    uint8_t volume = 255;     // 255 = none, else 0..64
    uint8_t command = cmdNone;
    uint8_t param = 0;
    bool empty() const { return note == 255 && instrument == 0 && volume == 255 && command == cmdNone; }
};

struct Pattern {
    std::string name;
    std::array<std::array<Cell, kChannels>, kRows> cells{};
};

struct InstrumentUse {
    std::string name;   // the sound the generator synthesises under this name
    uint8_t volume;     // default volume 0..64
};

struct Song {
    std::string title;
    std::vector<std::string> channelNames;  // kChannels names, channel 0 first
    // Default pan of each channel for the header's pan table, 0 (left) .. 15
    // (right), 7 the card's centre; empty = no table. The show and other
    // players apply it.
    std::vector<uint8_t> pans;
    std::vector<InstrumentUse> instruments; // instrument 1 first
    std::vector<Pattern> patterns;          // pattern 0 first
    std::vector<uint8_t> orders;            // pattern numbers, without the end markers
};

}  // namespace music
