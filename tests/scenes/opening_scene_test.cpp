#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "assets/art.h"
#include "engine3d/math.h"
#include "engine3d/rasteriser.h"
#include "precalculated.h"
#include "scenes/opening_scene.h"
#include "scenes/tile_tables.h"
#include "shell/frame_timer.h"
#include "shell/screen.h"
#include "timeline/fader.h"

namespace {
// The scene started afresh, with `steps` motion steps already behind it.
void startAt(int32_t steps) {
    precalculateOnce();
    openingSceneStart();
    openingScene.framesAdvanced = steps;
}

// One renderer call after `elapsed` frames.
void renderAfter(uint32_t elapsed) {
    sceneFrames.store(elapsed);
    openingSceneRender();
}

std::vector<uint8_t> copyOf(const uint8_t* frame) { return {frame, frame + screenSize}; }
bool allOf(const uint8_t* frame, uint8_t colour) {
    return std::all_of(frame, frame + screenSize, [&](uint8_t c) { return c == colour; });
}
}

TEST(OpeningScene, StartMatchesTheBackgroundToTheFog) {
    startAt(0);
    const uint8_t grey[3] = {20, 20, 20};
    EXPECT_EQ(clearColour, referenceNearest(grey, palette3D, 240));
    EXPECT_TRUE(allOf(snapshotFrame, clearColour));
    EXPECT_EQ(texturePage, tileTextureAlt);
    EXPECT_EQ(fogTable, greyFogTable);
    EXPECT_EQ(fadeSpeed, 4);
    EXPECT_EQ(fadeEntryCount, 240u);
    EXPECT_EQ(fadePalette[240 * 3 + 0], cornerLogo[4]) << "the logo's colour in entry 240";
    EXPECT_EQ(std::memcmp(fadePalette, palette3D, 240 * 3), 0);
    EXPECT_EQ(cameraTarget[2], 200.0f);
    openingSceneEnd();
}

TEST(OpeningScene, ThreeElapsedFramesGiveThreeStepsAndOneDrawing) {
    startAt(0);
    renderAfter(1);
    renderAfter(1);
    renderAfter(1);
    const std::vector<uint8_t> stepByStep = copyOf(screenBuffer);
    const float eye[3] = {cameraEye[0], cameraEye[1], cameraEye[2]};
    const float target[3] = {cameraTarget[0], cameraTarget[1], cameraTarget[2]};
    openingSceneEnd();

    startAt(0);
    renderAfter(3);
    EXPECT_EQ(openingScene.framesAdvanced, 3);
    EXPECT_EQ(openingScene.a1, 3);
    EXPECT_EQ(openingScene.a2, 6);
    EXPECT_EQ(cameraEye[2], 12.0f);
    EXPECT_EQ(cameraEye[1], -300.0f);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(cameraEye[k], eye[k]);
        EXPECT_EQ(cameraTarget[k], target[k]);
    }
    // One drawing at the third step's camera: the same picture as drawing every step.
    EXPECT_TRUE(copyOf(screenBuffer) == stepByStep);
    EXPECT_FALSE(allOf(screenBuffer, clearColour)) << "the terrain is drawn";
    openingSceneEnd();
}

TEST(OpeningScene, SnapshotIsDrawnOnceShownNextAndThenLeftAlone) {
    startAt(snapshotStep - 1);
    uint8_t* const normal = screenBuffer;
    renderAfter(1);  // its count before the motion is 1399: no snapshot yet
    EXPECT_EQ(screenBuffer, normal);
    EXPECT_FALSE(openingScene.snapshotTaken);
    const std::vector<uint8_t> frameBefore = copyOf(normal);

    renderAfter(1);  // 1400 before its motion: this call draws into snapshotFrame
    EXPECT_TRUE(openingScene.snapshotTaken);
    EXPECT_EQ(screenBuffer, snapshotFrame);
    EXPECT_TRUE(copyOf(visibleScreen) == frameBefore) << "the previous frame is shown as usual";
    EXPECT_TRUE(allOf(normal, clearColour)) << "the normal buffer was cleared in passing";
    EXPECT_FALSE(allOf(snapshotFrame, clearColour));
    const std::vector<uint8_t> snapshot = copyOf(snapshotFrame);
    EXPECT_GT(std::count(snapshot.begin(), snapshot.end(), clearColour), 0) << "background where no terrain is";

    renderAfter(1);  // shows the snapshot, and draws into the normal buffer again
    EXPECT_TRUE(copyOf(visibleScreen) == snapshot);
    EXPECT_EQ(screenBuffer, normal);
    EXPECT_FALSE(allOf(normal, clearColour));

    const std::vector<uint8_t> next = copyOf(normal);
    renderAfter(1);
    EXPECT_TRUE(copyOf(visibleScreen) == next);
    EXPECT_TRUE(copyOf(snapshotFrame) == snapshot) << "snapshotFrame is kept as it is";
    EXPECT_EQ(openingScene.framesAdvanced, snapshotStep + 3);
    openingSceneEnd();
}
