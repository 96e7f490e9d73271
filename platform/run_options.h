// How this run of the program was asked to behave: the command-line options of
// the executables, parsed by app/ and read by the platform back ends. None of
// them changes the show itself.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

enum class ScriptedKey : uint8_t { escape, s };

struct ScriptedPress {
    ScriptedKey key;
    uint32_t frame;  // 0 = during start-up, else the frame (1 = the show loop's first)
};

// --fault KIND: a processor fault raised on purpose, to see the exception screen.
enum class FaultKind : uint8_t { none, divide, debug, opcode, protection };

// Whether the show has its sound card: as ULTRASND says, or chosen on the command line.
enum class SoundChoice : uint8_t { asEnvironmentSays, card, none };

struct RunOptions {
    bool headless = false;             // virtual time, no window, no audio device
    uint32_t maxFrames = 0;            // 0 = no limit
    std::string pngDir;                // write frames as PNG here
    uint32_t pngEvery = 0;             // every N-th frame (0 = only --at)
    std::vector<uint32_t> pngAt;       // these frames
    std::vector<ScriptedPress> presses;
    std::string traceFile;
    std::string wavFile;
    std::string videoFile;
    int scale = 3;                     // window / video size: 320*scale x 240*scale
    bool fullscreen = false;
    bool startFrom = false;            // --from ORDER,ROW: start the show at this music position
    uint32_t fromOrder = 0;
    uint32_t fromRow = 0;              // 0..63
    FaultKind fault = FaultKind::none;  // raised in the first precalculation step
    SoundChoice sound = SoundChoice::asEnvironmentSays;  // --sound, --silent
};

extern RunOptions runOptions;
