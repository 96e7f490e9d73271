#include "platform/memory_pools.h"

#include <sys/mman.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

MemoryPool lowPool{nullptr, 0, lowPoolSize, "low"};
MemoryPool highPool{nullptr, 0, highPoolSize, "high"};

bool reserveMemoryPools() {
    if (lowPool.base) return true;
#if defined(__GLIBC__)
    // One allocator arena for every thread: each further one reserves 64 MB
    // of address space the first time a helper thread allocates, mid-show,
    // where a limit (ulimit -v) would end the run. The threads allocate little.
    mallopt(M_ARENA_MAX, 1);
#endif
    // One mapping for both, taken at start-up rather than as static arrays, so
    // that a small address-space limit gives a message instead of a program
    // that cannot even be loaded. Pages stay untouched (and zero) until used.
    void* p = mmap(nullptr, lowPoolSize + highPoolSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return false;
    lowPool.base = static_cast<uint8_t*>(p);
    highPool.base = lowPool.base + lowPoolSize;
    return true;
}
