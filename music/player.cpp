#include "music/player.h"

#include <algorithm>
#include <string>

#include "music/card_hooks.h"
#include "music/effects.h"
#include "music/engine.h"
#include "music/module_loader.h"
#include "music/tables.h"
#include "platform/interrupts.h"

std::atomic<uint16_t> songOrder{65535};
std::atomic<uint8_t> songRow{0};
std::atomic<uint16_t> songPattern{65535};
PlayerState player;
ChannelState channelState[musicChannels];
PlayerProfile musicProfile = showProfile;

namespace {
std::string startError;

struct InstrumentTablesStart {
    InstrumentTablesStart() {
        std::fill(std::begin(instrumentC2Speed), std::end(instrumentC2Speed), 8363u);
        std::fill(std::begin(instrumentVolume), std::end(instrumentVolume), uint8_t{64});
    }
} instrumentTablesStart;
}  // namespace

uint16_t tickLengthFor(uint8_t tempo) {
    return static_cast<uint16_t>(((5 * 25000) / tempo) >> 1);  // 40 us units per tick
}

uint32_t notePeriod(uint8_t note, uint32_t c2Speed) {
    const uint32_t octave = note / 12;  // up to 16 for the semitones 12..15 of octave 15
    const uint64_t base = semitonePeriods[note % 12] >> octave;
    return static_cast<uint32_t>(base * 8363 / c2Speed);  // c2Speed is never 0 (the loader sees to it)
}

void resetChannel(int channel) {
    ChannelState& c = channelState[channel];
    c.tickHandler = c.tickHandler2 = nullptr;
    c.volume = 0;
    c.note = 255;
    c.period = 0;
    c.frequency = 0;
    c.pan = 32;
    c.flags |= frequencyChanged | volumeChanged | panChanged;
    c.volSlideMemory = 1;
    c.portaMemory = 1;
    c.vibratoMemory = 0;
    c.fineVibratoMemory = 0;
    c.vibratoWaveform = 0;
    c.tonePortaSpeed = 0;
    c.retrigMemory = 0;
    c.tremorMemory = 0;
    c.tremorSilent = 1;
    c.arpeggioMemory = 0;
    c.tremoloMemory = 0;
    c.tremoloWaveform = 0;
    c.arpeggioSetFrequency = false;
}

void stopSong() {
    player.playing = 0;
    for (int c = 0; c < player.channelCount; c++) resetChannel(c);
}

const char* musicError() { return startError.c_str(); }

bool sampleIs16Bit(uint16_t sample) { return sampleIs16BitSlot(sample); }

bool musicStart(const uint8_t* module, size_t size, uint8_t options, const PlayerProfile& profile) {
    // The card's interrupt must not see a half-made load.
    InterruptsOff lock;
    startError.clear();
    if (!cardHooks.soundReady()) {
        startError = "the sound card is not ready";
        return false;
    }
    player.playing = 0;
    for (int c = 0; c < player.channelCount; c++) resetChannel(c);
    player.rowRepeat = 1;
    cardHooks.freeAllCardMemory();
    player.channelCount = 0;
    songRow = 0;
    songOrder = 65535;
    songPattern = 65535;
    player.loopSong = options & musicLoopSong;
    player.globalVolume = 64;
    player.tempo = 125;
    player.speed = 6;
    // Departure: the 1990s player kept a pending jump and a running pattern
    // loop across loads; a new song starts without them.
    player.jumpOrder = 65535;
    player.patternLoopRow = 0;
    player.patternLoopCount = 0;
    musicProfile = profile;

    if (module == nullptr || size > maxModuleSize) {
        startError = module ? "the module is larger than 64 MiB" : "no module";
        return false;
    }
    // A private, writable copy: the loader patches the bytes before each loop end.
    moduleImage.assign(module, module + size);
    moduleImage.resize(size + readableTail, 0);
    moduleSize = size;
    return loadModule(profile, startError);
}

