#include "music/module_loader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "music/card_hooks.h"
#include "music/samples.h"
#include "music/tables.h"

uint32_t instrumentC2Speed[instrumentSlots];
uint8_t instrumentVolume[instrumentSlots];
bool instrumentIsSample[instrumentSlots];
ModuleInfo moduleInfo;
std::vector<uint8_t> moduleImage;
size_t moduleSize = 0;

namespace {

// Header layout (offsets from the start of the module, little-endian).
constexpr size_t offOrderCount = 0x20;
constexpr size_t offInstrumentCount = 0x22;
constexpr size_t offPatternCount = 0x24;
constexpr size_t offFlags = 0x26;         // bit 4 Amiga limits, bit 6 fast volume slides
constexpr size_t offTrackerVersion = 0x28;  // 0x1300: saved by ST3.00
constexpr size_t offSignature = 0x2C;
constexpr size_t offSampleFormat = 0x2A;  // 1 = signed, 2 = unsigned
constexpr size_t offGlobalVolume = 0x30;
constexpr size_t offSpeed = 0x31;
constexpr size_t offTempo = 0x32;
constexpr size_t offMasterVolume = 0x33;  // bit 7 = stereo
constexpr size_t offPanMarker = 0x35;
constexpr size_t offChannelSettings = 0x40;
constexpr size_t offOrders = 0x60;
constexpr uint8_t defaultPanMarker = 252;

// Instrument header.
constexpr size_t insType = 0x00;           // 1 = sample
constexpr size_t insSegmentHigh = 0x0D;    // high byte of the sample data parapointer
constexpr size_t insSegment = 0x0E;        // low word of it
constexpr size_t insLength = 0x10;
constexpr size_t insLoopBegin = 0x14;
constexpr size_t insLoopEnd = 0x18;
constexpr size_t insVolume = 0x1C;
constexpr size_t insPacking = 0x1E;        // 0 none, 4 ADPCM
constexpr size_t insFlags = 0x1F;          // bit 0 loop, bit 1 stereo, bit 2 16-bit
constexpr size_t insC2Speed = 0x20;
constexpr size_t insHeaderRead = 0x24;     // bytes of the header the loader reads

// Where the tables of the loaded module are.
struct Layout {
    uint16_t orderCount = 0, instrumentCount = 0, patternCount = 0;
    size_t patternPointers = 0;  // offset of the pattern parapointers
};
Layout layout;

// Every instrument slot starts at the default C2 speed and full volume; a load
// overwrites only the slots of its own instruments.
void resetInstrumentTables() {
    std::fill(std::begin(instrumentC2Speed), std::end(instrumentC2Speed), 8363u);
    std::fill(std::begin(instrumentVolume), std::end(instrumentVolume), uint8_t{64});
}
struct InstrumentTablesStart {
    InstrumentTablesStart() { resetInstrumentTables(); }
} instrumentTablesStart;

// Extra buffers for samples converted under the player profile.
std::vector<std::vector<uint8_t>> convertedSamples;
uint64_t convertedBytes = 0;
constexpr uint64_t maxConvertedBytes = 64u << 20;
uint8_t slot16Bit[instrumentSlots / 8];

uint16_t read16(size_t at) { return static_cast<uint16_t>(moduleImage[at] | moduleImage[at + 1] << 8); }
uint32_t read32(size_t at) { return read16(at) | static_cast<uint32_t>(read16(at + 2)) << 16; }

size_t patternOffset(uint16_t pattern) { return size_t{read16(layout.patternPointers + 2 * pattern)} * 16; }

std::string format(const char* fmt, unsigned a) {
    char text[160];
    std::snprintf(text, sizeof text, fmt, a);
    return text;
}

bool loadInstrument(uint16_t number, const PlayerProfile& profile, std::string& error) {
    const uint16_t pointer = read16(offOrders + layout.orderCount + 2 * (number - 1));
    // A parapointer 0 would read the song header as an instrument: an empty slot.
    if (pointer == 0) return true;
    const size_t header = size_t{pointer} * 16;
    if (header + insHeaderRead > moduleSize) {
        error = format("instrument %u: its header runs past the end of the file", number);
        return false;
    }
    uint32_t c2 = profile.fullC2Speed ? read32(header + insC2Speed) : read16(header + insC2Speed);
    if (c2 == 0) c2 = 8363;  // Departure: a C2 speed of 0 would divide by zero; the default instead
    instrumentC2Speed[number] = c2;
    instrumentVolume[number] = moduleImage[header + insVolume];

    if (profile.sampleTypeOnly && moduleImage[header + insType] != 1) return true;  // AdLib or empty
    instrumentIsSample[number] = true;
    uint32_t length = read32(header + insLength);
    if (length == 0) return true;  // no sample: the slot keeps what it held

    const uint8_t flags = moduleImage[header + insFlags];
    size_t segment = read16(header + insSegment);
    if (profile.fullSampleSegment) segment |= size_t{moduleImage[header + insSegmentHigh]} << 16;
    const size_t dataOffset = segment * 16;
    const size_t available = dataOffset < moduleSize ? moduleSize - dataOffset : 0;
    const bool isAdpcm = moduleImage[header + insPacking] == 4;
    // ADPCM packs 8-bit samples only: a 16-bit flag beside it is not honoured.
    const bool is16Bit = profile.honour16Bit && (flags & 4) && !(profile.decodeAdpcm && isAdpcm);
    if (profile.decodeAdpcm && moduleImage[header + insPacking] != 0 && !isAdpcm) {
        error = format("instrument %u: its sample uses an unknown packing", number);
        return false;
    }

    // Converted copies are bounded in all: instruments may share one block of data.
    if (profile.decodeAdpcm || profile.honourStereo || profile.honour16Bit || profile.honourSampleFormat) {
        const uint64_t bytes = isAdpcm ? uint64_t{length} : uint64_t{length} * (is16Bit ? 2 : 1);
        convertedBytes += std::min<uint64_t>(bytes, available);
        if (convertedBytes > maxConvertedBytes) {
            error = format("instrument %u: the samples need more than 64 MiB", number);
            return false;
        }
    }
    const uint8_t* source;
    uint16_t cardFlags = is16Bit ? sample16Bit : 0;
    if (profile.decodeAdpcm && isAdpcm) {
        // Player profile: decode into a buffer of our own.
        SampleSource s{moduleImage.data() + std::min(dataOffset, moduleSize), available, length,
                       false, false, false, true};
        convertedSamples.push_back(prepareSample(s, length, readableTail));
        source = convertedSamples.back().data();
    } else if (profile.honourStereo || profile.honour16Bit || profile.honourSampleFormat) {
        const bool isSigned = profile.honourSampleFormat && read16(offSampleFormat) == 1;
        SampleSource s{moduleImage.data() + std::min(dataOffset, moduleSize), available, length,
                       is16Bit, profile.honourStereo && (flags & 2), isSigned, false};
        convertedSamples.push_back(prepareSample(s, length, readableTail));
        source = convertedSamples.back().data();
    } else {
        // The show: the data in the module image itself, 8-bit mono unsigned.
        // A sample that runs past the end of the file is cut at the end.
        length = static_cast<uint32_t>(std::min<size_t>(length, available));
        source = moduleImage.data() + std::min(dataOffset, moduleSize);
    }
    if (length == 0) return true;  // its data lies wholly past the end of the file

    bool registered;
    uint32_t loopBegin = read32(header + insLoopBegin);
    uint32_t loopEnd = std::min(read32(header + insLoopEnd), length);  // ends past the data are cut
    if ((flags & 1) && loopBegin < loopEnd) {
        if (profile.patchLoopEnds && source >= moduleImage.data() &&
            source < moduleImage.data() + moduleImage.size()) {
            // The card interpolates past the loop end: make the two bytes before
            // it lead into the loop's first byte. This changes the module image.
            uint8_t* data = moduleImage.data() + (source - moduleImage.data());
            const uint8_t first = data[loopBegin];
            if (loopEnd >= 2) data[loopEnd - 2] = first;
            data[loopEnd - 1] = first;
        }
        registered = cardHooks.registerSample(number, cardFlags | sampleLooped, length, source,
                                              loopBegin, loopEnd - 1);
    } else {
        // Without loop, or a loop that is empty: the sample plays once.
        registered = cardHooks.registerSample(number, cardFlags, length, source, length, length);
    }
    if (!registered) {
        error = format("instrument %u: the sound card has no room for its sample", number);
        return false;
    }
    if (is16Bit) slot16Bit[number >> 3] |= 1 << (number & 7);
    return true;
}

bool checkPatterns(const PlayerProfile& profile, std::string& error) {
    for (uint16_t p = 0; p < layout.patternCount; p++) {
        const size_t at = patternOffset(p);
        if (at == 0) continue;  // parapointer 0: an empty pattern
        if (at + 2 > moduleSize) {
            error = format("pattern %u starts past the end of the file", p);
            return false;
        }
        if (read16(at) == 0) continue;  // packed length 0: an empty pattern
        if (!unpackPattern(moduleImage.data() + at + 2, moduleImage.data() + moduleSize, nullptr) &&
            !profile.lenientPatterns) {
            error = format("pattern %u runs past the end of the file", p);
            return false;
        }
    }
    return true;
}

}  // namespace

