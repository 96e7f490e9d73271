// The nine instruments of the show's module, synthesised by formula.
//
// Every sample is 8-bit unsigned mono at a C2 speed of 8363: module note C-4
// plays it at 8363 Hz, C-5 at 16726 Hz, C-6 at 33452 Hz. Each sound is made at
// the rate of its native note, and the score writes sounding pitches, which the
// reader turns into module notes with nativeNote and baseMidi.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace music {

struct Sample {
    std::vector<uint8_t> data;  // unsigned 8-bit, 128 = silence
    bool looped = false;
    uint32_t loopBegin = 0;     // byte index
    uint32_t loopEnd = 0;       // byte index, exclusive; equal to the length when looped
};

struct Voice {
    const char* name;
    const char* title;   // the sample name stored in the module
    int nativeNote;      // module note (octave * 12 + semitone) that plays the sample at its own rate
    int baseMidi;        // MIDI pitch heard at the native note (drums: nominal)
    Sample (*make)();
};

// The voice of this name, or nullptr.
const Voice* findVoice(const std::string& name);
const std::vector<Voice>& allVoices();

// Sample rate in Hz that module note n plays at (C-4 = 48 plays 8363 Hz).
double noteRate(int moduleNote);

}  // namespace music
