// The S3M loader: it reads and checks a module, keeps its image (the module
// description the engine plays from: order list, patterns, instrument tables),
// hands the samples to the card and returns the song's start state. It owns
// no playback state: the engine (music/player.h) applies the start state and
// walks the order list.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "music/profile.h"

// One unpacked cell, 8 bytes.
struct PatternCell {
    uint8_t trigger;     // tick counter value at which the cell is processed; SDx stores x + 1
    uint8_t note;        // 255 none, 254 cut, else octave * 12 + semitone
    uint8_t instrument;  // 0 none
    uint8_t volume;      // 255 none
    uint8_t command;     // 255 none, else 1 = A .. 26 = Z
    uint8_t parameter;
    uint8_t command2;    // a second command slot; the S3M reader never fills it
    uint8_t parameter2;
};
static_assert(sizeof(PatternCell) == 8);

constexpr PatternCell emptyCell{1, 255, 0, 255, 255, 0, 255, 0};
constexpr int patternBufferRows = 256;  // only rows 0..63 are ever filled
constexpr int patternRows = 64;
constexpr int instrumentSlots = 2048;

// Indexed by instrument number 1..2047; entries no module sets keep 8363 and 64
// (they keep what an earlier load stored, too).
// The C2 speed is 32 bits wide so the player profile can keep all of it; the
// show's profile stores the low 16 bits only.
extern uint32_t instrumentC2Speed[instrumentSlots];
extern uint8_t instrumentVolume[instrumentSlots];
// True for the module's sample instruments (under sampleTypeOnly: type 1 only);
// false for empty and AdLib slots and numbers past the module's count.
extern bool instrumentIsSample[instrumentSlots];

// What the loader read from the header, for morvik-s3m and the tests.
struct ModuleInfo {
    std::string title;
    uint16_t orders = 0, instruments = 0, patterns = 0;
    uint16_t enabledChannels = 0;  // channel settings 0..15
    uint8_t speed = 0, tempo = 0;  // as played (after the fallbacks for 0)
    bool playable = false;         // false: the order list has no pattern entry
};
extern ModuleInfo moduleInfo;

// The writable copy of the module that the loader patches and the order walk
// reads (through orderEntry and unpackModulePattern); padded with zero bytes past the end (readableTail) so that the card
// may read a little past the last sample.
constexpr size_t readableTail = 32;
extern std::vector<uint8_t> moduleImage;
extern size_t moduleSize;  // the module's own size, without the padding
constexpr size_t maxModuleSize = 64u << 20;

constexpr uint8_t orderSkip = 254, orderEnd = 255;  // order list markers
// An order index that names no order: before the first one, or no jump asked for.
constexpr uint16_t noOrder = 65535;
constexpr uint16_t noPattern = 65535;  // no pattern loaded yet

// What the module sets up for the start of its song; the engine applies it.
struct SongStart {
    bool playable = false;           // false: nothing to play (no pattern in the order list)
    uint8_t speed = 6, tempo = 125;  // ticks per row, tempo (tempo is never 0)
    uint8_t globalVolume = 64;       // 0..64 (the header's under headerGlobalVolume)
    uint16_t channelCount = 1;       // channels processed: 1 + the highest enabled one
    uint8_t pan[32];                 // each processed channel's pan, 0 left .. 64 right
    bool muted[32];                  // processed, not heard (player profile)
    bool amigaLimits = false;        // header flag: E and F keep the period in the Amiga's range
    bool fastSlides = false;         // header flag or ST3.00: D also slides on the row's first tick
    SongStart() {
        for (uint8_t& p : pan) p = 32;
        for (bool& m : muted) m = false;
    }
};

// Copies the module into moduleImage and loads it under the given profile:
// checks it, fills the instrument tables, registers the samples and fills
// `start`. False with a reason in `error` when the module cannot be played.
// True with start.playable false when its order list has no pattern entry:
// nothing is set up and the song does not play.
bool loadModule(const uint8_t* module, size_t size, const PlayerProfile& profile, SongStart& start,
                std::string& error);

// The order list entry at `index`; past the end of the list reads as orderEnd.
uint8_t orderEntry(uint16_t index);

// Unpacks pattern `pattern` of the loaded module into rows 0..63 of cells. A
// pattern the module lacks, or one of parapointer 0 or length 0, gives empty rows.
void unpackModulePattern(uint8_t pattern, PatternCell (*cells)[32]);

// Unpacks a packed pattern into rows 0..63 of cells (nullptr: only checks it);
// returns false when its data runs out before 64 row ends (the rows read so
// far are kept). Bounded by `end`.
bool unpackPattern(const uint8_t* data, const uint8_t* end, PatternCell (*cells)[32]);

// True when the sample registered under `slot` is 16-bit (player profile only).
bool sampleIs16BitSlot(uint16_t slot);