bool sampleIs16BitSlot(uint16_t slot) {
    return slot < instrumentSlots && (slot16Bit[slot >> 3] >> (slot & 7) & 1);
}

bool unpackPattern(const uint8_t* data, const uint8_t* end, PatternCell (*cells)[32]) {
    // Rows 64..255 are never written: they stay empty from the load.
    if (cells)
        for (int r = 0; r < patternRows; r++)
            for (int c = 0; c < 32; c++) cells[r][c] = emptyCell;
    PatternCell ignored;
    int row = 0;
    while (row < patternRows) {
        if (data >= end) return false;
        const uint8_t mask = *data++;
        if (mask == 0) {  // end of the row
            row++;
            continue;
        }
        PatternCell& cell = cells ? cells[row][mask & 31] : ignored;
        const size_t need = (mask & 0x20 ? 2 : 0) + (mask & 0x40 ? 1 : 0) + (mask & 0x80 ? 2 : 0);
        if (static_cast<size_t>(end - data) < need) return false;
        if (mask & 0x20) {
            const uint8_t n = *data++;
            // Octave in the high nibble, semitone in the low; 254 and 255 kept.
            // Semitones 12..15 are not rejected (0x4C gives 60, as C-5).
            cell.note = n >= 254 ? n : static_cast<uint8_t>((n >> 4) * 12 + (n & 15));
            cell.instrument = *data++;
        }
        if (mask & 0x40) cell.volume = *data++;
        if (mask & 0x80) {
            cell.command = *data++;
            cell.parameter = *data++;
            if (cell.command == 19 && (cell.parameter >> 4) == 0xD)
                cell.trigger = static_cast<uint8_t>((cell.parameter & 15) + 1);  // SDx note delay
        }
    }
    return true;
}

