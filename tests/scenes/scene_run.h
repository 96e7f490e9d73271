// Shared helpers of the 3D scene tests: renderer calls after a number of
// elapsed frames, frame copies, and the scratch check that the memory a
// scene's end gives back is released only when its renderer is replaced.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "precalculated.h"
#include "shell/frame_timer.h"
#include "shell/memory.h"
#include "shell/screen.h"
#include "timeline/show_loop.h"

inline std::vector<uint8_t> frameOf(const uint8_t* pixels) { return {pixels, pixels + screenSize}; }

// One renderer call after `elapsed` frames of the frame clock.
inline void renderAfter(void (*renderer)(), uint32_t elapsed) {
    sceneFrames.store(elapsed);
    renderer();
}

// Poisons released scratch for the test's lifetime, so a renderer reading
// memory its scene gave back draws from 0xA5 bytes (and stops an
// AddressSanitizer build).
struct PoisonedScratch {
    PoisonedScratch() { poisonReleasedScratch = true; }
    ~PoisonedScratch() { poisonReleasedScratch = false; }
};

// Whether the bytes at `p` were released with PoisonedScratch set: poisoned
// in an AddressSanitizer build (where reading them would stop the test),
// filled with 0xA5 otherwise.
#if defined(__SANITIZE_ADDRESS__)
#define MORVIK_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MORVIK_TEST_ASAN 1
#endif
#endif
#ifdef MORVIK_TEST_ASAN
#include <sanitizer/asan_interface.h>
inline bool releasedScratch(const void* p, size_t bytes) {
    return __asan_region_is_poisoned(const_cast<void*>(p), bytes) == p;
}
#else
inline bool releasedScratch(const void* p, size_t bytes) {
    const auto* b = static_cast<const uint8_t*>(p);
    for (size_t i = 0; i < bytes; i++)
        if (b[i] != 0xA5) return false;
    return true;
}
#endif

// What the next script row does to the scratch a scene's end held: the new
// renderer replaces the old one, and the scene's memory is released then.
inline void replaceRenderer() {
    static auto other = [] {};
    setSceneRenderer(+other);
    setSceneRenderer(nullptr);
}
