// One frame of the two 2D scenes that redraw every frame: the picture scene
// (the bump-lit backdrop copied, shadows, echo, inset and image drawn, 180
// rows shown) and the closing dissolve (the 165x205 plasma, then 62,400 screen
// pixels through the level ramp and darkTable). A frame of the 70 Hz display
// lasts 14.3 ms.
#include <benchmark/benchmark.h>

#include "quiet_precalculation.h"
#include "scenes/picture_scene.h"
#include "shell/frame_timer.h"
#include "text/closing_scene.h"

static void BM_PictureSceneFrame(benchmark::State& state) {
    precalculateOnce();
    pictureSceneStart();
    nextPictureSlideIndex = 1;  // the cypress, the widest of the three
    nextPictureSlide();
    for (auto _ : state) pictureSceneRender();
}
BENCHMARK(BM_PictureSceneFrame)->Unit(benchmark::kMicrosecond);

static void BM_ClosingSceneFrame(benchmark::State& state) {
    precalculateOnce();
    composeClosingPicture();
    closingVanishStart();
    for (auto _ : state) {
        sceneFrames.store(1);  // one elapsed frame: the plasma moves, the level steps
        closingSceneRender();
        if (closingLevel > 200) closingLevel = -148;  // stay inside the dissolve
    }
}
BENCHMARK(BM_ClosingSceneFrame)->Unit(benchmark::kMicrosecond);
