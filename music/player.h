// The playback engine: it plays the song one tick at a time over its state
// (music/player_state.h).
// It owns every piece of playback state: musicStart has the loader
// (music/module_loader.h) read the module and applies the start state it
// returns; the order walk, instrument selection and channel reset are here.
//
// musicTick runs in the card's timer interrupt (the audio thread on the
// desktop); musicStart runs on the main thread and takes the interrupt lock
// for the whole load. Only the published position is read from another thread
// without that lock: it is atomic.
#pragma once
#include <cstddef>
#include <cstdint>

#include "music/player_state.h"

// Stops any song, frees all card memory, loads the module (a private,
// writable copy is made) and starts it. False when the driver is not ready or
// the module is rejected; musicError() then says why.
bool musicStart(const uint8_t* module, size_t moduleSize, uint8_t options,
                const PlayerProfile& profile = showProfile);
const char* musicError();

// What a song holds where it is entered at a row: the state that earlier rows
// have left (music/song_length.h records it for every row).
struct SongPlace {
    uint16_t order = 0;
    uint8_t row = 0;
    uint8_t speed = 6, tempo = 125, globalVolume = 64;
};

// Player: the song that musicStart has just started begins at `place` instead
// of order 0 row 0 (its first row advance enters that row with the speed, tempo
// and global volume given), and a looped song goes back to `loopOrder` at the
// end of its orders. Call after musicStart, before the first tick.
void musicStartAt(const SongPlace& place, uint16_t loopOrder);

// Player profile (exactTicks): a tick's length in 44.1 kHz output samples,
// 44100 x 2.5 / tempo rounded down, as openmpt123 and xmp count it.
inline uint32_t exactTickSamples(uint8_t tempo) { return 44100u * 5 / (2u * (tempo ? tempo : 125u)); }

// One tick of the song; afterwards player.tickLength is the length of the next.
void musicTick();

// True when the sample of the channel is 16-bit (player profile only).
bool sampleIs16Bit(uint16_t sample);
