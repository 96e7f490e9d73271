// morvik-s3m's command line: what to do with which modules, and how they sound.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "gf1/gf1_card.h"

// How each song is played, to the device or to a WAV alike.
struct SongSettings {
    uint32_t sampleRate = 44100;        // --samplerate, 8000..192000 Hz
    uint32_t separation = 100;          // --stereo-separation, percent 0..200
    double gainDb = 0;                  // --gain
    Gf1Card::Interpolation interpolation = Gf1Card::Interpolation::sinc;  // --interpolation
    int subsong = 0;                    // --subsong, counted from 0 as the peers count
    bool startGiven = false;            // --start ORDER[,ROW]
    uint16_t startOrder = 0;
    uint8_t startRow = 0;
    double seekSeconds = 0;             // --seek: start this far into the song
    double playSeconds = 0;             // --time: play at most this long (0: no limit)
    double endSeconds = 0;              // --end-time: stop at this song position (0: at the end)
    int loops = 0;                      // --loop: plays after the first, -1 for ever
};

struct S3mCommand {
    enum class Action { play, render, info, list, help, version, usageError };
    Action action = Action::play;
    std::vector<std::string> files;
    std::string output;   // -o: a .wav file, or "-" for standard output
    bool json = false;    // --info --json
    bool quiet = false;   // --quiet: no status line
    SongSettings song;
    std::string error;    // usageError: one line, without the program's name
};

S3mCommand parseS3mOptions(int argc, const char* const* argv);

// The --help text.
extern const char s3mUsage[];
