// The main loop and the music-position clock the scene script follows.
#pragma once
#include <cstdint>

#include "timeline/soft_clock.h"

using SceneRenderer = void (*)();
using ScriptAction = void (*)();

// One row of a scene script: a music position and the action due there.
struct TimelineEntry {
    uint8_t order;
    uint8_t row;  // 0..63
    ScriptAction action;  // nullptr marks the end of the script
    const char* name;     // the action's name, for the trace
};

// A MusicPosition: order and row (0..63), compared as rowNumber(order, row).
struct MusicPosition {
    uint32_t order;
    uint32_t row;
};
// A position counted in rows from the song's start: each order's pattern has 64.
constexpr uint32_t rowNumber(uint32_t order, uint32_t row) { return order * 64 + row; }

extern uint32_t scriptIndex;  // the next script entry to wait for

// Runs `script` (the show's is showScript, show/script.h) until its end
// marker or Escape.
void runShow(const TimelineEntry* script);
// How the last runShow ended: "script" or "escape".
extern const char* showEnding;
MusicPosition musicPosition();
// The routine the main loop calls every frame from the next frame on; nullptr for none.
void setSceneRenderer(SceneRenderer renderer);
