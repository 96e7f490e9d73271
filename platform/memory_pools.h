// The two memory pools of the DOS extender: a low one (conventional memory) and
// a high one (extended memory). They are plain bump arenas: a free offset moves
// up, nothing is freed one block at a time. The shell's allocator works on them.
#pragma once
#include <cstddef>
#include <cstdint>

struct MemoryPool {
    uint8_t* base;
    size_t free;   // offset of the first free byte
    size_t size;   // limit
    const char* name;
};

constexpr size_t lowPoolSize = 640 * 1024;        // what DOS leaves below 640 KiB, roughly
constexpr size_t highPoolSize = 48 * 1024 * 1024; // extended memory of a well-equipped 386

extern MemoryPool lowPool;
extern MemoryPool highPool;

// Reserves both pools (their bases are nullptr until then); false when the
// address space cannot hold them. Called at start-up, and by the allocator
// on first use.
bool reserveMemoryPools();
