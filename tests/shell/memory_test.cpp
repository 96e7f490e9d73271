#include <gtest/gtest.h>

#include "platform/memory_pools.h"
#include "shell/memory.h"

TEST(Memory, ReleaseScratchGivesTheSameAddressAgain) {
    allocMemory(100, "before the mark");
    markScratch();
    void* first = allocMemory(1000, "scratch");
    allocHighMemory(5000, "scratch high");
    allocMemory(7, "scratch");
    releaseScratch();
    EXPECT_EQ(first, allocMemory(10, "after release"));
}

TEST(Memory, LowPoolFallsBackToHigh) {
    markScratch();
    size_t left = lowPool.size - lowPool.free;
    void* big = allocMemory(left + 1, "too big for the low pool");
    EXPECT_GE(static_cast<uint8_t*>(big), highPool.base);
    EXPECT_LT(static_cast<uint8_t*>(big), highPool.base + highPool.size);
    void* high = allocHighMemory(16, "high only");
    EXPECT_GE(static_cast<uint8_t*>(high), highPool.base);
    releaseScratch();
}

TEST(MemoryDeathTest, ARequestThatDoesNotFitStopsWithItsName) {
    EXPECT_EXIT(allocHighMemory(highPool.size + 1, "the test's huge table"), testing::ExitedWithCode(1),
                "out of memory: the test's huge table needs");
}
