#include "shell/memory.h"

#include <cstdint>
#include <cstring>

#include "platform/fatal.h"
#include "platform/memory_pools.h"

#if defined(__SANITIZE_ADDRESS__)
#define MORVIK_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MORVIK_ASAN 1
#endif
#endif
#ifdef MORVIK_ASAN
#include <sanitizer/asan_interface.h>
#endif

bool poisonReleasedScratch = false;

namespace {
constexpr size_t blockAlign = 16;
size_t markLow = 0, markHigh = 0;
// A held release: the free pointers as they stood when it was held.
bool held = false;
size_t heldLow = 0, heldHigh = 0;

void* take(MemoryPool& pool, size_t bytes) {
    if (!pool.base && !reserveMemoryPools())
        fatalError("out of memory: the memory pools (%zu bytes) cannot be reserved", lowPoolSize + highPoolSize);
    size_t start = (pool.free + blockAlign - 1) & ~(blockAlign - 1);
    if (start > pool.size || bytes > pool.size - start) return nullptr;
    pool.free = start + bytes;
#ifdef MORVIK_ASAN
    ASAN_UNPOISON_MEMORY_REGION(pool.base + start, bytes);
#endif
    return pool.base + start;
}

void poison(MemoryPool& pool, size_t from) {
    if (!poisonReleasedScratch || pool.free <= from) return;
#ifdef MORVIK_ASAN
    // Alignment gaps of an earlier release may still be poisoned.
    ASAN_UNPOISON_MEMORY_REGION(pool.base + from, pool.free - from);
#endif
    std::memset(pool.base + from, 0xA5, pool.free - from);
#ifdef MORVIK_ASAN
    ASAN_POISON_MEMORY_REGION(pool.base + from, pool.free - from);
#endif
}

[[noreturn]] void outOfMemory(size_t bytes, const char* what) {
    fatalError("out of memory: %s needs %zu bytes, and the pools have %zu (low) and %zu (high) bytes left",
               what, bytes, lowPool.size - lowPool.free, highPool.size - highPool.free);
}
}

void* allocMemory(size_t bytes, const char* what) {
    if (void* p = take(lowPool, bytes)) return p;
    if (void* p = take(highPool, bytes)) return p;
    outOfMemory(bytes, what);
}

void* allocHighMemory(size_t bytes, const char* what) {
    if (void* p = take(highPool, bytes)) return p;
    outOfMemory(bytes, what);
}

void markScratch() {
    releaseHeldScratch();
    markLow = lowPool.free;
    markHigh = highPool.free;
}

void releaseScratch() {
    poison(lowPool, markLow);
    poison(highPool, markHigh);
    lowPool.free = markLow;
    highPool.free = markHigh;
}

size_t rememberHighPool() { return highPool.free; }

void restoreHighPool(size_t remembered) { highPool.free = remembered; }

void holdScratchRelease() {
    held = true;
    heldLow = lowPool.free;
    heldHigh = highPool.free;
}

void releaseHeldScratch() {
    if (!held) return;
    held = false;
    if (lowPool.free == heldLow && highPool.free == heldHigh) releaseScratch();
}

bool scratchReleaseHeld() { return held; }

void* alignTo64K(void* block) {
    const uintptr_t address = reinterpret_cast<uintptr_t>(block);
    return reinterpret_cast<void*>((address + 0xFFFF) & ~uintptr_t{0xFFFF});
}
