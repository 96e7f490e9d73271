#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "platform/run_options.h"
#include "shell/frame_timer.h"

namespace {
std::vector<uint32_t> hookSaw;
void recordingHook() { hookSaw.push_back(frameCount.load()); }
}

TEST(FrameTimer, HookRunsBeforeTheCountersAndWaitFrameWaitsForANewFrame) {
    runOptions.headless = true;
    waitFrame();  // not installed: returns at once
    installFrameTimer();
    hookSaw.clear();
    frameHook.store(recordingHook);
    const uint32_t start = frameCount.load();
    takeSceneFrames();
    waitFrame();
    waitFrame();
    waitFrame();
    frameHook.store(emptyFrameHook);
    EXPECT_EQ(start + 3, frameCount.load());
    ASSERT_EQ(3u, hookSaw.size());
    EXPECT_EQ(start, hookSaw[0]);  // the hook sees the count before this frame's increment
    EXPECT_EQ(3u, takeSceneFrames());
    EXPECT_EQ(0u, takeSceneFrames());
    restoreFrameTimer();
    waitFrame();
    EXPECT_EQ(start + 3, frameCount.load());  // restored: no more frames
}

TEST(FrameTimer, ASlowRendererLosesNoFramesOnTheWallClock) {
    runOptions.headless = false;  // wall-clock frames; no window is open
    installFrameTimer();
    waitFrame();
    takeSceneFrames();
    const uint32_t before = frameCount.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // seven frame periods
    waitFrame();
    uint32_t passed = frameCount.load() - before;
    EXPECT_GE(passed, 7u);
    EXPECT_EQ(passed, takeSceneFrames());
    restoreFrameTimer();
    runOptions.headless = true;
}
