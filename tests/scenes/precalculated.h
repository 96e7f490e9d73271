// The show's precalculation, run once per test program, and a plain reference
// for the colour search that the tables are checked against.
#pragma once
#include <cstdint>

#include "show/startup.h"

inline void precalculateOnce() {
    static const bool done = [] {
        precalculate();
        return true;
    }();
    (void)done;
}

// The first exact match, else the last of the equally near: no cache.
inline uint8_t referenceNearest(const uint8_t rgb[3], const uint8_t* palette, int count) {
    int best = 0, bestDistance = 1 << 30;
    for (int i = 0; i < count; ++i) {
        int d = 0;
        for (int k = 0; k < 3; ++k) d += (palette[i * 3 + k] - rgb[k]) * (palette[i * 3 + k] - rgb[k]);
        if (d == 0) return static_cast<uint8_t>(i);
        if (d <= bestDistance) bestDistance = d, best = i;
    }
    return static_cast<uint8_t>(best);
}
