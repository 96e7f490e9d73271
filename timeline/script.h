// The scene script: 43 rows, each a music position and an action. A row with
// no action is the end marker.
#pragma once
#include <cstdint>

using ScriptAction = void (*)();

struct TimelineEntry {
    uint8_t order;
    uint8_t row;  // 0..63
    ScriptAction action;  // nullptr marks the end of the script
    const char* name;     // the action's name, for the trace
};

constexpr int scriptLength = 43;
extern const TimelineEntry showScript[scriptLength];
