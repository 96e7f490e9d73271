// The show's visual clock: frame counters, the FrameHook and waitFrame.
//
// On the PC a retrace-locked interval timer interrupted once per frame. Here the
// platform's frame clock delivers the same frame interrupt, once per 70.086 Hz
// frame period, on the main thread inside waitFrame; the interrupt calls the
// FrameHook and then counts the frame.
#pragma once
#include <atomic>
#include <cstdint>

using FrameHook = void (*)();

extern std::atomic<uint32_t> frameCount;   // +1 per frame, free-running, from 0
extern std::atomic<uint32_t> sceneFrames;  // +1 per frame; scenes read and clear it
extern std::atomic<FrameHook> frameHook;   // called once per frame; emptyFrameHook when none
extern std::atomic<uint8_t> quitRequested; // 1 once Escape was pressed (or released); never cleared

void emptyFrameHook();

// Frames since the previous call, and sceneFrames cleared, in one exchange so
// that no frame is lost between the read and the clear.
inline uint32_t takeSceneFrames() { return sceneFrames.exchange(0); }

void installFrameTimer();
void restoreFrameTimer();
// Returns as soon as frameCount differs from its value at entry.
void waitFrame();
// The frame interrupt itself: the FrameHook, then the counters.
void frameInterrupt();
