#include "platform/memory_pools.h"

namespace {
alignas(64) uint8_t lowMemory[lowPoolSize];
alignas(64) uint8_t highMemory[highPoolSize];
}

MemoryPool lowPool{lowMemory, 0, lowPoolSize, "low"};
MemoryPool highPool{highMemory, 0, highPoolSize, "high"};
