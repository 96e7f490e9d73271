// Memory from the two pools: taken once, never freed one block at a time.
// Temporary work is bracketed by markScratch / releaseScratch, which release
// everything allocated in between. Blocks are 16-byte aligned.
//
// A request that does not fit stops the program with a message naming it
// (`what`), never undefined behaviour.
#pragma once
#include <cstddef>

// From the low pool, or the high pool when the low one is full.
void* allocMemory(size_t bytes, const char* what);
// From the high pool only.
void* allocHighMemory(size_t bytes, const char* what);
// Saves both pools' free pointers (one pair; marks do not nest).
void markScratch();
// Restores them: everything allocated since the mark is released.
void releaseScratch();

// The other half of the scratch discipline, for short runs of colour searches
// (and a buffer or two) inside a step that may hold the mark itself: the high
// pool's free pointer is remembered where the scope begins and put back where
// it ends, so the cache entries taken meanwhile are released there.
size_t rememberHighPool();
void restoreHighPool(size_t remembered);
class HighPoolScope {
public:
    HighPoolScope() : remembered(rememberHighPool()) {}
    ~HighPoolScope() { restoreHighPool(remembered); }
    HighPoolScope(const HighPoolScope&) = delete;
    HighPoolScope& operator=(const HighPoolScope&) = delete;

private:
    size_t remembered;
};

// For a scene whose renderer still runs after the scene's end row, and reads
// the scene's memory on those frames: the release is held until that renderer
// is replaced (setSceneRenderer calls releaseHeldScratch) or until the next
// markScratch, whichever comes first, so no renderer ever reads released
// memory. Should anything be allocated while the release is held, it lies
// above the held scratch, and the held scratch is then kept for good rather
// than released from under it.
void holdScratchRelease();
void releaseHeldScratch();
bool scratchReleaseHeld();

// Test aid: while set, releaseScratch fills what it releases with 0xA5 (and,
// in an AddressSanitizer build, poisons it until it is allocated again), so
// that a read of released memory shows.
extern bool poisonReleasedScratch;

// `block` moved up to the next multiple of 64 KiB, for tables allocated with
// 64 KiB to spare so that a table starts on such a boundary.
void* alignTo64K(void* block);
