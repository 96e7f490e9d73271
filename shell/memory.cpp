#include "shell/memory.h"

#include <cstdint>

#include "platform/fatal.h"
#include "platform/memory_pools.h"

namespace {
constexpr size_t blockAlign = 16;
size_t markLow = 0, markHigh = 0;

void* take(MemoryPool& pool, size_t bytes) {
    size_t start = (pool.free + blockAlign - 1) & ~(blockAlign - 1);
    if (start > pool.size || bytes > pool.size - start) return nullptr;
    pool.free = start + bytes;
    return pool.base + start;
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
    markLow = lowPool.free;
    markHigh = highPool.free;
}

void releaseScratch() {
    lowPool.free = markLow;
    highPool.free = markHigh;
}

size_t rememberHighPool() { return highPool.free; }

void restoreHighPool(size_t remembered) { highPool.free = remembered; }

void* alignTo64K(void* block) {
    const uintptr_t address = reinterpret_cast<uintptr_t>(block);
    return reinterpret_cast<void*>((address + 0xFFFF) & ~uintptr_t{0xFFFF});
}