bool loadModule(const uint8_t* module, size_t size, const PlayerProfile& profile, SongStart& start,
                std::string& error) {
    if (module == nullptr || size > maxModuleSize) {
        error = module ? "the module is larger than 64 MiB" : "no module";
        return false;
    }
    // A private, writable copy: the loader patches the bytes before each loop end.
    moduleImage.assign(module, module + size);
    moduleImage.resize(size + readableTail, 0);
    moduleSize = size;

    if (moduleSize < offOrders || std::memcmp(moduleImage.data() + offSignature, "SCRM", 4) != 0) {
        error = "not an S3M module";
        return false;
    }
    layout = {};
    layout.orderCount = read16(offOrderCount);
    layout.instrumentCount = read16(offInstrumentCount);
    layout.patternCount = read16(offPatternCount);
    if (layout.instrumentCount >= instrumentSlots) {
        error = format("too many instruments (%u; at most 2047)", layout.instrumentCount);
        return false;
    }
    if (layout.orderCount >= noOrder) {  // that index means "before the first order"
        error = "too many orders";
        return false;
    }
    layout.patternPointers = offOrders + layout.orderCount + 2 * size_t{layout.instrumentCount};
    const size_t tablesEnd = layout.patternPointers + 2 * size_t{layout.patternCount};
    if (tablesEnd > moduleSize) {
        error = "the order list and parapointers run past the end of the file";
        return false;
    }

    moduleInfo = {};
    const char* title = reinterpret_cast<const char*>(moduleImage.data());
    moduleInfo.title.assign(title, strnlen(title, 28));
    moduleInfo.orders = layout.orderCount;
    moduleInfo.instruments = layout.instrumentCount;
    moduleInfo.patterns = layout.patternCount;
    for (int c = 0; c < 32; c++)
        if (moduleImage[offChannelSettings + c] <= 15) moduleInfo.enabledChannels++;

    // An order list without any pattern entry: nothing plays (reported as success).
    bool anyPattern = false;
    for (uint16_t i = layout.orderCount; i-- > 0;)
        if (moduleImage[offOrders + i] < orderSkip) {
            anyPattern = true;
            break;
        }
    if (!anyPattern) return true;

    if (!checkPatterns(profile, error)) return false;

    convertedSamples.clear();
    convertedBytes = 0;
    std::memset(slot16Bit, 0, sizeof slot16Bit);
    std::fill(std::begin(instrumentIsSample), std::end(instrumentIsSample), false);
    // Departure: the slots past this module's instruments are those of a fresh
    // start, not what an earlier load in the same process left there (a note
    // naming instrument 9 of an 8-instrument song took the last song's volume).
    resetInstrumentTables();
    for (uint16_t n = layout.instrumentCount; n >= 1; n--)
        if (!loadInstrument(n, profile, error)) return false;

    uint8_t tempo = moduleImage[offTempo];
    uint8_t speed = moduleImage[offSpeed];
    if (profile.st3SpeedTempoLimits) {
        if (tempo < 33) tempo = 125;               // ST3 ignores tempos below 33
        if (speed == 0 || speed == 255) speed = 6;  // and speeds 0 and 255
    } else if (tempo == 0) {
        tempo = 125;  // Departure: a tempo of 0 would divide by zero; the start value instead
    }
    start = {};
    start.playable = true;
    start.tempo = tempo;
    start.speed = speed;
    if (profile.headerSlideFlags) {
        const uint16_t flags = read16(offFlags);
        start.amigaLimits = flags & 0x10;
        // ST3.00 always slid on every tick; later versions do so when the flag asks.
        start.fastSlides = (flags & 0x40) || read16(offTrackerVersion) == 0x1300;
    }
    // The header's global volume (0..64; ST3 plays more as 64).
    if (profile.headerGlobalVolume) start.globalVolume = std::min<uint8_t>(moduleImage[offGlobalVolume], 64);
    moduleInfo.speed = speed;
    moduleInfo.tempo = tempo;
    moduleInfo.playable = true;

    int highest = -1;
    for (int c = 0; c < 32; c++)
        if (moduleImage[offChannelSettings + c] <= 15) highest = c;
    start.channelCount = static_cast<uint16_t>(highest + 1 > 0 ? highest + 1 : 1);

    const bool stereo = moduleImage[offMasterVolume] & 0x80;
    const bool panTable = moduleImage[offPanMarker] == defaultPanMarker && tablesEnd + 32 <= moduleSize;
    for (int c = 0; c < start.channelCount; c++) {
        const uint8_t setting = moduleImage[offChannelSettings + c];
        start.muted[c] = profile.muteDisabledChannels && setting > 15;
        if (profile.storedPans && stereo) {
            // Channels 0..7 of the settings sit left, 8..15 right (ST3's 3 and 12 of 15).
            auto pan = profile.linearPans ? widePanOfNibble : panOfNibble;
            if (setting <= 15) start.pan[c] = pan(setting < 8 ? 3 : 12);
            const uint8_t stored = panTable ? moduleImage[tablesEnd + c] : 0;
            if (stored & 0x20) start.pan[c] = pan(stored & 15);
        } else if (profile.defaultPanTable && panTable) {
            const uint8_t stored = moduleImage[tablesEnd + c];
            if (stored & 0x20) start.pan[c] = panOfNibble(stored & 15);
        }
    }
    return true;
}

uint8_t orderEntry(uint16_t index) {
    // Past the end of the order list reads as the end marker: a list without
    // one, or a jump beyond it, ends the song.
    if (index >= layout.orderCount) return orderEnd;
    return moduleImage[offOrders + index];
}

void unpackModulePattern(uint8_t pattern, PatternCell (*cells)[32]) {
    const size_t at = pattern < layout.patternCount ? patternOffset(pattern) : 0;
    if (at == 0 || at + 2 > moduleSize || read16(at) == 0) {
        // Missing patterns and patterns of length 0 play as empty ones.
        for (int r = 0; r < patternRows; r++)
            for (int c = 0; c < 32; c++) cells[r][c] = emptyCell;
        return;
    }
    const uint8_t* data = moduleImage.data() + at + 2;
    const uint8_t* end = moduleImage.data() + moduleSize;
    // The packed length counts itself, but neither profile bounds the reading by
    // it: the end is the 64th row end, or the file's end for a pattern that runs
    // past it (trackers wrote lengths a few bytes short, cutting off the last
    // rows and the speed commands on them).
    unpackPattern(data, end, cells);
}
