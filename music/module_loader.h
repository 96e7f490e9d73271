// The S3M loader: the module image, the instrument tables, the pattern buffer
// the engine scans, and the hand-over of the samples to the card.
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

// PatternBuffer: 256 rows of 32 cells (64 KiB); holds the pattern of the current order.
extern PatternCell patternBuffer[patternBufferRows][32];

// Indexed by instrument number 1..2047; entries no module sets keep 8363 and 64.
// The C2 speed is 32 bits wide so the player profile can keep all of it; the
// show's profile stores the low 16 bits only.
extern uint32_t instrumentC2Speed[instrumentSlots];
extern uint8_t instrumentVolume[instrumentSlots];

// What the loader read from the header, for morvik-s3m and the tests.
struct ModuleInfo {
    std::string title;
    uint16_t orders = 0, instruments = 0, patterns = 0;
    uint16_t enabledChannels = 0;  // channel settings 0..15
    uint8_t speed = 0, tempo = 0;  // as played (after the fallbacks for 0)
    bool playable = false;         // false: the order list has no pattern entry
};
extern ModuleInfo moduleInfo;

// The writable copy of the module that the loader patches and fetchPattern
// reads; padded with zero bytes past the end (readableTail) so that the card
// may read a little past the last sample.
constexpr size_t readableTail = 32;
extern std::vector<uint8_t> moduleImage;
extern size_t moduleSize;  // the module's own size, without the padding
constexpr size_t maxModuleSize = 64u << 20;

// Loads moduleImage (already copied in by musicStart) under the given profile.
// False with a reason in `error` when the module cannot be played.
bool loadModule(const PlayerProfile& profile, std::string& error);

// Enters the pattern of player.orderIndex (walking over 254 markers; at the end
// of the order list loops or stops the song) and unpacks it into patternBuffer.
void fetchPattern();

// The channel's sample becomes its instrument number.
void selectInstrument(int channel);

// Unpacks a packed pattern into rows 0..63 of cells (nullptr: only checks it);
// returns false when its data runs out before 64 row ends (the rows read so
// far are kept). Bounded by `end`.
bool unpackPattern(const uint8_t* data, const uint8_t* end, PatternCell (*cells)[32]);

bool sampleIs16BitSlot(uint16_t slot);
