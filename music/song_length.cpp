#include "music/song_length.h"

#include <unordered_set>

#include "music/player.h"

const char* songEndName(SongEnd end) {
    switch (end) {
        case SongEnd::endOfOrders: return "end";
        case SongEnd::loops: return "loop";
        case SongEnd::limit: return "limit";
        case SongEnd::notPlaying: return "silent";
    }
    return "?";
}

std::vector<uint16_t> subsongStarts() {
    std::vector<uint16_t> starts;
    bool inSong = false;  // a pattern entry seen since the last end marker
    for (uint32_t i = 0; i < moduleInfo.orders; ++i) {
        const uint8_t entry = orderEntry(static_cast<uint16_t>(i));
        if (entry == orderEnd) {
            inSong = false;
        } else if (entry != orderSkip && !inSong) {
            inSong = true;
            starts.push_back(static_cast<uint16_t>(i));
        }
    }
    return starts;
}

SongPlace songStartPlace(uint16_t order) {
    SongPlace place;
    place.order = order;
    place.row = 0;
    place.speed = player.speed;
    place.tempo = player.tempo;
    place.globalVolume = player.globalVolume;
    return place;
}

SongLength measureSong(uint64_t maxUnits, std::vector<MappedRow>* rows) {
    SongLength length;
    if (!player.playing) return length;
    // One bit per (order, row) entered; pattern delays and pattern loops may
    // come back to a row, jumps may not.
    std::unordered_set<uint32_t> visited;  // order << 8 | row; a few thousand at most
    visited.reserve(4096);
    bool counting = false;
    uint64_t exactUnits = 0;  // exact ticks: 40-us units in 32.32
    uint32_t lastOrder = 0xFFFFFFFF, lastRow = 0;
    for (;;) {
        // The state before the tick: a row's own A, T or V sets it on the row's
        // first tick, so entering the row again must start from this.
        const SongPlace before = songStartPlace(0);
        const uint64_t unitsBefore = length.units;
        musicTick();
        length.ticks++;
        if (!player.playing) {
            length.end = SongEnd::endOfOrders;
            return length;
        }
        if (player.rowAdvanced) {  // the tick entered row `row`
            const uint32_t order = player.orderIndex, row = player.row;
            // A pattern delay plays its row again; that is not a revisit.
            const bool repeat = player.patternDelayArmed && order == lastOrder && row == lastRow;
            if (!repeat && player.patternLoopCount == 0) {
                if (!visited.insert(order << 8 | row).second) {
                    length.end = SongEnd::loops;
                    return length;
                }
            }
            lastOrder = order;
            lastRow = row;
            if (rows && !repeat) {
                MappedRow mapped{before, counting ? unitsBefore : 0};
                mapped.place.order = static_cast<uint16_t>(order);
                mapped.place.row = static_cast<uint8_t>(row);
                rows->push_back(mapped);
            }
            length.rows++;
            // The advance tick is the first tick of the row it enters (counter
            // `speed`, then 1 .. speed - 1): the time counts from the first one.
            counting = true;
        }
        if (counting) {
            if (musicProfile.exactTicks) {
                // Whole output samples a tick (music/player.h), in units kept to 2^-32.
                exactUnits += (uint64_t{exactTickSamples(player.tempo)} * 25000 << 32) / 44100;
                length.units = exactUnits >> 32;
            } else {
                length.units += player.tickLength;
            }
        }
        if (length.units > maxUnits) {
            length.end = SongEnd::limit;
            return length;
        }
    }
}
