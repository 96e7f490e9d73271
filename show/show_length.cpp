#include "show/show_length.h"

#include "assets/show_module.h"
#include "music/card_hooks.h"
#include "music/player.h"
#include "platform/frame_clock.h"
#include "platform/signals.h"
#include "show/script.h"

namespace {
// The script's end marker: its position, and the frame its rule gives on the
// soft clock (each row on its due frame, rows that share a position on
// consecutive frames, at most one a frame).
const TimelineEntry& endMarker() {
    int k = 0;
    while (showScript[k].action && k + 1 < scriptLength) ++k;
    return showScript[k];
}

uint32_t silentFrames() {
    uint32_t frame = 0;
    for (int k = 0; k < scriptLength; ++k) {
        const uint32_t due = rowNumber(showScript[k].order, showScript[k].row) * 6u;
        frame = due > frame + 1 ? due : frame + 1;
        if (!showScript[k].action) break;
    }
    return frame;
}

// 40 us units from the music's start to the end marker's position.
uint64_t musicUnitsToEnd() {
    const TimelineEntry& end = endMarker();
    const uint32_t target = rowNumber(end.order, end.row);
    CardHooks saved = cardHooks;
    cardHooks = {[] { return true; }, [] {},
                 [](uint16_t, uint16_t, uint32_t, const uint8_t*, uint32_t, uint32_t) { return true; }};
    uint64_t units = 0;
    if (musicStart(showModule, showModuleSize, 0)) {
        // At most an hour of ticks: a song that never gets there ends the count.
        for (uint64_t guard = 0; player.playing && guard < 25000ull * 3600 / 40; ++guard) {
            units += player.tickLength;  // the tick about to run ends this much later
            musicTick();
            if (player.rowAdvanced && rowNumber(player.orderIndex, player.row) >= target) break;
        }
    }
    cardHooks = saved;
    return units;
}

uint32_t musicFrames() {
    // units * 40 us at 25175000 / 359200 frames a second.
    return static_cast<uint32_t>(musicUnitsToEnd() * dotClockHz / (uint64_t{dotsPerFrame} * 25000));
}
}

uint32_t expectedShowFrames(bool withMusic) {
    if (!withMusic) return silentFrames();
    // The engine's state is global and not all of it is reset by musicStart:
    // the trial runs in a copy of the process, so the show starts as it would
    // have without it.
    uint32_t frames = 0;
    return runInCopy(musicFrames, frames) ? frames : 0;
}
