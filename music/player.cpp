#include "music/player.h"

#include <algorithm>
#include <string>

#include "music/card_hooks.h"
#include "music/effects.h"
#include "music/tables.h"
#include "platform/interrupts.h"

std::atomic<uint16_t> songOrder{noOrder};
std::atomic<uint8_t> songRow{0};
std::atomic<uint16_t> songPattern{noPattern};
PatternCell patternBuffer[patternBufferRows][32];
PlayerState player;
ChannelState channelState[musicChannels];
PlayerProfile musicProfile = showProfile;

namespace {
std::string startError;

uint16_t tickLengthFor(uint8_t tempo) {
    return static_cast<uint16_t>(((5 * 25000) / tempo) >> 1);  // 40 us units per tick; tempo is never 0
}

// A channel's start state (set by a load and by the song's end). Carried over
// from before, as the PC's player left them: instrument, sample, sampleOffset,
// muted, outputVolume (recomputed from the flagged volume at the tick's end),
// the key-on flag, savedPeriod, portaTarget, retrigCounter, tremorCounter,
// tremorSavedVolume, arpeggioPhase, arpeggioBase, vibratoPosition, vibratoFine,
// tremoloPosition, tremoloSavedVolume, offsetMemory and noteCutCounter.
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
    c.sharedMemory = 0;
    c.arpeggioSetFrequency = false;
}

// Stops the song: playing off, every processed channel back to its start state.
void stopSong() {
    player.playing = 0;
    for (int c = 0; c < player.channelCount; c++) resetChannel(c);
}

// Applies the start state of a loaded song (the loader has already registered
// its samples and filled the instrument tables).
void startSong(const SongStart& start) {
    player.tempo = start.tempo;
    player.tickLength = tickLengthFor(start.tempo);
    player.speed = start.speed;
    player.globalVolume = start.globalVolume;
    // The next tick adds 1: the row advance comes when the counter meets the speed.
    player.tick = musicProfile.firstRowOnFirstTick ? static_cast<uint8_t>(start.speed - 1) : 1;
    player.channelCount = start.channelCount;
    player.amigaLimits = start.amigaLimits;
    player.fastSlides = start.fastSlides;
    player.row = 63;
    player.orderIndex = noOrder;
    for (auto& row : patternBuffer)
        for (auto& cell : row) cell = emptyCell;
    for (int c = 0; c < player.channelCount; c++) {
        resetChannel(c);
        channelState[c].muted = start.muted[c];
        channelState[c].pan = start.pan[c];
    }
    player.rowRepeat = 1;
    player.patternDelayArmed = false;
    player.rowRepeating = false;
    player.breakRow = 1;  // row 0 of the next pattern: the first row advance enters order 0
    player.playing = 1;
}

// The channel's sample becomes its instrument number (samples are registered
// under their instrument numbers).
void selectInstrument(int channel) { channelState[channel].sample = channelState[channel].instrument; }

// Enters the pattern of player.orderIndex: walks over 254 markers; at the end
// of the order list loops (loopSong) or stops the song; unpacks the pattern
// into patternBuffer.
void fetchPattern() {
    // A loop that comes back round to the end marker twice has no pattern to
    // play (an order list like 255, 5): stop instead of walking for ever.
    for (int wraps = 0;;) {
        uint8_t entry = orderEntry(player.orderIndex);
        while (entry == orderSkip) entry = orderEntry(++player.orderIndex);
        if (entry == orderEnd) {
            if (player.loopSong && wraps++ < 1) {
                player.orderIndex = player.firstOrder;
                player.breakRow = 1;
                continue;
            }
            stopSong();
            return;
        }
        player.patternNumber = entry;
        if (musicProfile.resetLoopOnNewPattern) player.patternLoopRow = 0;
        unpackModulePattern(entry, patternBuffer);
        return;
    }
}

}  // namespace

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
    // Departure: in the player profile a song starts as if nothing had played
    // before it, so the same song renders the same after a length pass or
    // another song (the render inherited the length pass's vibrato positions).
    // The show keeps the carried-over fields listed at resetChannel.
    if (profile.freshChannelsOnLoad)
        for (ChannelState& c : channelState) c = ChannelState{};
    player.rowRepeat = 1;
    cardHooks.freeAllCardMemory();
    player.channelCount = 0;
    songRow = 0;
    songOrder = noOrder;
    songPattern = noPattern;
    player.loopSong = options & musicLoopSong;
    player.firstOrder = 0;
    player.globalVolume = 64;
    player.tempo = 125;
    player.speed = 6;
    // Departure: the PC's player kept a pending jump and a running pattern
    // loop across loads; a new song starts without them.
    player.jumpOrder = noOrder;
    player.patternLoopRow = 0;
    player.patternLoopCount = 0;
    player.pendingJumpOrder = noOrder;
    player.pendingBreakRow = 0;
    player.loopJumped = false;
    musicProfile = profile;

    SongStart start;
    if (!loadModule(module, size, profile, start, startError)) return false;
    if (start.playable) startSong(start);
    return true;
}

