// The scene script: 43 rows, each a music position and an action. A row with
// no action is the end marker.
#pragma once
#include "timeline/show_loop.h"

constexpr int scriptLength = 43;
extern const TimelineEntry showScript[scriptLength];
