#include "shell/colour_cache.h"

#include <cstring>

#include "shell/memory.h"

namespace {
constexpr int bucketCount = 32768;  // 5 bits of each component

struct CacheEntry {
    CacheEntry* next;  // nullptr ends the bucket
    uint32_t key;      // red + green * 256 + blue * 65536
    uint32_t index;
};

CacheEntry** buckets = nullptr;
int32_t squares[128];  // d * d for d = -64..63, at d + 64
}

void initColourCache() {
    buckets = static_cast<CacheEntry**>(allocMemory(bucketCount * sizeof(CacheEntry*), "the colour cache"));
    resetColourCache();
    for (int d = -64; d < 64; ++d) squares[d + 64] = d * d;
}

void resetColourCache() {
    if (buckets) std::memset(buckets, 0, bucketCount * sizeof(CacheEntry*));
}

uint8_t nearestColour(const uint8_t* rgb, const uint8_t* palette, uint32_t count) {
    // Components are 6-bit; masking keeps a stray higher bit inside the table of squares.
    const uint32_t r = rgb[0] & 63, g = rgb[1] & 63, b = rgb[2] & 63;
    if (count == 0) return 0;  // no entry may be chosen: entry 0
    if (count > 256) count = 256;
    if (!buckets) initColourCache();

    CacheEntry*& bucket = buckets[(b & 31) * 1024 + (g & 31) * 32 + (r & 31)];
    const uint32_t key = r + g * 256 + b * 65536;
    for (CacheEntry* e = bucket; e; e = e->next)
        if (e->key == key) return static_cast<uint8_t>(e->index);

    uint32_t best = 0;
    int32_t bestDistance = 0x7FFFFFFF;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* p = palette + i * 3;
        int32_t d = squares[(p[0] & 63) - r + 64] + squares[(p[1] & 63) - g + 64] + squares[(p[2] & 63) - b + 64];
        if (d == 0) {  // the first exact match ends the search
            best = i;
            break;
        }
        if (d <= bestDistance) {  // among equally near entries the last wins
            bestDistance = d;
            best = i;
        }
    }
    auto* e = static_cast<CacheEntry*>(allocHighMemory(sizeof(CacheEntry), "a colour cache entry"));
    *e = {bucket, key, best};
    bucket = e;
    return static_cast<uint8_t>(best);
}