void musicStartAt(const SongPlace& place, uint16_t loopOrder) {
    InterruptsOff lock;
    if (!player.playing) return;
    // The first row advance wraps the order to 0 and then takes the jump and
    // the break, as a B and a C on the row before would.
    player.firstOrder = loopOrder;
    player.jumpOrder = place.order;
    player.breakRow = static_cast<uint16_t>(place.row + 1);
    if (place.speed) player.speed = place.speed;
    if (place.tempo) {
        player.tempo = place.tempo;
        player.tickLength = tickLengthFor(place.tempo);
    }
    player.globalVolume = place.globalVolume;
    player.tick = musicProfile.firstRowOnFirstTick ? static_cast<uint8_t>(player.speed - 1) : 1;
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
        // Departure: a default volume above 64 plays at 64.
        if (!musicProfile.emptyInstrumentKeepsVolume || instrumentIsSample[c.sample]) {
            c.volume = std::min<uint8_t>(instrumentVolume[c.sample], 64);
            c.flags |= volumeChanged;
        }
    }
    if (cell.volume != 255) {
        c.volume = std::min<uint8_t>(cell.volume, 64);  // Departure: bounded as above
        c.flags |= volumeChanged;
    }
    if (hasNote) {
        c.flags |= keyOn | frequencyChanged;
        // The player: a note without an instrument number starts where the
        // channel's last one did (its O offset included).
        if (cell.instrument != 0 || !musicProfile.bareNoteKeepsOffset) c.sampleOffset = 0;
        if (c.note == 254) {  // note cut
            c.period = 0;
            c.frequency = 0;
        } else {
            // A note above the card's range gets period 0 and stays silent.
            c.period = (musicProfile.exactNotePeriods ? exactNotePeriod : notePeriod)(c.note, instrumentC2Speed[c.sample]);
            c.frequency = periodFrequency(c.period);
        }
    }
    if (cell.command != 255) setupCommand(channel, cell.command, cell.parameter, hasNote, oldPeriod);
    if (cell.command2 != 255) setupCommand(channel, cell.command2, cell.parameter2, hasNote, oldPeriod);
}

// Player profile: the row's B and C once all its cells are processed. A loop
// that jumps back wins over them whichever channel they are in; otherwise the
// jump applies, and the break too unless a pattern loop is still running (so
// on the loop's last pass both apply).
void settleBreakAndJump() {
    if (!player.loopJumped) {
        if (player.pendingJumpOrder != noOrder) {
            player.jumpOrder = player.pendingJumpOrder;
            if (player.breakRow == 0) player.breakRow = 1;
        }
        if (player.pendingBreakRow != 0 && player.patternLoopCount == 0) {
            player.breakRow = player.pendingBreakRow;
            if (player.jumpOrder == noOrder) player.jumpOrder = static_cast<uint16_t>(player.orderIndex + 1);
        }
    }
    player.pendingJumpOrder = noOrder;
    player.pendingBreakRow = 0;
    player.loopJumped = false;
}

// Processes the cells of the current row whose trigger is `tick`.
void scanRow(uint8_t tick) {
    const PatternCell* cells = patternBuffer[player.row];
    for (int c = 0; c < player.channelCount; c++)
        if (cells[c].trigger == tick) processCell(c, cells[c]);
    if (musicProfile.loopBeforeBreakAndJump) settleBreakAndJump();
}

// The end of the row advance: the next order, the jump, the break.
void endRowAdvance(bool repeating) {
    player.tick = 0;
    if (repeating && musicProfile.breakAfterPatternDelay) return;  // pending until the last repeat
    if (player.row == 64) {
        player.orderIndex++;  // noOrder wraps to order 0
        player.row = 0;
        if (player.breakRow == 0) player.breakRow = 1;
    }
    if (player.jumpOrder != noOrder) {
        player.orderIndex = player.jumpOrder;
        player.jumpOrder = noOrder;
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
    // Faithful: in the show's profile the row advances only when the counter
    // equals the speed, so a speed set below the counter waits for the 8-bit wrap.
    const bool rowAdvance =
        musicProfile.advanceOnPassedSpeed ? player.tick >= player.speed : player.tick == player.speed;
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
    // Faithful: in the show's profile undelayed notes sound on counter 1, the
    // tick after the advance, and the per-tick effects take their first step
    // on that tick too.
    const bool notesOnAdvance = musicProfile.notesOnRowTick;
    if (rowAdvance && (notesOnAdvance || (player.speed == 1 && musicProfile.speedOneRowsAsSt3))) {
        // At speed 1 every tick is an advance. The show scans row + 1 before a
        // break, a jump or a new pattern applies, so a row entered that way is
        // passed over and a row holding B or C is cut to no ticks; the player
        // moves first and then plays the row it is on, on its first tick.
        endRowAdvance(repeating);
        if (player.playing) scanRow(1);
    } else {
        // A cell's trigger is its delay + 1: the player's row starts at counter 0.
        scanRow(notesOnAdvance ? static_cast<uint8_t>(player.tick + 1) : player.tick);
        if (rowAdvance) endRowAdvance(repeating);
    }
    // The player's per-tick effects start on the tick after the row's first, as in ST3.
    if (!(rowAdvance && notesOnAdvance)) {
        for (int c = musicChannels - 1; c >= 0; c--)
            if (channelState[c].tickHandler) channelState[c].tickHandler(c);
        for (int c = musicChannels - 1; c >= 0; c--)
            if (channelState[c].tickHandler2) channelState[c].tickHandler2(c);
    }
    for (ChannelState& c : channelState) {
        if ((c.flags & frequencyChanged) && !c.arpeggioSetFrequency)
            c.frequency = periodFrequency(c.period);
        c.arpeggioSetFrequency = false;
    }
    player.tickLength = tickLengthFor(player.tempo);
    for (ChannelState& c : channelState) {
        if (!(c.flags & volumeChanged)) continue;
        // Departure: V above 64 would raise the output past the card's range.
        const unsigned level = std::min(unsigned{c.volume} * player.globalVolume, 4096u);
        c.outputLevel = c.muted ? 0 : static_cast<uint16_t>(level);
        c.outputVolume = static_cast<uint8_t>(c.outputLevel >> 6);
    }
}