namespace {

// Processes one cell of the row being scanned.
void processCell(int channel, const PatternCell& cell) {
    ChannelState& c = channelState[channel];
    const uint32_t oldPeriod = c.period;
    const bool hasNote = cell.note != 255;
    if (hasNote) c.note = cell.note;
    if (cell.instrument != 0) {
        if (cell.instrument != c.instrument) {
            c.instrument = cell.instrument;
            selectInstrument(channel);
        }
        // Bounded: a default volume above 64 plays at 64.
        c.volume = std::min<uint8_t>(instrumentVolume[c.sample], 64);
        c.flags |= volumeChanged;
    }
    if (cell.volume != 255) {
        c.volume = std::min<uint8_t>(cell.volume, 64);  // bounded as above
        c.flags |= volumeChanged;
    }
    if (hasNote) {
        c.flags |= keyOn | frequencyChanged;
        c.sampleOffset = 0;
        if (c.note == 254) {  // note cut
            c.period = 0;
            c.frequency = 0;
        } else {
            // A note above the card's range gets period 0 and stays silent.
            c.period = notePeriod(c.note, instrumentC2Speed[c.sample]);
            c.frequency = c.period ? periodClock / c.period : 0;
        }
    }
    if (cell.command != 255) setupCommand(channel, cell.command, cell.parameter, hasNote, oldPeriod);
    if (cell.command2 != 255) setupCommand(channel, cell.command2, cell.parameter2, hasNote, oldPeriod);
}

// Processes the cells of the current row whose trigger is `tick`.
void scanRow(uint8_t tick) {
    const PatternCell* cells = patternBuffer[player.row];
    for (int c = 0; c < player.channelCount; c++)
        if (cells[c].trigger == tick) processCell(c, cells[c]);
}

// The end of the row advance: the next order, the jump, the break.
void endRowAdvance(bool repeating) {
    player.tick = 0;
    if (repeating && musicProfile.breakAfterPatternDelay) return;  // pending until the last repeat
    if (player.row == 64) {
        player.orderIndex++;  // 65535 wraps to order 0
        player.row = 0;
        if (player.breakRow == 0) player.breakRow = 1;
    }
    if (player.jumpOrder != 65535) {
        player.orderIndex = player.jumpOrder;
        player.jumpOrder = 65535;
    }
    if (player.breakRow != 0) {
        fetchPattern();
        player.row = static_cast<uint8_t>(player.breakRow - 1);
        player.breakRow = 0;
    }
}

}  // namespace

void musicTick() {
    player.tickLength = idleTickLength;
    player.rowAdvanced = false;
    if (!player.playing) return;
    player.tick++;  // 8-bit: speed 0 gives rows of 256 ticks
    const bool rowAdvance = player.tick == player.speed;
    player.rowAdvanced = rowAdvance;
    bool repeating = false;  // a pattern delay plays the row again
    if (rowAdvance) {
        // Publish the row whose ticks have just finished.
        songRow.store(player.row);
        songOrder.store(player.orderIndex);
        songPattern.store(player.patternNumber);
        for (int c = 0; c < musicChannels; c++) {
            channelState[c].tickHandler = channelState[c].tickHandler2 = nullptr;
            restoreRowEffects(c);
        }
        if (--player.rowRepeat == 0) {
            player.rowRepeat = 1;
            player.row++;
            player.patternDelayArmed = false;
        } else {
            repeating = true;
        }
        player.rowRepeating = repeating;
    }
    // Faithful: the advance tick scans row + 1 of the buffer before a new
    // pattern is fetched, so a note delayed to tick `speed` sounds there.
    if (rowAdvance && player.speed == 1 && musicProfile.speedOneRowsAsSt3) {
        // At speed 1 every tick is an advance. The show scans row + 1 before a
        // break, a jump or a new pattern applies, so a row entered that way is
        // passed over and a row holding B or C is cut to no ticks; the player
        // moves first and then plays the row it is on.
        endRowAdvance(repeating);
        if (player.playing) scanRow(1);
    } else {
        scanRow(player.tick);
        if (rowAdvance) endRowAdvance(repeating);
    }
    for (int c = musicChannels - 1; c >= 0; c--)
        if (channelState[c].tickHandler) channelState[c].tickHandler(c);
    for (int c = musicChannels - 1; c >= 0; c--)
        if (channelState[c].tickHandler2) channelState[c].tickHandler2(c);
    for (ChannelState& c : channelState) {
        if ((c.flags & frequencyChanged) && !c.arpeggioSetFrequency)
            c.frequency = c.period ? periodClock / c.period : 0;
        c.arpeggioSetFrequency = false;
    }
    player.tickLength = tickLengthFor(player.tempo);
    for (ChannelState& c : channelState) {
        if (!(c.flags & volumeChanged)) continue;
        // Bounded: V above 64 would raise the output past the card's range.
        const unsigned out = (unsigned{c.volume} * player.globalVolume) >> 6;
        c.outputVolume = c.muted ? 0 : static_cast<uint8_t>(std::min(out, 64u));
    }
}
