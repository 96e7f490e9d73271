#include "timeline/show_loop.h"

#include "gus/device_select.h"
#include "music/player.h"
#include "platform/frame_clock.h"
#include "platform/outputs/trace.h"
#include "shell/frame_timer.h"
#include "shell/memory.h"
#include "shell/screen.h"
#include "timeline/fader.h"

uint32_t scriptIndex = 0;
const char* showEnding = "script";

namespace {
SceneRenderer sceneRenderer = nullptr;

// --from ORDER,ROW: the show runs from its beginning, unseen and unheard, until
// the music position reaches this one.
uint32_t startAt = 0;  // rowNumber of the position
uint32_t rowsToPosition() {
    const MusicPosition now = musicPosition();
    const uint32_t at = rowNumber(now.order, now.row);
    return at >= startAt ? 0 : startAt - at;
}
bool fromPositionReached() { return rowsToPosition() == 0; }

// Meanwhile the 3D frames are not rasterised (framesUnseen), up to the music
// row before the position: a 3D picture is drawn two frames before it is
// seen (drawn, presented, shown), and the show's rows last 6 frames silent and
// about 8 with its music, so the first frames seen are whole. The show's
// module plays its rows one after the other, with no break or jump past one.
bool fromPositionNear() { return rowsToPosition() <= 1; }
}

void setSceneRenderer(SceneRenderer renderer) {
    // A scene that ended with its renderer still installed held its scratch
    // release until now (holdScratchRelease): the old renderer runs no more.
    if (renderer != sceneRenderer) releaseHeldScratch();
    sceneRenderer = renderer;
}

MusicPosition musicPosition() {
    if (soundOff) return {softClock.order, softClock.row};
    // The low byte of the published order; noOrder (no row played yet) reads as 0.
    // Faithful: order and row are two reads; at a pattern boundary they may
    // pair an old order with a new row for one frame, as on the PC.
    uint16_t order = songOrder.load();
    uint8_t row = songRow.load();
    return {order == noOrder ? 0u : static_cast<uint32_t>(order & 0xFF), row};
}

void runShow(const TimelineEntry* script) {
    softClock.order = 0;
    softClock.row = 0;
    scriptIndex = 0;
    sceneRenderer = nullptr;
    frameHook.store(fadeFrame);
    // A run that keeps no picture shows its frames to nobody: none of them is
    // drawn. Its trace and its sound are those of a run that draws: neither
    // reads a pixel. A scripted capture keeps every frame, even one passed over.
    const PicturesKept kept = picturesKept();
    const bool neverSeen = kept == PicturesKept::none;
    framesUnseen = neverSeen;
    uint32_t fromOrder = 0, fromRow = 0;
    if (startPosition(fromOrder, fromRow)) {
        startAt = rowNumber(fromOrder, fromRow);
        fastForwardUntil(fromPositionReached, fromPositionNear);
        framesUnseen = neverSeen || (!fromPositionNear() && kept != PicturesKept::all);
    }

    showEnding = "script";
    for (;;) {
        waitFrame();
        if (framesUnseen && !neverSeen && fromPositionNear()) framesUnseen = false;
        if (sceneRenderer) sceneRenderer();

        const TimelineEntry& entry = script[scriptIndex];
        const MusicPosition now = musicPosition();
        if (rowNumber(now.order, now.row) >= rowNumber(entry.order, entry.row)) {
            if (!entry.action) break;
            traceScriptRow(frameCount.load(), scriptIndex, entry.name, now.order, now.row);
            ++scriptIndex;
            entry.action();
        }
        if (quitRequested.load()) {
            showEnding = "escape";
            break;
        }
    }
    framesUnseen = false;
    frameHook.store(emptyFrameHook);
}
